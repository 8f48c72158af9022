// Interior of a closed shape: the path's region painted by interiorStyle
// (DibShapeParts.h).
#include "DibShapeParts.h"

namespace {

// Styles 2 and 3: the pattern is painted on a scratch surface of the
// surface's size and copied in 1:1 through the interior as the clip, so the
// pattern is anchored at the corner of the shape's box.
bool CopyPatternThrough(Dib *surface, HRGN interior, const PntShapeProps *props)
{
    const int w = Dib::Width(surface), h = Dib::Height(surface);
    Dib scratch = {};
    if (!Dib::Create(&scratch, surface->owner, w, h, surface->palette, nullptr)) {
        Dib::Free(&scratch);
        return false;
    }
    if (props->interiorStyle == 2) {
        Dib::TileBitmap(&scratch, props->interiorBitmap, 0, 0);
    } else {
        RECT box;
        GetRgnBox(interior, &box);
        Dib::GradientFill(&scratch, &box, props->gradientStyle, props->gradientStartColor, props->gradientEndColor,
                          props->gradientSteps);
    }
    SelectClipRgn(surface->dc, interior);
    Dib::CopyFromDC(surface, scratch.dc, 0, 0, w, h, 0, 0, w, h);
    SelectClipRgn(surface->dc, nullptr);
    Dib::Free(&scratch);
    return true;
}

} // namespace

bool PaintInterior(Dib *surface, const PntShapeProps *props, HRGN interior, HRGN *region)
{
    *region = nullptr;
    if (!interior) return false;
    bool kept = true, ok = true;
    switch (props->interiorStyle) {
    case 0: kept = false; break;
    case 1: Dib::FillRegion(surface, interior, props->interiorColor); break;
    case 2:
        // Nothing to tile: the shape has no interior part.
        if (!props->interiorBitmap || !HasImage(*props->interiorBitmap)) kept = false;
        else ok = CopyPatternThrough(surface, interior, props);
        break;
    case 3: ok = CopyPatternThrough(surface, interior, props); break;
    default: ok = false; break;
    }
    if (!ok || !kept) {
        CoreDeleteObject(interior, ZAR_HERE);
        return ok;
    }
    *region = interior;
    return true;
}
