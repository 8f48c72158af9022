// Work-surface figures against their floors, interleaved pair by pair:
//   blend-<size>/avx2-floor  Dib::BlendFrom (opacity 128) over one AVX2 pass
//                            of the same three streams, d = avg(d, s): read
//                            both, write one, 32 bytes an instruction (the
//                            widest this code asks for); 1024 (3 MiB a
//                            surface, close to the caches) and 4096 (48 MiB,
//                            from memory). Only where the processor has
//                            AVX2: elsewhere the line is left out.
//   combine-<size>/avx2-floor  ToneCombineWithOpacity (the brush's blend:
//                            24-bit source and grey mask, opacity 128) over
//                            the AVX2 pass of its four streams, d = avg(d,
//                            s, m): read three, write one
//   blend-1024/AlphaBlend    GDI's AlphaBlend of the same surfaces
//   fill-4096/nt-fill        Dib::FillColor over a fill of the same bytes with
//                            non-temporal 16-byte stores (the write limit)
//   fill-4096/memset, fill-200/memset   over memset of the same bytes
#include "BenchSupport.h"

#include <immintrin.h>

#include <cstring>

#include "CpuFeatures.h"
#include "Dib.h"
#include "Zartone.h"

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

// The floors: one instruction of arithmetic per 32 bytes of each input.
__attribute__((target("avx2"))) void AveragePass(BYTE *d, const BYTE *s, size_t n)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_avg_epu8(a, b));
    }
    _mm256_zeroupper();
    for (; i < n; ++i) d[i] = BYTE((d[i] + s[i] + 1) >> 1);
}

__attribute__((target("avx2"))) void AveragePass(BYTE *d, const BYTE *s, const BYTE *m, size_t n)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_avg_epu8(_mm256_avg_epu8(a, b), c));
    }
    _mm256_zeroupper();
    for (; i < n; ++i) d[i] = BYTE((d[i] + s[i] + m[i] + 1) / 3);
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
    bench::PairRatios r = {};
    if (CpuHasAvx2()) {
        r = bench::Interleaved([&] { Dib::BlendFrom(&d, &s, 128); }, [&] { AveragePass(db.p, sb.p, db.n); }, pairs,
                               batch);
        bench::Figure(name, r.oursMs, "ms");
        bench::PairRatio(name, "avx2-floor", r);
    }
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

// The brush's blend over whole surfaces: a grey mask (a tip's) of every
// weight, a plain source.
int BenchCombine(int size)
{
    Dib d = {}, s = {}, m = {};
    if (!Dib::Create(&d, nullptr, size, size, nullptr, nullptr) ||
        !Dib::Create(&s, nullptr, size, size, nullptr, nullptr) ||
        !Dib::Create(&m, nullptr, size, size, nullptr, nullptr))
        return Fail("cannot make the combine surfaces");
    Bytes db(&d), sb(&s), mb(&m);
    if (!db.p || !sb.p || !mb.p) return Fail("no rows");
    for (size_t i = 0; i < sb.n; ++i) sb.p[i] = BYTE(i * 7 + i / 4096 * 13);
    for (size_t i = 0; i < db.n; ++i) db.p[i] = BYTE(i * 3);
    for (size_t i = 0; i < mb.n; ++i) mb.p[i] = BYTE(i / 3 * 5);
    const int batch = size >= 4096 ? 1 : 4, pairs = size >= 4096 ? 7 : 11;
    char name[32];
    std::snprintf(name, sizeof name, "combine-%d", size);
    const bench::PairRatios r = bench::Interleaved(
        [&] { ToneCombineWithOpacity(&d.bitmap, 0, 0, size, size, &s.bitmap, 0, 0, &m.bitmap, 128, nullptr, nullptr); },
        [&] { AveragePass(db.p, sb.p, mb.p, db.n); }, pairs, batch);
    bench::Figure(name, r.oursMs, "ms");
    bench::PairRatio(name, "avx2-floor", r);
    Dib::Free(&d);
    Dib::Free(&s);
    Dib::Free(&m);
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
    if (CpuHasAvx2()) {
        failed |= BenchCombine(1024);
        failed |= BenchCombine(4096);
    } else {
        std::fprintf(stderr, "bench_surface: no AVX2, so no avx2-floor figures\n");
    }
    failed |= BenchFill(4096);
    failed |= BenchFill(200);
    return failed;
}
