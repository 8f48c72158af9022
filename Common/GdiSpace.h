// GdiSpace — the coordinate arithmetic every floor shares: GDI's coordinate
// limit, saturated scaling, rectangle normalising and the tile phase of a
// pattern anchored at the target's origin. Plain functions of numbers and
// rectangles; nothing here knows a context, a tool or a target.
#ifndef ZAR_GDI_SPACE_H
#define ZAR_GDI_SPACE_H

#include <limits.h>
#include <windows.h>

// GDI's coordinate space: every coordinate handed to a region, path or blit
// call lies within +-2^27 after mapping; beyond it the call is refused as
// "GDI refuses the region", never passed on (wine's region code hangs or
// corrupts memory on such values, and Windows documents the same limit).
const int kGdiCoordinateLimit = 1 << 27;
inline bool InGdiSpace(int c) { return c >= -kGdiCoordinateLimit && c <= kGdiCoordinateLimit; }
inline bool InGdiSpace(const RECT &r)
{
    return InGdiSpace(r.left) && InGdiSpace(r.top) && InGdiSpace(r.right) && InGdiSpace(r.bottom);
}

// A 64-bit value held to the int range.
inline int SaturatedInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

// MulDiv(c, num, den) (64-bit product, rounded), except that a result beyond
// the int range is held at its end: MulDiv gives -1 for it, which looks
// like a coordinate and would slip through every bound check. num, den > 0.
inline int ScaleCoordinate(int c, int num, int den)
{
    const long long exact = (long long)c * num / den;
    if (exact >= INT_MAX || exact <= INT_MIN) return SaturatedInt(exact);
    return MulDiv(c, num, den);
}

// Swaps left/right and top/bottom where reversed (the callers' rectangles
// are normalised in place).
inline void NormaliseRect(RECT *r)
{
    if (r->left > r->right) {
        LONG t = r->left;
        r->left = r->right;
        r->right = t;
    }
    if (r->top > r->bottom) {
        LONG t = r->top;
        r->top = r->bottom;
        r->bottom = t;
    }
}

// The kernel's resampling rule (CoreSizeBitmap, Resample.cpp): of n output
// pixels resampled from m, output pixel i shows source pixel
// (2i + 1) * m / (2n), the one under its centre. (n 3, m 10: 1, 5, 8.)
inline int ResampledSource(int i, int n, int m) { return int((2LL * i + 1) * m / (2LL * n)); }

// Tile phase of a pattern anchored at the target's origin: a surface whose
// top-left pixel lies at target position origin shows tile pixel (origin mod
// size) there, so tiling starts at -phase. Negative origins are reduced into
// 0..size-1 as well, so the first tile never starts inside the surface and
// leaves a gap. Worked values: origin 130, size 64 -> 2; origin -10 -> 54.
inline int TilePhase(long long origin, int size)
{
    if (size <= 0) return 0;
    long long p = origin % size;
    return int(p < 0 ? p + size : p);
}

#endif
