// PenLayer: tiles found by hashing their position, linear probing, the
// table doubled at half load.
#include "PenLayer.h"

#include <cmath>
#include <cstring>

#include "PenMath.h"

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

void PenLayer::Clear()
{
    for (size_t i = 0; i < capacity_; ++i)
        if (slots_[i]) release_(slots_[i]);
    if (slots_) release_(slots_);
    slots_ = nullptr;
    capacity_ = used_ = 0;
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
    if (capacity_) {
        size_t at = Hash(tx, ty) & (capacity_ - 1);
        while (Tile *t = slots_[at]) {
            if (t->tx == tx && t->ty == ty) return t;
            at = (at + 1) & (capacity_ - 1);
        }
    }
    if (!make) return nullptr;
    if (2 * (used_ + 1) > capacity_ && !Grow()) return nullptr;
    Tile *t = static_cast<Tile *>(allocate_(sizeof(Tile)));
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
        const int cx = x + i, tx = cx >> kTileShift;
        const int run = (kTile - (cx & (kTile - 1))) < count - i ? (kTile - (cx & (kTile - 1))) : count - i;
        Tile *t = Find(tx, ty, true);
        for (int k = 0; k < run; ++k, ++i) {
            const float wi = w[i];
            if (!(wi > 0)) continue;
            uint8_t *p = px + 3 * i;
            const float dq = wi * perDab, dp = dq * depth;
            if (!t) {
                const float al = Alpha(wi, dq, dp);
                for (int c = 0; c < 3; ++c) p[c] = Mix(p[c], color[c], al);
                continue;
            }
            const int at = row + ((cx + k) & (kTile - 1));
            uint8_t *before = t->before + 3 * at, *written = t->written + 3 * at;
            if (!t->touched[at] || written[0] != p[0] || written[1] != p[1] || written[2] != p[2]) {
                t->touched[at] = 1;
                t->m[at] = t->q[at] = t->p[at] = 0;
                before[0] = p[0], before[1] = p[1], before[2] = p[2];
            }
            if (wi > t->m[at]) t->m[at] = wi;
            t->q[at] += dq;
            t->p[at] += dp;
            const float al = Alpha(t->m[at], t->q[at], t->p[at]);
            for (int c = 0; c < 3; ++c) written[c] = p[c] = Mix(before[c], color[c], al);
        }
    }
}
