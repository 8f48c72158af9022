#include "VFill.h"

int VFill::FillSurface(VPaint *, HDC, const POINT *) { return 0; }
int VFill::FillBorder(VPaint *, HDC, const POINT *, COLORREF) { return 0; }
int VFill::FillColorReplace(VPaint *, HDC, COLORREF) { return 0; }
