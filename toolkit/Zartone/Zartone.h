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
 * (sx, sy) of source and mask. Per pixel and channel (integer arithmetic):
 *   s' = texture given ? s * t / 255 : s      (t: texture pixel at
 *        (x + origin.x) mod tw, (y + origin.y) mod th, so it stays fixed to
 *        the target whose position the origin gives)
 *   a  = (255 - m) * opacity / 255            (m: mask grey, the mean of its
 *        channels; black paints fully, white not at all)
 *   d  = d + ((s' - d) * a + 127) / 255
 * Returns 1, or 0 when a bitmap holds no image. */
ZARTONE_API int WINAPI ToneCombineWithOpacity(BitmapRecord *dst, int dx, int dy, int w, int h,
                                              const BitmapRecord *source, int sx, int sy,
                                              const BitmapRecord *mask, int opacity,
                                              const BitmapRecord *texture, const POINT *textureOrigin);
/* Smooths the bitmap inside its attached region (everywhere without one):
 * a box blur of radius amount (clamped to 0..8); pixels outside the region
 * are neither changed nor read. amount <= 0 does nothing. Returns 1. */
ZARTONE_API int WINAPI ToneTipFilter(BitmapRecord *bitmap, int amount);
/* Replaces the bitmap's region R by the outline ring (R grown by amount) - R,
 * the growth being a square dilation of amount pixels. amount <= 0 leaves the
 * region empty... see the implementation note. Returns 1, or 0 without a
 * region. */
ZARTONE_API int WINAPI ToneAdjustRegion(BitmapRecord *bitmap, int amount, int reserved1, int reserved2);

#ifdef __cplusplus
}
#endif

#endif
