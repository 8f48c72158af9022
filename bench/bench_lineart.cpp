// Line-art fill figures on a 4096 x 4096 24-bit target: antialiased black
// rings and strokes on white paper, filled from the paper around them (most
// of the picture, with the rim of every line), red, through the exports.
// Every timed call runs on the canvas drawn afresh (copied, untimed).
//   fill-lineart-4096-plain, -soft: <ms>     the fill, without and with
//                                            PNT_FILL_SOFT_EDGE
//   fill-lineart-4096-soft/plain: <ratio>    interleaved pairs
//   fill-grow-4096-r8, -r64: <ms>            the fill grown by 8 and by 64
//                                            under the lines (exact Euclidean)
//   fill-grow-4096-r64/r8: <ratio>           interleaved pairs
//   fill-grow-4096-r8-stopping-at-lines: <ms> the default growth
//   fill-feather-4096-r64: <ms>              the fill feathered by 64
//   fill-feather-4096-r64/plain: <ratio>     interleaved against the plain fill
#include "BenchSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

using bench::Fail;

const int kSize = 4096;

// The drawing: rings and strokes with coverage clamp(w/2 + 1/2 - d, 0, 1)
// of the distance d to their centre line, as rows of B, G, R.
std::vector<unsigned char> Drawing()
{
    std::vector<unsigned char> px(size_t(kSize) * kSize * 3, 255);
    auto ink = [&](int x, int y, double line) {
        if (line <= 0) return;
        unsigned char &v = px[(size_t(y) * kSize + x) * 3];
        const int paper = int(std::lround(255.0 * (1.0 - (line > 1 ? 1.0 : line))));
        if (paper < v) std::memset(&v, paper, 3);
    };
    unsigned seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int((seed >> 8) % 100000); };
    for (int i = 0; i < 600; ++i) { // rings
        const double cx = next() % kSize, cy = next() % kSize, r = 12 + next() % 90, w = 1.5 + (next() % 60) / 10.0;
        for (int y = int(cy - r - w); y <= int(cy + r + w); ++y)
            for (int x = int(cx - r - w); x <= int(cx + r + w); ++x)
                if (x >= 0 && y >= 0 && x < kSize && y < kSize)
                    ink(x, y, w / 2 + 0.5 - std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r));
    }
    for (int i = 0; i < 300; ++i) { // strokes
        const double x0 = next() % kSize, y0 = next() % kSize, a = (next() % 628) / 100.0, len = 50 + next() % 300,
                     w = 1.5 + (next() % 60) / 10.0;
        const double dx = std::cos(a), dy = std::sin(a);
        for (int y = int(std::fmin(y0, y0 + dy * len) - w); y <= int(std::fmax(y0, y0 + dy * len) + w); ++y)
            for (int x = int(std::fmin(x0, x0 + dx * len) - w); x <= int(std::fmax(x0, x0 + dx * len) + w); ++x) {
                if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
                const double px0 = x + 0.5 - x0, py0 = y + 0.5 - y0, t = px0 * dx + py0 * dy;
                const double tc = t < 0 ? 0 : t > len ? len : t;
                ink(x, y, w / 2 + 0.5 - std::hypot(px0 - tc * dx, py0 - tc * dy));
            }
    }
    return px;
}

struct Canvas {
    PaintHandle *h = nullptr;
    BitmapRecord bitmap = {};
    std::vector<unsigned char> drawing = Drawing();
    POINT seed = {0, 0};

    bool Open()
    {
        if (V_PntInit(&h) != PNT_SUCCESS) return false;
        if (CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, kSize, kSize, 24, 1, nullptr, 1, nullptr, 0) != 1)
            return false;
        if (V_PntSetMetrics(h, 0, &bitmap, nullptr) != PNT_SUCCESS) return false;
        while (drawing[(size_t(seed.y) * kSize + seed.x) * 3] != 255) ++seed.x;
        return true;
    }
    ~Canvas()
    {
        if (h) V_PntFree(h);
        CoreFreeBitmap(&bitmap);
    }
    void Draw()
    {
        int stride = 0;
        unsigned char *bits = CoreGetBits(&bitmap, &stride);
        for (int y = 0; y < kSize; ++y) std::memcpy(bits + size_t(y) * stride, &drawing[size_t(y) * kSize * 3], kSize * 3);
    }
    bool Set(DWORD lineArt, int grow, int feather)
    {
        PntFillProps p = {};
        p.size = sizeof p;
        V_PntGetProperty(h, PntGroupFill, &p);
        p.mask = 0;
        p.fillColor = RGB(220, 30, 30);
        p.lineArt = lineArt, p.grow = grow, p.feather = feather;
        return V_PntSetProperty(h, PntGroupFill, &p) == PNT_SUCCESS;
    }
    // One timed fill with these settings; -1 when it fails.
    double Fill(DWORD lineArt, int grow, int feather)
    {
        if (!Set(lineArt, grow, feather)) return -1;
        Draw();
        const double t0 = bench::NowMs();
        const int r = V_PntFillSurface(h, nullptr, &seed);
        const double t = bench::NowMs() - t0;
        return r == PNT_SUCCESS ? t : -1;
    }
};

} // namespace

int main()
{
    Canvas c;
    if (!c.Open()) return Fail("cannot set up the 4096 canvas");
    bool ok = true;
    auto fill = [&](DWORD lineArt, int grow, int feather) {
        return [&, lineArt, grow, feather] {
            const double ms = c.Fill(lineArt, grow, feather);
            ok &= ms >= 0;
            return ms;
        };
    };
    const auto plain = fill(0, 0, 0);
    bench::PairRatios soft = bench::InterleavedTimes(fill(PNT_FILL_SOFT_EDGE, 0, 0), plain, 7);
    bench::Figure("fill-lineart-4096-plain", soft.peerMs, "ms");
    bench::Figure("fill-lineart-4096-soft", soft.oursMs, "ms");
    bench::PairRatio("fill-lineart-4096-soft", "plain", soft);

    // Grown by exact Euclidean distance (under the lines: the distance
    // transform); the default growth, which stops at line pixels, takes the
    // rim only and costs the same at every radius.
    bench::PairRatios grow =
        bench::InterleavedTimes(fill(PNT_FILL_GROW_UNDER_LINES, 64, 0), fill(PNT_FILL_GROW_UNDER_LINES, 8, 0), 7);
    bench::Figure("fill-grow-4096-r8", grow.peerMs, "ms");
    bench::Figure("fill-grow-4096-r64", grow.oursMs, "ms");
    bench::PairRatio("fill-grow-4096-r64", "r8", grow);
    bench::PairRatios stop = bench::InterleavedTimes(fill(0, 8, 0), plain, 7);
    bench::Figure("fill-grow-4096-r8-stopping-at-lines", stop.oursMs, "ms");

    bench::PairRatios feather = bench::InterleavedTimes(fill(0, 0, 64), plain, 7);
    bench::Figure("fill-feather-4096-r64", feather.oursMs, "ms");
    bench::PairRatio("fill-feather-4096-r64", "plain", feather);
    return ok ? 0 : Fail("a fill failed");
}
