// Helpers shared by the Zarview sources: the toolkit's common helpers and
// the run builder behind ViewRegionFromRuns.
#ifndef ZAR_VIEW_INTERNAL_H
#define ZAR_VIEW_INTERNAL_H

#include "Zarview.h"
#include "../ToolkitInternal.h"

namespace view {

using namespace tk;

// New empty tracked region, or null.
inline HRGN NewRegion() { return CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE); }

// Builds a region from horizontal runs fed row by row. Rows that repeat the
// previous row's runs on the next line extend one band instead of adding
// rectangles. Rectangles are cut into small leaves (each one ExtCreateRegion
// of at most LeafRects rectangles, whose cost grows with the square of its
// size on wine) and the leaves are OR-ed as a balanced tree, like a binary
// counter, so only about log2(leaves) handles are alive at once and each
// rectangle is copied about log2(leaves) times.
class RunRegionBuilder {
public:
    enum { LeafRects = 16, MaxLevels = 40 };
    RunRegionBuilder();
    ~RunRegionBuilder();
    RunRegionBuilder(const RunRegionBuilder &) = delete;
    RunRegionBuilder &operator=(const RunRegionBuilder &) = delete;

    // Runs of row y: x0 = runs[i * stride], x1 = runs[i * stride + 1]
    // (exclusive); empty runs are skipped. Rows may come in any order, the
    // result is the union; ascending rows make the bands merge.
    void AddRow(LONG y, const LONG *runs, int count, int stride);
    // The region of every run so far (null when there were none or GDI
    // failed); the builder is empty afterwards.
    HRGN Finish();

private:
    void FlushBand();
    void EmitLeaf();
    void Push(HRGN region, int level);

    Buffer<LONG> band_;  // x0, x1 pairs of the pending band
    int bandRuns_ = 0;
    LONG bandTop_ = 0, bandBottom_ = 0;
    Buffer<BYTE> leaf_;  // RGNDATA header and LeafRects rectangles
    DWORD leafCount_ = 0;
    HRGN stack_[MaxLevels];
    int levels_[MaxLevels];
    int depth_ = 0;
    bool failed_ = false;
};

} // namespace view

#endif
