#include "VText.h"

// Text rendering is not built yet: the export changes nothing.
int VText::ApplyText(VPaint *, HDC, RECT *) { return 0; }
