// Feather — the coverage of a mask whose edge is softened over f cells: an
// erf ramp across the edge, from the exact Euclidean distances of
// DistanceTransform. Pure arithmetic on caller-owned memory, like it.
//
// A cell at signed distance s from the mask's edge (positive inside, the
// distance of its centre to the nearest cell on the other side, less half a
// cell, so that across a straight edge s is the centre's own distance) has
// the coverage
//     c(s) = 1/2 * (1 + erf(s / (sigma * sqrt 2))),   sigma = f / 3,
// (worked out as 1/2 * erfc(-s / (sigma * sqrt 2)), which keeps its
// precision far outside)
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

// The level (0..255, rounded) of a cell at signed distance s from the edge
// under a ramp of standard deviation sigma: 255 * c(s).
uint8_t Level(double s, double sigma);
// The levels of the cells by their squared distance D to the nearest cell
// of the other kind (s = sqrt(D) - 1/2), for D = 0 .. limit^2 + 1: inside[D]
// for a cell of the mask, outside[D] for one outside it; D = limit^2 + 1
// (farther than limit) reads 255 and 0. The soft masks use this ramp too,
// with their own sigma and limit.
void Levels(double sigma, int limit, uint8_t *inside, uint8_t *outside);

// The feather of one mask by f (1 <= f <= kMaxFeather): levels 0..255 of
// coverage. Like dt::Transform it runs by chunks of rows, each on its own.
// The grid's edge is no edge of the mask.
class Ramp {
public:
    Ramp(const dt::BitRows &mask, int f);
    // Bytes of the work memory of one band of rows being run (Rows).
    size_t WorkBytes() const;
    // Calls row(y, levels) for y in [y0, y1) in order, levels[0..width).
    // work: WorkBytes() bytes of its own.
    template <typename F> void Rows(int y0, int y1, void *work, F row) const;

private:
    dt::Transform other_; // every cell's distance to the other kind
    uint8_t inside_[(kMaxFeather + 1) * (kMaxFeather + 1) + 2];  // levels by squared distance
    uint8_t outside_[(kMaxFeather + 1) * (kMaxFeather + 1) + 2];
};

// All of it on one thread: calls row(y, levels) for every row, in order.
// scratch: CoverageScratchBytes(width, f).
size_t CoverageScratchBytes(int width, int f);
template <typename F> void Coverage(const dt::BitRows &mask, int f, void *scratch, F row)
{
    const Ramp ramp(mask, f);
    ramp.Rows(0, mask.height, scratch, row);
}

// ---- implementation ------------------------------------------------------

template <typename F> void Ramp::Rows(int y0, int y1, void *work, F row) const
{
    const dt::BitRows &mask = other_.mask;
    const int w = mask.width;
    uint8_t *g = static_cast<uint8_t *>(work);
    int32_t *ints = reinterpret_cast<int32_t *>(g + ((other_.ChunkBytes() + 15) & ~size_t(15)));
    int32_t *d = ints + dt::RowInts(w);
    uint8_t *levels = reinterpret_cast<uint8_t *>(d + w);
    other_.Rows(y0, y1, g, [&](int y, const uint8_t *column) {
        other_.Row(y, column, ints, d);
        for (int x = 0; x < w; x += 32) {
            const uint32_t set = mask.Word(x >> 5, y);
            const int n = w - x < 32 ? w - x : 32;
            for (int k = 0; k < n; ++k) levels[x + k] = (set >> k) & 1 ? inside_[d[x + k]] : outside_[d[x + k]];
        }
        row(y, static_cast<const uint8_t *>(levels));
    });
}

} // namespace feather

#endif
