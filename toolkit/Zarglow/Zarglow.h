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

/* Gradient style codes (the implementation documents the full set). */
#define GLOW_GRADIENT_DEFAULT 3000 /* horizontal, start colour at the left */

/* Fills rect of dc with a gradient from start to end; steps quantise the
 * ramp (steps <= 1: one band of the start colour? see implementation).
 * Unknown styles fall back to GLOW_GRADIENT_DEFAULT. Returns 1, or 0 for a
 * null dc or rect. */
ZARGLOW_API int WINAPI GlowGradientFill(HDC dc, const RECT *rect, DWORD style, COLORREF start,
                                        COLORREF end, DWORD steps);

#ifdef __cplusplus
}
#endif

#endif
