#include "VBrush.h"

int VBrush::StrokeMoveTo(VPaint *, HDC, int, int) { return 0; }
int VBrush::StrokeLineTo(VPaint *, HDC, int, int) { return 0; }
