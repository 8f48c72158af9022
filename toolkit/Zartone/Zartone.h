/*
 * Zartone — the toolkit's image-effects library: the masked opacity blend
 * that stamps brush dabs, the brush tip filter, and the region adjustment
 * that makes text outlines. The arithmetic of each is written beside its
 * declaration.
 */
#ifndef ZARTONE_H
#define ZARTONE_H

#include "Zarcore.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef ZARTONE_BUILD
#define ZARTONE_API __declspec(dllexport)
#else
#define ZARTONE_API __declspec(dllimport)
#endif

/* Blends source into dst in place over the w × h box at (dx, dy) of dst and
 * (sx, sy) of source and mask; the box is clipped to all three bitmaps.
 * Per pixel and channel, in integer arithmetic with rounding to nearest
 * (v / 255 written for (v + 127) / 255):
 *   s' = texture given ? s * t / 255 : s      (t: texture pixel at
 *        ((x + origin.x) mod tw, (y + origin.y) mod th), x and y being the
 *        pixel's column and row in dst and the modulo taken non-negative, so
 *        the texture stays fixed to the target whose position the origin
 *        gives; a null origin is (0, 0))
 *   a  = (255 - m) * opacity / 255            (m: mask grey, the mean of its
 *        channels rounded down; black paints fully, white not at all)
 *   d  = (d * (255 - a) + s' * a) / 255
 * So opacity 255 through black copies s', opacity 128 through black gives
 * 128 for source 255 over 0 and 127 for source 0 over 255. opacity is
 * clamped to 0..255. 24- and 32-bit bitmaps are read and written in place;
 * other formats go through CoreGetPixelColor / CorePutPixelColor.
 * Returns 1, or 0 when dst, source, mask or a given texture holds no image
 * (dst then unchanged). */
ZARTONE_API int WINAPI ToneCombineWithOpacity(BitmapRecord *dst, int dx, int dy, int w, int h,
                                              const BitmapRecord *source, int sx, int sy,
                                              const BitmapRecord *mask, int opacity,
                                              const BitmapRecord *texture, const POINT *textureOrigin);
/* Smooths the bitmap inside its attached region (everywhere without one):
 * a box blur of radius r = amount clamped to 1..8. Each pixel inside the
 * region becomes, per channel, the mean of the pixels inside both the
 * region and the (2r + 1) × (2r + 1) square centred on it, rounded to
 * nearest; pixels outside the region are neither changed nor read. A region
 * of one colour therefore keeps it. amount <= 0 does nothing. Returns 1, or
 * 0 when the bitmap holds no image. */
ZARTONE_API int WINAPI ToneTipFilter(BitmapRecord *bitmap, int amount);
/* Replaces the bitmap's region R by the outline ring (R grown by amount) - R,
 * clipped to the bitmap: the growth is a round dilation, R moved by every
 * offset (dx, dy) with dx² + dy² <= amount² + amount (a disk of radius
 * amount + 1/2; amount 1 is the 3 × 3 square), so the ring is amount pixels
 * wide. amount <= 0 leaves an empty region attached (an empty outline, never
 * a missing one). reserved1, reserved2: 1. Returns 1, or 0 when the bitmap
 * holds no image or no region (then unchanged). */
ZARTONE_API int WINAPI ToneAdjustRegion(BitmapRecord *bitmap, int amount, int reserved1, int reserved2);

#ifdef __cplusplus
}
#endif

#endif
