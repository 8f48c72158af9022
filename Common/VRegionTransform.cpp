#include "VRegion.h"

int TransformRegion(HRGN *, const XFORM *) { return 0; }
int VRegion::Translate(int, int, HRGN *) { return 0; }
int VRegion::Scale(int, int, int, HRGN *) { return 0; }
