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
    dt::Transform in_, out_; // distances to clear cells, and to set ones
    uint8_t inside_[(kMaxFeather + 1) * (kMaxFeather + 1) + 2];  // levels by squared distance
    uint8_t outside_[(kMaxFeather + 1) * (kMaxFeather + 1) + 2];
};

// The level of a cell at signed distance s (as above), rounded.
uint8_t Level(double s, int f);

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
    const int w = in_.mask.width;
    const size_t chunk = (in_.ChunkBytes() + 15) & ~size_t(15);
    uint8_t *gIn = static_cast<uint8_t *>(work), *gOut = gIn + chunk;
    int32_t *ints = reinterpret_cast<int32_t *>(gOut + chunk);
    int32_t *dIn = ints + dt::RowInts(w), *dOut = dIn + w;
    uint8_t *levels = reinterpret_cast<uint8_t *>(dOut + w);
    for (int c = y0; c < y1; c += dt::kChunkRows) {
        const int e = c + dt::kChunkRows < y1 ? c + dt::kChunkRows : y1;
        const uint8_t *in = in_.Columns(c, e, gIn), *out = out_.Columns(c, e, gOut);
        for (int y = c; y < e; ++y) {
            in_.Row(y, in + size_t(y - c) * w, ints, dIn);
            out_.Row(y, out + size_t(y - c) * w, ints, dOut);
            // A set cell is 0 from the set cells, a clear one 0 from the clear.
            for (int x = 0; x < w; ++x) levels[x] = dOut[x] == 0 ? inside_[dIn[x]] : outside_[dOut[x]];
            row(y, static_cast<const uint8_t *>(levels));
        }
    }
}

} // namespace feather

#endif
