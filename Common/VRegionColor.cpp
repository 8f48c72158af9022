#include "VRegion.h"

int VRegion::RegionSurface(VPaint *, HDC, const POINT *, HRGN *) { return 0; }
int VRegion::RegionBorder(VPaint *, HDC, const POINT *, COLORREF, HRGN *) { return 0; }
int VRegion::RegionColor(VPaint *, HDC, COLORREF, HRGN *) { return 0; }
