// Work-surface figures: the opacity blend against GDI's AlphaBlend on the
// same two surfaces, and the colour fill against a memset of the same bytes.
#include "BenchSupport.h"

#include <cstring>

#include "Dib.h"

static int Fail(const char *what)
{
    std::fprintf(stderr, "bench_surface: %s\n", what);
    return 1;
}

// Blend of two 1024 x 1024 24-bit surfaces at opacity 128.
static int BenchBlend()
{
    const int size = 1024;
    Dib d = {}, s = {};
    if (!Dib::Create(&d, nullptr, size, size, nullptr, nullptr) ||
        !Dib::Create(&s, nullptr, size, size, nullptr, nullptr))
        return Fail("cannot make the blend surfaces");
    RECT all = {0, 0, size, size};
    Dib::GradientFill(&d, &all, 3000, RGB(255, 0, 0), RGB(0, 0, 255), 256);
    int stride = 0;
    BYTE *bits = CoreGetBits(&s.bitmap, &stride);
    for (int y = 0; y < size; ++y)
        for (int i = 0; i < size * 3; ++i) bits[y * stride + i] = BYTE(i * 7 + y * 13);
    double ours = bench::MedianMs([&] { Dib::BlendFrom(&d, &s, 128); }, 11);
    BLENDFUNCTION f = {AC_SRC_OVER, 0, 128, 0};
    double peer = bench::MedianMs([&] {
        AlphaBlend(d.dc, 0, 0, size, size, s.dc, 0, 0, size, size, f);
        GdiFlush();
    }, 11);
    bench::Figure("blend-1024", ours, "ms");
    bench::Figure("AlphaBlend-1024", peer, "ms");
    bench::Ratio("blend-1024", "AlphaBlend", ours, peer);
    Dib::Free(&d);
    Dib::Free(&s);
    return 0;
}

// Fill of a 4096 x 4096 24-bit surface; the peer writes the same bytes.
static int BenchFill()
{
    const int size = 4096;
    Dib d = {};
    if (!Dib::Create(&d, nullptr, size, size, nullptr, nullptr)) return Fail("cannot make the fill surface");
    int stride = 0;
    BYTE *bits = CoreGetBits(&d.bitmap, &stride);
    const size_t bytes = size_t(stride) * size;
    double ours = bench::MedianMs([&] { Dib::FillColor(&d, 12, 34, 56); }, 9);
    double peer = bench::MedianMs([&] { std::memset(bits, 0x5A, bytes); }, 9);
    bench::Figure("fill-4096", ours, "ms");
    bench::Figure("memset-4096", peer, "ms");
    bench::Ratio("fill-4096", "memset", ours, peer);
    Dib::Free(&d);
    return 0;
}

int main()
{
    int failed = BenchBlend();
    failed |= BenchFill();
    return failed;
}
