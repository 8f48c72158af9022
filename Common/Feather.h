// Feather — the coverage of a mask whose edge is softened over f cells: an
// erf ramp across the edge, from the exact Euclidean distances of
// DistanceTransform. Pure arithmetic on caller-owned memory, like it.
//
// A cell at signed distance s from the mask's edge (positive inside, the
// distance of its centre to the nearest cell on the other side, less half a
// cell, so that across a straight edge s is the centre's own distance) has
// the coverage
//     c(s) = 1/2 * (1 + erf(s / (sigma * sqrt 2))),   sigma = f / 3,
// the profile a Gaussian blur of standard deviation sigma gives a straight
// edge: 50 % on the edge, 7 % and 93 % at f/2 outside and inside, below half
// a level of 255 beyond f + 1 cells, where the ramp stops. Unlike a blur the
// half-coverage line stays on the mask's edge everywhere, so thin parts
// and corners keep their place, and the cost per cell does not depend on f.
#ifndef ZAR_FEATHER_H
#define ZAR_FEATHER_H

#include "DistanceTransform.h"

namespace feather {

constexpr int kMaxFeather = 64;

// Bytes of scratch memory Coverage needs for a grid of this size.
size_t ScratchBytes(int width, int height);

// Coverage levels 0..255 of every cell of mask feathered by f (1 <= f <=
// kMaxFeather): for every row y, in increasing y, calls row(y, c) with c[x]
// the level of cell (x, y). The grid's edge is no edge of the mask.
template <typename F> void Coverage(const dt::BitRows &mask, int f, void *scratch, F row);

// The level of a cell at signed distance s (as above), rounded.
uint8_t Level(double s, int f);

// ---- implementation ------------------------------------------------------

namespace detail {
// The levels by squared distance 0..limit^2 + 1, inside and outside.
void Levels(int f, int limit, uint8_t *inside, uint8_t *outside);
constexpr int Limit(int f) { return f + 1; }
inline size_t TableBytes(int f) { return 2 * ((size_t(Limit(f)) * Limit(f) + 2 + 15) & ~size_t(15)); }
} // namespace detail

template <typename F> void Coverage(const dt::BitRows &mask, int f, void *scratch, F row)
{
    const int w = mask.width, h = mask.height, limit = detail::Limit(f);
    const size_t table = (size_t(limit) * limit + 2 + 15) & ~size_t(15);
    uint8_t *inside = static_cast<uint8_t *>(scratch), *outside = inside + table;
    detail::Levels(f, limit, inside, outside);
    uint8_t *gIn = outside + table, *gOut = gIn + ((size_t(w) * h + 15) & ~size_t(15));
    int32_t *ints = reinterpret_cast<int32_t *>(gOut + ((size_t(w) * h + 15) & ~size_t(15)));
    int32_t *dIn = ints + 2 * size_t(w), *dOut = dIn + w;
    uint8_t *levels = reinterpret_cast<uint8_t *>(dOut + w);
    dt::detail::ColumnDistances(mask, false, uint8_t(limit + 1), gIn);
    dt::detail::ColumnDistances(mask, true, uint8_t(limit + 1), gOut);
    for (int y = 0; y < h; ++y) {
        dt::detail::RowEnvelope(mask, false, y, gIn + size_t(y) * w, limit, ints, ints + w, dIn);
        dt::detail::RowEnvelope(mask, true, y, gOut + size_t(y) * w, limit, ints, ints + w, dOut);
        // A set cell is 0 from the set cells, a clear one 0 from the clear.
        for (int x = 0; x < w; ++x) levels[x] = dOut[x] == 0 ? inside[dIn[x]] : outside[dOut[x]];
        row(y, static_cast<const uint8_t *>(levels));
    }
}

} // namespace feather

#endif
