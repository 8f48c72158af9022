// VPaint::BrokenInvariant: what the context promises between calls, tested
// by the checking build at each export's entry (the frame in Zarpnt.cpp).
// The clip region's data is the host's (a copy of its region as the
// platform made it), so only its kind is the context's promise.
#include "VPaint.h"

const char *VPaint::BrokenInvariant() const
{
    if (!brush || !shape || !region || !fill || !text) return "paint context: a tool missing";
    if (zoom < 1 || zoom > 10000 || scaleNum != 100 || scaleDen != zoom) return "paint context: zoom and scale disagree";
    if (busy < 0) return "paint context: busy below 0";
    if (dc && !bitmap) return "paint context: a bitmap DC without a bitmap";
    if (dc && GetObjectType(dc) != OBJ_MEMDC) return "paint context: the bitmap DC is no memory DC";
    // A drawing call clears the display DC before it returns; only calls
    // from its callback see it set (the call being checked counts itself).
    if (busy <= 1 && displayDC) return "paint context: a display DC outside a drawing call";
    if (palette && GetObjectType(palette) != OBJ_PAL) return "paint context: the palette is no palette";
    if (clipRegion && GetObjectType(clipRegion) != OBJ_REGION) return "paint context: the clip region is no region";
    return nullptr;
}
