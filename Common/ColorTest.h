// ColorTest — the colour test of the colour searches (ColorArea.cpp): a
// pixel matches a reference when each of its red, green and blue bytes lies
// in [reference - lower, reference + upper], clamped to 0..255 (the
// tolerances laid out like the colours). Matcher judges one colour;
// WordTest, its fast path, judges 32 pixels of a 24- or 32-bit row at once
// with SSE2 and must give Matcher's answer for each. PremultipliedTest is
// the same test on a premultiplied 32-bit row (straight colours and alpha,
// StraightColor.h), judged in place; its Word, with WordByAlpha as its
// reference, must give Test's answer for each pixel. No platform types, so
// that it also builds natively for fuzzing.
#ifndef ZAR_COLORTEST_H
#define ZAR_COLORTEST_H

#include <emmintrin.h>
#include <stdint.h>

#include "StraightColor.h"

// ColorInTolerance against one reference, with the bounds worked out once;
// negate turns it into the border search's test (a pixel may be entered when
// it does not match the border colour).
struct Matcher {
    int lo[3] = {0, 0, 0};
    unsigned range[3] = {0, 0, 0};
    bool negate = false;

    void Set(uint32_t reference, uint32_t upper, uint32_t lower, bool negateTest)
    {
        for (int c = 0; c < 3; ++c) {
            int r = int((reference >> (8 * c)) & 0xFF);
            int l = r - int((lower >> (8 * c)) & 0xFF), h = r + int((upper >> (8 * c)) & 0xFF);
            if (l < 0) l = 0;
            if (h > 255) h = 255;
            lo[c] = l;
            range[c] = unsigned(h - l);
        }
        negate = negateTest;
    }
    bool Channels(int r, int g, int b) const
    {
        bool in = unsigned(r - lo[0]) <= range[0] && unsigned(g - lo[1]) <= range[1] &&
                  unsigned(b - lo[2]) <= range[2];
        return in != negate;
    }
    bool Test(uint32_t c) const { return Channels(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
};

// Per-byte matches of 12 bytes (4 pixels of 3 bytes) -> which of the 4
// pixels matched in all three bytes.
struct TripleTable {
    uint8_t bits[4096];
    TripleTable()
    {
        for (int g = 0; g < 4096; ++g) {
            int b = 0;
            for (int k = 0; k < 4; ++k)
                if (((g >> (3 * k)) & 7) == 7) b |= 1 << k;
            bits[g] = uint8_t(b);
        }
    }
};
inline const TripleTable kTriples;

// The colour test on whole 32-pixel words of 24- or 32-bit rows, 16 bytes at
// a time: a byte matches when min(max(v, lo), hi) == v, a pixel when its
// three colour bytes match (the fourth byte of a 32-bit pixel always does).
class WordTest {
public:
    void Set(const Matcher &m)
    {
        // Memory order is B, G, R; lane j of a load starting on channel p
        // holds channel (p + j) % 3.
        int lo[3] = {m.lo[2], m.lo[1], m.lo[0]};
        int hi[3] = {lo[0] + int(m.range[2]), lo[1] + int(m.range[1]), lo[2] + int(m.range[0])};
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < 16; ++j) {
                lo24_[p][j] = uint8_t(lo[(p + j) % 3]);
                hi24_[p][j] = uint8_t(hi[(p + j) % 3]);
            }
        for (int j = 0; j < 16; ++j) {
            lo32_[j] = uint8_t((j & 3) == 3 ? 0 : lo[j & 3]);
            hi32_[j] = uint8_t((j & 3) == 3 ? 255 : hi[j & 3]);
        }
        flip_ = m.negate ? ~0u : 0u;
        exact_ = m.range[0] == 0 && m.range[1] == 0 && m.range[2] == 0;
    }
    uint32_t Word24(const uint8_t *p) const { return exact_ ? Word24As<true>(p) : Word24As<false>(p); }
    // Words 0..n-1 of a 24-bit row at p into out[0], out[step], ...
    void Row24(const uint8_t *p, int n, uint32_t *out, int step) const
    {
        if (exact_)
            for (int i = 0; i < n; ++i, p += 96) out[size_t(i) * step] = Word24As<true>(p);
        else
            for (int i = 0; i < n; ++i, p += 96) out[size_t(i) * step] = Word24As<false>(p);
    }
    // Exact: the tolerances are 0, a byte matches when it equals its bound.
    template <bool Exact> uint32_t Word24As(const uint8_t *p) const
    {
        // The bounds are kept as bytes and loaded unaligned: nothing here
        // depends on how the caller aligned its stack.
        const __m128i lo0 = Load(lo24_[0]), lo1 = Load(lo24_[1]), lo2 = Load(lo24_[2]);
        const __m128i hi0 = Load(hi24_[0]), hi1 = Load(hi24_[1]), hi2 = Load(hi24_[2]);
        uint32_t out = 0;
        for (int half = 0; half < 2; ++half, p += 48) {
            const __m128i c0 = In<Exact>(Load(p), lo0, hi0), c1 = In<Exact>(Load(p + 16), lo1, hi1),
                          c2 = In<Exact>(Load(p + 32), lo2, hi2);
            // Sixteen pixels that all match (the inside of an area) need no
            // gathering of their channels.
            uint32_t w = 0xFFFF;
            if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(c0, c1), c2)) != 0xFFFF) {
                const unsigned m0 = unsigned(_mm_movemask_epi8(c0)), m1 = unsigned(_mm_movemask_epi8(c1)),
                               m2 = unsigned(_mm_movemask_epi8(c2));
                const unsigned a = m0 | (m1 << 16); // bytes 0..31
                w = kTriples.bits[a & 0xFFF] | uint32_t(kTriples.bits[(a >> 12) & 0xFFF]) << 4 |
                    uint32_t(kTriples.bits[((a >> 24) | (m2 << 8)) & 0xFFF]) << 8 |
                    uint32_t(kTriples.bits[(m2 >> 4) & 0xFFF]) << 12;
            }
            out |= w << (16 * half);
        }
        return out ^ flip_;
    }
    uint32_t Word32(const uint8_t *p) const
    {
        const __m128i lo = Load(lo32_), hi = Load(hi32_), all = _mm_set1_epi32(-1);
        uint32_t out = 0;
        for (int k = 0; k < 8; ++k, p += 16) {
            __m128i v = Load(p);
            __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, lo), hi), v);
            out |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(in, all)))) << (4 * k);
        }
        return out ^ flip_;
    }

private:
    static __m128i Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    // 0xFF in every byte of v inside its bounds.
    template <bool Exact> static __m128i In(__m128i v, __m128i lo, __m128i hi)
    {
        return Exact ? _mm_cmpeq_epi8(v, lo) : _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, lo), hi), v);
    }

    uint8_t lo24_[3][16], hi24_[3][16], lo32_[16], hi32_[16];
    uint32_t flip_ = 0;
    bool exact_ = false;
};

// The colour test on premultiplied rows (B, G, R, A): a pixel matches when
// its alpha lies within alphaTolerance of the reference's and, unless either
// alpha is 0 (a transparent pixel has no colour), its straight colour passes
// the straight test; negate as Matcher's. The straight value of a byte grows
// with the byte, so for each alpha the bytes that pass form an interval:
// lo_[a] and hi_[a] hold them (B, G, R and the alpha lane, as the row lays
// them out) and a pixel is judged in place, four at a time, without
// dividing. A pixel whose alpha cannot match gets an alpha lane that is not
// its own alpha (so nothing of it passes).
class PremultipliedTest {
public:
    // reference: the straight colour (0x00BBGGRR) and its alpha.
    void Set(uint32_t reference, int referenceAlpha, uint32_t upper, uint32_t lower, int alphaTolerance, bool negate)
    {
        straight_.Set(reference, upper, lower, false);
        refAlpha_ = referenceAlpha;
        alphaTolerance_ = alphaTolerance;
        flip_ = negate ? ~0u : 0u;
        for (int a = 0; a < 256; ++a) {
            uint32_t lo = uint32_t(a) << 24, hi = uint32_t(a) << 24;
            bool in = AlphaMatches(a);
            if (in && a && refAlpha_) {
                for (int c = 0; c < 3; ++c) {
                    // Memory lane 2 - c holds Matcher channel c (R, G, B).
                    const int l = straight_.lo[c], h = l + int(straight_.range[c]), half = a / 2;
                    // Least byte with StraightChannel >= l, greatest with <= h.
                    const int pl = l == 0 || l * a - half <= 0 ? 0 : (l * a - half + 254) / 255;
                    const int ph = h >= 255 ? 255 : ((h + 1) * a - half - 1) / 255;
                    if (pl > ph) in = false;
                    lo |= uint32_t(pl) << (8 * (2 - c));
                    hi |= uint32_t(ph) << (8 * (2 - c));
                }
            } else {
                hi |= 0xFFFFFF;
            }
            if (!in) lo = hi = uint32_t(a ^ 1) << 24;
            lo_[a] = lo;
            hi_[a] = hi;
        }
    }
    bool AlphaMatches(int a) const
    {
        const int d = a - refAlpha_;
        return (d < 0 ? -d : d) <= alphaTolerance_;
    }
    // The test of a pixel of alpha a whose straight colour is given (after
    // any palette mapping).
    bool TestStraight(int a, uint32_t color) const
    {
        const bool in = AlphaMatches(a) && (a == 0 || refAlpha_ == 0 || straight_.Test(color));
        return in != (flip_ != 0);
    }
    // The pixel at p.
    bool Test(const uint8_t *p) const
    {
        const uint32_t lo = lo_[p[3]], hi = hi_[p[3]];
        bool in = true;
        for (int k = 0; k < 4; ++k) {
            const int v = p[k], l = int((lo >> (8 * k)) & 0xFF), h = int((hi >> (8 * k)) & 0xFF);
            in = in && v >= l && v <= h;
        }
        return in != (flip_ != 0);
    }
    // Pixels 0..31 of a row at p.
    uint32_t Word(const uint8_t *p) const
    {
        // The first pixel's bounds admit only its own alpha (or nothing, so
        // that the first pixel fails them): when all 32 pass (the inside of
        // an area of one alpha), that is every pixel's answer.
        const int a = p[3];
        const __m128i lo = _mm_set1_epi32(int(lo_[a])), hi = _mm_set1_epi32(int(hi_[a]));
        __m128i every = _mm_set1_epi32(-1);
        for (int k = 0; k < 8; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            every = _mm_and_si128(every, _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, lo), hi), v));
        }
        return _mm_movemask_epi8(every) == 0xFFFF ? ~flip_ : WordByAlpha(p);
    }
    // Words 0..n-1 of a row at p into out[0], out[step], ...
    void Row(const uint8_t *p, int n, uint32_t *out, int step) const
    {
        for (int i = 0; i < n; ++i, p += 128) out[size_t(i) * step] = Word(p);
    }
    // Word's reference, and its answer for a word of mixed alphas.
    uint32_t WordByAlpha(const uint8_t *p) const
    {
        // The first pixel's alpha's bounds serve every four pixels of that
        // alpha (a layer is mostly opaque or clear); others look theirs up.
        const int a = p[3];
        const __m128i all = _mm_set1_epi32(-1), alphaBits = _mm_set1_epi32(int(0xFF000000u)),
                      first = _mm_set1_epi32(int(uint32_t(a) << 24)), lo1 = _mm_set1_epi32(int(lo_[a])),
                      hi1 = _mm_set1_epi32(int(hi_[a]));
        uint32_t out = 0;
        for (int k = 0; k < 8; ++k, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i lo = lo1, hi = hi1;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alphaBits), first)) != 0xFFFF) {
                lo = _mm_set_epi32(int(lo_[p[15]]), int(lo_[p[11]]), int(lo_[p[7]]), int(lo_[p[3]]));
                hi = _mm_set_epi32(int(hi_[p[15]]), int(hi_[p[11]]), int(hi_[p[7]]), int(hi_[p[3]]));
            }
            const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, lo), hi), v);
            out |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(in, all)))) << (4 * k);
        }
        return out ^ flip_;
    }

private:
    Matcher straight_;
    int refAlpha_ = 255, alphaTolerance_ = 0;
    uint32_t flip_ = 0;
    uint32_t lo_[256] = {}, hi_[256] = {};
};

#endif
