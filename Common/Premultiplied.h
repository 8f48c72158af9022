// Premultiplied pixels: the four-channel forms of the blend rules, for
// 32-bit targets that hold B, G, R, A with the colour premultiplied by its
// alpha (Zarpaint.h, "Premultiplied targets").
//
// Each tool's rule on a 24-bit target is a function f(d, s, w) of one
// channel, applied to B, G, R alike. On a layer the same f runs on all four
// bytes with the same weight: painting takes the source pixel
// (B, G, R, 255), erasing takes (0, 0, 0, 0). f is non-decreasing in d and
// in s, so with d <= dA and s <= 255 every colour byte stays at or below its
// alpha, whatever the rounding.
#ifndef ZAR_PREMULTIPLIED_H
#define ZAR_PREMULTIPLIED_H

#include <string.h>

#include "Dib.h"

// The source pixel of a layer write: the colour at alpha 255, or nothing.
struct LayerSource {
    BYTE px[4];
    static LayerSource Of(COLORREF c, bool erase)
    {
        if (erase) return {{0, 0, 0, 0}};
        return {{GetBValue(c), GetGValue(c), GetRValue(c), 255}};
    }
};

// The blend rule of Dib.h (BlendChannel) on four bytes: opacity 0 keeps d,
// 255 takes s, otherwise d + floor((s - d) * a / 256) per byte.
inline void BlendLayerPixel(BYTE *d, const BYTE *s, int a)
{
    if (a <= 0) return;
    if (a >= 255) {
        memcpy(d, s, 4);
        return;
    }
    for (int c = 0; c < 4; ++c) d[c] = BYTE(BlendChannel(d[c], s[c], a));
}

// The weighted rule of the surface blends (DibBlend.cpp, WeightedSpan) on
// four bytes: a on a 256 scale, d + round((s - d) * a / 256), a >= 256
// takes s.
inline int LayerWeight256(int opacity, int weight) { return (opacity * weight * 256 + 32512) / 65025; }
inline void BlendLayerPixel256(BYTE *d, const BYTE *s, int a)
{
    if (a <= 0) return;
    if (a >= 256) {
        memcpy(d, s, 4);
        return;
    }
    for (int c = 0; c < 4; ++c) d[c] = BYTE(d[c] + (((s[c] - d[c]) * a + 128) >> 8));
}

// The brush's rule (Zartone.h, ToneCombineWithOpacity) on four bytes:
// d = (d * (255 - a) + s * a + 127) / 255 (by a multiply: exact here).
inline void BlendLayerPixel255(BYTE *d, const BYTE *s, int a)
{
    if (a <= 0) return;
    for (int c = 0; c < 4; ++c) d[c] = BYTE(((d[c] * (255 - a) + s[c] * a + 128) * 257) >> 16);
}

// The rule of BlendLayerPixel on `pixels` four-byte pixels at once, s in
// the same layout (DibBlend.cpp: the surface blend's byte path).
void BlendLayerRow(BYTE *d, const BYTE *s, int pixels, int a);

// BlendLayerPixel over pixels [0, n) of a layer row d from source row s of
// `bytes` (3 or 4) a pixel, or from colour alone when s is null: the
// source's B, G, R at alpha 255, or nothing when erase.
void BlendLayerSpan(BYTE *d, const BYTE *s, int bytes, COLORREF colour, int n, int a, bool erase);

#endif
