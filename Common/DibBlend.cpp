// Dib blends: one surface over another with an opacity, everywhere or
// inside a region, by the blend rule of Dib.h. Colours are mapped through
// the surfaces' palettes with one cache per call (Palette.h); 24-bit
// surfaces without palettes blend as bytes, 16 at a time (32 with AVX2).
#include <emmintrin.h>
#include <immintrin.h>
#include <string.h>

#include <algorithm>

#include "CpuFeatures.h"
#include "Dib.h"
#include "Palette.h"
#include "Premultiplied.h"
#include "PixelRows.h"
#include "RegionRects.h"

namespace {

// ---- Blend --------------------------------------------------------------

// n = (d * (256 - a) + s * a) >> 8 on every byte, for 1 <= a <= 254. That
// is d * 256 + (s - d) * a shifted, and d * 256 is a multiple of 256, so
// n = d + floor((s - d) * a / 256): in 16-bit lanes the high half of
// ((s - d) * 128) * (2 * a), exact since |s - d| * 128 <= 32640 and
// 2 * a <= 508 keep both factors and the product in range. One multiply per
// lane instead of two.
// The same on 32 bytes at a time with AVX2 (where the processor has it):
// only the low byte of n matters, and floor(x / 256) mod 256 is the high
// byte of x mod 65536 whatever the sign, so n = d + hb((s - d) * a) in byte
// arithmetic. For a > 128 the same holds as n = s + hb((s - d) * (a - 256)),
// since floor(x / 256 - (s - d)) drops exactly s - d; for a = 128,
// n = d + floor((s - d) * 64 / 128). So the weight k fits a signed byte with
// -k, and vpmaddubsw on the bytes s, d interleaved gives s * k - d * k in
// each 16-bit lane: one multiply per 16 bytes, then an arithmetic shift and
// a signed pack (no lane leaves -128..127) back into bytes. Surfaces in the
// caches blend at the speed of these instructions, not of memory. Returns
// the bytes done, a multiple of 32.
template <bool FromSource, int Shift>
__attribute__((target("avx2"), always_inline)) inline __m256i BlendVector(__m256i dv, __m256i sv, __m256i weights)
{
    const __m256i lo = _mm256_srai_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(sv, dv), weights), Shift);
    const __m256i hi = _mm256_srai_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(sv, dv), weights), Shift);
    return _mm256_add_epi8(FromSource ? sv : dv, _mm256_packs_epi16(lo, hi));
}

template <bool FromSource, int Shift>
__attribute__((target("avx2"))) size_t BlendBytesAvx2(BYTE *d, const BYTE *s, size_t n, int k)
{
    const __m256i weights = _mm256_set1_epi16(short((k & 0xFF) | ((-k & 0xFF) << 8)));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), BlendVector<FromSource, Shift>(d0, s0, weights));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i + 32));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i + 32), BlendVector<FromSource, Shift>(d1, s1, weights));
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), BlendVector<FromSource, Shift>(dv, sv, weights));
    }
    _mm256_zeroupper();
    return i;
}

size_t BlendBytesAvx2(BYTE *d, const BYTE *s, size_t n, int a)
{
    if (a > 128) return BlendBytesAvx2<true, 8>(d, s, n, a - 256);
    return a == 128 ? BlendBytesAvx2<false, 7>(d, s, n, 64) : BlendBytesAvx2<false, 8>(d, s, n, a);
}

const bool kAvx2 = CpuHasAvx2();

void BlendBytes(BYTE *d, const BYTE *s, size_t n, int a)
{
    if (kAvx2 && n >= 32) {
        const size_t done = BlendBytesAvx2(d, s, n, a);
        d += done, s += done, n -= done;
    }
    const __m128i va = _mm_set1_epi16(short(2 * a));
    const __m128i zero = _mm_setzero_si128();
    auto mix = [&](__m128i dv, __m128i sv) {
        return _mm_add_epi16(dv, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(sv, dv), 7), va));
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        __m128i lo = mix(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
        __m128i hi = mix(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) d[i] = BYTE((d[i] * (256 - a) + s[i] * a) >> 8);
}

// Blends the spans of one call. Chooses the row path once per call.
class Blender {
public:
    // Surfaces on one palette (the usual case: both on the context's) share
    // one cache.
    Blender(Dib *d, const Dib *s, int a) : d_(d), s_(s), a_(a), mapS_(s->palette == d->palette ? &mapD_ : &ownS_)
    {
        mapD_.Init(d->palette);
        if (mapS_ == &ownS_) ownS_.Init(s->palette);
        const bool mapped = d->palette || s->palette;
        bool rows = dr_.Open(&d->bitmap) && sr_.Open(&s->bitmap);
        byteWise_ = rows && !mapped && dr_.bits == 24 && sr_.bits == 24 && a >= 1 && a <= 254;
        copy_ = rows && !mapped && dr_.bits == 24 && sr_.bits == 24 && a == 255;
        rowWise_ = rows && dr_.Writable() && sr_.Readable();
        readRows_ = rows && dr_.Readable() && sr_.Readable();
    }

    // Every row of a w x h surface; rows without padding are one run.
    void All(int w, int h)
    {
        const int bytes = w * 3;
        if (byteWise_ && h > 1 && (dr_.stride == bytes || dr_.stride == -bytes) && sr_.stride == dr_.stride) {
            const int first = dr_.stride > 0 ? 0 : h - 1;
            BlendBytes(dr_.Row(first), sr_.Row(first), size_t(bytes) * h, a_);
            return;
        }
        for (int y = 0; y < h; ++y) Span(y, 0, w);
    }

    // Pixels [x0, x1) of row y.
    void Span(int y, int x0, int x1)
    {
        if (x0 >= x1 || a_ == 0) return;
        if (byteWise_) {
            BlendBytes(dr_.Row(y) + x0 * 3, sr_.Row(y) + x0 * 3, size_t(x1 - x0) * 3, a_);
        } else if (copy_) {
            memcpy(dr_.Row(y) + x0 * 3, sr_.Row(y) + x0 * 3, size_t(x1 - x0) * 3);
        } else {
            Pixels(y, x0, x1, [&](int) { return a_; });
        }
    }

    // Pixels [x0, x1) of row y, each with the opacity weighed by its weight
    // (weights[x] / 255). Smooth edges need the exact share, so here the
    // opacity is taken on a 256 scale and each channel rounded:
    // n = d + round((s - d) * a / 256), a = round(opacity * weight * 256 / 255^2).
    // The colour-by-colour paths keep the blend rule (a at most 255).
    void WeightedSpan(int y, int x0, int x1, const BYTE *weights)
    {
        auto alpha256 = [&](int x) { return (a_ * weights[x] * 256 + 32512) / 65025; };
        if (!(byteWise_ || copy_)) {
            Pixels(y, x0, x1, [&](int x) { return std::min(255, alpha256(x)); });
            return;
        }
        BYTE *dp = dr_.Row(y);
        const BYTE *sp = sr_.Row(y);
        for (int x = x0; x < x1; ++x) {
            const int a = alpha256(x);
            if (a == 0) continue;
            BYTE *d = dp + x * 3;
            const BYTE *s = sp + x * 3;
            if (a >= 256) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                continue;
            }
            for (int c = 0; c < 3; ++c) d[c] = BYTE(d[c] + (((s[c] - d[c]) * a + 128) >> 8));
        }
    }

private:
    // The colour-by-colour paths, opacity alpha(x) per pixel.
    template <typename Alpha> void Pixels(int y, int x0, int x1, Alpha alpha)
    {
        if (rowWise_) {
            BYTE *dp = dr_.Row(y);
            const BYTE *sp = sr_.Row(y);
            for (int x = x0; x < x1; ++x) {
                COLORREF n;
                if (BlendColor(mapD_.Map(dr_.Read(dp, x)), mapS_->Map(sr_.Read(sp, x)), alpha(x), &n))
                    dr_.Write(dp, x, mapD_.Map(n));
            }
        } else if (readRows_) {
            const BYTE *dp = dr_.Row(y);
            const BYTE *sp = sr_.Row(y);
            for (int x = x0; x < x1; ++x) {
                COLORREF n;
                if (BlendColor(mapD_.Map(dr_.Read(dp, x)), mapS_->Map(sr_.Read(sp, x)), alpha(x), &n))
                    CorePutPixelColor(&d_->bitmap, y, x, mapD_.Map(n));
            }
        } else {
            for (int x = x0; x < x1; ++x) {
                COLORREF n;
                COLORREF dc = mapD_.Map(CoreGetPixelColor(&d_->bitmap, y, x));
                COLORREF sc = mapS_->Map(CoreGetPixelColor(&s_->bitmap, y, x));
                if (BlendColor(dc, sc, alpha(x), &n)) CorePutPixelColor(&d_->bitmap, y, x, mapD_.Map(n));
            }
        }
    }

    Dib *d_;
    const Dib *s_;
    int a_;
    PaletteMap mapD_, ownS_;
    PaletteMap *mapS_;
    PixelRows dr_, sr_;
    bool byteWise_ = false, copy_ = false, rowWise_ = false, readRows_ = false;
};

bool SameSize(const Dib *d, const Dib *s)
{
    return Dib::Width(d) == Dib::Width(s) && Dib::Height(d) == Dib::Height(s);
}

} // namespace

void BlendLayerRow(BYTE *d, const BYTE *s, int pixels, int a)
{
    if (a <= 0 || pixels <= 0) return;
    if (a >= 255) memcpy(d, s, size_t(pixels) * 4);
    else BlendBytes(d, s, size_t(pixels) * 4, a);
}

void BlendLayerSpan(BYTE *d, const BYTE *s, int bytes, COLORREF colour, int n, int a, bool erase)
{
    // The source in the layer's form, a block at a time.
    enum { kBlock = 256 };
    alignas(16) BYTE block[kBlock * 4];
    const LayerSource one = LayerSource::Of(colour, erase);
    const bool constant = !s || erase;
    if (constant)
        for (int i = 0; i < kBlock; ++i) memcpy(block + 4 * i, one.px, 4);
    for (int at = 0; at < n; at += kBlock) {
        const int m = n - at < kBlock ? n - at : kBlock;
        if (!constant)
            for (int i = 0; i < m; ++i) {
                const BYTE *q = s + size_t(at + i) * bytes;
                BYTE *b = block + 4 * i;
                b[0] = q[0], b[1] = q[1], b[2] = q[2], b[3] = 255;
            }
        BlendLayerRow(d + size_t(at) * 4, block, m, a);
    }
}

// The blend rule of Dib.h per pixel, d from this surface and s from the
// source, both read through their palettes; the new colour is mapped
// through this surface's palette.
int Dib::BlendFrom(Dib *destination, const Dib *source, int opacity)
{
    if (!destination->IsAllocated() || !SameSize(destination, source)) return 0;
    const int w = Width(destination), h = Height(destination);
    Blender blend(destination, source, opacity);
    blend.All(w, h);
    return 1;
}

// As BlendFrom, limited to the pixels inside region. A region's rectangles
// cover exactly the points PtInRegion accepts, so the spans are those
// rectangles, clipped to the surface.
int Dib::BlendFromInRegion(Dib *destination, const Dib *source, int opacity, HRGN region)
{
    if (!destination->IsAllocated() || !SameSize(destination, source)) return 0;
    if (!region) return 1;
    const int w = Width(destination), h = Height(destination);
    Blender blend(destination, source, opacity);
    // A region whose rectangles cannot be read (or find no memory) fails the
    // blend with nothing changed.
    const bool read = ForEachRegionRect(region, [&](const RECT &r) {
        const int left = r.left > 0 ? r.left : 0, right = r.right < w ? r.right : w;
        const int top = r.top > 0 ? r.top : 0, bottom = r.bottom < h ? r.bottom : h;
        for (int y = top; y < bottom; ++y) blend.Span(y, left, right);
    });
    return read ? 1 : 0;
}

int Dib::BlendIntoBitmapInRegion(BitmapRecord *target, int x, int y, const Dib *source, int opacity, HRGN region)
{
    PixelRows dr, sr;
    if (!source->IsAllocated() || source->palette || opacity < 0 || opacity > 255 ||
        target->viewPerspective != CORE_PERSPECTIVE_NORMAL || !dr.Open(target) || !sr.Open(&source->bitmap) ||
        dr.bits != 24 || sr.bits != 24)
        return -1;
    if (!region) return 1;
    // The source's columns and rows that land inside the bitmap.
    const int w = Width(source), h = Height(source);
    const int tw = CoreDisplayedWidth(target), th = CoreDisplayedHeight(target);
    const long long minX = -(long long)x, maxX = (long long)tw - x, minY = -(long long)y, maxY = (long long)th - y;
    const int left0 = int(std::max<long long>(0, minX)), right0 = int(std::min<long long>(w, maxX));
    const int top0 = int(std::max<long long>(0, minY)), bottom0 = int(std::min<long long>(h, maxY));
    const bool read = ForEachRegionRect(region, [&](const RECT &r) {
        const int left = std::max<int>(r.left, left0), right = std::min<int>(r.right, right0);
        const int top = std::max<int>(r.top, top0), bottom = std::min<int>(r.bottom, bottom0);
        if (left >= right || opacity == 0) return;
        const size_t bytes = size_t(right - left) * 3;
        for (int j = top; j < bottom; ++j) {
            BYTE *d = dr.Row(y + j) + ptrdiff_t(x + left) * 3;
            const BYTE *s = sr.Row(j) + left * 3;
            if (opacity == 255) memcpy(d, s, bytes);
            else BlendBytes(d, s, bytes, opacity);
        }
    });
    return read ? 1 : 0;
}

// As BlendFromInRegion, each pixel's opacity weighed by its byte in weights
// (rows of the surfaces' width); a null region blends every pixel.
int Dib::BlendFromWeighted(Dib *destination, const Dib *source, int opacity, const BYTE *weights, HRGN region)
{
    if (!destination->IsAllocated() || !SameSize(destination, source)) return 0;
    const int w = Width(destination), h = Height(destination);
    Blender blend(destination, source, opacity);
    if (!region) {
        for (int y = 0; y < h; ++y) blend.WeightedSpan(y, 0, w, weights + size_t(y) * w);
        return 1;
    }
    const bool read = ForEachRegionRect(region, [&](const RECT &r) {
        const int left = r.left > 0 ? r.left : 0, right = r.right < w ? r.right : w;
        const int top = r.top > 0 ? r.top : 0, bottom = r.bottom < h ? r.bottom : h;
        for (int y = top; y < bottom; ++y) blend.WeightedSpan(y, left, right, weights + size_t(y) * w);
    });
    return read ? 1 : 0;
}
