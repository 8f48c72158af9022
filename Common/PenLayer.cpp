// PenLayer: tiles found by hashing their position, linear probing, the
// table doubled at half load.
#include "PenLayer.h"

#include <cmath>
#include <cstring>

#include "PenMath.h"

#include <emmintrin.h>

namespace {

inline size_t Hash(int tx, int ty)
{
    const uint64_t k = (uint64_t(uint32_t(tx)) << 32) | uint32_t(ty);
    return size_t((k * 0x9E3779B97F4A7C15ull) >> 20);
}

// The stroke's alpha from its sums (see the header).
inline float Alpha(float m, float q, float p)
{
    float u = m > q ? m : q;
    if (u > 1) u = 1;
    if (!(u > 0)) return 0;
    return u * (1 - PenExp(-p / u));
}

inline uint8_t Mix(uint8_t before, uint8_t color, float a)
{
    const float v = before + (float(color) - before) * a;
    const int r = int(v + 0.5f);
    return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Four pixels' B, G, R bytes to and from B | G << 8 | R << 16, through
// three 32-bit words.
inline void Gather4(const uint8_t *p, uint32_t now[4])
{
    uint32_t w[3];
    std::memcpy(w, p, sizeof w);
    now[0] = w[0] & 0xFFFFFF;
    now[1] = (w[0] >> 24 | w[1] << 8) & 0xFFFFFF;
    now[2] = (w[1] >> 16 | w[2] << 16) & 0xFFFFFF;
    now[3] = w[2] >> 8;
}

// Four bytes into the low byte of four 32-bit lanes.
inline __m128i Widen4(uint32_t four)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
}

// Word by word: the three words copied as one block would be read back in
// wider pieces than they were written, which stalls.
inline void Scatter4(const uint32_t v[4], uint8_t *p)
{
    const uint32_t w0 = v[0] | v[1] << 24, w1 = v[1] >> 8 | v[2] << 16, w2 = v[2] >> 16 | v[3] << 8;
    std::memcpy(p, &w0, 4);
    std::memcpy(p + 4, &w1, 4);
    std::memcpy(p + 8, &w2, 4);
}

} // namespace

PenLayer::~PenLayer()
{
    Clear();
    for (size_t i = 0; i < spares_; ++i) release_(spare_[i]);
    if (spare_) release_(spare_);
}

void PenLayer::Clear()
{
    if (!spare_ && capacity_) spare_ = static_cast<Tile **>(allocate_(kSpare * sizeof(Tile *)));
    for (size_t i = 0; i < capacity_; ++i) {
        if (!slots_[i]) continue;
        if (spare_ && spares_ < kSpare) spare_[spares_++] = slots_[i];
        else release_(slots_[i]);
    }
    if (slots_) release_(slots_);
    slots_ = nullptr;
    capacity_ = used_ = 0;
    last_ = other_ = nullptr;
}

bool PenLayer::Grow()
{
    const size_t bigger = capacity_ ? 2 * capacity_ : 64;
    Tile **table = static_cast<Tile **>(allocate_(bigger * sizeof(Tile *)));
    if (!table) return false;
    for (size_t i = 0; i < capacity_; ++i) {
        Tile *t = slots_[i];
        if (!t) continue;
        size_t at = Hash(t->tx, t->ty) & (bigger - 1);
        while (table[at]) at = (at + 1) & (bigger - 1);
        table[at] = t;
    }
    if (slots_) release_(slots_);
    slots_ = table;
    capacity_ = bigger;
    return true;
}

PenLayer::Tile *PenLayer::Find(int tx, int ty, bool make)
{
    if (last_ && last_->tx == tx && last_->ty == ty) return last_;
    Tile *t = other_ && other_->tx == tx && other_->ty == ty ? other_ : Look(tx, ty, make);
    if (t) other_ = last_, last_ = t;
    return t;
}

PenLayer::Tile *PenLayer::Look(int tx, int ty, bool make)
{
    if (capacity_) {
        size_t at = Hash(tx, ty) & (capacity_ - 1);
        while (Tile *t = slots_[at]) {
            if (t->tx == tx && t->ty == ty) return t;
            at = (at + 1) & (capacity_ - 1);
        }
    }
    if (!make) return nullptr;
    if (2 * (used_ + 1) > capacity_ && !Grow()) return nullptr;
    Tile *t = nullptr;
    if (spares_) {
        // Untouched again; the sums are set when a pixel is first laid on.
        t = spare_[--spares_];
        std::memset(t->written, 0, sizeof t->written);
    } else {
        t = static_cast<Tile *>(allocate_(sizeof(Tile)));
    }
    if (!t) return nullptr;
    t->tx = tx, t->ty = ty;
    size_t at = Hash(tx, ty) & (capacity_ - 1);
    while (slots_[at]) at = (at + 1) & (capacity_ - 1);
    slots_[at] = t;
    ++used_;
    return t;
}

PenLayer::Dab::Dab(double overlap, double opacity, const uint8_t c[3])
{
    perDab = float(1.0 / (overlap < 1 ? 1 : overlap));
    const double a = opacity < 0 ? 0 : opacity > 1 - 1e-6 ? 1 - 1e-6 : opacity;
    depth = float(-std::log(1 - a));
    color[0] = c[0], color[1] = c[1], color[2] = c[2];
}

// Pixels starting over (lanes set in mask): this dab's sums alone, the
// colour (and alpha) as it is now, and their alpha.
inline void PenLayer::Restart(Tile *t, int at, const float *w, float *alpha, const uint32_t *now, const uint8_t *nowA,
                              int mask, float perDab, float depth)
{
    for (int l = 0; mask; ++l, mask >>= 1) {
        if (!(mask & 1)) continue;
        const float dq = w[l] * perDab;
        t->m[at + l] = w[l], t->q[at + l] = dq, t->p[at + l] = dq * depth;
        t->before[at + l] = now[l];
        if (nowA) t->beforeA[at + l] = nowA[l];
        alpha[l] = Alpha(t->m[at + l], t->q[at + l], t->p[at + l]);
    }
}

// Four pixels' bytes, as the one-pixel loop works them: in float every
// term is a whole number below 2^24, so the sum and the shift are exact.
// Lanes not laid on keep their bytes and marks. With four channels the
// alpha byte moves toward alphaTo by the same alpha.
template <int Channels>
inline void PenLayer::Blend4(Tile *t, int at, __m128 alpha, __m128i now, __m128i nowA, __m128i laid,
                             const uint8_t color[3], uint8_t alphaTo, uint8_t *p)
{
    const __m128 a16 =
        _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(alpha, _mm_set1_ps(65536.0f)), _mm_set1_ps(0.5f))));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t->before + at));
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128 whole = _mm_set1_ps(65536.0f), half = _mm_set1_ps(32768.0f), down = _mm_set1_ps(1.0f / 65536.0f);
    auto channel = [&](__m128i bytes, uint8_t c) {
        const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(bytes, byte));
        const __m128 d = _mm_sub_ps(_mm_set1_ps(float(c)), b);
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b, whole), _mm_mul_ps(d, a16)), half);
        return _mm_cvttps_epi32(_mm_mul_ps(v, down));
    };
    const __m128i blue = channel(before, color[0]), green = channel(_mm_srli_epi32(before, 8), color[1]);
    const __m128i red = channel(_mm_srli_epi32(before, 16), color[2]);
    const __m128i out = _mm_or_si128(blue, _mm_or_si128(_mm_slli_epi32(green, 8), _mm_slli_epi32(red, 16)));
    const __m128i marked = _mm_or_si128(out, _mm_set1_epi32(int(kTouched)));
    __m128i *written = reinterpret_cast<__m128i *>(t->written + at);
    _mm_storeu_si128(written, _mm_or_si128(_mm_and_si128(laid, marked), _mm_andnot_si128(laid, _mm_loadu_si128(written))));
    uint32_t bytes[4];
    if (Channels == 3) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), _mm_or_si128(_mm_and_si128(laid, out), _mm_andnot_si128(laid, now)));
        Scatter4(bytes, p);
        return;
    }
    uint32_t beforeA;
    std::memcpy(&beforeA, t->beforeA + at, 4);
    const __m128i alphaOut = channel(Widen4(beforeA), alphaTo);
    const __m128i outA = _mm_or_si128(_mm_and_si128(laid, alphaOut), _mm_andnot_si128(laid, nowA));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), outA);
    for (int l = 0; l < 4; ++l) t->writtenA[at + l] = uint8_t(bytes[l]);
    const __m128i pixels = _mm_or_si128(_mm_or_si128(_mm_and_si128(laid, out), _mm_andnot_si128(laid, now)),
                                        _mm_slli_epi32(outA, 24));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), pixels);
}

void PenLayer::LayRow(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab)
{
    Lay<3>(y, x, count, px, w, dab, 0);
}

void PenLayer::LayLayerRow(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab, uint8_t alphaTo)
{
    Lay<4>(y, x, count, px, w, dab, alphaTo);
}

template <int Channels>
void PenLayer::Lay(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab, uint8_t alphaTo)
{
    const float perDab = dab.perDab, depth = dab.depth;
    const uint8_t *color = dab.color;
    const uint8_t target[4] = {color[0], color[1], color[2], alphaTo};
    const int ty = y >> kTileShift, row = (y & (kTile - 1)) * kTile;
    int i = 0;
    while (i < count) {
        const int cx = x + i, tx = cx >> kTileShift, column = cx & (kTile - 1);
        const int run = kTile - column < count - i ? kTile - column : count - i;
        Tile *t = Find(tx, ty, true);
        const float *wr = w + i;
        uint8_t *pr = px + Channels * i;
        if (!t) {
            for (int k = 0; k < run; ++k) {
                if (!(wr[k] > 0)) continue;
                const float dq = wr[k] * perDab, al = Alpha(wr[k], dq, dq * depth);
                for (int c = 0; c < Channels; ++c) pr[Channels * k + c] = Mix(pr[Channels * k + c], target[c], al);
            }
            i += run;
            continue;
        }
        const int at0 = row + column;
        // Four pixels at a time: the sums and the alpha (a weight of 0 leaves
        // a pixel's sums as they are), then the bytes: the colour before the
        // stroke moved towards the brush's by alpha, rounded once (in 16-bit
        // fixed point). A pixel the picture changed since the stroke last
        // wrote it (or never laid on) starts over with this dab alone.
        int k = 0;
        const __m128 vPer = _mm_set1_ps(perDab), vDepth = _mm_set1_ps(depth), one = _mm_set1_ps(1.0f);
        const __m128 zero = _mm_setzero_ps();
        for (; k + 4 <= run; k += 4) {
            const int at = at0 + k;
            const __m128 wraw = _mm_loadu_ps(wr + k), wv = _mm_max_ps(wraw, zero);
            const __m128 m = _mm_max_ps(_mm_loadu_ps(t->m + at), wv);
            const __m128 dq = _mm_mul_ps(wv, vPer);
            const __m128 q = _mm_add_ps(_mm_loadu_ps(t->q + at), dq);
            const __m128 pv = _mm_add_ps(_mm_loadu_ps(t->p + at), _mm_mul_ps(dq, vDepth));
            _mm_storeu_ps(t->m + at, m);
            _mm_storeu_ps(t->q + at, q);
            _mm_storeu_ps(t->p + at, pv);
            const __m128 u = _mm_min_ps(_mm_max_ps(m, q), one);
            const __m128 some = _mm_cmpgt_ps(u, zero);
            const __m128 safe = _mm_or_ps(_mm_and_ps(some, u), _mm_andnot_ps(some, one));
            __m128 alpha = _mm_and_ps(_mm_mul_ps(u, _mm_sub_ps(one, PenExp4(_mm_sub_ps(zero, _mm_div_ps(pv, safe))))), some);
            uint8_t *p = pr + Channels * k;
            uint32_t now[4];
            uint8_t nowA[4] = {0, 0, 0, 0};
            __m128i nowv, alphas = _mm_setzero_si128(), sameA = _mm_set1_epi32(-1);
            if (Channels == 3) {
                Gather4(p, now);
                nowv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(now));
            } else {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                nowv = _mm_and_si128(v, _mm_set1_epi32(0xFFFFFF));
                alphas = _mm_srli_epi32(v, 24);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(now), nowv);
                for (int l = 0; l < 4; ++l) nowA[l] = p[4 * l + 3];
                uint32_t writtenA;
                std::memcpy(&writtenA, t->writtenA + at, 4);
                sameA = _mm_cmpeq_epi32(Widen4(writtenA), alphas);
            }
            const __m128i laid = _mm_castps_si128(_mm_cmpgt_ps(wraw, zero));
            const __m128i same = _mm_and_si128(sameA, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t->written + at)),
                                                                      _mm_or_si128(nowv, _mm_set1_epi32(int(kTouched)))));
            const int fresh = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(same, laid)));
            if (fresh) {
                float redo[4];
                _mm_storeu_ps(redo, alpha);
                Restart(t, at, wr + k, redo, now, Channels == 4 ? nowA : nullptr, fresh, perDab, depth);
                alpha = _mm_loadu_ps(redo);
            }
            Blend4<Channels>(t, at, alpha, nowv, alphas, laid, color, alphaTo, p);
        }
        for (; k < run; ++k) {
            const int at = at0 + k;
            const float wv = wr[k] > 0 ? wr[k] : 0.0f, dq = wv * perDab;
            if (wv > t->m[at]) t->m[at] = wv;
            t->q[at] += dq;
            t->p[at] += dq * depth;
            float alpha = Alpha(t->m[at], t->q[at], t->p[at]);
            if (!(wr[k] > 0)) continue;
            uint8_t *p = pr + Channels * k;
            const uint32_t now = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            const uint8_t nowA = Channels == 4 ? p[3] : 0;
            if (t->written[at] != (now | kTouched) || (Channels == 4 && t->writtenA[at] != nowA))
                Restart(t, at, wr + k, &alpha, &now, Channels == 4 ? &nowA : nullptr, 1, perDab, depth);
            const int a16 = int(alpha * 65536.0f + 0.5f);
            const uint32_t before = t->before[at];
            uint32_t out = 0;
            for (int c = 0; c < Channels; ++c) {
                const int b = c < 3 ? int((before >> (8 * c)) & 0xFF) : t->beforeA[at];
                const uint32_t v = uint32_t(((b << 16) + (int(target[c]) - b) * a16 + 32768) >> 16);
                p[c] = uint8_t(v);
                if (c < 3) out |= v << (8 * c);
                else t->writtenA[at] = uint8_t(v);
            }
            t->written[at] = out | kTouched;
        }
        i += run;
    }
}
