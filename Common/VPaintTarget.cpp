// The one step every tool operation begins with: which target this call
// paints into or reads from (see PaintTarget.h for the rules).
#include "VPaint.h"

PaintTarget VPaint::Target(HDC hdc) const
{
    PaintTarget t;
    t.scaleNum = scaleNum;
    t.scaleDen = scaleDen;
    if (dc) {
        t.kind = PNT_TARGET_BITMAP;
        t.dc = dc;
        t.area = {0, 0, TargetWidth(), TargetHeight()};
        t.offset = {offsetX, offsetY};
    } else if (hdc) {
        t.kind = PNT_TARGET_DC;
        t.dc = hdc;
        t.area = dcExtents;
        t.anchor = {offsetX, offsetY};
    }
    return t;
}
