// VBrush pen dabs of the round tip: a disc at its sub-pixel centre, each
// pixel weighted by the disc's exact area in it times the hardness ramp at
// the pixel's centre (PenDabWeights.h), laid through the stroke's layer.
// On a 24-bit target bitmap without a clip region the rows are the
// target's own; anywhere else the box is copied into penWork, laid there
// and drawn back under the clip. Notified before and after, with the box.
// On a premultiplied target the stroke's layer lays all four bytes
// (PenLayer::LayLayerRow): alpha toward 255 (everything toward 0 erasing)
// by the colour's own stroke alpha.
#include <cmath>

#include "PenMath.h"
#include "Premultiplied.h"
#include "SoftMask.h"
#include "VBrush.h"

namespace {

// The rows a dab is laid on: a 24-bit bitmap's own.
struct Rows {
    BYTE *bits = nullptr;
    int stride = 0;
    bool Open(const BitmapRecord *bitmap)
    {
        if (!bitmap || !(bitmap->flags & CORE_BITMAP_ALLOCATED) || bitmap->bitsPerPixel != 24) return false;
        bits = CoreGetBits(bitmap, &stride);
        return bits != nullptr;
    }
    BYTE *At(int x, int y) const { return bits + ptrdiff_t(y) * stride + 3 * ptrdiff_t(x); }
};

} // namespace

int VBrush::StampPenRound(const PaintTarget &t, const PenDab &dab, HRGN clip)
{
    // On the host's DC the dab is drawn at display scale.
    const double scale = t.OnDC() ? double(t.scaleDen) / t.scaleNum : 1.0;
    const double r = dab.diameter * scale / 2, cx = dab.x * scale, cy = dab.y * scale;
    if (!(r > 0) || !(dab.opacity > 0) || !(dab.hardness > 0 || solid)) return 1;
    DiscCoverage &disc = penDisc;
    if (!disc.Prepare(cx, cy, r)) return 1;
    RECT box = {disc.x0 < 0 ? 0 : disc.x0, disc.y0 < 0 ? 0 : disc.y0, disc.x1, disc.y1};
    if (t.OnBitmap()) {
        if (box.right > t.area.right) box.right = t.area.right;
        if (box.bottom > t.area.bottom) box.bottom = t.area.bottom;
    }
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || !InGdiSpace(box)) return 1;
    const BYTE color3[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
    const PenLayer::Dab terms(dab.overlap, dab.opacity, color3);
    const PenDabWeights::Dab weights = {&disc, cx, cy, r, float(dab.hardness), float(1 / r), !solid};
    // Lays the dab's rows: layRow(y, a, b, w) for pixels [a, b) of row y,
    // their weights w.
    auto lay = [&](auto layRow) { penWeights.Rows(weights, box.left, box.top, box.right, box.bottom, layRow); };
    if (t.premultiplied) {
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
        if (owner->Stopped()) return 1;
        // Asked after the notice: the host may have changed its bitmap.
        const BitmapRecord *bm = owner->bitmap;
        int stride = 0;
        BYTE *bits = owner->Premultiplied() && (bm->flags & CORE_BITMAP_ALLOCATED) &&
                             CoreDisplayedWidth(bm) >= box.right && CoreDisplayedHeight(bm) >= box.bottom
                         ? CoreGetBits(bm, &stride)
                         : nullptr;
        // Under a clip a row is laid on a copy and written back through it.
        const bool clipped = clip || owner->clipMask;
        BYTE *scratch = bits && clipped ? static_cast<BYTE *>(CoreAllocMemory(DWORD(w), 4, ZAR_HERE)) : nullptr;
        BYTE *weights = scratch && owner->clipMask ? owner->clipMask->Sample(box.left, box.top, w, h) : nullptr;
        if (bits && (!clipped || scratch) && (!owner->clipMask || weights)) {
            const bool erase = composite == PNT_COMPOSITE_ERASE;
            const BYTE none[3] = {0, 0, 0};
            const PenLayer::Dab terms4(dab.overlap, dab.opacity, erase ? none : color3);
            const BYTE alphaTo = erase ? 0 : 255;
            lay([&](int y, int x, int end, const float *wr) {
                const int n = end - x;
                BYTE *p = bits + ptrdiff_t(y) * stride + 4 * ptrdiff_t(x);
                if (!clipped) {
                    penLayer.LayLayerRow(y, x, n, p, wr, terms4, alphaTo);
                    return;
                }
                memcpy(scratch, p, size_t(n) * 4);
                penLayer.LayLayerRow(y, x, n, scratch, wr, terms4, alphaTo);
                for (int i = 0; i < n; ++i) {
                    if (clip && !PtInRegion(clip, x + i, y)) continue;
                    if (weights)
                        BlendLayerPixel256(p + 4 * i, scratch + 4 * i,
                                           LayerWeight256(255, weights[size_t(y - box.top) * w + (x + i - box.left)]));
                    else memcpy(p + 4 * i, scratch + 4 * i, 4);
                }
            });
        }
        if (weights) CoreFreeMemory(weights, ZAR_HERE);
        if (scratch) CoreFreeMemory(scratch, ZAR_HERE);
        owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t);
        return !bits || !clipped || scratch ? 1 : 0;
    }
    if (composite == PNT_COMPOSITE_ERASE) {
        // Nothing to erase on a target without alpha; the host hears of the dab.
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
        if (!owner->Stopped()) owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t);
        return 1;
    }
    Rows rows;
    // A soft clip needs the target's pixels beside the dab's result.
    const bool direct = t.OnBitmap() && !clip && !owner->clipMask && fastRows && t.dc == owner->dc;
    auto layAt = [&](const Rows &on, int dx, int dy) {
        lay([&](int y, int a, int b, const float *w) {
            penLayer.LayRow(y, a, b - a, on.At(a - dx, y - dy), w, terms);
        });
    };
    if (direct && penLayer.Holding()) {
        // No callback: nothing can tell laying the dab first from notifying
        // first, nor see its bytes before the layer flushes them.
        lay([&](int y, int a, int b, const float *w) { penLayer.LayHeld(y, a, b - a, w, terms); });
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
        owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t);
        return 1;
    }
    if (direct && rows.Open(owner->bitmap)) {
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
        if (owner->Stopped()) return 1;
        // Asked again: the callback may have changed the target.
        if (!rows.Open(owner->bitmap)) return 0;
        layAt(rows, 0, 0);
        owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t);
        return 1;
    }
    if (Dib::Width(&penWork) < w || Dib::Height(&penWork) < h) {
        const int side = w > h ? w : h, have = Dib::Width(&penWork);
        const int want = side > have ? side : have;
        if (!Dib::Create(&penWork, owner, want, want, nullptr, nullptr)) return 0;
    }
    Rows work;
    if (!work.Open(&penWork.bitmap)) return 0;
    Dib::CopyFromDC(&penWork, t.dc, 0, 0, w, h, box.left, box.top, w, h);
    struct Before : Dib { // the target's pixels, for the soft clip; freed with the dab
        Before() : Dib() {}
        ~Before() { Dib::Free(this); }
    } before;
    if (owner->clipMask && !Dib::CopySurface(&before, &penWork)) return 0;
    if (!work.Open(&penWork.bitmap)) return 0; // flushed after the copy
    layAt(work, box.left, box.top);
    // Through the soft clip, the pixels drawn are the target's moved toward the dab's.
    Dib *drawn = &penWork;
    if (owner->clipMask) {
        if (!owner->ThroughClipMask(&before, &penWork, box.left, box.top)) return 0;
        drawn = &before;
    }
    owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
    if (owner->Stopped()) return 1;
    Dib::DrawToDC(drawn, t.dc, 0, 0, w, h, box.left, box.top, w, h, clip);
    owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t);
    return 1;
}
