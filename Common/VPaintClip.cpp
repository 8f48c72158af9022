// The context's clip region and the change notification every tool sends
// around writing its result into the target.
//
// clipRegion is the context's own region in target coordinates (null: no
// clip). Every region handed out is a new copy that the receiver deletes.
#include "VPaint.h"

#include "FloatControl.h"
#include "PenLayer.h"
#include "Zarview.h"

// The host keeps its region: the context copies it into its own. A handle
// that is no region (deleted, stale, garbage) is refused with -13 and the
// previous clip stays: copied, it would leave a 1 x 1 clip at (0, 0).
int VPaint::SetClipRgn(HRGN host)
{
    if (!host) {
        if (clipRegion) CoreDeleteObject(clipRegion, ZAR_HERE);
        clipRegion = nullptr;
        return PNT_SUCCESS;
    }
    if (GetObjectType(host) != OBJ_REGION) return PNT_ERR_INVALID_PARAMETER;
    if (!clipRegion) clipRegion = CoreCreateRectRgn(0, 0, 1, 1, ZAR_HERE);
    if (clipRegion) CombineRgn(clipRegion, host, nullptr, RGN_COPY);
    return PNT_SUCCESS;
}

// *destination = a new copy of the clip region (null without one); a null
// destination gets nothing.
int VPaint::CopyClipRegion(HRGN *destination)
{
    if (!destination) return PNT_SUCCESS;
    if (!clipRegion) {
        *destination = nullptr;
        return PNT_SUCCESS;
    }
    HRGN copy = CoreCreateRectRgn(0, 0, 1, 1, ZAR_HERE);
    *destination = copy;
    if (copy) CombineRgn(copy, clipRegion, nullptr, RGN_COPY);
    return PNT_SUCCESS;
}

// On a DC-only target above 100 % the host's offsets are display pixels and
// are scaled by zoom / 100; otherwise they are used as given.
int VPaint::OffsetClipRgn(int dx, int dy)
{
    if (!clipRegion) return PNT_SUCCESS;
    if (!dc && zoom > 100) {
        dx = MulDiv(dx, scaleDen, scaleNum);
        dy = MulDiv(dy, scaleDen, scaleNum);
    }
    return OffsetRgn(clipRegion, dx, dy) != ERROR ? PNT_SUCCESS : PNT_FAILURE;
}

// Clamps the changed rectangle to the displayed target bitmap (every edge
// into the bitmap's range, so a box past an edge or wholly outside it comes
// out empty at that edge, never inverted), repaints the host's display DC from the bitmap (bitmap targets only), then tells the
// host. The display destination is the whole bitmap moved by the stored
// offsets and scaled to display pixels (c * zoom / 100); the changed
// rectangle is the source clip, so only that part is repainted.
int VPaint::UpdateAndNotify(const RECT *changed, int phase, const PaintTarget &target)
{
    // A handle freed from the callback hears nothing more, even from a tool
    // that goes on one step too far.
    if (Stopped()) return PNT_FAILURE;
    RECT r = *changed;
    if (bitmap) {
        const LONG w = CoreDisplayedWidth(bitmap), h = CoreDisplayedHeight(bitmap);
        auto into = [](LONG c, LONG high) { return c < 0 ? 0 : c > high ? high : c; };
        r = {into(r.left, w), into(r.top, h), into(r.right, w), into(r.bottom, h)};
    }
    // A tool's box cut at the left or top edge can end before it starts (a
    // dab wholly left of a DC target): it reaches the host empty there.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (displayDC && bitmap && !target.OnDC()) {
        if (!gatherRepaints) RepaintDisplay(r);
        else if (r.left < r.right && r.top < r.bottom) {
            // The same pixels as repainting every rectangle in turn: each
            // pixel of the union shows the target's last value either way.
            RECT &g = gathered;
            const bool row = g.top == r.top && g.bottom == r.bottom && r.left <= g.right && r.right >= g.left;
            const bool column = g.left == r.left && g.right == r.right && r.top <= g.bottom && r.bottom >= g.top;
            const bool nested = (r.left >= g.left && r.right <= g.right && r.top >= g.top && r.bottom <= g.bottom) ||
                                (g.left >= r.left && g.right <= r.right && g.top >= r.top && g.bottom <= r.bottom);
            if (g.left >= g.right || g.top >= g.bottom) {
                g = r;
            } else if (row || column || nested) {
                g = {g.left < r.left ? g.left : r.left, g.top < r.top ? g.top : r.top,
                     g.right > r.right ? g.right : r.right, g.bottom > r.bottom ? g.bottom : r.bottom};
            } else {
                FlushRepaints();
                g = r;
            }
        }
    }
    if (callback) {
        HostFloatControl host(hostFloatControl);
        return callback(phase, target.kind, &r, userData);
    }
    return PNT_SUCCESS;
}

// Repaints the changed rectangle r (clamped to the target bitmap) of the
// host's display from the bitmap (over it, from a premultiplied target).
void VPaint::RepaintDisplay(const RECT &r)
{
    RECT d = {0, 0, CoreDisplayedWidth(bitmap), CoreDisplayedHeight(bitmap)};
    OffsetRect(&d, -offsetX, -offsetY);
    // At 100 % MulDiv(c, n, n) is c; skipping it matters at two calls a dab.
    if (scaleDen != scaleNum || scaleNum == 0) {
        d.left = MulDiv(d.left, scaleDen, scaleNum);
        d.top = MulDiv(d.top, scaleDen, scaleNum);
        d.right = MulDiv(d.right, scaleDen, scaleNum);
        d.bottom = MulDiv(d.bottom, scaleDen, scaleNum);
    }
    if (displayRows.Repaint(displayDC, r)) return;
    // A premultiplied target composites over what the display holds.
    if (Premultiplied()) {
        ViewBlendBitmapToDC(displayDC, bitmap, nullptr, &r, &d, nullptr);
        return;
    }
    ViewPaintBitmapToDC(displayDC, bitmap, nullptr, &r, &d, nullptr, SRCCOPY);
    displayRows.Learn(displayDC, r);
}

void VPaint::FlushRepaints()
{
    if (heldLayer) heldLayer->Flush();
    if (displayDC && bitmap && gathered.left < gathered.right && gathered.top < gathered.bottom)
        RepaintDisplay(gathered);
    gathered = RECT{0, 0, 0, 0};
}

// Nonzero when the rectangle, normalised in place, overlaps the target's
// area (the DC extents, or the bitmap as displayed; empty for no target or
// a record the host made unreadable).
int VPaint::ClipRectToTarget(RECT *rect, const PaintTarget &target)
{
    NormaliseRect(rect);
    RECT overlap;
    return (target.OnDC() || target.OnBitmap()) && IntersectRect(&overlap, rect, &target.area) ? 1 : 0;
}
