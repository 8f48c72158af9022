// The two parts every shape builder (DibShapes.cpp) is made of: the
// interior of a closed outline, painted by interiorStyle, and the border,
// traced through the dash tracer, widened with the geometric border pen,
// turned into a region and filled with the border brush.
#ifndef ZAR_DIB_SHAPE_PARTS_H
#define ZAR_DIB_SHAPE_PARTS_H

#include "Dib.h"
#include "Line.h"
#include "RectUnion.h"
#include "RegionRects.h"
#include "RegionTree.h"
#include "Zarview.h"

// Paints the interior region R of a closed outline (taken over; the
// outline's path turned into a region in the DC's fill mode) by
// interiorStyle: 0 nothing (R dropped), 1 interiorColor, 2 interiorBitmap
// tiled from the surface's corner, 3 the gradient over R's box; styles 2
// and 3 go through a scratch surface copied in with R as the clip. Style 2
// without a bitmap paints nothing and drops R. *region = R or null. False
// when the builder fails: no R, a style outside 0..3, or no scratch surface.
bool PaintInterior(Dib *surface, const PntShapeProps *props, HRGN interior, HRGN *region);

// The work of the last border traced, for tests and benchmarks.
struct BorderWork {
    DWORD paths;       // paths widened and turned into regions
    DWORD maxSubPaths; // most sub-paths (figures and dashes) one path held
    DWORD pieces;      // regions those paths gave
    DWORD peakRegions; // most of them alive at once while they were merged
    DWORD retraces;    // outlines traced again as one path (their batches met)
};
const BorderWork &LastBorderWork();

// One border: brush, pen and DC state for a builder call, and the union of
// every path traced so far.
//
// A long dashed outline is not kept as one path. When a dash is about to
// begin and the path holds kSubPathsPerPath sub-paths, the path is closed,
// widened and turned into a region, and a new path begun; the regions are
// merged as a balanced tree. The union equals the region of the one long
// path wherever no two batches share a pixel, because widening works on
// each sub-path alone and the fill rule then decides every pixel from one
// batch. On a straight line batches never meet (the gaps are at least twice
// the pen width). On a curve they can: a closed outline ends where it
// began, so its first batch is kept as a path and widened again together
// with the last one; and where other batches meet (a turn tighter than the
// pen, a self-crossing curve) the fill rule would add the windings of both,
// which regions cannot tell, so the whole outline is traced again as one
// path.
//
// A dash of a curve can be rounded to a single point (a dot whose length
// truncation took away): widening gives it nothing. It is drawn as the
// round dot it stands for, a disc of the pen's width about the point; the
// dots of an outline join the union once the outline stands, so they take
// no part in telling whether its batches meet.
//
// A short straight segment with square or flat caps can come back from
// wine's widening as a sliver beside it (the vector (1, 1) at width 3: two
// pixels below the segment, not the one it crosses): where the widened
// region of a solid outline of one segment (a line, a polygon's edge)
// misses the pixel at the segment's middle, the segment's stroke is made
// in closed form instead (CheckedSegment). Straight dashes keep GDI's
// widening.
//
// A dashed straight line with square or flat caps is not traced into paths
// at all: its dashes never overlap, so its region is the union of the dash
// regions, and a widened segment's region depends only on the segment's
// vector (WidenPath offsets each end by amounts that depend on the
// direction and the pen; integer points move the region along). So the
// region of each vector is widened once, at the origin, and every dash adds
// its rectangles, moved to the dash, to their union (RectUnion.h).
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
    // Traces one outline (what is one path of the border): trace(*this)
    // draws its figures with MoveTo, LineTo and BezierTo; the widened
    // outline joins the union. A border may trace several outlines; one
    // traced again as one path drops only its own batches.
    template <typename Trace> void Outline(Trace trace)
    {
        const bool produced = produced_, failed = failed_;
        StartOutline(true);
        trace(*this);
        EndOutline();
        if (!met_) return;
        DropOutline(produced, failed);
        StartOutline(false);
        trace(*this);
        EndOutline();
    }
    void MoveTo(POINT p);                    // starts a figure, restarts the pattern
    void LineTo(POINT p);                    // "line to"
    void BezierTo(const POINT *threePoints); // "Bezier to"
    // The union of all outlines, filled with the border brush (the
    // caller's), or null when no path gave a region or GDI failed.
    HRGN Finish();

    enum { kSubPathsPerPath = 64 };

private:
    static void DashBegins(void *context, HDC dc);
    static void SinkDash(void *context, POINT from, POINT to);
    const RegionRectList *DashAtOrigin(LONG dx, LONG dy);
    void StartOutline(bool batches);
    void EndOutline();
    void DropOutline(bool produced, bool failed);
    void CountSubPath(DWORD limit);
    void CloseBatch(bool last);
    void WidenBatch(bool last);
    void FindDots();
    void AddDot(POINT p);
    HRGN AddDots(HRGN piece, const POINT *dots, int count);
    HRGN CheckedSegment(HRGN widened, POINT a, POINT b);
    bool KeepFirstPath();
    bool Meets(HRGN piece, bool withFirst) const;
    void Remember(HRGN piece);
    void ForgetBatches();

    Dib *surface_;
    HDC dc_;
    COLORREF color_;        // borderColor, for brush kind 0
    int width_;             // borderWidth
    POINT *dots_ = nullptr; // the one-point dashes of the outline being traced
    int dotCount_ = 0, dotRoom_ = 0;
    DWORD pointPiecesBefore_ = 0; // line_.pointPieces when the outline began
    DWORD caps_ = 0;        // the pen's end-cap bits
    // The outline traced so far, while it is one straight segment.
    POINT segmentFrom_ = {0, 0}, segmentTo_ = {0, 0};
    int moves_ = 0, lines_ = 0;
    bool curved_;
    State state_ = Unusable;
    int savedDC_ = 0;
    HBRUSH brush_ = nullptr; // the pattern brush of kind 1
    HPEN pen_ = nullptr;
    Line line_;
    TreeUnion tree_;    // the outlines traced
    TreeUnion outline_; // the batches of the outline being traced
    // Straight dashes as moved rectangles (see above): their union (while
    // sinking), and the widened dash of the last few vectors met, at the
    // origin.
    RectUnion dashes_;
    bool sinking_ = false;
    struct DashShape {
        LONG dx, dy;
        RegionRectList rects; // its region's rectangles; empty while unused
    };
    enum { kDashShapes = 4 };
    DashShape shapes_[kDashShapes];
    DWORD nextShape_ = 0;
    bool produced_ = false;
    bool failed_ = false;
    // The outline being traced.
    bool batching_ = false;
    bool met_ = false;        // a curved batch met an earlier one
    DWORD subPaths_ = 0;      // in the open path
    DWORD batches_ = 0;       // closed so far
    // Curved outlines cut into batches: the first batch, as its path (to be
    // widened again with the last) and as its region (held apart from the
    // union); the last closed batch's region; the boxes of batch 0 up to
    // the one before the last.
    POINT *firstPoints_ = nullptr;
    BYTE *firstTypes_ = nullptr;
    int firstCount_ = 0;
    HRGN first_ = nullptr;
    HRGN previous_ = nullptr;
    RECT *boxes_ = nullptr;
    DWORD boxCount_ = 0, boxCapacity_ = 0;
};

#endif
