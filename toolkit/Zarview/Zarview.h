/*
 * Zarview — the toolkit's display library: a region attached to a bitmap,
 * combining bitmaps through that region, and painting a bitmap into a DC.
 *
 * A bitmap carries at most one region, stored in BitmapRecord::region and
 * owned by the bitmap: CoreCopyBitmap copies it, CoreSizeBitmap scales it,
 * CoreFreeBitmap and ViewFreeBitmapRegion delete it. Region coordinates are
 * displayed pixel coordinates of the bitmap (column = x, row = y).
 *
 * Every region handed out is a new GDI region made through the Zarcore
 * wrappers; the receiver deletes it (CoreDeleteObject or DeleteObject).
 */
#ifndef ZARVIEW_H
#define ZARVIEW_H

#include "Zarcore.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef ZARVIEW_BUILD
#define ZARVIEW_API __declspec(dllexport)
#else
#define ZARVIEW_API __declspec(dllimport)
#endif

/* Region modes of ViewSetBitmapRegionColor / ViewSetBitmapRegionHandle. */
#define VIEW_REGION_SET 1        /* colour mode: pixels of exactly that colour */
#define VIEW_REGION_NOT_COLOR 6  /* colour mode: pixels whose colour differs */

/* Transform record of ViewGetBitmapRegionHandle: seven ints; the first five
 * are 1 (reserved), dx and dy are added to the region. */
typedef struct ViewRegionTransform {
    int reserved[5];
    int dx;
    int dy;
} ViewRegionTransform;

/* Nonzero when the bitmap carries a region. */
ZARVIEW_API int WINAPI ViewBitmapHasRegion(const BitmapRecord *bitmap);
/* Deletes the bitmap's region, if any. Returns 1. */
ZARVIEW_API int WINAPI ViewFreeBitmapRegion(BitmapRecord *bitmap);
/* *out = a new region equal to the bitmap's, moved by the transform's dx, dy
 * (transform may be null). Returns 1, or 0 with *out = null when the bitmap
 * has no region. */
ZARVIEW_API int WINAPI ViewGetBitmapRegionHandle(const BitmapRecord *bitmap, const int *transform, HRGN *out);
/* Mode 1: the region becomes the pixels of exactly colour; mode 6: the
 * pixels whose colour differs from it (bytes 0..2 compared). An empty result
 * leaves the bitmap without a region. Returns 1, or 0 for another mode. */
ZARVIEW_API int WINAPI ViewSetBitmapRegionColor(BitmapRecord *bitmap, COLORREF colour, int mode);
/* The bitmap's region becomes a copy of region; null removes it. The caller
 * keeps its region. reserved must be null; mode 1. Returns 1. */
ZARVIEW_API int WINAPI ViewSetBitmapRegionHandle(BitmapRecord *bitmap, void *reserved, HRGN region, int mode);
/* Copies the source pixels into the destination inside the destination's
 * region only (everywhere when it has none). Same displayed size and depth
 * family expected; a size mismatch copies the overlap. Returns 1, or 0 when
 * either holds no image. flags: reserved, 0. */
ZARVIEW_API int WINAPI ViewCombineThroughRegion(BitmapRecord *dst, const BitmapRecord *src, int flags);
/* Paints the bitmap into dc: the source rectangle (null: whole bitmap) is
 * scaled onto the destination rectangle; only the part of the source inside
 * srcClip (null: no limit) is painted, at its scaled place; dstClip (null:
 * none) limits the destination further. rop is a StretchBlt raster
 * operation. Returns 1, or 0 when nothing could be painted. */
ZARVIEW_API int WINAPI ViewPaintBitmapToDC(HDC dc, const BitmapRecord *bitmap, const RECT *src,
                                           const RECT *srcClip, const RECT *dst, const RECT *dstClip,
                                           DWORD rop);

/* Builds a region from horizontal runs: runs[3i..3i+2] = y, x0, x1 (x1
 * exclusive), sorted by y then x0 and not overlapping. Costs about linear in
 * the number of runs (pieces are built small and merged as a balanced tree,
 * so no GDI call sees more than a bounded amount of data at once). Returns a
 * new tracked region, or null when there are no runs or GDI fails. */
ZARVIEW_API HRGN WINAPI ViewRegionFromRuns(const LONG *runs, int count);

#ifdef __cplusplus
}
#endif

#endif
