// VShape properties. The tool holds two views of its settings: props, the
// caller's record as last applied (raw colours, the caller's bitmap pointers
// and pattern handle; size 76, mask 0), which a get returns and a re-apply
// replays; and the working fields, palette-mapped and backed by private
// copies, which the drawing code reads through EffectiveProps.
#include "VShape.h"

#include "ToolProps.h"

VShape::VShape(VPaint *context) : owner(context)
{
    props = EffectiveProps();
    props.mask = 0;
}

VShape::~VShape()
{
    if (borderPattern) CoreDeleteObject(borderPattern, ZAR_HERE);
    borderPattern = nullptr;
    ReleaseBitmapCopy(interiorBitmap);
    ReleaseBitmapCopy(textureBitmap);
}

// Replaces the private pattern by a copy of the caller's bitmap handle.
// Anything that is not a bitmap gives no copy and fails the field.
static bool ReplacePatternCopy(HBITMAP &own, HBITMAP source)
{
    if (own) CoreDeleteObject(own, ZAR_HERE);
    own = nullptr;
    if (!source) return true;
    if (GetObjectType(source) != OBJ_BITMAP) return false;
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(source, IMAGE_BITMAP, 0, 0, 0));
    if (!copy) return false;
    // Kind 3 is the registration that CoreDeleteObject ends with the handle.
    CoreTrackObject(CORE_KIND_REGION, copy, ZAR_HERE);
    own = copy;
    return true;
}

// Fields are visited in a fixed order (the pen bits before the gradient
// style); the first failing field ends the set with the earlier ones kept.
int VShape::SetProps(VPaint *context, const RecordIn<PntShapeProps> &record)
{
    owner = context;
    const PntShapeProps &r = record.r;
    props.size = sizeof(PntShapeProps);
    props.mask = 0;

    if (record.Applies(shape_field::interiorStyle)) props.interiorStyle = interiorStyle = r.interiorStyle;
    if (record.Applies(shape_field::interiorColor))
        ApplyColor(owner, interiorColor, props.interiorColor, r.interiorColor);
    if (record.Applies(shape_field::interiorBitmap) &&
        !ApplyBitmap(interiorBitmap, props.interiorBitmap, r.interiorBitmap))
        return PNT_FAILURE;
    if (record.Applies(shape_field::borderStyle)) props.borderStyle = borderStyle = r.borderStyle;
    if (record.Applies(shape_field::borderWidth)) {
        borderWidth = r.borderWidth <= 0 ? 1 : r.borderWidth;
        props.borderWidth = r.borderWidth;
    }
    if (record.Applies(shape_field::borderBrushKind)) props.borderBrushKind = borderBrushKind = r.borderBrushKind;
    if (record.Applies(shape_field::borderColor))
        ApplyColor(owner, borderColor, props.borderColor, r.borderColor);
    if (record.Applies(shape_field::borderPattern)) {
        if (!ReplacePatternCopy(borderPattern, r.borderPattern)) return PNT_FAILURE;
        props.borderPattern = r.borderPattern;
    }
    if (record.Applies(shape_field::borderPenStyle)) props.borderPenStyle = borderPenStyle = r.borderPenStyle;
    if (record.Applies(shape_field::gradientStyle)) props.gradientStyle = gradientStyle = r.gradientStyle;
    if (record.Applies(shape_field::gradientStartColor))
        ApplyColor(owner, gradientStartColor, props.gradientStartColor, r.gradientStartColor);
    if (record.Applies(shape_field::gradientEndColor))
        ApplyColor(owner, gradientEndColor, props.gradientEndColor, r.gradientEndColor);
    if (record.Applies(shape_field::gradientSteps)) props.gradientSteps = gradientSteps = r.gradientSteps;
    if (record.Applies(shape_field::cornerWidth)) props.cornerWidth = cornerWidth = r.cornerWidth;
    if (record.Applies(shape_field::cornerHeight)) props.cornerHeight = cornerHeight = r.cornerHeight;
    if (record.Applies(shape_field::transparency) &&
        !ApplyTransparency(opacity, props.transparency, r.transparency))
        return PNT_FAILURE;
    if (record.Applies(shape_field::textureBitmap) &&
        !ApplyBitmap(textureBitmap, props.textureBitmap, r.textureBitmap))
        return PNT_FAILURE;
    if (record.Applies(shape_field::antialias)) {
        if (record.Refuses(shape_field::antialias, r.antialias)) return PNT_FAILURE;
        props.antialias = antialias = r.antialias;
    }
    return PNT_SUCCESS;
}

PntShapeProps VShape::EffectiveProps() const
{
    PntShapeProps p = {};
    p.size = sizeof(PntShapeProps);
    p.interiorStyle = interiorStyle;
    p.interiorColor = interiorColor;
    p.interiorBitmap = BitmapCopyOrNull(interiorBitmap);
    p.borderStyle = borderStyle;
    p.borderWidth = borderWidth;
    p.borderBrushKind = borderBrushKind;
    p.borderColor = borderColor;
    p.borderPattern = borderPattern;
    p.gradientStyle = gradientStyle;
    p.gradientStartColor = gradientStartColor;
    p.gradientEndColor = gradientEndColor;
    p.gradientSteps = gradientSteps;
    p.borderPenStyle = borderPenStyle;
    p.cornerWidth = cornerWidth;
    p.cornerHeight = cornerHeight;
    p.transparency = 255 - opacity;
    p.textureBitmap = BitmapCopyOrNull(textureBitmap);
    p.antialias = antialias;
    return p;
}
