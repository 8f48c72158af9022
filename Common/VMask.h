// VMask — the work of the soft-mask exports (VMask.cpp; grow, shrink and
// feather in VMaskDistance.cpp). Each checks its mask handles, pointers and
// numbers first: a bad one gives -13 with nothing changed.
#ifndef ZAR_VMASK_H
#define ZAR_VMASK_H

#include "VPaint.h"

int MaskFromRegion(HRGN region, PntMask **mask);
int MaskFromShape(VPaint *ctx, int kind, const POINT *points, int count, PntMask **mask);
int MaskFromColor(VPaint *ctx, HDC hdc, COLORREF color, int softness, PntMask **mask);
int MaskCombine(PntMask *mask, const PntMask *other, int op);
int MaskGrow(PntMask *mask, int pixels);
int MaskFeather(PntMask *mask, int radius);
int MaskToRegion(const PntMask *mask, int threshold, HRGN *region);
int MaskFree(PntMask *mask);

#endif
