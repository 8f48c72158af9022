// DabWeights: the round tip's blend terms for one opacity, and the blend of
// the plate's colour through them, 16 bytes at a time with SSE2 over blocks
// of 16 pixels. In 16-bit lanes d * keep + lift stays below 65536, and
// mulhi(v, 257) with the 128 already in lift is (v + 127) / 255, the
// image-effects blend's rounding.
#include "DabWeights.h"

#include <emmintrin.h>
#include <immintrin.h>

#include "CpuFeatures.h"

namespace {

// Rounds to the nearest whole: v = 127 gives 255 * 257 >> 16 = 0, while v = 128 gives 256 * 257 >>
// 16 = 1. Holds for v from 0 to 65025, the largest product of two bytes.
inline int Div255(int v) { return ((v + 128) * 257) >> 16; }

// The image-effects blend's weight of mask pixel m (B, G, R bytes).
inline int Weight(const BYTE *m, int opacity)
{
    // 43691 / 2^17 is just over a third, so a sum of 2 still gives 0, 3 gives 1 and 765 gives 255.
    const int grey = ((m[0] + m[1] + m[2]) * 43691) >> 17;
    // Dark mask pixels paint and white ones do not. Grey 155 at opacity 128 gives 100 * 128 =
    // 12800, so a weight of 50.
    return Div255((255 - grey) * opacity);
}

bool Square24(const Dib *d, int size)
{
    return d->IsAllocated() && d->bitmap.bitsPerPixel == 24 && Dib::Width(d) == size && Dib::Height(d) == size;
}

} // namespace

bool DabWeights::Fits(const Dib *tip, const Dib *plate, const Dib *work)
{
    const int size = Dib::Width(tip);
    return size > 0 && Square24(tip, size) && Square24(plate, size) && Square24(work, size);
}

// Can be called again at any time, since the pointers are nulled. generation keeps its old value;
// the null keep is what makes Follow rebuild.
void DabWeights::Release()
{
    if (keep) CoreFreeMemory(keep, ZAR_HERE);
    if (lift) CoreFreeMemory(lift, ZAR_HERE);
    if (spans) CoreFreeMemory(spans, ZAR_HERE);
    if (keep4) CoreFreeMemory(keep4, ZAR_HERE);
    if (lift4) CoreFreeMemory(lift4, ZAR_HERE);
    keep = lift = keep4 = lift4 = nullptr;
    layerFor = -1;
    spans = nullptr;
    size = 0;
    opacity = -1;
}

bool DabWeights::Follow(const Dib *tip, const Dib *plate, int alpha, unsigned surfaces)
{
    // Pixels are not compared, so a changed mask or plate colour is noticed only through a new
    // generation number.
    if (keep && generation == surfaces && opacity == alpha) return true;
    // The four-byte terms derive from the weights about to be replaced, so FollowLayer has to
    // recompute them.
    layerFor = -1;
    const int n = Dib::Width(tip);
    // When only the opacity changes, the buffers stay and are refilled in place.
    if (!keep || generation != surfaces || size != n) {
        Release();
        keep = static_cast<uint16_t *>(CoreAllocMemory(DWORD(n) * n * 3, 2, ZAR_HERE));
        lift = static_cast<uint16_t *>(CoreAllocMemory(DWORD(n) * n * 3, 2, ZAR_HERE));
        spans = static_cast<int *>(CoreAllocMemory(DWORD(n) * 2, sizeof(int), ZAR_HERE));
        if (!keep || !lift || !spans) {
            Release();
            return false;
        }
        size = n;
    }
    int tipStride = 0, plateStride = 0;
    const BYTE *m = CoreGetBits(&tip->bitmap, &tipStride), *p = CoreGetBits(&plate->bitmap, &plateStride);
    if (!m || !p) {
        Release();
        return false;
    }
    // The plate's first pixel stands for the whole plate, which must therefore be of one colour.
    color[0] = p[0], color[1] = p[1], color[2] = p[2];
    for (int y = 0; y < n; ++y) {
        const BYTE *row = m + ptrdiff_t(y) * tipStride;
        // These starting values mark a row without weight; it is stored below as the empty span
        // [n, n), which BlendRows skips. Weights at x = 3 to 7 give [3, 8).
        int first = n, last = 0;
        for (int x = 0; x < n; ++x) {
            const BYTE a = BYTE(Weight(row + 3 * x, alpha));
            const size_t at = 3 * (size_t(y) * n + x);
            for (int c = 0; c < 3; ++c) {
                keep[at + c] = uint16_t(255 - a);
                lift[at + c] = uint16_t(color[c] * a + 128);
            }
            if (a) {
                if (first == n) first = x;
                last = x + 1;
            }
        }
        spans[2 * y] = first;
        spans[2 * y + 1] = first < last ? last : first;
    }
    generation = surfaces;
    opacity = alpha;
    return true;
}

// Derives its terms from keep and color without reading the surfaces. If memory runs out, the
// three-byte terms remain usable by Blend.
bool DabWeights::FollowLayer(bool erase)
{
    if (!keep) return false;
    if (layerFor == int(erase)) return true;
    if (!keep4) {
        keep4 = static_cast<uint16_t *>(CoreAllocMemory(DWORD(size) * size * 4, 2, ZAR_HERE));
        lift4 = static_cast<uint16_t *>(CoreAllocMemory(DWORD(size) * size * 4, 2, ZAR_HERE));
        if (!keep4 || !lift4) {
            if (keep4) CoreFreeMemory(keep4, ZAR_HERE);
            if (lift4) CoreFreeMemory(lift4, ZAR_HERE);
            keep4 = lift4 = nullptr;
            return false;
        }
    }
    // Painting pulls alpha towards 255: alpha 100 at weight 51 becomes (100 * 204 + 255 * 51) /
    // 255 = 131. Erasing has a zero source, so colour and alpha shrink by the same factor and stay
    // premultiplied.
    const BYTE source[4] = {BYTE(erase ? 0 : color[0]), BYTE(erase ? 0 : color[1]), BYTE(erase ? 0 : color[2]),
                            BYTE(erase ? 0 : 255)};
    for (size_t i = 0; i < size_t(size) * size; ++i) {
        const int a = 255 - keep[3 * i];
        for (int c = 0; c < 4; ++c) {
            keep4[4 * i + c] = uint16_t(255 - a);
            lift4[4 * i + c] = uint16_t(source[c] * a + 128);
        }
    }
    layerFor = int(erase);
    return true;
}

namespace {

// pairs x 32 bytes at d with AVX2: the same arithmetic in 16 lanes at once;
// the lane-wise pack is put back in order by the permute.
__attribute__((target("avx2"))) void BlendPairsAvx2(BYTE *d, const uint16_t *k, const uint16_t *l, int pairs)
{
    const __m256i k257 = _mm256_set1_epi16(257);
    for (int n = 0; n < pairs; ++n, d += 32, k += 32, l += 32) {
        const __m256i terms0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(k));
        const __m256i terms1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(k + 16));
        const __m256i lift0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l));
        const __m256i lift1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l + 16));
        __m256i v0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d)));
        __m256i v1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 16)));
        v0 = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(v0, terms0), lift0), k257);
        v1 = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(v1, terms1), lift1), k257);
        // The pack leaves the 8-byte quarters in the order v0 low, v1 low, v0 high, v1 high; 0xD8
        // picks 0, 2, 1, 3.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), packed);
    }
    // Clears the upper register halves, avoiding the slowdown some processors have when SSE code
    // follows AVX code.
    _mm256_zeroupper();
}


} // namespace

// Guards the call to BlendPairsAvx2, whose instructions would fault on a processor lacking them.
bool DabWeights::wide = CpuHasAvx2();

template <int Bytes> void DabWeights::BlendRow(BYTE *d, const uint16_t *k, const uint16_t *l, int a, int b, int room) const
{
    // Blocks of 16 pixels over the span, moved left into the box where its
    // right end has no room for the last block.
    const int blocks = (b - a) / 16 + ((b - a) % 16 != 0);
    // The whole run shifts, rather than a last block overlapping its neighbour, because a pixel
    // blended twice would take its weight twice. Span [5, 30) with room 32 needs two blocks and
    // starts at 0.
    int from = a;
    if (from + 16 * blocks > room) from = room - 16 * blocks;
    int simd = 0;
    if (from >= 0) {
        simd = blocks;
    } else {
        // For span [2, 20) with room 20, two blocks would start at -12, so one block covers 2 to
        // 17 and the last loop does 18 and 19.
        from = a;
        simd = (b - a) / 16; // the box is too narrow: whole blocks, the rest one by one
    }
    const __m128i zero = _mm_setzero_si128(), k257 = _mm_set1_epi16(257);
    BYTE *dp = d + Bytes * from;
    const uint16_t *kp = k + Bytes * from, *lp = l + Bytes * from;
    auto load = [](const uint16_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    int chunks = Bytes * simd; // of 16 bytes
    // One block of three-byte pixels is 3 chunks: a pair goes through AVX2 and the odd one through
    // the SSE2 loop.
    if (wide && chunks >= 2) {
        BlendPairsAvx2(dp, kp, lp, chunks / 2);
        const int done = 32 * (chunks / 2);
        dp += done, kp += done, lp += done;
        chunks &= 1;
    }
    for (int n = 0; n < chunks; ++n, dp += 16, kp += 16, lp += 16) {
        __m128i *q = reinterpret_cast<__m128i *>(dp);
        const __m128i dv = _mm_loadu_si128(q);
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), load(kp)), load(lp));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), load(kp + 8)), load(lp + 8));
        _mm_storeu_si128(q, _mm_packus_epi16(_mm_mulhi_epu16(lo, k257), _mm_mulhi_epu16(hi, k257)));
    }
    // Does nothing when the blocks already reach b.
    for (int i = Bytes * (from + 16 * simd); i < Bytes * b; ++i) d[i] = BYTE(((d[i] * k[i] + l[i]) * 257) >> 16);
}

// The template's body is in this source file while the header's BlendRows calls it from other
// units, so both pixel sizes must be instantiated here or linking fails.
template void DabWeights::BlendRow<3>(BYTE *, const uint16_t *, const uint16_t *, int, int, int) const;
template void DabWeights::BlendRow<4>(BYTE *, const uint16_t *, const uint16_t *, int, int, int) const;
