#include "VFill.h"

VFill::~VFill() {}
int VFill::SetProps(VPaint *context, const PntFillProps *) { owner = context; return 0; }
