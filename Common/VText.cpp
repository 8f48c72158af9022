#include "VText.h"

VText::VText(VPaint *context) : owner(context)
{
    props = EffectiveProps();
}
VText::~VText() {}
int VText::SetProps(VPaint *context, const PntTextProps *) { owner = context; return 0; }

PntTextProps VText::EffectiveProps() const
{
    PntTextProps p = {};
    p.size = sizeof(PntTextProps);
    p.text = text;
    p.font = font;
    p.outlineStyle = outlineStyle;
    p.outlineWidth = outlineWidth;
    p.outlineColor = outlineColor;
    p.faceStyle = faceStyle;
    p.faceColor = faceColor;
    p.alignment = alignment;
    p.transparency = 255 - opacity;
    p.angle = angle;
    p.widthScale = widthScale;
    p.heightScale = heightScale;
    return p;
}
