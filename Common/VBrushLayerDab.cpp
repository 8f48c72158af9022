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

inline int Div255(int v) { return (v + 127) / 255; }

inline int Wrap(long long v, int n) { return int(((v % n) + n) % n); }

} // namespace

void VBrush::StampLayerDab(const PaintTarget &t, const DabRect &r, HRGN clip, const BitmapRecord *mask,
                           const BitmapRecord *source, int alpha, const BitmapRecord *texture)
{
    const RECT changed = {r.targetX, r.targetY, r.targetX + r.width, r.targetY + r.height};
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, t);
    if (owner->Stopped()) return;
    // Asked after the notice: the host may have changed its bitmap.
    BitmapRecord *b = owner->bitmap;
    int stride = 0;
    BYTE *rows = owner->Premultiplied() && (b->flags & CORE_BITMAP_ALLOCATED) ? CoreGetBits(b, &stride) : nullptr;
    // The dab's part inside the bitmap and the tip's images.
    RECT box = changed;
    const RECT bounds = {0, 0, CoreDisplayedWidth(b), CoreDisplayedHeight(b)};
    const LONG dx = r.targetX - r.tipX, dy = r.targetY - r.tipY; // the tip's corner on the target
    const LONG tw = CoreDisplayedWidth(mask) < CoreDisplayedWidth(source) ? CoreDisplayedWidth(mask) : CoreDisplayedWidth(source);
    const LONG th = CoreDisplayedHeight(mask) < CoreDisplayedHeight(source) ? CoreDisplayedHeight(mask) : CoreDisplayedHeight(source);
    const RECT tip = {dx, dy, dx + tw, dy + th};
    if (rows && alpha > 0 && IntersectRect(&box, &box, &bounds) && IntersectRect(&box, &box, &tip)) {
        const int w = box.right - box.left, h = box.bottom - box.top;
        BYTE *weights = owner->clipMask ? owner->clipMask->Sample(box.left, box.top, w, h) : nullptr;
        const ColorReader m(mask), s(source), tex(texture ? texture : mask);
        const int texW = texture ? CoreDisplayedWidth(texture) : 1, texH = texture ? CoreDisplayedHeight(texture) : 1;
        const bool erase = composite == PNT_COMPOSITE_ERASE;
        auto span = [&](const RECT &part) {
            RECT c;
            if (!IntersectRect(&c, &part, &box)) return;
            for (LONG y = c.top; y < c.bottom; ++y) {
                BYTE *p = rows + ptrdiff_t(y) * stride + size_t(c.left) * 4;
                for (LONG x = c.left; x < c.right; ++x, p += 4) {
                    const COLORREF g = m.At(x - dx, y - dy);
                    const int grey = (GetRValue(g) + GetGValue(g) + GetBValue(g)) / 3;
                    const int a = Div255((255 - grey) * alpha);
                    if (a == 0) continue;
                    COLORREF sc = s.At(x - dx, y - dy);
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
