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
    } else if (hdc) {
        t.kind = PNT_TARGET_DC;
        t.dc = hdc;
        t.area = dcExtents;
        t.anchor = {offsetX, offsetY};
    }
    return t;
}
