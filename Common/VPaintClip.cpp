#include "VPaint.h"

int VPaint::SetClipRgn(HRGN) { return 0; }
int VPaint::CopyClipRegion(HRGN *) { return 0; }
int VPaint::OffsetClipRgn(int, int) { return 0; }
int VPaint::UpdateAndNotify(const RECT *, int, int) { return 1; }
int VPaint::ClipRectToTarget(RECT *, int) { return 0; }
