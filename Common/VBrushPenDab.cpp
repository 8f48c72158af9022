// VBrush pen dabs of the round tip: a disc at its sub-pixel centre, each
// pixel weighted by the disc's exact area in it (DiscCoverage.h) times the
// hardness ramp at the pixel's centre, laid through the stroke's layer.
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

// The hardness ramp on a row of weights: w *= max(0, 1 - e^(k (d / R - 1))),
// d the distance of the pixel's centre, dx0 + i across and dy down from
// the dab's; four pixels at a time.
void Ramp(float *w, int n, float dx0, float dy, float k, float invR)
{
    const __m128 vk = _mm_set1_ps(k), vInv = _mm_set1_ps(invR), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 dy2 = _mm_set1_ps(dy * dy), steps = _mm_setr_ps(0, 1, 2, 3);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 dx = _mm_add_ps(_mm_set1_ps(dx0 + float(i)), steps);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
        const __m128 e = PenExp4(_mm_mul_ps(vk, _mm_sub_ps(_mm_mul_ps(d, vInv), one)));
        const __m128 ramp = _mm_max_ps(_mm_sub_ps(one, e), zero);
        _mm_storeu_ps(w + i, _mm_mul_ps(_mm_loadu_ps(w + i), ramp));
    }
    for (; i < n; ++i) {
        // sqrtss: the runtime's sqrtf is a call here, and gives the same
        // float (a float's root rounded first to 53 or 64 bits still rounds
        // right).
        const float dx = dx0 + float(i), d = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(dx * dx + dy * dy)));
        const float ramp = 1 - PenExp(k * (d * invR - 1));
        w[i] *= ramp > 0 ? ramp : 0;
    }
}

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
    if (penWeightsSize < w) {
        if (penWeights) CoreFreeMemory(penWeights, ZAR_HERE);
        penWeights = static_cast<float *>(CoreAllocMemory(DWORD(DiscCoverage::kMaxSide), sizeof(float), ZAR_HERE));
        penWeightsSize = penWeights ? DiscCoverage::kMaxSide : 0;
        if (!penWeights) return 0;
    }
    const BYTE color3[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
    const double k = dab.hardness, r2 = r * r;
    const PenLayer::Dab terms(dab.overlap, dab.opacity, color3);
    const float kf = float(k), invR = float(1 / r);
    // Lays the dab's rows through layRow(y, x, count), penWeights holding
    // the weights of pixels [x, x + count) of row y.
    auto lay = [&](auto layRow) {
        for (int y = box.top; y < box.bottom; ++y) {
            // Columns that touch the disc on this row, and those wholly inside it.
            // The row's edges from the centre, and the nearer and farther.
            const double top = y - cy, bottom = y + 1 - cy;
            const double ft = top < 0 ? -top : top, fb = bottom < 0 ? -bottom : bottom;
            const double farY = ft > fb ? ft : fb;
            const double nearY = top <= 0 && bottom >= 0 ? 0 : ft < fb ? ft : fb;
            if (nearY >= r) continue;
            const double hout = std::sqrt(r2 - nearY * nearY);
            int a = PenFloor(cx - hout), b = PenCeil(cx + hout);
            if (a < box.left) a = box.left;
            if (b > box.right) b = box.right;
            if (a >= b) continue;
            int ia = b, ib = b;
            if (farY < r) {
                const double hin = std::sqrt(r2 - farY * farY);
                ia = PenCeil(cx - hin), ib = PenFloor(cx + hin);
                ia = ia < a ? a : ia > b ? b : ia;
                ib = ib < ia ? ia : ib > b ? b : ib;
            }
            float *wr = penWeights - a;
            disc.Row(y, a, ia, wr + a);
            for (int x = ia; x < ib; ++x) wr[x] = 1.0f;
            disc.Row(y, ib, b, wr + ib);
            if (!solid) Ramp(penWeights, b - a, float(a + 0.5 - cx), float(y + 0.5 - cy), kf, invR);
            layRow(y, a, b - a);
        }
    };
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
            lay([&](int y, int x, int n) {
                BYTE *p = bits + ptrdiff_t(y) * stride + 4 * ptrdiff_t(x);
                if (!clipped) {
                    penLayer.LayLayerRow(y, x, n, p, penWeights, terms4, alphaTo);
                    return;
                }
                memcpy(scratch, p, size_t(n) * 4);
                penLayer.LayLayerRow(y, x, n, scratch, penWeights, terms4, alphaTo);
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
    if (direct && penSettledBits) {
        // No callback: nothing can tell laying the dab first from notifying first.
        rows.bits = penSettledBits, rows.stride = penSettledStride;
        lay([&](int y, int x, int n) { penLayer.LayRow(y, x, n, rows.At(x, y), penWeights, terms); });
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
        owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t);
        return 1;
    }
    if (direct && rows.Open(owner->bitmap)) {
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t);
        if (owner->Stopped()) return 1;
        // Asked again: the callback may have changed the target.
        if (!rows.Open(owner->bitmap)) return 0;
        lay([&](int y, int x, int n) { penLayer.LayRow(y, x, n, rows.At(x, y), penWeights, terms); });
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
    lay([&](int y, int x, int n) {
        penLayer.LayRow(y, x, n, work.At(x - box.left, y - box.top), penWeights, terms);
    });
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
