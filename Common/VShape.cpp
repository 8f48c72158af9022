#include "VShape.h"

VShape::VShape(VPaint *context) : owner(context)
{
    props = EffectiveProps();
}
VShape::~VShape() {}
int VShape::SetProps(VPaint *context, const PntShapeProps *) { owner = context; return 0; }

PntShapeProps VShape::EffectiveProps() const
{
    PntShapeProps p = {};
    p.size = sizeof(PntShapeProps);
    p.interiorStyle = interiorStyle;
    p.interiorColor = interiorColor;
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
    return p;
}
