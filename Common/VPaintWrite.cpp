// VPaint::Write — a finished work piece (WorkPiece.h) into the call's
// target, the one step shapes, text and the surface fill end in:
//
//  1. texture: tiled over the surface inside the region, its grid fixed to
//     the target's origin (tile phase of the box corner plus the anchor);
//  2. output: the box on the DC painted into (PaintTarget::Output); on a DC
//     target only its visible part is worked, the part that drawing can
//     reach on the DC (PaintTarget::Reachable) inside the clip region's box,
//     so a shape much larger than the view at a high zoom costs what the
//     view holds;
//  3. the surface resized to the output with the region scaled along (the
//     blend region), cut to the visible part;
//  4. a result surface holding the target's pixels there, the surface
//     blended onto it with the opacity inside the blend region (weighed by
//     the piece's coverage where it has one, resized along in step 3);
//     through a soft clip, each pixel then moved from the target's value
//     toward that result by the clip mask's coverage there;
//  5. notify (before), stop check, draw the result 1:1 through the clip
//     copy (and the region, for a piece that bounds its write), notify
//     (after), stop check.
// With nobody to see the target between the steps (no callback), on a
// 24-bit target bitmap without clip, soft clip or palette, steps 4 and 5's
// copy, blend and draw are one blend straight into the bitmap's rows
// (Dib::BlendIntoBitmapInRegion): the same pixels without the result
// surface and its two blits. directWrites off takes the copy's way, to
// compare the two.
// The notices give the whole output rectangle, as they always did (the
// piece's told box where the tool worked only a part of it).
//
// On a premultiplied target (always the target bitmap, at its own scale)
// steps 4 and 5 work on the bitmap's own four bytes a pixel instead of
// blits, which would drop or mangle alpha: the result holds the target's
// pixels under the visible part (cut to the bitmap), the surface's colours
// are blended in at alpha 255 (or 0, erasing) by the rule of each blend
// kind on four bytes (Premultiplied.h), the soft clip alike, and the result
// goes back into the rows inside the same write clip.
//
// The one guard: after each notice the call stops if the host freed the
// handle from its callback. Nothing else can have changed: the frame
// refuses every target, DC or zoom change while a call runs on the handle
// (WhenIdle in Zarpnt.cpp), so the target chosen at the start is the one
// written at the end.
#include "VPaint.h"

#include <string.h>

#include <utility>

#include "PixelRows.h"
#include "Premultiplied.h"
#include "RegionRects.h"
#include "SoftMask.h"
#include "WorkPiece.h"
#include "Zarview.h"

namespace {

// Step 1.
void LayTexture(WorkPiece &piece, const PaintTarget &t, const RECT &targetBox)
{
    const BitmapRecord *texture = piece.texture;
    if (!texture || !HasImage(*texture) || !piece.region) return;
    const long long ax = (long long)t.anchor.x + targetBox.left, ay = (long long)t.anchor.y + targetBox.top;
    ViewSetBitmapRegionHandle(&piece.surface.bitmap, nullptr, piece.region, 1);
    Dib::TileBitmapMasked(&piece.surface, texture, TilePhase(ax, CoreDisplayedWidth(texture)),
                          TilePhase(ay, CoreDisplayedHeight(texture)));
    ViewFreeBitmapRegion(&piece.surface.bitmap);
}

// The output's visible part, relative to the output's corner: on a DC the
// output cut to what drawing can reach on the DC and to the clip region's
// box; elsewhere all of it. Empty when nothing of the output can show.
// (Not cut to the DC extents: a shape has always been written wherever it
// lies on the DC, also past the extents it must only meet.)
RECT VisiblePart(const PaintTarget &t, const RECT &out, HRGN clip)
{
    RECT part = out;
    if (t.OnDC()) {
        const RECT reachable = t.Reachable();
        IntersectRect(&part, &part, &reachable);
        RECT clipBox;
        if (clip && GetRgnBox(clip, &clipBox) != ERROR) IntersectRect(&part, &part, &clipBox);
    }
    if (IsRectEmpty(&part)) return {0, 0, 0, 0};
    OffsetRect(&part, -out.left, -out.top);
    return part;
}

// Step 3 for a visible part smaller than the output: the part of the
// surface resized to ow x oh, without the whole resized surface. Pixels are
// sampled by the kernel's rule; the region is scaled as the kernel scales
// an attached region (its rectangles through the scale transform), then
// moved to the part's corner. So every pixel equals the one the whole
// resize puts there (the reference, step 3 below; a test compares them).
bool SampleVisiblePart(WorkPiece &piece, VPaint *ctx, int ow, int oh, const RECT &part, HRGN *blend)
{
    Dib &s = piece.surface;
    const int w = Dib::Width(&s), h = Dib::Height(&s);
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    Dib cut = {};
    if (!Dib::Create(&cut, ctx, pw, ph, ctx->palette, nullptr)) return false;
    int inStride = 0, outStride = 0;
    const BYTE *in = CoreGetBits(&s.bitmap, &inStride);
    BYTE *out = CoreGetBits(&cut.bitmap, &outStride);
    const int bits = s.bitmap.bitsPerPixel;
    if (!in || !out || bits != cut.bitmap.bitsPerPixel || CORE_SWAPS_AXES(s.bitmap.viewPerspective) || bits % 8 != 0) {
        // Another layout: pixel by pixel through the kernel.
        for (int j = 0; j < ph; ++j)
            for (int i = 0; i < pw; ++i)
                CorePutPixelColor(&cut.bitmap, j, i,
                                  CoreGetPixelColor(&s.bitmap, ResampledSource(j + part.top, oh, h),
                                                    ResampledSource(i + part.left, ow, w)));
    } else {
        const int bytes = bits / 8;
        for (int j = 0; j < ph; ++j) {
            const BYTE *from = in + ptrdiff_t(ResampledSource(j + part.top, oh, h)) * inStride;
            BYTE *to = out + ptrdiff_t(j) * outStride;
            for (int i = 0; i < pw; ++i)
                memcpy(to + i * bytes, from + ptrdiff_t(ResampledSource(i + part.left, ow, w)) * bytes, bytes);
        }
    }
    HRGN scaled = nullptr;
    if (const DWORD size = GetRegionData(piece.region, 0, nullptr)) {
        RGNDATA *data = static_cast<RGNDATA *>(CoreAllocMemory(size, 1, ZAR_HERE));
        XFORM xf = {float(ow) / w, 0, 0, float(oh) / h, 0, 0};
        if (data && GetRegionData(piece.region, size, data)) scaled = CoreExtCreateRegion(&xf, size, data, ZAR_HERE);
        if (data) CoreFreeMemory(data, ZAR_HERE);
    }
    if (!scaled) {
        Dib::Free(&cut);
        return false;
    }
    OffsetRgn(scaled, -part.left, -part.top);
    Dib::Free(&s);
    s = cut;
    *blend = scaled;
    return true;
}

// Step 3 for the coverage: resized as the surface is (sampled by the
// kernel's rule), cut to the visible part. False without memory.
bool SizeCoverage(WorkPiece &piece, int ow, int oh, const RECT &part)
{
    const int w = Dib::Width(&piece.surface), h = Dib::Height(&piece.surface);
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    if (!piece.coverage || (w == ow && h == oh && pw == ow && ph == oh)) return true;
    BYTE *sized = static_cast<BYTE *>(CoreAllocMemory(DWORD(pw), DWORD(ph), ZAR_HERE));
    if (!sized) return false;
    for (int j = 0; j < ph; ++j) {
        const BYTE *from = piece.coverage + size_t(ResampledSource(j + part.top, oh, h)) * w;
        for (int i = 0; i < pw; ++i) sized[size_t(j) * pw + i] = from[ResampledSource(i + part.left, ow, w)];
    }
    CoreFreeMemory(piece.coverage, ZAR_HERE);
    piece.coverage = sized;
    return true;
}

// Step 3: the surface at the output's scale, cut to the visible part, and
// the blend region that matches it (tracked, the caller's). Equal sizes
// need no resize: the region is the blend region. False when a surface or
// the region cannot be made.
bool SizeToOutput(WorkPiece &piece, VPaint *ctx, int ow, int oh, const RECT &part, HRGN *blend)
{
    if (!SizeCoverage(piece, ow, oh, part)) return false;
    Dib &s = piece.surface;
    if (Dib::Width(&s) == ow && Dib::Height(&s) == oh && part.right - part.left == ow && part.bottom - part.top == oh) {
        *blend = piece.region;
        piece.region = nullptr;
        return true;
    }
    if (part.right - part.left < ow || part.bottom - part.top < oh)
        return SampleVisiblePart(piece, ctx, ow, oh, part, blend);
    ViewSetBitmapRegionHandle(&s.bitmap, nullptr, piece.region, 1);
    if (CoreSizeBitmap(&s.bitmap, ow, oh, 0) != 1 || !Dib::RecreateDC(&s)) return false;
    ViewGetBitmapRegionHandle(&s.bitmap, nullptr, blend);
    if (*blend) CoreTrackObject(CORE_KIND_REGION, *blend, ZAR_HERE);
    ViewFreeBitmapRegion(&s.bitmap);
    return *blend != nullptr;
}

// A premultiplied target's pixels under a write: B, G, R, A rows of the
// rectangle `at` (target coordinates), tracked.
struct LayerPixels {
    BYTE *px = nullptr;
    RECT at = {0, 0, 0, 0};
    int Width() const { return at.right - at.left; }
    BYTE *At(int x, int y) const { return px + (size_t(y - at.top) * Width() + (x - at.left)) * 4; }
    ~LayerPixels()
    {
        if (px) CoreFreeMemory(px, ZAR_HERE);
    }
};

// What one write holds; released on every path (one lives in each Write,
// never copied).
struct WriteCall {
    HRGN clip = nullptr, blend = nullptr;
    Dib result = {}, before = {};
    LayerPixels layer;
    ~WriteCall()
    {
        if (clip) CoreDeleteObject(clip, ZAR_HERE);
        if (blend) CoreDeleteObject(blend, ZAR_HERE);
        Dib::Free(&result);
        Dib::Free(&before);
    }
};

// The target bitmap's rows while it is still a premultiplied bitmap that
// holds box (the host may have changed it from its callback); null else.
BYTE *LayerRows(const VPaint *ctx, const RECT &box, int *stride)
{
    const BitmapRecord *b = ctx->bitmap;
    if (!ctx->Premultiplied() || !(b->flags & CORE_BITMAP_ALLOCATED)) return nullptr;
    if (CoreDisplayedWidth(b) < box.right || CoreDisplayedHeight(b) < box.bottom) return nullptr;
    return CoreGetBits(b, stride);
}

// Steps 4 on a premultiplied target: the target's pixels in the part at
// (x, y), cut to the bitmap. False without memory.
bool ReadLayer(const VPaint *ctx, LayerPixels *layer, LONG x, LONG y, int pw, int ph)
{
    RECT at = {x, y, x + pw, y + ph};
    const RECT bounds = {0, 0, CoreDisplayedWidth(ctx->bitmap), CoreDisplayedHeight(ctx->bitmap)};
    if (!IntersectRect(&at, &at, &bounds)) return true;
    int stride = 0;
    const BYTE *rows = LayerRows(ctx, at, &stride);
    if (!rows) return false;
    const int w = at.right - at.left, h = at.bottom - at.top;
    layer->px = static_cast<BYTE *>(CoreAllocMemory(DWORD(w) * 4, DWORD(h), ZAR_HERE));
    if (!layer->px) return false;
    layer->at = at;
    for (int j = 0; j < h; ++j)
        memcpy(layer->px + size_t(j) * w * 4, rows + ptrdiff_t(at.top + j) * stride + size_t(at.left) * 4, size_t(w) * 4);
    return true;
}

// Step 4's blend on the layer: Blend's three kinds, each by its own rule on
// four bytes, the surface's colour taken at alpha 255 (nothing, erasing).
// (ox, oy): the surface's corner in target coordinates.
bool BlendLayer(LayerPixels &layer, const WorkPiece &piece, HRGN blend, LONG ox, LONG oy)
{
    if (!layer.px) return true;
    PixelRows s;
    if (!s.Open(&piece.surface.bitmap) || !s.Readable()) return false;
    const int w = Dib::Width(&piece.surface);
    auto span = [&](const RECT &r) {
        RECT c = {r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
        if (!IntersectRect(&c, &c, &layer.at)) return;
        for (LONG y = c.top; y < c.bottom; ++y) {
            const BYTE *row = s.Row(y - oy);
            const BYTE *weights = piece.coverage ? piece.coverage + size_t(y - oy) * w : nullptr;
            if (!weights && (s.bits == 24 || piece.erases)) {
                BlendLayerSpan(layer.At(c.left, y), row + size_t(c.left - ox) * 3, 3, 0, c.right - c.left,
                               piece.opacity, piece.erases);
                continue;
            }
            for (LONG x = c.left; x < c.right; ++x) {
                const LayerSource src = LayerSource::Of(s.Read(row, x - ox), piece.erases);
                if (weights) BlendLayerPixel256(layer.At(x, y), src.px, LayerWeight256(piece.opacity, weights[x - ox]));
                else BlendLayerPixel(layer.At(x, y), src.px, piece.opacity);
            }
        }
    };
    const bool whole = piece.coverage ? !blend : piece.writesRegionOnly;
    if (whole) {
        span({0, 0, w, Dib::Height(&piece.surface)});
        return true;
    }
    return !blend || ForEachRegionRect(blend, span);
}

// Through the soft clip: each pixel of the result moved from the target's
// value by the clip mask's coverage (ThroughClipMask's rule, four bytes).
bool LayerThroughClipMask(const SoftMask &mask, LayerPixels &result, const BYTE *before)
{
    if (!result.px) return true;
    const int w = result.Width(), h = result.at.bottom - result.at.top;
    BYTE *weights = mask.Sample(result.at.left, result.at.top, w, h);
    if (!weights) return false;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        BYTE now[4];
        memcpy(now, result.px + 4 * i, 4);
        memcpy(result.px + 4 * i, before + 4 * i, 4);
        BlendLayerPixel256(result.px + 4 * i, now, LayerWeight256(255, weights[i]));
    }
    CoreFreeMemory(weights, ZAR_HERE);
    return true;
}

// Step 5 on the layer: the result back into the target's rows, inside the
// write's clip (target coordinates; null: everywhere).
void WriteLayer(const VPaint *ctx, const LayerPixels &layer, HRGN clip)
{
    int stride = 0;
    BYTE *rows = layer.px ? LayerRows(ctx, layer.at, &stride) : nullptr;
    if (!rows) return;
    auto put = [&](const RECT &r) {
        RECT c;
        if (!IntersectRect(&c, &r, &layer.at)) return;
        for (LONG y = c.top; y < c.bottom; ++y)
            memcpy(rows + ptrdiff_t(y) * stride + size_t(c.left) * 4, layer.At(c.left, y), size_t(c.right - c.left) * 4);
    };
    if (!clip) put(layer.at);
    else ForEachRegionRect(clip, put);
}

// Step 4's blend: the opacity weighed by the piece's coverage where it has
// one, else whole inside the region (WorkPiece.h). A piece that bounds its
// own write is blended whole: what lies outside its region is never written.
// False when the blend could not be done (the region's rectangles found no
// memory).
bool Blend(Dib *result, const WorkPiece &piece, HRGN blend)
{
    if (piece.coverage) return Dib::BlendFromWeighted(result, &piece.surface, piece.opacity, piece.coverage, blend) == 1;
    if (piece.writesRegionOnly) return Dib::BlendFrom(result, &piece.surface, piece.opacity) == 1;
    return Dib::BlendFromInRegion(result, &piece.surface, piece.opacity, blend) == 1;
}

} // namespace

int VPaint::Write(const PaintTarget &t, WorkPiece &piece)
{
    WriteCall call;
    CopyClipRegion(&call.clip);
    if (!piece.onOutput) LayTexture(piece, t, piece.box);
    const RECT out = piece.onOutput ? piece.box : t.Output(piece.box);
    const int ow = out.right - out.left, oh = out.bottom - out.top;
    const RECT part = VisiblePart(t, out, call.clip);
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    // Nothing of it can show, or it erases a target without alpha: no pixel
    // changes, the host hears of it as ever.
    const bool shows = pw > 0 && ph > 0 && (!piece.erases || t.premultiplied);
    const bool mayWriteDirect = directWrites && !callback && !t.premultiplied && t.OnBitmap() && t.dc == dc &&
                                bitmap && !call.clip && !clipMask && !palette && !piece.coverage &&
                                !piece.writesRegionOnly;
    int direct = -1;
    if (shows && t.premultiplied) {
        if (!SizeToOutput(piece, this, ow, oh, part, &call.blend)) return PNT_ERR_PAINT_FAILED;
        const LONG x = out.left + part.left, y = out.top + part.top;
        if (!ReadLayer(this, &call.layer, x, y, pw, ph)) return PNT_ERR_PAINT_FAILED;
        BYTE *before = nullptr;
        if (clipMask && call.layer.px) {
            const size_t bytes = size_t(call.layer.Width()) * (call.layer.at.bottom - call.layer.at.top) * 4;
            before = static_cast<BYTE *>(CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE));
            if (!before) return PNT_ERR_PAINT_FAILED;
            memcpy(before, call.layer.px, bytes);
        }
        bool blended = BlendLayer(call.layer, piece, call.blend, x, y);
        if (blended && before) blended = LayerThroughClipMask(*clipMask, call.layer, before);
        if (before) CoreFreeMemory(before, ZAR_HERE);
        if (!blended) return PNT_ERR_PAINT_FAILED;
        if (piece.writesRegionOnly) {
            OffsetRgn(call.blend, x, y);
            if (call.clip) CombineRgn(call.blend, call.blend, call.clip, RGN_AND);
            std::swap(call.clip, call.blend);
        }
    } else if (shows) {
        if (!SizeToOutput(piece, this, ow, oh, part, &call.blend)) return PNT_ERR_PAINT_FAILED;
        if (mayWriteDirect)
            direct = Dib::BlendIntoBitmapInRegion(bitmap, out.left + part.left, out.top + part.top, &piece.surface,
                                                  piece.opacity, call.blend);
        if (direct == 0) return PNT_ERR_PAINT_FAILED;
    }
    if (shows && !t.premultiplied && direct < 0) {
        if (!Dib::Create(&call.result, this, pw, ph, palette, nullptr)) return PNT_ERR_PAINT_FAILED;
        Dib::CopyFromDC(&call.result, t.dc, 0, 0, pw, ph, out.left + part.left, out.top + part.top, pw, ph);
        if (clipMask && !Dib::CopySurface(&call.before, &call.result)) return PNT_ERR_PAINT_FAILED;
        if (!Blend(&call.result, piece, call.blend)) return PNT_ERR_PAINT_FAILED;
        if (clipMask) {
            // Through the soft clip: the target's pixels moved toward the result.
            if (!ThroughClipMask(&call.before, &call.result, out.left + part.left, out.top + part.top))
                return PNT_ERR_PAINT_FAILED;
            std::swap(call.before, call.result);
        }
        if (piece.writesRegionOnly) {
            // The blend region, moved onto the DC, becomes the write's clip.
            OffsetRgn(call.blend, out.left + part.left, out.top + part.top);
            if (call.clip) CombineRgn(call.blend, call.blend, call.clip, RGN_AND);
            std::swap(call.clip, call.blend);
        }
    }

    const RECT told = IsRectEmpty(&piece.told) ? out : piece.onOutput ? piece.told : t.Output(piece.told);
    // The one repaint after the write then shows what the two notices' show.
    const bool gather = MayGatherRepaints() && !gatherRepaints;
    if (gather) gatherRepaints = true;
    UpdateAndNotify(&told, PNT_NOTIFY_BEFORE, t);
    if (Stopped()) return PNT_FAILURE;
    if (shows && t.premultiplied) WriteLayer(this, call.layer, call.clip);
    else if (shows && direct < 0)
        Dib::DrawToDC(&call.result, t.dc, 0, 0, pw, ph, out.left + part.left, out.top + part.top, pw, ph, call.clip);
    UpdateAndNotify(&told, PNT_NOTIFY_AFTER, t);
    if (gather) {
        gatherRepaints = false;
        FlushRepaints();
    }
    if (Stopped()) return PNT_FAILURE;
    return PNT_SUCCESS;
}
