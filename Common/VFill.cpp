// VFill properties. props is the caller's record as last applied (raw
// colours, the caller's bitmap pointers; size 52, mask 0); the working
// fields hold the palette-mapped colours and private bitmap copies that the
// fill operations use.
#include "VFill.h"

#include "ToolProps.h"

VFill::VFill(VPaint *context) : owner(context)
{
    props = EffectiveProps();
    props.mask = 0;
}

VFill::~VFill()
{
    ReleaseBitmapCopy(fillBitmap);
    ReleaseBitmapCopy(textureBitmap);
}

// In the record's field order (Zarpaint.h), from the working fields.
PntFillProps VFill::EffectiveProps() const
{
    return {sizeof(PntFillProps), 0, fillStyle, fillColor, BitmapCopyOrNull(fillBitmap), gradientStyle,
            gradientStartColor, gradientEndColor, gradientSteps, upperTolerance, lowerTolerance,
            DWORD(255 - opacity), BitmapCopyOrNull(textureBitmap)};
}

// Fields in record order; a failing field (a bitmap that cannot be copied,
// a transparency above 255) ends the set with the earlier ones kept.
int VFill::SetProps(VPaint *context, const PntFillProps *record)
{
    if (!IsReadable(record, sizeof(PntFillProps))) return PNT_ERR_INVALID_PARAMETER;
    owner = context;
    const PntFillProps &r = *record;
    const DWORD m = r.mask;
    props.size = sizeof(PntFillProps);
    props.mask = 0;

    if (Applies(m, PNT_FILL_MASK_STYLE)) props.fillStyle = fillStyle = r.fillStyle;
    if (Applies(m, PNT_FILL_MASK_COLOR)) ApplyColor(owner, fillColor, props.fillColor, r.fillColor);
    if (Applies(m, PNT_FILL_MASK_BITMAP) &&
        !ApplyBitmap(fillBitmap, props.fillBitmap, r.fillBitmap))
        return PNT_FAILURE;
    if (Applies(m, PNT_FILL_MASK_GRADIENT_STYLE)) props.gradientStyle = gradientStyle = r.gradientStyle;
    if (Applies(m, PNT_FILL_MASK_GRADIENT_START))
        ApplyColor(owner, gradientStartColor, props.gradientStartColor, r.gradientStartColor);
    if (Applies(m, PNT_FILL_MASK_GRADIENT_END))
        ApplyColor(owner, gradientEndColor, props.gradientEndColor, r.gradientEndColor);
    if (Applies(m, PNT_FILL_MASK_GRADIENT_STEPS)) props.gradientSteps = gradientSteps = r.gradientSteps;
    if (Applies(m, PNT_FILL_MASK_UPPER_TOLERANCE)) props.upperTolerance = upperTolerance = r.upperTolerance;
    if (Applies(m, PNT_FILL_MASK_LOWER_TOLERANCE)) props.lowerTolerance = lowerTolerance = r.lowerTolerance;
    if (Applies(m, PNT_FILL_MASK_TRANSPARENCY) &&
        !ApplyTransparency(opacity, props.transparency, r.transparency))
        return PNT_FAILURE;
    if (Applies(m, PNT_FILL_MASK_TEXTURE) &&
        !ApplyBitmap(textureBitmap, props.textureBitmap, r.textureBitmap))
        return PNT_FAILURE;
    return PNT_SUCCESS;
}
