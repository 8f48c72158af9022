#include "VShape.h"

// Shape rendering is not built yet: the exports change nothing.
int VShape::DrawLine(VPaint *, HDC, int, int, int, int) { return 0; }
int VShape::DrawRectangle(VPaint *, HDC, RECT *) { return 0; }
int VShape::DrawRoundRect(VPaint *, HDC, RECT *) { return 0; }
int VShape::DrawEllipse(VPaint *, HDC, RECT *) { return 0; }
int VShape::DrawPolygon(VPaint *, HDC, const POINT *, int) { return 0; }
int VShape::DrawPolyBezier(VPaint *, HDC, const POINT *, int) { return 0; }
