// ViewRegionFromRoundRect: GDI's round rectangle region (and so its
// elliptic region), built from the corner ellipse's rows (CornerEllipse.h)
// in exact arithmetic and time that follows the region's rows, where wine's
// CreateRoundRectRgn overflows 64 bits on large boxes (it hangs, or hands
// back a region GDI cannot read) and leaves rows of small ones
// uninitialised.
//
// GDI's geometry: the box is normalised, then its right and bottom edges
// move in by one pixel; the corner ellipse is ew = min(width, |cornerWidth|)
// by eh = min(height, |cornerHeight|) of what remains. Below 2 either way
// the region is that rectangle. Otherwise its top eh / 2 rows and its bottom
// rows from eh / 2 + 1 on take the corner ellipse's insets from both sides,
// and the rows between are whole.
#include <algorithm>

#include "CornerEllipse.h"
#include "ViewInternal.h"

namespace {

struct Run {
    LONG y0, y1, inset; // rows y0 .. y1 - 1 of the corner ellipse
};

bool InViewSpace(LONG c) { return c >= -VIEW_COORDINATE_LIMIT && c <= VIEW_COORDINATE_LIMIT; }

} // namespace

int WINAPI ViewRegionFromRoundRect(LONG left, LONG top, LONG right, LONG bottom, LONG cornerWidth,
                                   LONG cornerHeight, HRGN *out)
{
    if (!view::Writable(out, sizeof(HRGN))) return 0;
    *out = nullptr;
    if (!InViewSpace(left) || !InViewSpace(top) || !InViewSpace(right) || !InViewSpace(bottom)) return 0;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    --right;
    --bottom;
    const LONGLONG cw = cornerWidth < 0 ? -LONGLONG(cornerWidth) : cornerWidth;
    const LONGLONG ch = cornerHeight < 0 ? -LONGLONG(cornerHeight) : cornerHeight;
    const LONG ew = LONG(cw < right - left ? cw : right - left), eh = LONG(ch < bottom - top ? ch : bottom - top);
    if (ew > VIEW_ROUNDRECT_MAX_CORNER && eh > VIEW_ROUNDRECT_MAX_CORNER) return 0;

    view::RegionBuilder builder;
    if (!builder.Ready()) return -1;
    if (ew < 2 || eh < 2) {
        // As CreateRectRgn takes it: a box one pixel wide or high, moved in,
        // is turned the other way round.
        builder.AddRect(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
    } else {
        // The lower half's rows, for the upper half read backwards.
        view::Buffer<Run> runs;
        size_t count = 0;
        bool memory = true;
        view::WalkCornerEllipse(ew, eh, [&](int64_t y0, int64_t y1, int64_t inset) {
            if (!memory || !(memory = runs.Grow(count + 1))) return;
            runs[count++] = {LONG(y0), LONG(y1), LONG(inset)};
        });
        if (!memory) return -1;
        const LONG middle = eh / 2, below = bottom - eh; // row i >= middle lies at below + i
        auto add = [&](LONG y0, LONG y1, LONG inset) {
            if (y0 < y1) builder.AddRect(RECT{left + inset, y0, right - inset, y1});
        };
        // Row i < middle takes the inset of row eh - 1 - i.
        for (size_t k = count; k-- > 0;) {
            const Run &r = runs[k];
            const LONG i0 = eh - r.y1, i1 = std::min(eh - r.y0, middle);
            add(top + i0, top + i1, r.inset);
        }
        add(top + middle, below + middle + 1, 0);
        for (size_t k = 0; k < count; ++k) {
            const Run &r = runs[k];
            add(below + std::max(r.y0, middle + 1), below + r.y1, r.inset);
        }
    }
    if (!builder.Ready()) return -1;
    *out = builder.Finish();
    return *out ? 1 : -1;
}
