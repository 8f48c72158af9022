// The two parts every shape builder (DibShapes.cpp) is made of: the
// interior of a closed outline, painted by interiorStyle, and the border,
// traced through the dash tracer, widened with the geometric border pen,
// turned into a region and filled with the border brush.
#ifndef ZAR_DIB_SHAPE_PARTS_H
#define ZAR_DIB_SHAPE_PARTS_H

#include "Dib.h"
#include "Line.h"
#include "Zarview.h"

// Turns the closed path just ended in the surface's DC into the interior
// region R (the DC's fill mode) and paints it: 0 nothing (R dropped),
// 1 interiorColor, 2 interiorBitmap tiled from the surface's corner, 3 the
// gradient over R's box; styles 2 and 3 go through a scratch surface copied
// in with R as the clip. Style 2 without a bitmap paints nothing and drops
// R. *region = R or null. False when the builder fails: no region from the
// path, a style outside 0..3, or no scratch surface.
bool PaintInterior(Dib *surface, const PntShapeProps *props, HRGN *region);

// The work of the last border traced, for tests and benchmarks.
struct BorderWork {
    DWORD paths;       // paths widened and turned into regions
    DWORD maxSubPaths; // most sub-paths (figures and dashes) one path held
    DWORD pieces;      // regions those paths gave
    DWORD peakRegions; // most of them alive at once while they were merged
                       // (the builder's binary counter: the 1 bits of pieces)
};
const BorderWork &LastBorderWork();

// One border: brush, pen and DC state for a builder call, and the union of
// every path traced so far. A long dashed outline is not kept as one path:
// at the end of a dash (and before a figure) the path is closed once it
// holds kSubPathsPerPath sub-paths, widened and turned into a region, and a
// new path begun; the regions are merged as a balanced tree (the display
// library's region builder). Widening works
// on each sub-path alone, and the widened outlines of open strokes all turn
// the same way, so the union of the batches is the region of the one long
// path.
class Border {
public:
    enum State {
        Ready,    // trace and finish
        None,     // border style above 10: no border
        Unusable  // brush kind other than 0 and 1, no pattern, or no pen
    };
    // curved: the rounded rectangle, ellipse and Bezier builders (winding
    // fill, round caps and joins when solid); else the line builder's pen.
    Border(Dib *surface, const PntShapeProps *props, bool curved);
    ~Border();
    Border(const Border &) = delete;
    Border &operator=(const Border &) = delete;

    State Status() const { return state_; }
    void BeginPath();
    void MoveTo(POINT p);                    // starts a figure, restarts the pattern
    void LineTo(POINT p);                    // "line to"
    void BezierTo(const POINT *threePoints); // "Bezier to"
    void EndPath();                          // widened, into the union
    // The union of all paths, filled with the border brush (the caller's),
    // or null when no path gave a region or GDI failed.
    HRGN Finish();

    enum { kSubPathsPerPath = 64 };

private:
    static void DashEnded(void *context, HDC dc);
    void CountSubPath();
    void CloseBatch();

    HDC dc_;
    State state_ = Unusable;
    int savedDC_ = 0;
    HBRUSH brush_ = nullptr;
    HPEN pen_ = nullptr;
    Line line_;
    ViewRegionBuilder *pieces_ = nullptr; // made with the first piece
    DWORD subPaths_ = 0;
    bool produced_ = false;
    bool failed_ = false;
};

#endif
