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
int VShape::SetProps(VPaint *context, const PntShapeProps *record)
{
    if (!IsReadable(record, sizeof(PntShapeProps))) return PNT_ERR_INVALID_PARAMETER;
    owner = context;
    const PntShapeProps &r = *record;
    const DWORD m = r.mask;
    props.size = sizeof(PntShapeProps);
    props.mask = 0;

    if (Applies(m, PNT_SHAPE_MASK_INTERIOR_STYLE)) props.interiorStyle = interiorStyle = r.interiorStyle;
    if (Applies(m, PNT_SHAPE_MASK_INTERIOR_COLOR))
        ApplyColor(owner, interiorColor, props.interiorColor, r.interiorColor);
    if (Applies(m, PNT_SHAPE_MASK_INTERIOR_BITMAP) &&
        !ApplyBitmap(interiorBitmap, props.interiorBitmap, r.interiorBitmap))
        return PNT_FAILURE;
    if (Applies(m, PNT_SHAPE_MASK_BORDER_STYLE)) props.borderStyle = borderStyle = r.borderStyle;
    if (Applies(m, PNT_SHAPE_MASK_BORDER_WIDTH)) {
        borderWidth = r.borderWidth <= 0 ? 1 : r.borderWidth;
        props.borderWidth = r.borderWidth;
    }
    if (Applies(m, PNT_SHAPE_MASK_BORDER_BRUSH)) props.borderBrushKind = borderBrushKind = r.borderBrushKind;
    if (Applies(m, PNT_SHAPE_MASK_BORDER_COLOR))
        ApplyColor(owner, borderColor, props.borderColor, r.borderColor);
    if (Applies(m, PNT_SHAPE_MASK_BORDER_PATTERN)) {
        if (!ReplacePatternCopy(borderPattern, r.borderPattern)) return PNT_FAILURE;
        props.borderPattern = r.borderPattern;
    }
    if (Applies(m, PNT_SHAPE_MASK_BORDER_PEN)) props.borderPenStyle = borderPenStyle = r.borderPenStyle;
    if (Applies(m, PNT_SHAPE_MASK_GRADIENT_STYLE)) props.gradientStyle = gradientStyle = r.gradientStyle;
    if (Applies(m, PNT_SHAPE_MASK_GRADIENT_START))
        ApplyColor(owner, gradientStartColor, props.gradientStartColor, r.gradientStartColor);
    if (Applies(m, PNT_SHAPE_MASK_GRADIENT_END))
        ApplyColor(owner, gradientEndColor, props.gradientEndColor, r.gradientEndColor);
    if (Applies(m, PNT_SHAPE_MASK_GRADIENT_STEPS)) props.gradientSteps = gradientSteps = r.gradientSteps;
    if (Applies(m, PNT_SHAPE_MASK_CORNER_WIDTH)) props.cornerWidth = cornerWidth = r.cornerWidth;
    if (Applies(m, PNT_SHAPE_MASK_CORNER_HEIGHT)) props.cornerHeight = cornerHeight = r.cornerHeight;
    if (Applies(m, PNT_SHAPE_MASK_TRANSPARENCY) &&
        !ApplyTransparency(opacity, props.transparency, r.transparency))
        return PNT_FAILURE;
    if (Applies(m, PNT_SHAPE_MASK_TEXTURE) &&
        !ApplyBitmap(textureBitmap, props.textureBitmap, r.textureBitmap))
        return PNT_FAILURE;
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
    return p;
}
