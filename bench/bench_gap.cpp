// Gap-closing fill figures, through V_PntFillSurface on a 24-bit 4096 x 4096
// target bitmap, each call on a freshly drawn canvas (drawn untimed):
//   fill-gap-<G>-4096/plain       a line-art canvas (a grid of rings and
//                                 strokes, 1 to 5 pixels thick, every ring
//                                 open by 2 to 40 pixels), filled from the
//                                 paper around the rings: the fill with gap
//                                 G over the same fill with gap 0
//                                 (interleaved pairs)
//   fill-gap-32-4096-dense: <ms>  the canvas covered in spray (one pixel in
//                                 25 inked, at random): every pixel lies near
//                                 ink, the method's worst case
//   fill-gap-32-4096-dense/reference   that fill over the published
//                                 gap-distance method (tests/GapReference.cpp)
//                                 alone, given the plain area (interleaved)
#include "BenchSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GapReference.h"
#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

using bench::Fail;

const int kSize = 4096;

// A small deterministic generator (the same canvas in every run).
struct Random {
    uint32_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int In(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

// Ink per pixel, 1 inked.
std::vector<uint8_t> LineArt()
{
    std::vector<uint8_t> ink(size_t(kSize) * kSize, 0);
    Random r = {12345};
    const int cell = 256;
    auto disc = [&](double cx, double cy, double radius) {
        for (int y = int(cy - radius); y <= int(cy + radius) + 1; ++y)
            for (int x = int(cx - radius); x <= int(cx + radius) + 1; ++x)
                if (x >= 0 && y >= 0 && x < kSize && y < kSize && std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius)
                    ink[size_t(y) * kSize + x] = 1;
    };
    for (int cy = 0; cy < kSize / cell; ++cy)
        for (int cx = 0; cx < kSize / cell; ++cx) {
            const double ox = cx * cell + cell / 2.0, oy = cy * cell + cell / 2.0;
            const double radius = r.In(50, 90), t = r.In(1, 5) / 2.0;
            const double gapAngle = r.In(0, 359) * 3.14159265358979 / 180, gap = r.In(2, 40);
            // The ring, as discs along its centre line, less the opening.
            for (int k = 0; k < 1200; ++k) {
                const double a = k * 2 * 3.14159265358979 / 1200;
                const double px = ox + radius * std::cos(a), py = oy + radius * std::sin(a);
                const double off = std::fabs(std::remainder(a - gapAngle, 2 * 3.14159265358979)) * radius;
                if (off > gap / 2 + t) disc(px, py, t);
            }
            // Strokes from the ring inward.
            for (int s = r.In(1, 3); s > 0; --s) {
                const double a = r.In(0, 359) * 3.14159265358979 / 180, len = r.In(10, 40);
                for (int k = 0; k <= int(len); ++k)
                    disc(ox + (radius - k) * std::cos(a), oy + (radius - k) * std::sin(a), 1);
            }
        }
    return ink;
}

std::vector<uint8_t> Spray()
{
    std::vector<uint8_t> ink(size_t(kSize) * kSize, 0);
    Random r = {777};
    for (auto &v : ink) v = r.Next() % 25 == 0;
    ink[size_t(kSize / 2) * kSize + kSize / 2] = 0;
    return ink;
}

struct Target {
    PaintHandle *h = nullptr;
    BitmapRecord bitmap = {};
    BYTE *bits = nullptr;
    int stride = 0;
    const std::vector<uint8_t> *ink = nullptr;

    bool Open()
    {
        if (V_PntInit(&h) != PNT_SUCCESS) return false;
        if (CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, kSize, kSize, 24, 1, nullptr, 1, nullptr, 0) != 1)
            return false;
        bits = CoreGetBits(&bitmap, &stride);
        return bits && V_PntSetMetrics(h, 0, &bitmap, nullptr) == PNT_SUCCESS;
    }
    ~Target()
    {
        if (h) {
            V_PntSetMetrics(h, 0, nullptr, nullptr);
            V_PntFree(h);
        }
        if (bitmap.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&bitmap);
    }
    void Draw()
    {
        for (int y = 0; y < kSize; ++y) {
            BYTE *row = bits + size_t(y) * stride;
            const uint8_t *in = ink->data() + size_t(y) * kSize;
            for (int x = 0; x < kSize; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x] ? 0 : 255;
        }
    }
    bool Gap(int gap)
    {
        PntFillProps f = {};
        f.size = PNT_FILL_PROPS_SIZE_V2;
        f.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_GAP_SIZE;
        f.fillColor = RGB(255, 0, 0);
        f.gapSize = gap;
        return V_PntSetProperty(h, PntGroupFill, &f) == PNT_SUCCESS;
    }
    // One fill from seed with the gap, on a fresh canvas: its milliseconds.
    double Fill(int gap, POINT seed)
    {
        Draw();
        if (!Gap(gap)) return -1;
        const double t0 = bench::NowMs();
        const int r = V_PntFillSurface(h, nullptr, &seed);
        const double t = bench::NowMs() - t0;
        return r == PNT_SUCCESS ? t : -1;
    }
    // The plain area from seed, as the reference takes it.
    bool PlainArea(POINT seed, std::vector<uint8_t> *open)
    {
        Draw();
        PntRegionProps p = {PNT_REGION_PROPS_SIZE_V2, PNT_REGION_MASK_GAP_SIZE, 0, 0, 0, 0, 0};
        HRGN r = nullptr;
        if (V_PntSetProperty(h, PntGroupRegion, &p) != PNT_SUCCESS ||
            V_PntRegionSurface(h, nullptr, &seed, &r) != PNT_SUCCESS || !r)
            return false;
        open->assign(size_t(kSize) * kSize, 0);
        std::vector<BYTE> data(GetRegionData(r, 0, nullptr));
        GetRegionData(r, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
        const RGNDATA *d = reinterpret_cast<const RGNDATA *>(data.data());
        const RECT *rects = reinterpret_cast<const RECT *>(d->Buffer);
        for (DWORD i = 0; i < d->rdh.nCount; ++i)
            for (LONG y = rects[i].top; y < rects[i].bottom; ++y)
                for (LONG x = rects[i].left; x < rects[i].right; ++x) (*open)[size_t(y) * kSize + x] = 1;
        DeleteObject(r);
        return true;
    }
};

} // namespace

int main()
{
    Target t;
    if (!t.Open()) return Fail("cannot set up the 4096 target");
    const std::vector<uint8_t> art = LineArt(), spray = Spray();

    t.ink = &art;
    const POINT paper = {2, 2}; // the paper around the rings
    for (int gap : {16, 64}) {
        char name[64];
        std::snprintf(name, sizeof name, "fill-gap-%d-4096", gap);
        const bench::PairRatios r =
            bench::InterleavedTimes([&] { return t.Fill(gap, paper); }, [&] { return t.Fill(0, paper); }, 5);
        bench::Figure(name, r.oursMs, "ms");
        bench::Figure("fill-gap-0-4096", r.peerMs, "ms");
        bench::PairRatio(name, "plain", r);
    }

    t.ink = &spray;
    const POINT centre = {kSize / 2, kSize / 2};
    std::vector<uint8_t> open;
    if (!t.PlainArea(centre, &open)) return Fail("cannot find the plain area of the spray");
    const bench::PairRatios r = bench::InterleavedTimes(
        [&] { return t.Fill(32, centre); },
        [&] {
            const double t0 = bench::NowMs();
            std::vector<uint8_t> filled = ReferenceGapFill(open, kSize, kSize, centre.x, centre.y, 32);
            return bench::NowMs() - t0;
        },
        3);
    bench::Figure("fill-gap-32-4096-dense", r.oursMs, "ms");
    bench::Figure("fill-gap-32-4096-dense-reference", r.peerMs, "ms");
    bench::PairRatio("fill-gap-32-4096-dense", "reference", r);
    return 0;
}
