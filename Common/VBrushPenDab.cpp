// VBrush pen dabs of the round tip: a disc at its sub-pixel centre, each
// pixel weighted by the disc's exact area in it (DiscCoverage.h) times the
// hardness ramp at the pixel's centre, laid through the stroke's layer.
// On a 24-bit target bitmap without a clip region the rows are the
// target's own; anywhere else the box is copied into penWork, laid there
// and drawn back under the clip. Notified before and after, with the box.
#include <cmath>

#include "PenMath.h"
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
    // Lays the dab's rows onto pixel rows at(x, y) of the box.
    auto lay = [&](auto at) {
        for (int y = box.top; y < box.bottom; ++y) {
            // Columns wholly inside the disc on this row, and those that touch it.
            const double farY = std::fmax(std::fabs(y - cy), std::fabs(y + 1 - cy));
            const double nearY = (cy >= y && cy <= y + 1) ? 0 : std::fmin(std::fabs(y - cy), std::fabs(y + 1 - cy));
            if (nearY >= r) continue;
            const double hin = farY < r ? std::sqrt(r2 - farY * farY) : -1, hout = std::sqrt(r2 - nearY * nearY);
            int a = int(std::floor(cx - hout)), b = int(std::ceil(cx + hout));
            if (a < box.left) a = box.left;
            if (b > box.right) b = box.right;
            if (a >= b) continue;
            const float dyf = float(y + 0.5 - cy);
            for (int x = a; x < b; ++x) {
                const bool inside = hin >= 0 && x >= cx - hin && x + 1 <= cx + hin;
                double wgt = inside ? 1.0 : disc.At(x, y);
                if (!solid && wgt > 0) {
                    const float dx = float(x + 0.5 - cx), d = std::sqrt(dx * dx + dyf * dyf);
                    const float ramp = 1 - PenExp(kf * (d * invR - 1));
                    wgt *= ramp > 0 ? ramp : 0;
                }
                penWeights[x - a] = float(wgt);
            }
            penLayer.LayRow(y, a, b - a, at(a, y), penWeights, terms);
        }
    };
    Rows rows;
    const bool direct = t.OnBitmap() && !clip && fastRows && t.dc == owner->dc;
    if (direct && penSettledBits) {
        // No callback: nothing can tell laying the dab first from notifying first.
        rows.bits = penSettledBits, rows.stride = penSettledStride;
        lay([&](int x, int y) { return rows.At(x, y); });
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t.kind);
        owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t.kind);
        return 1;
    }
    if (direct && rows.Open(owner->bitmap)) {
        owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t.kind);
        if (owner->Stopped()) return 1;
        // Asked again: the callback may have changed the target.
        if (!rows.Open(owner->bitmap)) return 0;
        lay([&](int x, int y) { return rows.At(x, y); });
        owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t.kind);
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
    if (!work.Open(&penWork.bitmap)) return 0; // flushed after the copy
    lay([&](int x, int y) { return work.At(x - box.left, y - box.top); });
    owner->UpdateAndNotify(&box, PNT_NOTIFY_BEFORE, t.kind);
    if (owner->Stopped()) return 1;
    Dib::DrawToDC(&penWork, t.dc, 0, 0, w, h, box.left, box.top, w, h, clip);
    owner->UpdateAndNotify(&box, PNT_NOTIFY_AFTER, t.kind);
    return 1;
}
