// Work-surface figures against their floors, interleaved pair by pair:
//   blend-<size>/floor       Dib::BlendFrom (opacity 128) over one SSE2 pass
//                            of the same three streams, d = avg(d, s): read
//                            both, write one; 1024 (3 MiB a surface, close to
//                            the caches) and 4096 (48 MiB, from memory)
//   blend-1024/AlphaBlend    GDI's AlphaBlend of the same surfaces
//   fill-4096/nt-fill        Dib::FillColor over a fill of the same bytes with
//                            non-temporal 16-byte stores (the write limit)
//   fill-4096/memset, fill-200/memset   over memset of the same bytes
#include "BenchSupport.h"

#include <emmintrin.h>

#include <cstring>

#include "Dib.h"

namespace {

using bench::Fail;

// The surface's rows as one block (rows are contiguous in a kernel bitmap;
// the floors walk the same bytes).
struct Bytes {
    BYTE *p = nullptr;
    size_t n = 0;
    explicit Bytes(Dib *d)
    {
        int stride = 0;
        p = CoreGetBits(&d->bitmap, &stride);
        n = size_t(stride) * size_t(Dib::Height(d));
    }
};

void AveragePass(BYTE *d, const BYTE *s, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_avg_epu8(a, b));
    }
    for (; i < n; ++i) d[i] = BYTE((d[i] + s[i] + 1) >> 1);
}

void StreamFill(BYTE *p, size_t n, BYTE value)
{
    const __m128i v = _mm_set1_epi8(char(value));
    size_t i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(p + i) & 15)) p[i++] = value;
    for (; i + 64 <= n; i += 64) {
        _mm_stream_si128(reinterpret_cast<__m128i *>(p + i), v);
        _mm_stream_si128(reinterpret_cast<__m128i *>(p + i + 16), v);
        _mm_stream_si128(reinterpret_cast<__m128i *>(p + i + 32), v);
        _mm_stream_si128(reinterpret_cast<__m128i *>(p + i + 48), v);
    }
    _mm_sfence();
    for (; i < n; ++i) p[i] = value;
}

int BenchBlend(int size, bool alphaBlend)
{
    Dib d = {}, s = {};
    if (!Dib::Create(&d, nullptr, size, size, nullptr, nullptr) ||
        !Dib::Create(&s, nullptr, size, size, nullptr, nullptr))
        return Fail("cannot make the blend surfaces");
    Bytes db(&d), sb(&s);
    if (!db.p || !sb.p) return Fail("no rows");
    for (size_t i = 0; i < sb.n; ++i) sb.p[i] = BYTE(i * 7 + i / 4096 * 13);
    for (size_t i = 0; i < db.n; ++i) db.p[i] = BYTE(i * 3);
    const int batch = size >= 4096 ? 1 : 4, pairs = size >= 4096 ? 7 : 11;
    char name[32];
    std::snprintf(name, sizeof name, "blend-%d", size);
    bench::PairRatios r = bench::Interleaved([&] { Dib::BlendFrom(&d, &s, 128); },
                                             [&] { AveragePass(db.p, sb.p, db.n); }, pairs, batch);
    bench::Figure(name, r.oursMs, "ms");
    bench::PairRatio(name, "floor", r);
    if (alphaBlend) {
        const BLENDFUNCTION f = {AC_SRC_OVER, 0, 128, 0};
        r = bench::Interleaved([&] { Dib::BlendFrom(&d, &s, 128); },
                               [&] {
                                   AlphaBlend(d.dc, 0, 0, size, size, s.dc, 0, 0, size, size, f);
                                   GdiFlush();
                               },
                               5, 1);
        bench::PairRatio(name, "AlphaBlend", r);
    }
    Dib::Free(&d);
    Dib::Free(&s);
    return 0;
}

int BenchFill(int size)
{
    Dib d = {};
    if (!Dib::Create(&d, nullptr, size, size, nullptr, nullptr)) return Fail("cannot make the fill surface");
    Bytes b(&d);
    if (!b.p) return Fail("no rows");
    const int batch = size >= 4096 ? 1 : 200, pairs = size >= 4096 ? 9 : 11;
    char name[32];
    std::snprintf(name, sizeof name, "fill-%d", size);
    auto ours = [&] { Dib::FillColor(&d, 12, 34, 56); };
    bench::PairRatios r = bench::Interleaved(ours, [&] { std::memset(b.p, 0x5A, b.n); }, pairs, batch);
    bench::Figure(name, r.oursMs, "ms");
    bench::PairRatio(name, "memset", r);
    if (size >= 4096) {
        r = bench::Interleaved(ours, [&] { StreamFill(b.p, b.n, 0x5A); }, pairs, batch);
        bench::PairRatio(name, "nt-fill", r);
    }
    Dib::Free(&d);
    return 0;
}

} // namespace

int main()
{
    int failed = BenchBlend(1024, true);
    failed |= BenchBlend(4096, false);
    failed |= BenchFill(4096);
    failed |= BenchFill(200);
    return failed;
}
