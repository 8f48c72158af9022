// DabWeights: the round tip's weights for one opacity, and the blend of the
// plate's colour through them, 48 bytes (16 pixels) at a time with SSE2.
// In 16-bit lanes d * (255 - a) + c * a stays at most 255 * 255, and
// mulhi(v + 128, 257) is (v + 127) / 255, the image-effects blend's rounding.
#include "DabWeights.h"

#include <emmintrin.h>

namespace {

inline int Div255(int v) { return ((v + 128) * 257) >> 16; }

// The image-effects blend's weight of mask pixel m (B, G, R bytes).
inline int Weight(const BYTE *m, int opacity)
{
    const int grey = ((m[0] + m[1] + m[2]) * 43691) >> 17;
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

void DabWeights::Release()
{
    if (weights) CoreFreeMemory(weights, ZAR_HERE);
    if (spans) CoreFreeMemory(spans, ZAR_HERE);
    weights = nullptr;
    spans = nullptr;
    size = 0;
    opacity = -1;
}

bool DabWeights::Follow(const Dib *tip, const Dib *plate, int alpha, unsigned surfaces)
{
    if (weights && generation == surfaces && opacity == alpha) return true;
    const int n = Dib::Width(tip);
    if (!weights || generation != surfaces || size != n) {
        Release();
        weights = static_cast<BYTE *>(CoreAllocMemory(DWORD(n) * n * 3, 1, ZAR_HERE));
        spans = static_cast<int *>(CoreAllocMemory(DWORD(n) * 2, sizeof(int), ZAR_HERE));
        if (!weights || !spans) {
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
    colour[0] = p[0], colour[1] = p[1], colour[2] = p[2];
    for (int y = 0; y < n; ++y) {
        const BYTE *row = m + ptrdiff_t(y) * tipStride;
        BYTE *w = weights + 3 * size_t(y) * n;
        int first = n, last = 0;
        for (int x = 0; x < n; ++x) {
            const BYTE a = BYTE(Weight(row + 3 * x, alpha));
            w[3 * x] = w[3 * x + 1] = w[3 * x + 2] = a;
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

void DabWeights::BlendRow(BYTE *d, const BYTE *w, int pixels) const
{
    const size_t bytes = size_t(pixels) * 3;
    size_t i = 0;
    if (bytes >= 48) {
        alignas(16) BYTE pattern[48];
        for (int k = 0; k < 48; ++k) pattern[k] = colour[k % 3];
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128),
                      k257 = _mm_set1_epi16(257);
        __m128i clo[3], chi[3];
        for (int k = 0; k < 3; ++k) {
            const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i *>(pattern + 16 * k));
            clo[k] = _mm_unpacklo_epi8(c, zero);
            chi[k] = _mm_unpackhi_epi8(c, zero);
        }
        auto mix = [&](__m128i dv, __m128i av, __m128i cv) {
            const __m128i v = _mm_add_epi16(_mm_mullo_epi16(dv, _mm_sub_epi16(full, av)), _mm_mullo_epi16(cv, av));
            return _mm_mulhi_epu16(_mm_add_epi16(v, half), k257);
        };
        for (; i + 48 <= bytes; i += 48)
            for (int k = 0; k < 3; ++k) {
                __m128i *dp = reinterpret_cast<__m128i *>(d + i + 16 * k);
                const __m128i dv = _mm_loadu_si128(dp);
                const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i + 16 * k));
                const __m128i lo = mix(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(av, zero), clo[k]);
                const __m128i hi = mix(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(av, zero), chi[k]);
                _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
            }
    }
    // i is a whole number of pixels: the colour's bytes start on blue.
    for (; i < bytes; i += 3) {
        const int a = w[i];
        if (!a) continue;
        for (int c = 0; c < 3; ++c) d[i + c] = BYTE(Div255(d[i + c] * (255 - a) + colour[c] * a));
    }
}
