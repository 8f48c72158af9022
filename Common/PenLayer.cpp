// PenLayer: tiles found by hashing their position, linear probing, the
// table doubled at half load.
#include "PenLayer.h"

#include <cmath>
#include <cstring>

#include "CpuFeatures.h"
#include "PenMath.h"

#include <emmintrin.h>

namespace {

inline size_t Hash(int tx, int ty)
{
    // Both coordinates pass through uint32_t first: a negative ty widened straight to 64 bits
    // would spread its sign over the half that holds tx.
    const uint64_t k = (uint64_t(uint32_t(tx)) << 32) | uint32_t(ty);
    return size_t((k * 0x9E3779B97F4A7C15ull) >> 20);
}

// The stroke's alpha from its sums (see the header).
inline float Alpha(float m, float q, float p)
{
    // Worked through for a weight of 1 with n = 4 and opacity 0.5: one dab gives m = 1, q = 0.25,
    // p = 0.173, so u = 1 and alpha is about 0.16; after four such dabs q = 1, p = 0.693 and alpha
    // is about 0.5, the opacity asked for.
    float u = m > q ? m : q;
    if (u > 1) u = 1;
    // Nothing laid means alpha 0, and leaving here keeps the next line from dividing by zero.
    // Written as a negation, the test catches a NaN as well.
    if (!(u > 0)) return 0;
    return u * (1 - PenExp(-p / u));
}

// Alpha four at a time: the same steps as Alpha, lane by lane.
inline __m128 Alpha4(__m128 m, __m128 q, __m128 p)
{
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 u = _mm_min_ps(_mm_max_ps(m, q), one);
    const __m128 some = _mm_cmpgt_ps(u, zero);
    // There is no early return per lane, so a lane with u = 0 divides by 1 instead, and the mask
    // some clears its result to 0 at the end.
    const __m128 safe = _mm_or_ps(_mm_and_ps(some, u), _mm_andnot_ps(some, one));
    return _mm_and_ps(_mm_mul_ps(u, _mm_sub_ps(one, PenExp4(_mm_sub_ps(zero, _mm_div_ps(p, safe))))), some);
}

inline uint8_t Mix(uint8_t before, uint8_t color, float a)
{
    // Moving from 200 toward 100 with a = 0.25 gives 175; adding a half before the cut to int
    // rounds to nearest, and the clamp keeps the result a byte.
    const float v = before + (float(color) - before) * a;
    const int r = int(v + 0.5f);
    return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

// Four pixels' B, G, R bytes to and from B | G << 8 | R << 16, through
// three 32-bit words.
inline void Gather4(const uint8_t *p, uint32_t now[4])
{
    uint32_t w[3];
    // Exactly the 12 bytes of the four pixels are read, so the last pixels of a buffer need no
    // padding after them. The shifts count on little-endian words: pixel 1 has its blue in the top
    // byte of w[0] and its green and red at the bottom of w[1].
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
    // Two rounds of interleaving with zero widen the bytes to 16 and then 32 bits without sign, so
    // 200 stays 200.
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), zero);
}

// Word by word: the three words copied as one block would be read back in
// wider pieces than they were written, which stalls.
inline void Scatter4(const uint32_t v[4], uint8_t *p)
{
    // Each value must have its top byte clear. A leftover mark in v[0] would be ORed into the blue
    // of pixel 1, which is why callers pass plain colours and keep kTouched and kHeld out of them.
    const uint32_t w0 = v[0] | v[1] << 24, w1 = v[1] >> 8 | v[2] << 16, w2 = v[2] >> 16 | v[3] << 8;
    std::memcpy(p, &w0, 4);
    std::memcpy(p + 4, &w1, 4);
    std::memcpy(p + 8, &w2, 4);
}

} // namespace

PenLayer::~PenLayer()
{
    // Clear goes first because it moves tiles from the table to the spares, and may even allocate
    // the spare array; only afterwards do the spares hold everything left to release.
    Clear();
    for (size_t i = 0; i < spares_; ++i) release_(spare_[i]);
    if (spare_) release_(spare_);
}

void PenLayer::Clear()
{
    // Held pixels exist only as sums in the tiles, so they are written out before the tiles go.
    // The bits given to Hold must therefore still be valid here, and in the destructor, if
    // anything is held.
    Flush();
    // The spare array is made the first time there is a table to empty. If that allocation fails
    // the tiles are simply released, and the next Clear with a table tries again.
    if (!spare_ && capacity_) spare_ = static_cast<Tile **>(allocate_(kSpare * sizeof(Tile *)));
    for (size_t i = 0; i < capacity_; ++i) {
        if (!slots_[i]) continue;
        if (spare_ && spares_ < kSpare) spare_[spares_++] = slots_[i];
        else release_(slots_[i]);
    }
    if (slots_) release_(slots_);
    slots_ = nullptr;
    capacity_ = used_ = 0;
    // These point at tiles that are now released or waiting as spares; left set, Find would hand
    // one out although the table no longer has it.
    last_ = other_ = nullptr;
}

bool PenLayer::Grow()
{
    // The capacity starts at 64 and doubles, so it stays a power of two, which the masks with
    // capacity - 1 rely on.
    const size_t bigger = capacity_ ? 2 * capacity_ : 64;
    Tile **table = static_cast<Tile **>(allocate_(bigger * sizeof(Tile *)));
    // The old table is untouched at this point, so a failed allocation loses no tile and lookups
    // go on working.
    if (!table) return false;
    for (size_t i = 0; i < capacity_; ++i) {
        Tile *t = slots_[i];
        if (!t) continue;
        // The mask has changed with the capacity, so each tile's place is worked out anew. Tiles
        // keep their addresses, and last_, other_ and the held list stay valid.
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
    // The two remembered tiles are tried before the table. A row that alternates between two
    // neighbours then hits one of them each time without hashing.
    if (last_ && last_->tx == tx && last_->ty == ty) return last_;
    Tile *t = other_ && other_->tx == tx && other_->ty == ty ? other_ : Look(tx, ty, make);
    // A hit on other_ swaps the pair; a tile from the table pushes the older one out. A failed
    // lookup leaves both alone. other_ has to take last_'s value before last_ is overwritten.
    if (t) other_ = last_, last_ = t;
    return t;
}

PenLayer::Tile *PenLayer::Look(int tx, int ty, bool make)
{
    if (capacity_) {
        size_t at = Hash(tx, ty) & (capacity_ - 1);
        // The probe stops at an empty slot, and there is one since at most half the table is
        // filled. Tiles are not removed singly, so a gap does mean the tile is absent.
        while (Tile *t = slots_[at]) {
            if (t->tx == tx && t->ty == ty) return t;
            at = (at + 1) & (capacity_ - 1);
        }
    }
    if (!make) return nullptr;
    // The test counts the tile about to be added: with 64 slots the 32nd still fits, the 33rd
    // gives 66 > 64 and doubles the table first. A capacity of 0 grows here too.
    if (2 * (used_ + 1) > capacity_ && !Grow()) return nullptr;
    Tile *t = nullptr;
    if (spares_) {
        // Untouched again; the sums are set when a pixel is first laid on.
        t = spare_[--spares_];
        // Clearing the marks is enough. Without kTouched a mark cannot equal a picture colour with
        // kTouched set, so the first lay on each pixel goes through Restart, which overwrites the
        // old sums and colour.
        std::memset(t->written, 0, sizeof t->written);
    } else {
        t = static_cast<Tile *>(allocate_(sizeof(Tile)));
    }
    if (!t) return nullptr;
    t->heldX0 = t->heldX1 = t->heldY0 = t->heldY1 = 0;
    t->nextHeld = nullptr;
    t->tx = tx, t->ty = ty;
    // The slot is searched for again because Grow may have replaced the table and its mask since
    // the first probe.
    size_t at = Hash(tx, ty) & (capacity_ - 1);
    while (slots_[at]) at = (at + 1) & (capacity_ - 1);
    slots_[at] = t;
    ++used_;
    return t;
}

PenLayer::Dab::Dab(double overlap, double opacity, const uint8_t c[3])
{
    perDab = float(1.0 / (overlap < 1 ? 1 : overlap));
    // An opacity of 1 would make the logarithm infinite, so it is held just below, giving a depth
    // of about 13.8. Nothing visible is lost: 0.999999 in 16-bit fixed point still rounds to
    // 65536, a full step to the brush's colour.
    const double a = opacity < 0 ? 0 : opacity > 1 - 1e-6 ? 1 - 1e-6 : opacity;
    depth = float(-std::log(1 - a));
    color[0] = c[0], color[1] = c[1], color[2] = c[2];
}

// Pixels starting over (lanes set in mask): this dab's sums alone, the
// colour (and alpha) as it is now, and their alpha.
inline void PenLayer::Restart(Tile *t, int at, const float *w, float *alpha, const uint32_t *now, const uint8_t *nowA,
                              int mask, float perDab, float depth)
{
    // The loop ends with the last set bit, so a mask of 1 touches a single pixel and the one-pixel
    // loops can pass pointers to single values. Lanes outside the mask keep their alpha.
    for (int l = 0; mask; ++l, mask >>= 1) {
        if (!(mask & 1)) continue;
        const float dq = w[l] * perDab;
        // These are assignments, not additions: callers have already added this dab to the stale
        // sums, and both are replaced here.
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
    // Alpha becomes a whole number from 0 to 65536, rounded as in the integer version, so both
    // reach the same bytes.
    const __m128 a16 =
        _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(alpha, _mm_set1_ps(65536.0f)), _mm_set1_ps(0.5f))));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t->before + at));
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128 whole = _mm_set1_ps(65536.0f), half = _mm_set1_ps(32768.0f), down = _mm_set1_ps(1.0f / 65536.0f);
    auto channel = [&](__m128i bytes, uint8_t c) {
        const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(bytes, byte));
        const __m128 d = _mm_sub_ps(_mm_set1_ps(float(c)), b);
        // For b = 200, c = 100 and a16 = 16384 (alpha 0.25) this is 13107200 - 1638400 + 32768 =
        // 11501568, which over 65536 is 175.5 and is cut to 175.
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(b, whole), _mm_mul_ps(d, a16)), half);
        return _mm_cvttps_epi32(_mm_mul_ps(v, down));
    };
    const __m128i blue = channel(before, color[0]), green = channel(_mm_srli_epi32(before, 8), color[1]);
    const __m128i red = channel(_mm_srli_epi32(before, 16), color[2]);
    const __m128i out = _mm_or_si128(blue, _mm_or_si128(_mm_slli_epi32(green, 8), _mm_slli_epi32(red, 16)));
    // The new mark has kTouched but not kHeld, so when FlushTile comes through here, writing a
    // pixel also ends its hold.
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

// One pixel's bytes, Blend4's arithmetic in integers.
inline void PenLayer::Blend1(Tile *t, int at, float alpha, const uint8_t color[3], uint8_t *p)
{
    const int a16 = int(alpha * 65536.0f + 0.5f);
    const uint32_t before = t->before[at];
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int b = int((before >> (8 * c)) & 0xFF);
        // With a16 at most 65536 the sum lies between b and the colour, plus the half, so it is
        // not negative and the shifted result fits a byte without a clamp.
        const uint32_t v = uint32_t(((b << 16) + (int(color[c]) - b) * a16 + 32768) >> 16);
        p[c] = uint8_t(v);
        out |= v << (8 * c);
    }
    t->written[at] = out | kTouched;
}

// A row without memory for its tile: the dab blended on its own, each of
// the pixel's bytes toward target's.
template <int Channels>
void PenLayer::LayAlone(int count, uint8_t *px, const float *w, const Dab &dab, const uint8_t *target)
{
    for (int k = 0; k < count; ++k) {
        if (!(w[k] > 0)) continue;
        // With no tile there are no earlier sums to join: w stands for M and this dab's own parts
        // for Q and P. The result is rounded at every dab.
        const float dq = w[k] * dab.perDab, al = Alpha(w[k], dq, dq * dab.depth);
        for (int c = 0; c < Channels; ++c) px[Channels * k + c] = Mix(px[Channels * k + c], target[c], al);
    }
}

void PenLayer::LayRow(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab)
{
    // Three channels have no alpha byte, so the 0 passed for alphaTo is not used.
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
    // The shift rounds down and the mask stays in 0..31 for negative positions too: y = -1 is row
    // 31 of tile row -1.
    const int ty = y >> kTileShift, row = (y & (kTile - 1)) * kTile;
    int i = 0;
    while (i < count) {
        const int cx = x + i, tx = cx >> kTileShift, column = cx & (kTile - 1);
        // A run ends at the tile's edge or the row's end. For x = 30 and count = 10 the first run
        // is 2 pixels at column 30, the next 8 at column 0 of the neighbouring tile.
        const int run = kTile - column < count - i ? kTile - column : count - i;
        Tile *t = Find(tx, ty, true);
        const float *wr = w + i;
        uint8_t *pr = px + Channels * i;
        if (!t) {
            LayAlone<Channels>(run, pr, wr, dab, target);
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
        const __m128 vPer = _mm_set1_ps(perDab), vDepth = _mm_set1_ps(depth);
        const __m128 zero = _mm_setzero_ps();
        for (; k + 4 <= run; k += 4) {
            const int at = at0 + k;
            // A weight that is negative or NaN becomes 0 here and also fails the test for laid
            // below, so such a lane adds nothing and is not written.
            const __m128 wraw = _mm_loadu_ps(wr + k), wv = _mm_max_ps(wraw, zero);
            const __m128 m = _mm_max_ps(_mm_loadu_ps(t->m + at), wv);
            const __m128 dq = _mm_mul_ps(wv, vPer);
            const __m128 q = _mm_add_ps(_mm_loadu_ps(t->q + at), dq);
            const __m128 pv = _mm_add_ps(_mm_loadu_ps(t->p + at), _mm_mul_ps(dq, vDepth));
            _mm_storeu_ps(t->m + at, m);
            _mm_storeu_ps(t->q + at, q);
            _mm_storeu_ps(t->p + at, pv);
            __m128 alpha = Alpha4(m, q, pv);
            uint8_t *p = pr + Channels * k;
            uint32_t now[4];
            uint8_t nowA[4] = {0, 0, 0, 0};
            // With three channels sameA stays all ones, leaving the colour alone to decide whether
            // the pixel is as the stroke left it.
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
            // Pixels still held must be flushed before they are laid on this way. Their mark
            // carries kHeld, which the picture's side of this comparison lacks, so they would
            // count as changed and lose their sums.
            const __m128i same = _mm_and_si128(sameA, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t->written + at)),
                                                                      _mm_or_si128(nowv, _mm_set1_epi32(int(kTouched)))));
            // Only lanes with weight can start over. A changed pixel under a zero weight is left
            // until a later dab reaches it, and is taken as it is then.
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
            // The sums above gained nothing from a weight of 0, and skipping here leaves the
            // picture's bytes and the mark as they were.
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

// Holding. Nothing but the stroke writes the picture while it holds, so a
// pixel the stroke has laid on in this hold needs no check against the
// picture: only its first lay does (the stroke starting over on it, as in
// LayRow), and its colour before the stroke and sums then go on as LayRow's
// would. Flush works the bytes from the final sums with LayRow's steps,
// which is what LayRow's last write of the pixel left.
void PenLayer::Hold(uint8_t *bits, ptrdiff_t stride)
{
    // Anything held belongs to the previous bits and stride, so it is written there before they
    // are replaced.
    Flush();
    heldBits_ = bits;
    heldStride_ = stride;
}

void PenLayer::EndHold()
{
    // Flush finds the picture through heldBits_, so the pointer is cleared only afterwards.
    Flush();
    heldBits_ = nullptr;
}

void PenLayer::LayHeld(int y, int x, int count, const float *w, const Dab &dab)
{
    // Every held pixel takes one colour: a dab of another flushes the rest.
    if (held_ && std::memcmp(heldColor_, dab.color, 3) != 0) Flush();
    // The colour is kept once for the whole layer, not per pixel, and Flush blends everything held
    // with it. Storing it before the flush above would paint the old dabs in the new colour.
    std::memcpy(heldColor_, dab.color, 3);
    const float perDab = dab.perDab, depth = dab.depth;
    const int ty = y >> kTileShift, rowIn = y & (kTile - 1), row = rowIn * kTile;
    const __m128 vPer = _mm_set1_ps(perDab), vDepth = _mm_set1_ps(depth), zero = _mm_setzero_ps();
    const __m128i touched = _mm_set1_epi32(int(kTouched)), heldMark = _mm_set1_epi32(int(kHeld | kTouched));
    int i = 0;
    while (i < count) {
        const int cx = x + i, tx = cx >> kTileShift, column = cx & (kTile - 1);
        const int run = kTile - column < count - i ? kTile - column : count - i;
        Tile *t = Find(tx, ty, true);
        const float *wr = w + i;
        if (!t) {
            // Without a tile there is nowhere to hold the dab, so it goes into the picture at once
            // instead of waiting for Flush.
            LayAlone<3>(run, PixelAt(cx, y), wr, dab, dab.color);
            i += run;
            continue;
        }
        // An empty box means the tile is not in the held list, so it is linked exactly here, once.
        // Linking it a second time would make the list loop. The right and lower limits are
        // exclusive.
        if (t->heldY1 <= t->heldY0) {
            t->heldX0 = column, t->heldX1 = column + run, t->heldY0 = rowIn, t->heldY1 = rowIn + 1;
            t->nextHeld = held_;
            held_ = t;
        } else {
            if (column < t->heldX0) t->heldX0 = column;
            if (column + run > t->heldX1) t->heldX1 = column + run;
            if (rowIn < t->heldY0) t->heldY0 = rowIn;
            if (rowIn + 1 > t->heldY1) t->heldY1 = rowIn + 1;
        }
        const int at0 = row + column;
        uint8_t *pr = PixelAt(cx, y);
        int k = 0;
        for (; k + 4 <= run; k += 4) {
            const int at = at0 + k;
            const __m128 wraw = _mm_loadu_ps(wr + k), wv = _mm_max_ps(wraw, zero);
            const __m128 dq = _mm_mul_ps(wv, vPer);
            _mm_storeu_ps(t->m + at, _mm_max_ps(_mm_loadu_ps(t->m + at), wv));
            _mm_storeu_ps(t->q + at, _mm_add_ps(_mm_loadu_ps(t->q + at), dq));
            _mm_storeu_ps(t->p + at, _mm_add_ps(_mm_loadu_ps(t->p + at), _mm_mul_ps(dq, vDepth)));
            // Lanes laid on for the first time in this hold.
            __m128i *written = reinterpret_cast<__m128i *>(t->written + at);
            const __m128i mark = _mm_loadu_si128(written);
            const __m128i laid = _mm_castps_si128(_mm_cmpgt_ps(wraw, zero));
            const __m128i first = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(mark, _mm_set1_epi32(int(kHeld))),
                                                                   _mm_set1_epi32(int(kHeld))),
                                                   laid);
            // When every weighted lane is already held, the sums are all that had to change, and
            // the picture is not read. This is the usual saving of holding.
            if (!_mm_movemask_ps(_mm_castsi128_ps(first))) continue;
            uint32_t now[4];
            Gather4(pr + 3 * k, now);
            const __m128i nowv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(now));
            // Lanes held before this dab compare unequal because of kHeld in their mark; first
            // masks them out, so they do not start over.
            const __m128i same = _mm_cmpeq_epi32(mark, _mm_or_si128(nowv, touched));
            const int fresh = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(same, first)));
            if (fresh) {
                // Restart also works out an alpha, which is dropped: Flush takes it from the final
                // sums.
                float unused[4];
                Restart(t, at, wr + k, unused, now, nullptr, fresh, perDab, depth);
            }
            const __m128i kept = _mm_andnot_si128(first, mark);
            // A newly held lane records the colour the picture has now plus both marks; the rest
            // of the group keeps its marks unchanged.
            _mm_storeu_si128(written, _mm_or_si128(_mm_and_si128(first, _mm_or_si128(nowv, heldMark)), kept));
        }
        for (; k < run; ++k) {
            const int at = at0 + k;
            const float wv = wr[k] > 0 ? wr[k] : 0.0f, dq = wv * perDab;
            if (wv > t->m[at]) t->m[at] = wv;
            t->q[at] += dq;
            t->p[at] += dq * depth;
            if (!(wr[k] > 0) || (t->written[at] & kHeld)) continue;
            const uint8_t *p = pr + 3 * k;
            const uint32_t now = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            if (t->written[at] != (now | kTouched)) {
                float unused;
                Restart(t, at, wr + k, &unused, &now, nullptr, 1, perDab, depth);
            }
            t->written[at] = now | kTouched | kHeld;
        }
        i += run;
    }
}

namespace {

// Blend4's arithmetic on one channel of eight pixels.
__attribute__((target("avx2"))) inline __m256i Channel8(__m256i bytes, uint8_t c, __m256 a16)
{
    const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(bytes, _mm256_set1_epi32(0xFF)));
    const __m256 d = _mm256_sub_ps(_mm256_set1_ps(float(c)), b);
    const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b, _mm256_set1_ps(65536.0f)), _mm256_mul_ps(d, a16)),
                                   _mm256_set1_ps(32768.0f));
    return _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(1.0f / 65536.0f)));
}

} // namespace

// FlushTile's four-pixel steps on eight pixels at a time with AVX2 (Alpha4's
// and Blend4's arithmetic lane for lane) over count pixels from at of a
// row, pr the first one's bytes; the pixels done, a multiple of eight.
__attribute__((target("avx2"))) int PenLayer::FlushAvx2(Tile *t, int at0, int count, uint8_t *pr) const
{
    const __m256i heldBit = _mm256_set1_epi32(int(kHeld));
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    int c = 0;
    for (; c + 8 <= count; c += 8, pr += 24) {
        const int at = at0 + c;
        __m256i *written = reinterpret_cast<__m256i *>(t->written + at);
        const __m256i mark = _mm256_loadu_si256(written);
        const __m256i laid = _mm256_cmpeq_epi32(_mm256_and_si256(mark, heldBit), heldBit);
        // The box can enclose pixels no dab reached, so whole groups without a held lane are
        // passed over.
        if (!_mm256_movemask_ps(_mm256_castsi256_ps(laid))) continue;
        const __m256 m = _mm256_loadu_ps(t->m + at), q = _mm256_loadu_ps(t->q + at), p = _mm256_loadu_ps(t->p + at);
        const __m256 u = _mm256_min_ps(_mm256_max_ps(m, q), one);
        const __m256 some = _mm256_cmp_ps(u, zero, _CMP_GT_OS);
        const __m256 safe = _mm256_or_ps(_mm256_and_ps(some, u), _mm256_andnot_ps(some, one));
        const __m256 e = PenExp8(_mm256_sub_ps(zero, _mm256_div_ps(p, safe)));
        const __m256 alpha = _mm256_and_ps(_mm256_mul_ps(u, _mm256_sub_ps(one, e)), some);
        const __m256 a16 = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(alpha, _mm256_set1_ps(65536.0f)), _mm256_set1_ps(0.5f))));
        uint32_t now[8];
        Gather4(pr, now);
        Gather4(pr + 12, now + 4);
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t->before + at));
        const __m256i blue = Channel8(before, heldColor_[0], a16);
        const __m256i green = Channel8(_mm256_srli_epi32(before, 8), heldColor_[1], a16);
        const __m256i red = Channel8(_mm256_srli_epi32(before, 16), heldColor_[2], a16);
        const __m256i out =
            _mm256_or_si256(blue, _mm256_or_si256(_mm256_slli_epi32(green, 8), _mm256_slli_epi32(red, 16)));
        const __m256i marked = _mm256_or_si256(out, _mm256_set1_epi32(int(kTouched)));
        _mm256_storeu_si256(written, _mm256_or_si256(_mm256_and_si256(laid, marked), _mm256_andnot_si256(laid, mark)));
        uint32_t bytes[8];
        const __m256i nowv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(now));
        // Lanes not held get back the bytes just read from the picture, since twelve bytes are
        // stored at a time whatever the lanes.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes),
                            _mm256_or_si256(_mm256_and_si256(laid, out), _mm256_andnot_si256(laid, nowv)));
        Scatter4(bytes, pr);
        Scatter4(bytes + 4, pr + 12);
    }
    // Clearing the upper register halves avoids the slowdown some processors have when the caller
    // goes on with SSE code.
    _mm256_zeroupper();
    return c;
}

// Set once while the program's statics are initialised. Turning it on where the processor lacks
// AVX2 would run instructions it cannot execute.
bool PenLayer::wide = CpuHasAvx2();

void PenLayer::FlushTile(Tile *t)
{
    const __m128i heldBit = _mm_set1_epi32(int(kHeld));
    // The box only bounds the work; kHeld decides pixel by pixel. Pixels held at (2, 3) and (20,
    // 9) give columns 2 to 20 and rows 3 to 9, mostly untouched.
    for (int r = t->heldY0; r < t->heldY1; ++r) {
        const int y = t->ty * kTile + r, row = r * kTile;
        uint8_t *pr = PixelAt(t->tx * kTile + t->heldX0, y);
        int c = t->heldX0;
        if (wide) {
            // A box 23 pixels wide is done as 16 here, 4 in the next loop and 3 singly; c and pr
            // must advance together to stay on the same pixel.
            const int done = FlushAvx2(t, row + c, t->heldX1 - c, pr);
            c += done, pr += 3 * done;
        }
        for (; c + 4 <= t->heldX1; c += 4, pr += 12) {
            const int at = row + c;
            const __m128i mark = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t->written + at));
            const __m128i laid = _mm_cmpeq_epi32(_mm_and_si128(mark, heldBit), heldBit);
            if (!_mm_movemask_ps(_mm_castsi128_ps(laid))) continue;
            const __m128 alpha = Alpha4(_mm_loadu_ps(t->m + at), _mm_loadu_ps(t->q + at), _mm_loadu_ps(t->p + at));
            uint32_t now[4];
            Gather4(pr, now);
            Blend4<3>(t, at, alpha, _mm_loadu_si128(reinterpret_cast<const __m128i *>(now)), _mm_setzero_si128(), laid, heldColor_, 0,
                      pr);
        }
        for (; c < t->heldX1; ++c, pr += 3) {
            const int at = row + c;
            if (t->written[at] & kHeld) Blend1(t, at, Alpha(t->m[at], t->q[at], t->p[at]), heldColor_, pr);
        }
    }
    // Emptying the box lets the next LayHeld on this tile link it into the list again; otherwise
    // its new pixels would not be flushed.
    t->heldX0 = t->heldX1 = t->heldY0 = t->heldY1 = 0;
}

void PenLayer::Flush()
{
    // With nothing held the loop does not run, so Flush may be called without a Hold. Each tile is
    // unlinked before it is written, and the list ends empty.
    while (Tile *t = held_) {
        held_ = t->nextHeld;
        t->nextHeld = nullptr;
        FlushTile(t);
    }
}
