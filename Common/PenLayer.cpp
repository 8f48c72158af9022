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
    last_ = nullptr;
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
    Tile *t = Look(tx, ty, make);
    if (t) last_ = t;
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

void PenLayer::LayRow(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab)
{
    const float perDab = dab.perDab, depth = dab.depth;
    const uint8_t *color = dab.color;
    const int ty = y >> kTileShift, row = (y & (kTile - 1)) * kTile;
    int i = 0;
    while (i < count) {
        const int cx = x + i, tx = cx >> kTileShift, column = cx & (kTile - 1);
        const int run = kTile - column < count - i ? kTile - column : count - i;
        Tile *t = Find(tx, ty, true);
        const float *wr = w + i;
        uint8_t *pr = px + 3 * i;
        if (!t) {
            for (int k = 0; k < run; ++k) {
                if (!(wr[k] > 0)) continue;
                const float dq = wr[k] * perDab, al = Alpha(wr[k], dq, dq * depth);
                for (int c = 0; c < 3; ++c) pr[3 * k + c] = Mix(pr[3 * k + c], color[c], al);
            }
            i += run;
            continue;
        }
        const int at0 = row + column;
        // The sums and the alpha, four pixels at a time: a weight of 0 leaves
        // a pixel's sums as they are (a pixel starting over is redone below).
        float alpha[kTile];
        int k = 0;
        const __m128 vPer = _mm_set1_ps(perDab), vDepth = _mm_set1_ps(depth), one = _mm_set1_ps(1.0f);
        const __m128 zero = _mm_setzero_ps();
        for (; k + 4 <= run; k += 4) {
            const int at = at0 + k;
            const __m128 wv = _mm_max_ps(_mm_loadu_ps(wr + k), zero);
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
            const __m128 a = _mm_mul_ps(u, _mm_sub_ps(one, PenExp4(_mm_sub_ps(zero, _mm_div_ps(pv, safe)))));
            _mm_storeu_ps(alpha + k, _mm_and_ps(a, some));
        }
        for (; k < run; ++k) {
            const int at = at0 + k;
            const float wv = wr[k] > 0 ? wr[k] : 0.0f, dq = wv * perDab;
            if (wv > t->m[at]) t->m[at] = wv;
            t->q[at] += dq;
            t->p[at] += dq * depth;
            alpha[k] = Alpha(t->m[at], t->q[at], t->p[at]);
        }
        // The bytes: the colour before the stroke moved towards the brush's
        // by alpha, rounded once (in 16-bit fixed point). A pixel the
        // picture changed since the stroke last wrote it (or never laid on)
        // starts over with this dab alone.
        for (k = 0; k < run; ++k) {
            if (!(wr[k] > 0)) continue;
            const int at = at0 + k;
            uint8_t *p = pr + 3 * k;
            const uint32_t now = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            if (t->written[at] != (now | kTouched)) {
                const float dq = wr[k] * perDab;
                t->m[at] = wr[k], t->q[at] = dq, t->p[at] = dq * depth;
                t->before[at] = now;
                alpha[k] = Alpha(t->m[at], t->q[at], t->p[at]);
            }
            const int a16 = int(alpha[k] * 65536.0f + 0.5f);
            const uint32_t before = t->before[at];
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const int b = int((before >> (8 * c)) & 0xFF);
                const uint32_t v = uint32_t(((b << 16) + (int(color[c]) - b) * a16 + 32768) >> 16);
                p[c] = uint8_t(v);
                out |= v << (8 * c);
            }
            t->written[at] = out | kTouched;
        }
        i += run;
    }
}
