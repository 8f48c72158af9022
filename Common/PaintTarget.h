// PaintTarget — where one exported call paints into or reads from, and how
// its coordinates map. Every tool asks VPaint::Target once per call and
// works from the value it gets; nothing else decides the target.
//
// The kinds:
//   PNT_TARGET_BITMAP when the context has its DC on a target bitmap (the
//     call's HDC is then only the display that UpdateAndNotify repaints);
//   PNT_TARGET_DC when it has none and the call passed an HDC: the library
//     paints straight into the host's DC, within the DC extents;
//   PNT_TARGET_NONE (0) otherwise; each export says what that returns.
//
// The coordinate rules, in one place:
//   caller (display) pixel c -> target pixel  MulDiv(c, 100, zoom)   ToTarget
//   target pixel t -> display pixel           MulDiv(t, zoom, 100)   ToDisplay
//   bitmap target: mapped points move by the view offsets (offset), the
//     area is the bitmap as displayed, the texture anchor is (0, 0);
//   DC target: mapped points stay where they are (target pixels of the DC's
//     own unzoomed grid), the area is the DC extents in DC (display)
//     pixels, and the target's origin lies at the offsets of the bitmap
//     grid, which is where textures and tiles are anchored (anchor).
// A point the searches read on a DC is first snapped to the zoom grid:
// SnapToDC gives ToDisplay(ToTarget(c)) there, so every display pixel of
// one target pixel seeds the same search.
#ifndef ZAR_PAINT_TARGET_H
#define ZAR_PAINT_TARGET_H

#include <windows.h>

#include "GdiSpace.h"
#include "Zarpaint.h"

#define PNT_TARGET_NONE 0

struct PaintTarget {
    int kind = PNT_TARGET_NONE;
    HDC dc = nullptr;      // the DC painted into or read from
    RECT area = {0, 0, 0, 0};
    POINT offset = {0, 0}; // added to mapped coordinates (bitmap target)
    POINT anchor = {0, 0}; // target origin on the bitmap grid (DC target)
    int scaleNum = 100;    // ToTarget multiplies by scaleNum / scaleDen
    int scaleDen = 100;
    // The target bitmap holds premultiplied alpha (VPaint::Premultiplied).
    bool premultiplied = false;

    bool Exists() const { return kind != PNT_TARGET_NONE; }
    bool OnBitmap() const { return kind == PNT_TARGET_BITMAP; }
    bool OnDC() const { return kind == PNT_TARGET_DC; }

    int ToTarget(int c) const { return ScaleCoordinate(c, scaleNum, scaleDen); }
    int ToDisplay(int c) const { return ScaleCoordinate(c, scaleDen, scaleNum); }
    // Caller point or rectangle to target coordinates (scaled, then offset;
    // held to the int range, so beyond GDI's space stays beyond it).
    int MapX(int x) const { return SaturatedInt((long long)ToTarget(x) + offset.x); }
    int MapY(int y) const { return SaturatedInt((long long)ToTarget(y) + offset.y); }
    POINT Map(int x, int y) const { return {MapX(x), MapY(y)}; }
    RECT Map(const RECT &r) const { return {MapX(r.left), MapY(r.top), MapX(r.right), MapY(r.bottom)}; }
    // Caller point to the pixel the searches read: mapped on a bitmap,
    // snapped to the zoom grid in DC pixels on a DC.
    POINT SnapToDC(int x, int y) const
    {
        POINT p = Map(x, y);
        if (kind == PNT_TARGET_DC) p = {ToDisplay(p.x), ToDisplay(p.y)};
        return p;
    }
    // The rectangle a shape or text box of target rectangle r writes in the
    // DC painted into: r itself on a bitmap; on a DC its corner and its size,
    // each taken back to display scale on its own (so that the size does not
    // depend on where the box lies).
    RECT Output(const RECT &r) const
    {
        if (kind != PNT_TARGET_DC) return r;
        const int left = ToDisplay(r.left), top = ToDisplay(r.top);
        return {left, top, left + ToDisplay(r.right - r.left), top + ToDisplay(r.bottom - r.top)};
    }
    // Whether target coordinate c lies in GDI's space once shown on the DC
    // painted into (taken to display scale on a DC), judged in 64 bits.
    bool ShownInGdiSpace(long long c) const
    {
        const long long d = kind == PNT_TARGET_DC ? c * scaleDen / scaleNum : c;
        return d >= -kGdiCoordinateLimit && d <= kGdiCoordinateLimit;
    }
    bool Contains(POINT p) const { return PtInRect(&area, p) != 0; }
    // The part of the DC painted into that drawing can reach, whatever clip
    // region the host or a tool has selected into it (a tool's write selects
    // its own): the DC's clip box with no clip region, that is its bitmap's
    // bounds on a memory DC, the visible part of a window on a window DC.
    // Empty when nothing can be reached; unbounded when GDI cannot tell.
    RECT Reachable() const;
    // Whether caller point (x, y) maps into GDI's space. Worked out in 64
    // bits: MulDiv reports an overflow as -1, which looks like a coordinate.
    bool MapsIntoGdiSpace(int x, int y) const
    {
        const long long mx = (long long)x * scaleNum / scaleDen + offset.x;
        const long long my = (long long)y * scaleNum / scaleDen + offset.y;
        return mx >= -kGdiCoordinateLimit && mx <= kGdiCoordinateLimit && my >= -kGdiCoordinateLimit &&
               my <= kGdiCoordinateLimit;
    }
};

#endif
