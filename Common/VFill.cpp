// VFill properties. props is the caller's record as last applied (raw
// colours, the caller's bitmap pointers; size 52, mask 0); the working
// fields hold the palette-mapped colours and private bitmap copies that the
// fill operations use.
#include "VFill.h"

#include "ToolProps.h"

VFill::~VFill()
{
    ReleaseBitmapCopy(fillBitmap);
    ReleaseBitmapCopy(textureBitmap);
}

COLORREF VFill::MapColor(COLORREF color) const { return MapThroughPalette(owner, color); }

// Fields in record order; a failing field (a bitmap that cannot be copied,
// a transparency above 255) ends the set with the earlier ones kept.
int VFill::SetProps(VPaint *context, const RecordIn<PntFillProps> &record)
{
    owner = context;
    const PntFillProps &r = record.r;
    props.size = sizeof(PntFillProps);
    props.mask = 0;

    if (record.Applies(fill_field::fillStyle)) props.fillStyle = fillStyle = r.fillStyle;
    if (record.Applies(fill_field::fillColor)) ApplyColor(owner, fillColor, props.fillColor, r.fillColor);
    if (record.Applies(fill_field::fillBitmap) &&
        !ApplyBitmap(fillBitmap, props.fillBitmap, r.fillBitmap))
        return PNT_FAILURE;
    if (record.Applies(fill_field::gradientStyle)) props.gradientStyle = gradientStyle = r.gradientStyle;
    if (record.Applies(fill_field::gradientStartColor))
        ApplyColor(owner, gradientStartColor, props.gradientStartColor, r.gradientStartColor);
    if (record.Applies(fill_field::gradientEndColor))
        ApplyColor(owner, gradientEndColor, props.gradientEndColor, r.gradientEndColor);
    if (record.Applies(fill_field::gradientSteps)) props.gradientSteps = gradientSteps = r.gradientSteps;
    if (record.Applies(fill_field::upperTolerance)) props.upperTolerance = upperTolerance = r.upperTolerance;
    if (record.Applies(fill_field::lowerTolerance)) props.lowerTolerance = lowerTolerance = r.lowerTolerance;
    if (record.Applies(fill_field::transparency) &&
        !ApplyTransparency(opacity, props.transparency, r.transparency))
        return PNT_FAILURE;
    if (record.Applies(fill_field::textureBitmap) &&
        !ApplyBitmap(textureBitmap, props.textureBitmap, r.textureBitmap))
        return PNT_FAILURE;
    if (record.Applies(fill_field::referenceBitmap)) props.referenceBitmap = referenceBitmap = r.referenceBitmap;
    if (record.Applies(fill_field::lineArt)) {
        if (record.Refuses(fill_field::lineArt, r.lineArt)) return PNT_FAILURE;
        props.lineArt = lineArt = r.lineArt;
    }
    if (record.Applies(fill_field::grow)) {
        if (record.Refuses(fill_field::grow, r.grow)) return PNT_FAILURE;
        props.grow = grow = r.grow;
    }
    if (record.Applies(fill_field::feather)) {
        if (record.Refuses(fill_field::feather, r.feather)) return PNT_FAILURE;
        props.feather = feather = r.feather;
    }
    return PNT_SUCCESS;
}
