// RectUnion — the region that many small, overlapping rectangles cover
// together: the straight dashes of a border, each a widened dash moved
// into place (a dashed 10,000-edge polygon gives about a million).
//
// Fed one at a time to the display library's region builder (Reference
// below), every rectangle takes part in wine's ExtCreateRegion of a leaf
// and in the tree of CombineRgn merges: about 0.2 us a rectangle. So they
// are kept here and, at Finish, painted into a byte mask of their bounding
// box; the mask's runs, row by row, make the region (ViewRegionFromRuns):
// the same pixels. A box larger than kMaskBytes goes the reference way.
#ifndef ZAR_RECT_UNION_H
#define ZAR_RECT_UNION_H

#include "Zarcore.h"

class RectUnion {
public:
    RectUnion() = default;
    RectUnion(const RectUnion &) = delete;
    RectUnion &operator=(const RectUnion &) = delete;
    ~RectUnion() { Clear(); }

    // Keeps r (an empty one adds nothing); false once memory ran out.
    bool Add(const RECT &r);
    // The union of every rectangle added (tracked, the caller's): an empty
    // region when none was; null when memory or GDI failed. The union is
    // empty afterwards.
    HRGN Finish();
    // The same union through the region builder, a rectangle at a time.
    static HRGN Reference(const RECT *rects, DWORD count);

    enum : DWORD { kMaskBytes = 1u << 25 };

private:
    void Clear();
    HRGN ByMask(const RECT &box);

    RECT *rects_ = nullptr;
    DWORD count_ = 0, room_ = 0;
    bool failed_ = false;
};

#endif
