// ToneCombineWithOpacity: the masked, textured opacity blend that stamps a
// brush dab. The arithmetic is the header's; 24- and 32-bit bitmaps are
// worked on in place row by row, other formats pixel by pixel through the
// kernel with the same arithmetic.
//
// When dst, source and mask are all 24-bit (every dab of a 24-bit target)
// a row goes through the fast path, which weighs and blends sixteen bytes
// at a time with SSE2 (BlendMaskedRow), 32 with AVX2 where the processor
// has it. It gives exactly the pixels of the plain row loop, which stays
// the reference for every other mix of formats.
#include <immintrin.h>

#include "ToneInternal.h"

using namespace tone;

namespace {

// (v + 127) / 255, exact for 0 <= v <= 255 * 255 + 127.
inline int Div255(int v) { return ((v + 128) * 257) >> 16; }

// The mask's grey, the mean of its three channels rounded down: sum / 3
// by a multiply, exact for every sum up to 3 * 255.
inline int Grey(const BYTE *m) { return ((m[0] + m[1] + m[2]) * 43691) >> 17; }

// The weight of the source through mask pixel m: a = (255 - grey) *
// opacity / 255. Computed where it is used: a table of it would cost more
// to fill than a small dab spends on it.
inline int Weight(const BYTE *m, int opacity) { return Div255((255 - Grey(m)) * opacity); }

// Bit j set when bytes j and j + 1 of a register starting at byte `phase`
// of a pixel belong to one pixel.
constexpr int SamePixelBits(int phase)
{
    int bits = 0;
    for (int j = 0; j < 16; ++j)
        if ((phase + j) % 3 != 2) bits |= 1 << j;
    return bits;
}
constexpr int kSamePixel[3] = {SamePixelBits(0), SamePixelBits(1), SamePixelBits(2)};

// The fast path works on blocks of 16 pixels, 48 bytes, three SSE2
// registers. In 16-bit lanes the blend's products and sums stay below
// 65536, and mulhi(v + 128, 257) is Div255 itself.
class PixelBlock {
public:
    enum { kPixels = 16, kBytes = 3 * kPixels };

    explicit PixelBlock(int opacity) : opacity_(opacity), op_(_mm_set1_epi16(short(opacity))) {}

    // d = Div255(d * (255 - a) + s * a) on the block's 48 bytes, a being the
    // weight of each byte's pixel in mask m. A grey mask (three equal bytes
    // a pixel, as in every brush tip) is weighed in SSE2, Div255((255 - m) *
    // opacity) being Weight(m); any other pixel by pixel. A third of a
    // block that weighs nothing is left alone.
    void Blend(BYTE *d, const BYTE *s, const BYTE *m) const
    {
        __m128i mv[3], a[6];
        for (int k = 0; k < 3; ++k) mv[k] = Load(m + 16 * k);
        if (IsGrey(m, mv)) {
            for (int k = 0; k < 3; ++k) {
                a[2 * k] = Div255(_mm_mullo_epi16(_mm_sub_epi16(full_, _mm_unpacklo_epi8(mv[k], zero_)), op_));
                a[2 * k + 1] = Div255(_mm_mullo_epi16(_mm_sub_epi16(full_, _mm_unpackhi_epi8(mv[k], zero_)), op_));
            }
        } else {
            alignas(16) BYTE w[kBytes];
            for (int i = 0; i < kPixels; ++i) w[3 * i] = w[3 * i + 1] = w[3 * i + 2] = BYTE(Weight(m + 3 * i, opacity_));
            for (int k = 0; k < 3; ++k) {
                const __m128i wv = Load(w + 16 * k);
                a[2 * k] = _mm_unpacklo_epi8(wv, zero_);
                a[2 * k + 1] = _mm_unpackhi_epi8(wv, zero_);
            }
        }
        for (int k = 0; k < 3; ++k) {
            const __m128i lo = a[2 * k], hi = a[2 * k + 1];
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(lo, hi), zero_)) == 0xFFFF) continue;
            const __m128i dv = Load(d + 16 * k), sv = Load(s + 16 * k);
            const __m128i rlo = Mix(_mm_unpacklo_epi8(dv, zero_), _mm_unpacklo_epi8(sv, zero_), lo);
            const __m128i rhi = Mix(_mm_unpackhi_epi8(dv, zero_), _mm_unpackhi_epi8(sv, zero_), hi);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 16 * k), _mm_packus_epi16(rlo, rhi));
        }
    }

private:
    static __m128i Load(const BYTE *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    __m128i Div255(__m128i v) const { return _mm_mulhi_epu16(_mm_add_epi16(v, half_), k257_); }
    __m128i Mix(__m128i d, __m128i s, __m128i a) const
    {
        return Div255(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full_, a)), _mm_mullo_epi16(s, a)));
    }
    // Every pixel's three bytes equal: bytes j and j + 1 of the block are
    // compared wherever they belong to one pixel (the register at byte 16k
    // starts at byte k of a pixel). The last register's successor is
    // shifted in, since its last pair is never needed: nothing past the
    // block is read.
    bool IsGrey(const BYTE *m, const __m128i *mv) const
    {
        const __m128i next[3] = {Load(m + 1), Load(m + 17), _mm_srli_si128(mv[2], 1)};
        for (int k = 0; k < 3; ++k)
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(mv[k], next[k])) & kSamePixel[k]) != kSamePixel[k]) return false;
        return true;
    }
    const int opacity_;
    const __m128i op_;
    const __m128i zero_ = _mm_setzero_si128(), full_ = _mm_set1_epi16(255);
    const __m128i half_ = _mm_set1_epi16(128), k257_ = _mm_set1_epi16(257);
};

// The same blend on blocks of 32 pixels (96 bytes, three AVX2 registers)
// whose mask is grey; false, with nothing written, for any other block. The
// in-lane unpacks and packs keep the bytes in order.
constexpr unsigned SamePixelBits32(int phase)
{
    unsigned bits = 0;
    for (int j = 0; j < 32; ++j)
        if ((phase + j) % 3 != 2) bits |= 1u << j;
    return bits;
}

#define ZAR_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

ZAR_AVX2_INLINE __m256i Load32(const BYTE *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }

// Div255 in 16-bit lanes: mulhi(v + 128, 257).
ZAR_AVX2_INLINE __m256i Div255x16(__m256i v)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Div255(d * (255 - a) + s * a) in 16-bit lanes.
ZAR_AVX2_INLINE __m256i Mix16(__m256i d, __m256i s, __m256i a)
{
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(d, keep), _mm256_mullo_epi16(s, a)));
}

__attribute__((target("avx2"))) bool BlendGreyBlockAvx2(BYTE *d, const BYTE *s, const BYTE *m, int opacity)
{
    // Bytes j and j + 1 compared wherever they are one pixel's, for pairs
    // starting at 0..31, 32..63 and 63..94: every pair inside the block,
    // nothing read past it.
    static const unsigned kSame[3] = {SamePixelBits32(0), SamePixelBits32(2), SamePixelBits32(0)};
    static const int kAt[3] = {0, 32, 63};
    for (int k = 0; k < 3; ++k) {
        const __m256i eq = _mm256_cmpeq_epi8(Load32(m + kAt[k]), Load32(m + kAt[k] + 1));
        if ((unsigned(_mm256_movemask_epi8(eq)) & kSame[k]) != kSame[k]) return false;
    }
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i op = _mm256_set1_epi16(short(opacity));
    for (int k = 0; k < 3; ++k) {
        const __m256i mv = Load32(m + 32 * k);
        const __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_sub_epi16(full, _mm256_unpacklo_epi8(mv, zero)), op));
        const __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_sub_epi16(full, _mm256_unpackhi_epi8(mv, zero)), op));
        const __m256i any = _mm256_or_si256(lo, hi);
        if (_mm256_testz_si256(any, any)) continue;
        const __m256i dv = Load32(d + 32 * k), sv = Load32(s + 32 * k);
        const __m256i rlo = Mix16(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), lo);
        const __m256i rhi = Mix16(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32 * k), _mm256_packus_epi16(rlo, rhi));
    }
    _mm256_zeroupper();
    return true;
}

const bool kAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The fast blend over n pixels of 24-bit rows: whole blocks (32 pixels with
// AVX2 where the mask is grey, else 16), then the pixels left one by one
// (fewer than a block; copying them out to a padded block costs more).
void BlendMaskedRow(BYTE *d, const BYTE *s, const BYTE *m, int n, int opacity, const PixelBlock &block)
{
    int i = 0;
    if (kAvx2)
        for (; i + 32 <= n; i += 32)
            if (!BlendGreyBlockAvx2(d + 3 * i, s + 3 * i, m + 3 * i, opacity)) {
                block.Blend(d + 3 * i, s + 3 * i, m + 3 * i);
                block.Blend(d + 3 * i + PixelBlock::kBytes, s + 3 * i + PixelBlock::kBytes, m + 3 * i + PixelBlock::kBytes);
            }
    for (; i + PixelBlock::kPixels <= n; i += PixelBlock::kPixels)
        block.Blend(d + 3 * i, s + 3 * i, m + 3 * i);
    for (d += 3 * i, s += 3 * i, m += 3 * i; i < n; ++i, d += 3, s += 3, m += 3) {
        const int a = Weight(m, opacity), keep = 255 - a;
        if (!a) continue;
        d[0] = BYTE(Div255(d[0] * keep + s[0] * a));
        d[1] = BYTE(Div255(d[1] * keep + s[1] * a));
        d[2] = BYTE(Div255(d[2] * keep + s[2] * a));
    }
}

// Columns (or rows) i of the box [0, n) for which every start + i lies in
// [0, size) of its bitmap.
void ClipAxis(long long *lo, long long *hi, long long start, long long size)
{
    if (-start > *lo) *lo = -start;
    if (size - start < *hi) *hi = size - start;
}

inline int Wrap(long long v, int size)
{
    long long m = v % size;
    return int(m < 0 ? m + size : m);
}

struct Blend {
    Pixels dst, src, mask, tex;
    bool textured = false;
    int tw = 0, th = 0;
    long long ox = 0, oy = 0;
    int opacity = 0;

    // One row of the box: dst row dy from column dx0, source and mask row sy
    // from column sx0, n pixels.
    void Row(int dy, int sy, int dx0, int sx0, int n) const
    {
        bool direct = dst.step && src.step && mask.step && (!textured || tex.step);
        // The fast path reads a block of pixels (with a texture, a chunk)
        // ahead of its writes, so it is only for a destination that shares
        // its pixels with no input.
        bool packed = direct && dst.step == 3 && src.step == 3 && mask.step == 3 && dst.bits != src.bits &&
                      dst.bits != mask.bits && (!textured || dst.bits != tex.bits);
        if (packed && textured)
            FastRow<true>(dy, sy, dx0, sx0, n);
        else if (packed)
            FastRow<false>(dy, sy, dx0, sx0, n);
        else if (direct && textured)
            DirectRow<true>(dy, sy, dx0, sx0, n);
        else if (direct)
            DirectRow<false>(dy, sy, dx0, sx0, n);
        else
            KernelRow(dy, sy, dx0, sx0, n);
    }

    // 24- and 32-bit rows in place, pixel by pixel: any mix with 32 bits,
    // and the reference the fast path must match.
    template <bool Textured> void DirectRow(int dy, int sy, int dx0, int sx0, int n) const
    {
        BYTE *d = dst.At(dy, dx0);
        const BYTE *s = src.At(sy, sx0), *m = mask.At(sy, sx0);
        const int ds = dst.step, ss = src.step, ms = mask.step, ts = tex.step;
        const BYTE *texRow = Textured ? tex.At(Wrap(dy + oy, th), 0) : nullptr;
        int tx = Textured ? Wrap(dx0 + ox, tw) : 0;
        for (int i = 0; i < n; ++i, d += ds, s += ss, m += ms) {
            int a = Weight(m, opacity);
            if (a) {
                int s0 = s[0], s1 = s[1], s2 = s[2];
                if (Textured) {
                    const BYTE *t = texRow + tx * ts;
                    s0 = Div255(s0 * t[0]);
                    s1 = Div255(s1 * t[1]);
                    s2 = Div255(s2 * t[2]);
                }
                int keep = 255 - a;
                d[0] = BYTE(Div255(d[0] * keep + s0 * a));
                d[1] = BYTE(Div255(d[1] * keep + s1 * a));
                d[2] = BYTE(Div255(d[2] * keep + s2 * a));
            }
            if (Textured && ++tx == tw) tx = 0;
        }
    }

    // All three 24-bit: BlendMaskedRow over the row; a texture first shades
    // the source, a chunk at a time, into a buffer.
    template <bool Textured> void FastRow(int dy, int sy, int dx0, int sx0, int n) const
    {
        BYTE *d = dst.At(dy, dx0);
        const BYTE *s = src.At(sy, sx0), *m = mask.At(sy, sx0);
        const PixelBlock block(opacity);
        if (!Textured) {
            BlendMaskedRow(d, s, m, n, opacity, block);
            return;
        }
        enum { kChunk = 256 };
        BYTE shaded[3 * kChunk];
        const BYTE *texRow = tex.At(Wrap(dy + oy, th), 0);
        int tx = Wrap(dx0 + ox, tw);
        for (int done = 0; done < n; done += kChunk) {
            const int k = n - done < kChunk ? n - done : kChunk;
            for (int i = 0; i < k; ++i) {
                const BYTE *t = texRow + tx * tex.step;
                for (int c = 0; c < 3; ++c) shaded[3 * i + c] = BYTE(Div255(s[3 * i + c] * t[c]));
                if (++tx == tw) tx = 0;
            }
            BlendMaskedRow(d, shaded, m, k, opacity, block);
            d += 3 * k, s += 3 * k, m += 3 * k;
        }
    }

    // Any other format: the same arithmetic through the kernel's pixel calls.
    void KernelRow(int dy, int sy, int dx0, int sx0, int n) const
    {
        const int ty = textured ? Wrap(dy + oy, th) : 0;
        int tx = textured ? Wrap(dx0 + ox, tw) : 0;
        BYTE d[3], s[3], m[3], t[3] = {255, 255, 255};
        for (int i = 0; i < n; ++i) {
            mask.Get(sy, sx0 + i, m);
            int a = Weight(m, opacity);
            if (a) {
                dst.Get(dy, dx0 + i, d);
                src.Get(sy, sx0 + i, s);
                if (textured) tex.Get(ty, tx, t);
                for (int c = 0; c < 3; ++c) {
                    int sv = textured ? Div255(s[c] * t[c]) : s[c];
                    d[c] = BYTE(Div255(d[c] * (255 - a) + sv * a));
                }
                dst.Put(dy, dx0 + i, d);
            }
            if (textured && ++tx == tw) tx = 0;
        }
    }
};

} // namespace

int WINAPI ToneCombineWithOpacity(BitmapRecord *dst, int dx, int dy, int w, int h, const BitmapRecord *source,
                                  int sx, int sy, const BitmapRecord *mask, int opacity,
                                  const BitmapRecord *texture, const POINT *textureOrigin)
{
    if (!Writable(dst, sizeof(BitmapRecord)) || !HasImage(dst) || !HasImage(source) || !HasImage(mask))
        return 0;
    if (texture && !HasImage(texture)) return 0;
    if (textureOrigin && !Readable(textureOrigin, sizeof(POINT))) return 0;
    if (opacity <= 0 || w <= 0 || h <= 0) return 1;
    if (opacity > 255) opacity = 255;

    long long i0 = 0, i1 = w, j0 = 0, j1 = h;
    ClipAxis(&i0, &i1, dx, CoreDisplayedWidth(dst));
    ClipAxis(&i0, &i1, sx, CoreDisplayedWidth(source));
    ClipAxis(&i0, &i1, sx, CoreDisplayedWidth(mask));
    ClipAxis(&j0, &j1, dy, CoreDisplayedHeight(dst));
    ClipAxis(&j0, &j1, sy, CoreDisplayedHeight(source));
    ClipAxis(&j0, &j1, sy, CoreDisplayedHeight(mask));
    if (i0 >= i1 || j0 >= j1) return 1;

    Blend b;
    if (!b.dst.Open(dst) || !b.src.Open(source) || !b.mask.Open(mask)) return 0;
    if (texture) {
        if (!b.tex.Open(texture)) return 0;
        b.textured = true;
        b.tw = CoreDisplayedWidth(texture);
        b.th = CoreDisplayedHeight(texture);
        if (textureOrigin) {
            b.ox = textureOrigin->x;
            b.oy = textureOrigin->y;
        }
    }
    b.opacity = opacity;
    for (long long j = j0; j < j1; ++j)
        b.Row(int(dy + j), int(sy + j), int(dx + i0), int(sx + i0), int(i1 - i0));
    return 1;
}
