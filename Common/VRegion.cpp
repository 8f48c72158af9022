#include "VRegion.h"

int VRegion::SetProps(VPaint *context, const PntRegionProps *) { owner = context; return 0; }
int VRegion::RegionRect(VPaint *, HDC, const RECT *, HRGN *) { return 0; }
int VRegion::RegionRoundRect(VPaint *, HDC, const RECT *, HRGN *) { return 0; }
int VRegion::RegionEllipse(VPaint *, HDC, const RECT *, HRGN *) { return 0; }
int VRegion::RegionPolygon(VPaint *, HDC, const POINT *, int, HRGN *) { return 0; }
