// V_PntApplyText: the text tool's string drawn into a rectangle of the
// target. Dib::RenderText (DibText.cpp) lays the text out and paints faces
// and outline on a work surface S at target resolution; here S gets the
// texture, is stretched to the DC's scale for a DC target, and is blended
// with the tool's opacity over a copy of the target's pixels, inside the
// painted region only, then written back under the clip region between the
// two notifications of the changed rectangle.
#include "Dib.h"
#include "Probe.h"
#include "ToolProps.h"
#include "VText.h"
#include "Zarview.h"

namespace {

// A surface's attached region replaced by region (null removes it).
void AttachRegion(Dib *s, HRGN region)
{
    ViewFreeBitmapRegion(&s->bitmap);
    if (region) ViewSetBitmapRegionHandle(&s->bitmap, nullptr, region, 1);
}

void DetachRegion(Dib *s)
{
    ViewFreeBitmapRegion(&s->bitmap);
    ViewSetBitmapRegionHandle(&s->bitmap, nullptr, nullptr, 1);
}

// The texture over S inside R, on a grid fixed to the target's origin: S's
// corner lies at target position (ax, ay).
void LayTexture(Dib *s, HRGN r, const BitmapRecord &texture, int ax, int ay)
{
    AttachRegion(s, r);
    Dib::TileBitmapMasked(s, &texture, TilePhase(ax, CoreDisplayedWidth(&texture)),
                          TilePhase(ay, CoreDisplayedHeight(&texture)));
    DetachRegion(s);
}

// S brought to the output size with R scaled along; the blend region Rb is
// R as the resized bitmap carries it (tracked, the caller's). Resampling to
// the same size changes nothing, so that case only reads R back.
HRGN SizeWithRegion(Dib *s, HRGN r, int w, int h)
{
    AttachRegion(s, r);
    if ((Dib::Width(s) != w || Dib::Height(s) != h) && CoreSizeBitmap(&s->bitmap, w, h, 0) == 1)
        Dib::RecreateDC(s);
    HRGN rb = nullptr;
    ViewGetBitmapRegionHandle(&s->bitmap, nullptr, &rb);
    if (rb) CoreTrackObject(CORE_KIND_REGION, rb, ZAR_HERE);
    DetachRegion(s);
    return rb;
}

struct Locals {
    HRGN clip = nullptr, r = nullptr, rb = nullptr;
    Dib s = {}, b = {};
    ~Locals()
    {
        if (clip) CoreDeleteObject(clip, ZAR_HERE);
        if (r) CoreDeleteObject(r, ZAR_HERE);
        if (rb) CoreDeleteObject(rb, ZAR_HERE);
        Dib::Free(&s);
        Dib::Free(&b);
    }
};

} // namespace

// The operation on the call's target. rect: target coordinates (the offsets
// of a bitmap target included). 1 drawn (or nothing to draw: no painted
// region, a surface that could not be made); -13 no text or font, a
// rectangle that misses the target or has no width or height, or an output
// beyond GDI's coordinate space; -600 no target; 0 when the host freed the
// handle from its callback.
int VText::Apply(const PaintTarget &target, RECT rect)
{
    if (!target.OnDC() && !target.OnBitmap()) return PNT_ERR_PAINT_FAILED;
    if (!text || !font) return PNT_ERR_INVALID_PARAMETER;
    VPaint *ctx = owner;
    NormaliseRect(&rect);
    // The DC extents are display pixels: the rectangle meets them at display
    // scale, as a shape's box does (the same on a bitmap).
    RECT tested = target.Output(rect);
    if (!ctx->ClipRectToTarget(&tested, target.kind)) return PNT_ERR_INVALID_PARAMETER;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w == 0 || h == 0) return PNT_ERR_INVALID_PARAMETER;
    // Output on the DC painted into: the rectangle itself on a bitmap, its
    // corner and size taken back to display scale on a DC.
    const RECT out = target.Output(rect);
    if (!InGdiSpace(out)) return PNT_ERR_INVALID_PARAMETER;
    const int x0 = out.left, y0 = out.top, wo = out.right - out.left, ho = out.bottom - out.top;
    // The rectangle's corner on the target bitmap's grid.
    const int ax = target.anchor.x + rect.left, ay = target.anchor.y + rect.top;

    Locals l;
    ctx->CopyClipRegion(&l.clip);
    Dib::Create(&l.s, ctx, w, h, ctx->palette, nullptr);
    const PntTextProps props = EffectiveProps();
    l.r = Dib::RenderText(&l.s, &props);
    if (!l.r) return PNT_SUCCESS;

    if (HasImage(textureBitmap)) LayTexture(&l.s, l.r, textureBitmap, ax, ay);
    l.rb = SizeWithRegion(&l.s, l.r, wo, ho);
    // Without the result surface there is nothing to write: the host is not
    // told of a change that cannot happen.
    if (!Dib::Create(&l.b, ctx, wo, ho, ctx->palette, nullptr)) return PNT_SUCCESS;
    Dib::CopyFromDC(&l.b, target.dc, 0, 0, wo, ho, x0, y0, wo, ho);
    Dib::BlendFromInRegion(&l.b, &l.s, opacity, l.rb);

    const RECT changed = {x0, y0, x0 + wo, y0 + ho};
    ctx->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, target.kind);
    if (ctx->Stopped()) return PNT_FAILURE;
    // A bitmap target is written only while the context still paints through
    // the DC the copy came from: the host's callback may have replaced it.
    if (target.OnDC() || ctx->dc == target.dc)
        Dib::DrawToDC(&l.b, target.dc, 0, 0, wo, ho, x0, y0, wo, ho, l.clip);
    ctx->UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, target.kind);
    if (ctx->Stopped()) return PNT_FAILURE;
    return PNT_SUCCESS;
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
