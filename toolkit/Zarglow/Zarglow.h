/*
 * Zarglow — the toolkit's effects library: gradient fills.
 */
#ifndef ZARGLOW_H
#define ZARGLOW_H

#include "Zarcore.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef ZARGLOW_BUILD
#define ZARGLOW_API __declspec(dllexport)
#else
#define ZARGLOW_API __declspec(dllimport)
#endif

/* Gradient style codes. "Reversed" swaps where the start and the end
 * colour lie. Any other code paints as GLOW_GRADIENT_DEFAULT.
 *   3000 horizontal: start at the left column, end at the right column
 *   3001 horizontal, reversed: start at the right
 *   3002 vertical: start at the top row, end at the bottom row
 *   3003 vertical, reversed: start at the bottom
 *   3004 diagonal: start at the top-left corner, end at the bottom-right
 *   3005 diagonal, reversed: start at the bottom-right corner
 *   3006 rising diagonal: start at the bottom-left corner, end at the top-right
 *   3007 rising diagonal, reversed: start at the top-right corner
 *   3008 radial: start at the centre, end at the corners (circular bands)
 *   3009 radial, reversed: start at the corners, end at the centre
 *   3010 rectangular: start at the centre, end at the edges (bands are
 *        rectangles of the rectangle's proportions)
 *   3011 rectangular, reversed: start at the edges, end at the centre
 * Diagonal bands run at 45 degrees. */
#define GLOW_GRADIENT_HORIZONTAL 3000
#define GLOW_GRADIENT_HORIZONTAL_REVERSED 3001
#define GLOW_GRADIENT_VERTICAL 3002
#define GLOW_GRADIENT_VERTICAL_REVERSED 3003
#define GLOW_GRADIENT_DIAGONAL 3004
#define GLOW_GRADIENT_DIAGONAL_REVERSED 3005
#define GLOW_GRADIENT_RISING 3006
#define GLOW_GRADIENT_RISING_REVERSED 3007
#define GLOW_GRADIENT_RADIAL 3008
#define GLOW_GRADIENT_RADIAL_REVERSED 3009
#define GLOW_GRADIENT_RECTANGULAR 3010
#define GLOW_GRADIENT_RECTANGULAR_REVERSED 3011
#define GLOW_GRADIENT_DEFAULT GLOW_GRADIENT_HORIZONTAL

/* Fills rect of dc (in its logical units; a rectangle given the wrong way
 * round is normalised) with a gradient from start to end. steps is the
 * number of bands of equal colour: each pixel has a position t from 0 (where
 * the start colour lies) to 1 (the end colour; linear styles measure between
 * the centres of the first and the last pixel); band b = min(floor(t * steps),
 * steps - 1) is painted start + (end - start) * b / (steps - 1), per channel,
 * rounded. So the first band is exactly start and the last exactly end;
 * steps 0 or 1 paint one band of the start colour; steps above 65536 count
 * as 65536. Only the low 24 bits of the colours are used. The DC is left as
 * it was (brush and brush colour restored). Only the part of the rectangle
 * inside the DC's clip box is rendered, every pixel's t still measured over
 * the whole rectangle, so the cost follows what the DC can show, not the
 * rectangle's size. Returns 1 (also for an empty rectangle or one wholly
 * outside the clip box), or 0 for a null dc, a DC without a clip box or an
 * unreadable rect, or when GDI failed. */
ZARGLOW_API int WINAPI GlowGradientFill(HDC dc, const RECT *rect, DWORD style, COLORREF start,
                                        COLORREF end, DWORD steps);

#ifdef __cplusplus
}
#endif

#endif
