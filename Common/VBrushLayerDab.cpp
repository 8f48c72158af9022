// VBrush dabs on a premultiplied target (Zarpaint.h, "Premultiplied
// targets"): the image-effects blend of the round and bitmap tips
// (Zartone.h, ToneCombineWithOpacity) worked on the target's own four bytes
// a pixel, the plate's or tip's colour (textured) at alpha 255, or nothing
// when the brush erases; then the soft clip and the clip region as the
// surfaces' dab honours them. The same weight a pixel as on a 24-bit target,
// so an opaque layer gets that target's colours.
#include "PixelRows.h"
#include "Premultiplied.h"
#include "RegionRects.h"
#include "SoftMask.h"
#include "VBrush.h"

namespace {

// A bitmap's pixels as CoreGetPixelColor reads them, by rows where it can.
struct ColorReader {
    const BitmapRecord *b = nullptr;
    PixelRows rows;
    bool direct = false;
    explicit ColorReader(const BitmapRecord *bitmap) : b(bitmap) { direct = rows.Open(b) && rows.Readable(); }
    COLORREF At(int x, int y) const { return direct ? rows.Read(rows.Row(y), x) : CoreGetPixelColor(b, y, x); }
};

// (v + 127) / 255, exact for 0 <= v <= 255 * 255 + 127 (as the toolkit's).
inline int Div255(int v) { return ((v + 128) * 257) >> 16; }

inline int Wrap(long long v, int n) { return int(((v % n) + n) % n); }

} // namespace

void VBrush::StampLayerDab(const PaintTarget &t, const DabRect &r, HRGN clip, const BitmapRecord *mask,
                           const BitmapRecord *source, int alpha, const BitmapRecord *texture)
{
    const RECT changed = {r.targetX, r.targetY, r.targetX + r.width, r.targetY + r.height};
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, t);
    if (owner->Stopped()) return;
    // Asked after the notice: the host may have changed its bitmap. Without
    // a callback nothing can, and a LineTo has settled the rows once.
    BitmapRecord *b = owner->bitmap;
    int stride = settledTarget.stride;
    BYTE *rows = settledTarget.bits;
    if (!rows) rows = owner->Premultiplied() && (b->flags & CORE_BITMAP_ALLOCATED) ? CoreGetBits(b, &stride) : nullptr;
    // The dab's part inside the bitmap and the tip's images.
    RECT box = changed;
    const RECT bounds = rows ? RECT{0, 0, CoreDisplayedWidth(b), CoreDisplayedHeight(b)} : RECT{0, 0, 0, 0};
    const LONG dx = r.targetX - r.tipX, dy = r.targetY - r.tipY; // the tip's corner on the target
    const LONG tw = CoreDisplayedWidth(mask) < CoreDisplayedWidth(source) ? CoreDisplayedWidth(mask) : CoreDisplayedWidth(source);
    const LONG th = CoreDisplayedHeight(mask) < CoreDisplayedHeight(source) ? CoreDisplayedHeight(mask) : CoreDisplayedHeight(source);
    const RECT tip = {dx, dy, dx + tw, dy + th};
    const bool erase = composite == PNT_COMPOSITE_ERASE;
    // An untextured round tip without clips blends its weights, as on a
    // 24-bit target (the same weights as the image-effects blend).
    const bool weighed = rows && alpha > 0 && tipKind == PNT_BRUSH_TIP_ROUND && !texture && !clip && !owner->clipMask &&
                         fastRows && DabWeights::Fits(&roundTip, &colorPlate, &roundWork) &&
                         dabWeights.Follow(&roundTip, &colorPlate, alpha, surfaceGeneration);
    if (weighed && dabWeights.FollowLayer(erase) && IntersectRect(&box, &box, &bounds) &&
        IntersectRect(&box, &box, &tip)) {
        dabWeights.BlendLayer(int(box.left - dx), int(box.top - dy), int(box.right - box.left), int(box.bottom - box.top),
                              [&](int i) { return rows + ptrdiff_t(box.top + i) * stride + size_t(box.left) * 4; });
    } else if (rows && alpha > 0 && IntersectRect(&box, &box, &bounds) && IntersectRect(&box, &box, &tip)) {
        const int w = box.right - box.left, h = box.bottom - box.top;
        BYTE *weights = owner->clipMask ? owner->clipMask->Sample(box.left, box.top, w, h) : nullptr;
        const ColorReader m(mask), s(source), tex(texture ? texture : mask);
        const int texW = texture ? CoreDisplayedWidth(texture) : 1, texH = texture ? CoreDisplayedHeight(texture) : 1;
        const bool plain = m.direct && s.direct && m.rows.bits == 24 && s.rows.bits == 24;
        auto span = [&](const RECT &part) {
            RECT c;
            if (!IntersectRect(&c, &part, &box)) return;
            for (LONG y = c.top; y < c.bottom; ++y) {
                BYTE *p = rows + ptrdiff_t(y) * stride + size_t(c.left) * 4;
                // The tips' usual form: 24-bit mask and colour rows, read as bytes.
                const BYTE *mb = plain ? m.rows.Row(y - dy) + 3 * (c.left - dx) : nullptr;
                const BYTE *sb = plain ? s.rows.Row(y - dy) + 3 * (c.left - dx) : nullptr;
                for (LONG x = c.left; x < c.right; ++x, p += 4) {
                    int grey;
                    COLORREF sc;
                    if (plain) {
                        grey = (mb[0] + mb[1] + mb[2]) / 3;
                        sc = RGB(sb[2], sb[1], sb[0]);
                        mb += 3, sb += 3;
                    } else {
                        const COLORREF g = m.At(x - dx, y - dy);
                        grey = (GetRValue(g) + GetGValue(g) + GetBValue(g)) / 3;
                        sc = s.At(x - dx, y - dy);
                    }
                    const int a = Div255((255 - grey) * alpha);
                    if (a == 0) continue;
                    if (texture) {
                        const COLORREF tc = tex.At(Wrap(x, texW), Wrap(y, texH));
                        sc = RGB(Div255(GetRValue(sc) * GetRValue(tc)), Div255(GetGValue(sc) * GetGValue(tc)),
                                 Div255(GetBValue(sc) * GetBValue(tc)));
                    }
                    const LayerSource src = LayerSource::Of(sc, erase);
                    BYTE now[4];
                    memcpy(now, p, 4);
                    BlendLayerPixel255(now, src.px, a);
                    if (weights)
                        BlendLayerPixel256(p, now, LayerWeight256(255, weights[size_t(y - box.top) * w + (x - box.left)]));
                    else
                        memcpy(p, now, 4);
                }
            }
        };
        // Without the soft clip's memory the dab is not laid (rather than
        // laid unclipped).
        if (!owner->clipMask || weights) {
            if (clip) ForEachRegionRect(clip, span);
            else span(box);
        }
        if (weights) CoreFreeMemory(weights, ZAR_HERE);
    }
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, t);
}
