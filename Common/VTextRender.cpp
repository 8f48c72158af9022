// V_PntApplyText: the text tool's string drawn into a rectangle of the
// target. Dib::RenderText (DibText.cpp) lays the text out and paints faces
// and outline on a work surface at target resolution; VPaint::Write
// (VPaintWrite.cpp) lays the texture over it, stretches it to the DC's scale
// for a DC target, blends it with the tool's opacity over a copy of the
// target's pixels inside the painted region only, and writes it back under
// the clip region between the two notifications of the changed rectangle.
#include "Probe.h"
#include "VText.h"
#include "WorkPiece.h"

// The operation on the call's target. rect: target coordinates (the offsets
// of a bitmap target included). 1 drawn, or nothing to draw (an unusable
// alignment or outline style, or both styles none: nothing drawn or told);
// -13 no text or font, a rectangle that misses the target or has no width or
// height, or an output beyond GDI's coordinate space; -600 no target, or a
// surface, the layout window or another resource that could not be made
// (nothing drawn or told); 0 when the host freed the handle from its
// callback.
int VText::Apply(const PaintTarget &target, RECT rect)
{
    if (!target.OnDC() && !target.OnBitmap()) return PNT_ERR_PAINT_FAILED;
    if (!text || !font) return PNT_ERR_INVALID_PARAMETER;
    VPaint *ctx = owner;
    NormaliseRect(&rect);
    // The DC extents are display pixels: the rectangle meets them at display
    // scale, as a shape's box does (the same on a bitmap).
    RECT tested = target.Output(rect);
    if (!ctx->ClipRectToTarget(&tested, target)) return PNT_ERR_INVALID_PARAMETER;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w == 0 || h == 0) return PNT_ERR_INVALID_PARAMETER;
    // Output on the DC painted into: the rectangle itself on a bitmap, its
    // corner and size taken back to display scale on a DC.
    if (!InGdiSpace(target.Output(rect))) return PNT_ERR_INVALID_PARAMETER;

    WorkPiece piece;
    piece.box = rect;
    piece.opacity = opacity;
    piece.texture = HasImage(textureBitmap) ? &textureBitmap : nullptr;
    Dib::Create(&piece.surface, ctx, w, h, ctx->palette, nullptr);
    const PntTextProps props = EffectiveProps();
    bool failed = false;
    piece.region = Dib::RenderText(&piece.surface, &props, &failed, antialias ? &piece.coverage : nullptr, &layout,
                                    &layoutControl);
    if (!piece.region) return failed ? PNT_ERR_PAINT_FAILED : PNT_SUCCESS;
    return ctx->Write(target, piece);
}

// V_PntApplyText: draws the tool's text into *rect (display coordinates,
// normalised in place). 1 drawn, or nothing to draw (unusable alignment or
// outline style: nothing drawn, no notification); -13 unreadable rect, empty
// rectangle, no text, no font, a rectangle off the target or beyond GDI's
// coordinate space; -600 no target; 0 when the host freed the handle from
// its callback.
int VText::ApplyText(VPaint *ctx, HDC hdc, RECT *rect)
{
    if (!IsWritable(rect, sizeof(RECT))) return PNT_ERR_INVALID_PARAMETER;
    NormaliseRect(rect);
    if (IsRectEmpty(rect)) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget target = ctx->Target(hdc);
    if (!target.Exists()) return PNT_ERR_PAINT_FAILED;
    const RECT r = target.Map(*rect);
    if (!InGdiSpace(r)) return PNT_ERR_INVALID_PARAMETER;
    return ctx->text ? ctx->text->Apply(target, r) : PNT_FAILURE;
}
