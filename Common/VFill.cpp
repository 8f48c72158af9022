// VFill properties. props is the caller's record as last applied (raw
// colours, the caller's bitmap pointers; size 52, mask 0); the working
// fields hold the palette-mapped colours and private bitmap copies that the
// fill operations use.
#include "VFill.h"

#include "ToolProps.h"

// The member defaults in VFill.h are already in place when the body runs, so EffectiveProps can
// read them and props starts out agreeing with the working fields.
VFill::VFill(VPaint *context) : owner(context)
{
    props = EffectiveProps();
    props.mask = 0;
}

// The reference bitmap is left alone: it belongs to the host, and only its pointer is held here.
VFill::~VFill()
{
    ReleaseBitmapCopy(fillBitmap);
    ReleaseBitmapCopy(textureBitmap);
}

// In the record's field order (Zarpaint.h), from the working fields.
PntFillProps VFill::EffectiveProps() const
{
    // The initialiser is positional, so a field added to PntFillProps must be placed here at the
    // same position. Transparency is the inverse of the stored opacity: opacity 200 gives 255 -
    // 200 = 55, and the default 255 gives 0.
    return {sizeof(PntFillProps), 0, fillStyle, fillColor, BitmapCopyOrNull(fillBitmap), gradientStyle,
            gradientStartColor, gradientEndColor, gradientSteps, upperTolerance, lowerTolerance,
            DWORD(255 - opacity), BitmapCopyOrNull(textureBitmap), gapSize, lineArt, grow, feather, referenceBitmap,
            composite, alphaTolerance};
}

// Fields in record order; a failing field (a bitmap that cannot be copied,
// a transparency above 255) ends the set with the earlier ones kept.
int VFill::SetProps(VPaint *context, const RecordIn<PntFillProps> &record)
{
    // Set before any field, because the colours below are mapped through this context; it stays
    // changed even if a later field fails.
    owner = context;
    const PntFillProps &r = record.r;
    props.size = sizeof(PntFillProps);
    props.mask = 0;

    // Stored unchecked: an unknown style is accepted here and makes the fill itself fail, in
    // StyleUsable.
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
    // From here on, range-checked fields are tested before either copy is written, so a refused
    // value leaves props and the working field in agreement. With fillStyle and grow valid but
    // gapSize refused, the new fillStyle stays and grow is not reached.
    if (record.Applies(fill_field::gapSize)) {
        if (record.Refuses(fill_field::gapSize, r.gapSize)) return PNT_FAILURE;
        props.gapSize = gapSize = r.gapSize;
    }
    if (record.Applies(fill_field::lineArt)) {
        if (record.Refuses(fill_field::lineArt, r.lineArt)) return PNT_FAILURE;
        props.lineArt = lineArt = r.lineArt;
    }
    if (record.Applies(fill_field::grow)) {
        if (record.Refuses(fill_field::grow, r.grow)) return PNT_FAILURE;
        props.grow = grow = r.grow;
    }
    // Takes effect only where the fill writes the target's rows directly; FillSurfaces does not
    // read it.
    if (record.Applies(fill_field::feather)) {
        if (record.Refuses(fill_field::feather, r.feather)) return PNT_FAILURE;
        props.feather = feather = r.feather;
    }
    // Just the pointer is kept, so the host's bitmap must outlive its use here. Whether it fits
    // the target is tested at each fill, and null makes the search read the target again.
    if (record.Applies(fill_field::referenceBitmap)) props.referenceBitmap = referenceBitmap = r.referenceBitmap;
    // Erasing on a bitmap without alpha leaves the pixels unchanged, though FillRows still
    // notifies the host.
    if (record.Applies(fill_field::composite)) {
        if (record.Refuses(fill_field::composite, r.composite)) return PNT_FAILURE;
        props.composite = composite = r.composite;
    }
    if (record.Applies(fill_field::alphaTolerance)) {
        if (record.Refuses(fill_field::alphaTolerance, r.alphaTolerance)) return PNT_FAILURE;
        props.alphaTolerance = alphaTolerance = r.alphaTolerance;
    }
    return PNT_SUCCESS;
}
