// ViewPaintBitmapToDC: the part of a bitmap inside the source clip, stretched
// to where it falls in the destination rectangle. Only that part is
// blitted, so repainting a small changed rectangle of a large bitmap costs
// little. The destination DC is left as it was found: a destination clip is
// applied inside SaveDC / RestoreDC and the stretch mode is put back.
#include "ViewInternal.h"

using namespace view;

namespace {

bool Intersect(RECT *r, const RECT &with)
{
    if (with.left > r->left) r->left = with.left;
    if (with.top > r->top) r->top = with.top;
    if (with.right < r->right) r->right = with.right;
    if (with.bottom < r->bottom) r->bottom = with.bottom;
    return r->left < r->right && r->top < r->bottom;
}

// Source coordinate c (between s0 and s1) mapped onto d0..d1, rounded to
// the nearest pixel; pieces that share an edge in the source share it in
// the destination.
LONG MapEdge(LONG c, LONG s0, LONG s1, LONG d0, LONG d1)
{
    return d0 + MulDiv(c - s0, d1 - d0, s1 - s0);
}

} // namespace

int WINAPI ViewPaintBitmapToDC(HDC dc, const BitmapRecord *bitmap, const RECT *src, const RECT *srcClip,
                               const RECT *dst, const RECT *dstClip, DWORD rop)
{
    if (!dc || !HasImage(bitmap)) return 0;
    if ((src && !Readable(src, sizeof(RECT))) || (srcClip && !Readable(srcClip, sizeof(RECT))) ||
        (dst && !Readable(dst, sizeof(RECT))) || (dstClip && !Readable(dstClip, sizeof(RECT))))
        return 0;
    RECT whole = {0, 0, DisplayedWidth(bitmap), DisplayedHeight(bitmap)};
    RECT from = src ? *src : whole;
    RECT to = dst ? *dst : from;
    if (from.left >= from.right || from.top >= from.bottom || to.left == to.right || to.top == to.bottom)
        return 0;

    RECT part = from;
    if (!Intersect(&part, whole) || (srcClip && !Intersect(&part, *srcClip))) return 0;
    RECT target = {MapEdge(part.left, from.left, from.right, to.left, to.right),
                   MapEdge(part.top, from.top, from.bottom, to.top, to.bottom),
                   MapEdge(part.right, from.left, from.right, to.left, to.right),
                   MapEdge(part.bottom, from.top, from.bottom, to.top, to.bottom)};
    if (target.left == target.right || target.top == target.bottom) return 0;

    int saved = 0;
    if (dstClip) {
        if (!(saved = SaveDC(dc))) return 0;
        IntersectClipRect(dc, dstClip->left, dstClip->top, dstClip->right, dstClip->bottom);
    }
    HDC source = CoreCreateBitmapDC(bitmap);
    if (!source) {
        if (saved) RestoreDC(dc, saved);
        return 0;
    }
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    BOOL done = StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
                           source, part.left, part.top, part.right - part.left, part.bottom - part.top, rop);
    if (mode) SetStretchBltMode(dc, mode);
    if (saved) RestoreDC(dc, saved);
    CoreDeleteBitmapDC(source);
    return done ? 1 : 0;
}
