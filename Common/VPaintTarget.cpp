// The one step every tool operation begins with: which target this call
// paints into or reads from (see PaintTarget.h for the rules).
#include "VPaint.h"

#include "Probe.h"

PaintTarget VPaint::Target(HDC hdc) const
{
    PaintTarget t;
    t.scaleNum = scaleNum;
    t.scaleDen = scaleDen;
    if (dc) {
        t.kind = PNT_TARGET_BITMAP;
        t.dc = dc;
        // A record the host has made unreadable gives an empty area, which
        // every tool treats as "nothing of the target there".
        if (IsReadable(bitmap, sizeof(BitmapRecord))) t.area = {0, 0, TargetWidth(), TargetHeight()};
        t.offset = {offsetX, offsetY};
        t.premultiplied = Premultiplied();
    } else if (hdc) {
        t.kind = PNT_TARGET_DC;
        t.dc = hdc;
        t.area = dcExtents;
        t.anchor = {offsetX, offsetY};
    }
    return t;
}

bool VPaint::Premultiplied() const
{
    return alphaMode == PNT_ALPHA_PREMULTIPLIED && dc && IsReadable(bitmap, sizeof(BitmapRecord)) &&
           bitmap->bitsPerPixel == 32;
}

RECT PaintTarget::Reachable() const
{
    RECT box = {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
    if (!dc) return box;
    const int saved = SaveDC(dc);
    if (!saved) return box;
    SelectClipRgn(dc, nullptr);
    RECT clipBox;
    const int kind = GetClipBox(dc, &clipBox);
    RestoreDC(dc, saved);
    if (kind == NULLREGION) return {0, 0, 0, 0};
    return kind == ERROR ? box : clipBox;
}
