// Helpers shared by the Zarview sources: the toolkit's common helpers and
// the region builder behind the regions it makes.
#ifndef ZAR_VIEW_INTERNAL_H
#define ZAR_VIEW_INTERNAL_H

#include "Zarview.h"
#include "../ToolkitInternal.h"
#include "RunBands.h"

namespace view {

using namespace tk;

// New empty tracked region, or null.
inline HRGN NewRegion() { return CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE); }

// Builds a region from horizontal runs and rectangles (the engine of
// ViewBeginRegion ... ViewFinishRegion, ViewRegionFromRuns and the regions
// this library makes from pixels or polygons). Runs become rectangles
// through RunBands (RunBands.h). Rectangles are cut into small leaves (each one ExtCreateRegion
// of at most LeafRects rectangles, whose cost grows with the square of its
// size on wine) and the leaves are OR-ed as a balanced tree, like a binary
// counter, so only about log2(leaves) handles are alive at once and each
// rectangle is copied about log2(leaves) times.
//
// Invariant: bands_ holds the runs not yet in a leaf; leaf_ holds leafCount_ rectangles not yet in a region;
// stack_[0..depth_) holds the merged regions, levels_ strictly falling.
// Once failed_ is set nothing more is built and Finish gives null.
class RegionBuilder {
public:
    enum { LeafRects = 16, MaxLevels = 40 };
    RegionBuilder();
    ~RegionBuilder();
    RegionBuilder(const RegionBuilder &) = delete;
    RegionBuilder &operator=(const RegionBuilder &) = delete;

    // False when the builder could not get its memory.
    bool Ready() const { return !failed_ && bands_.Ready(); }
    // Runs of row y: x0 = runs[i * stride], x1 = runs[i * stride + 1]
    // (exclusive); empty runs are skipped. Rows may come in any order, the
    // result is the union; ascending rows make the bands merge.
    void AddRow(LONG y, const LONG *runs, int count, int stride);
    // One run [x0, x1) of row y; consecutive runs of one row are gathered
    // and handed on as AddRow.
    void AddRun(LONG y, LONG x0, LONG x1);
    // One rectangle (left < right and top < bottom, else skipped).
    void AddRect(const RECT &r);
    // Nothing non-empty was added since the last Finish.
    bool Empty() const { return !added_ && !bands_.Added(); }
    // The region of everything added (an empty region when nothing was),
    // or null when memory ran out or GDI failed; the builder is empty
    // afterwards.
    HRGN Finish();

    // A rectangle of a band (RunBands' sink): false once the builder failed.
    bool Put(LONG left, LONG top, LONG right, LONG bottom);

private:
    void PutRect(const RECT &r);
    void EmitLeaf();
    void Push(HRGN region, int level);

    RunBands<LONG, Buffer, RegionBuilder> bands_{*this};
    Buffer<BYTE> leaf_;  // RGNDATA header and LeafRects rectangles
    DWORD leafCount_ = 0;
    HRGN stack_[MaxLevels];
    int levels_[MaxLevels];
    int depth_ = 0;
    bool added_ = false; // a rectangle was added
    bool failed_ = false;
};

} // namespace view

#endif
