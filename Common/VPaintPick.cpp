#include "VPaint.h"

int VPaint::PickColor(HDC, int, int, COLORREF *) { return 0; }
