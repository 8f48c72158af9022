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
 * pixels whose colour differs from it (red, green and blue compared; indexed
 * pixels by their colour-table entry). No matching pixel attaches an empty
 * region, through which nothing passes. Built from the runs of each row
 * (the region builder below).
 * Returns 1, or 0 for another mode or a bitmap without image. */
ZARVIEW_API int WINAPI ViewSetBitmapRegionColor(BitmapRecord *bitmap, COLORREF color, int mode);
/* The bitmap's region becomes a copy of region; null removes it. The caller
 * keeps its region. reserved: null; mode: 1 (both unused). Returns 1, or 0
 * when the bitmap holds no image (a removal always works) or region is not
 * a valid region (the old region then stays). */
ZARVIEW_API int WINAPI ViewSetBitmapRegionHandle(BitmapRecord *bitmap, void *reserved, HRGN region, int mode);
/* Copies the source pixels into the destination inside the destination's
 * region only (everywhere when it has none). Same displayed size expected;
 * a size mismatch copies the overlap. Equal formats copy bytes, 24 and 32
 * bits convert; other pairs convert through the kernel's colour read and
 * write. Returns 1, or 0 when either holds no image. flags: reserved, 0. */
ZARVIEW_API int WINAPI ViewCombineThroughRegion(BitmapRecord *dst, const BitmapRecord *src, int flags);
/* Paints the bitmap into dc: the source rectangle (null: whole bitmap) is
 * scaled onto the destination rectangle (null: the source rectangle, 1:1);
 * only the part of the source inside srcClip and the bitmap (null srcClip:
 * no limit) is painted, at its place in the whole scaled copy; dstClip
 * (null: none) limits the destination further. A scaled SRCCOPY onto a DC
 * in pixel units samples, for the i-th destination pixel, source pixel
 * s0 + floor((2i + 1) * sw / (2 * dw)) on each axis, so painting a clip
 * alone gives exactly the pixels of the whole copy there. Unscaled copies,
 * other raster operations and other DCs are those of a StretchBlt from a DC
 * on the bitmap in COLORONCOLOR mode (done from the bitmap's rows, so no DC
 * is made per call); the dc keeps its clip region and stretch mode. The
 * resampled copy samples only the pixels inside the dc's clip box, so its
 * cost follows what the dc can show, not the zoom.
 * Returns 1, or 0 when nothing could be painted. */
ZARVIEW_API int WINAPI ViewPaintBitmapToDC(HDC dc, const BitmapRecord *bitmap, const RECT *src,
                                           const RECT *srcClip, const RECT *dst, const RECT *dstClip,
                                           DWORD rop);
/* As ViewPaintBitmapToDC with SRCCOPY, but a 32-bit bitmap of premultiplied
 * alpha (B, G, R, A, each colour byte at most A) is composited over what the
 * dc holds, as AlphaBlend with AC_SRC_OVER, AC_SRC_ALPHA and constant alpha
 * 255 does (per channel d = s + d (255 - A) / 255, which wine rounds to
 * nearest); scaled, the same pixels are sampled by the same rule. Returns
 * 1, or 0 when nothing could be painted or the bitmap is not 32-bit. */
ZARVIEW_API int WINAPI ViewBlendBitmapToDC(HDC dc, const BitmapRecord *bitmap, const RECT *src,
                                           const RECT *srcClip, const RECT *dst, const RECT *dstClip);

/* ---- Building regions -------------------------------------------------
 *
 * A streaming region builder: ViewBeginRegion, then any number of runs and
 * rectangles in any order, then ViewFinishRegion, which gives their union.
 * Runs of one row in a row (same y, rising x0) and rows in rising y are the
 * fast case: rows that repeat the row above on the next line become one
 * band. Costs about n log n in the number of runs and rectangles with small
 * constants (pieces are built small and merged as a balanced tree, so no
 * GDI call sees more than a bounded amount of data at once and only about
 * log2(n) regions are alive). Memory: the pieces alive plus one row.
 * A builder is used by one thread at a time. */
typedef struct ViewRegionBuilder ViewRegionBuilder;

/* A new empty builder (tracked memory), or null when memory ran out. The
 * caller ends it with ViewFinishRegion. */
ZARVIEW_API ViewRegionBuilder *WINAPI ViewBeginRegion(void);
/* Adds the run [x0, x1) of row y (x1 exclusive; x0 >= x1 adds nothing).
 * Returns 1; 0 when builder is not a live builder, or the builder has
 * failed (memory or GDI), after which it only waits for ViewFinishRegion. */
ZARVIEW_API int WINAPI ViewAddRegionRun(ViewRegionBuilder *builder, LONG y, LONG x0, LONG x1);
/* Adds a rectangle (left < right and top < bottom; others add nothing).
 * Returns as ViewAddRegionRun, and 0 for an unreadable rect. */
ZARVIEW_API int WINAPI ViewAddRegionRect(ViewRegionBuilder *builder, const RECT *rect);
/* Ends the builder (freed in every case; the pointer is dead afterwards)
 * and returns a new tracked region, the union of everything added: an empty
 * region when nothing was, null when builder is not a live builder or
 * memory or GDI failed on the way (the region could not be built). */
ZARVIEW_API HRGN WINAPI ViewFinishRegion(ViewRegionBuilder *builder);

/* Builds a region from horizontal runs in one call, through the builder
 * above: runs[3i..3i+2] = y, x0, x1 (x1 exclusive), count runs. Sorted by
 * y then x0 is the fast case. Unsorted or overlapping runs still give their
 * union. Returns a new tracked region, or null when there are no
 * non-empty runs, runs is unreadable or GDI fails. */
ZARVIEW_API HRGN WINAPI ViewRegionFromRuns(const LONG *runs, int count);

/* GDI's coordinate space: the polygon converter takes coordinates within
 * +-VIEW_COORDINATE_LIMIT, where its arithmetic is exact. */
#define VIEW_COORDINATE_LIMIT (1 << 27)
/* The polygon converter's work bound: the rows its edges cross, summed
 * (sum of |y[i+1] - y[i]|, closing edge included). */
#define VIEW_POLYGON_MAX_EDGE_ROWS (1 << 29)

/* *out = a new tracked region of the polygon through count points (closed
 * from the last point to the first), pixel for pixel the region
 * CreatePolygonRgn makes, for fillMode ALTERNATE or WINDING: pixel (x, y)
 * is in when the point (x, y) is inside, a point on a left or top edge
 * being inside and one on a right or bottom edge outside. Fewer than three
 * points, or points enclosing nothing, give an empty region. Costs about
 * the rows the edges cross plus n log n in the points and in the region's
 * rectangles, however often the edges cross (wine's CreatePolygonRgn grows
 * with a power of the point count between 2 and 3 for self-crossing ones).
 * Returns 1; 0 with *out null for a bad argument: count < 0, points not
 * readable, another fill mode, a coordinate beyond VIEW_COORDINATE_LIMIT or
 * more than VIEW_POLYGON_MAX_EDGE_ROWS edge rows; -1 with *out null when
 * memory or GDI ran out. */
ZARVIEW_API int WINAPI ViewRegionFromPolygon(const POINT *points, int count, int fillMode, HRGN *out);

/* The round rectangle converter's bound: corner ellipses more than this
 * many pixels both wide and high are refused (their region would have
 * millions of rectangles; wine's own arithmetic has overflowed long before). */
#define VIEW_ROUNDRECT_MAX_CORNER (1 << 20)

/* *out = a new tracked region, pixel for pixel the one
 * CreateRoundRectRgn(left, top, right, bottom, cornerWidth, cornerHeight)
 * makes where that is sound, built in exact arithmetic (CornerEllipse.h
 * gives the rule): the box normalised, its right and bottom edges moved in
 * by one, the corners rounded by an ellipse of min(width, |cornerWidth|) by
 * min(height, |cornerHeight|) of what remains. The elliptic region of a box
 * is the one whose corner ellipse is the whole box (cornerWidth = right -
 * left, cornerHeight = bottom - top). Costs about the region's rows times a
 * logarithm, however wide the box. Returns 1; 0 with *out null for a bad
 * argument: out not writable, a coordinate beyond VIEW_COORDINATE_LIMIT, or
 * a corner ellipse beyond VIEW_ROUNDRECT_MAX_CORNER both ways; -1 with *out
 * null when memory or GDI ran out. */
ZARVIEW_API int WINAPI ViewRegionFromRoundRect(LONG left, LONG top, LONG right, LONG bottom, LONG cornerWidth,
                                               LONG cornerHeight, HRGN *out);

#ifdef __cplusplus
}
#endif

#endif
