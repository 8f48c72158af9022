#include "VBrush.h"

VBrush::VBrush(VPaint *context) : owner(context)
{
    FillMemory(ramp, sizeof(ramp), 255);
    props = EffectiveProps();
    props.size = sizeof(PntBrushProps);
    props.mask = 0;
}
VBrush::~VBrush() {}
int VBrush::SetProps(VPaint *context, const PntBrushProps *) { owner = context; return 0; }

PntBrushProps VBrush::EffectiveProps() const
{
    PntBrushProps p = {};
    p.size = sizeof(PntBrushProps);
    p.reserved = reserved;
    p.tipKind = tipKind;
    p.color = color;
    p.tipTransparentColor = transparentColor;
    p.tipSize = tipSize;
    p.solid = solid;
    p.hardness = hardness;
    p.spacing = spacing;
    p.density = density;
    p.transparency = 255 - opacity;
    p.fadeDistance = fadeDistance;
    p.textureBitmap = (textureBitmap.flags & CORE_BITMAP_ALLOCATED) ? const_cast<BitmapRecord *>(&textureBitmap) : nullptr;
    return p;
}
