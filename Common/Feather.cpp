// The erf ramp of a feathered edge (see the header).
#include "Feather.h"

#include <math.h>

namespace feather {

uint8_t Level(double s, double sigma) { return uint8_t(floor(255 * 0.5 * erfc(-s / (sigma * sqrt(2.0))) + 0.5)); }

void Levels(double sigma, int limit, uint8_t *inside, uint8_t *outside)
{
    const int64_t far = int64_t(limit) * limit + 1;
    for (int64_t d = 0; d < far; ++d) {
        const double s = sqrt(double(d)) - 0.5; // the edge lies half a cell before the nearest other cell
        inside[d] = Level(s, sigma);
        outside[d] = Level(-s, sigma);
    }
    inside[far] = 255;
    outside[far] = 0;
}

// Levels reach 0 and 255 (to half a level) by f + 1 cells from the edge.
Ramp::Ramp(const dt::BitRows &mask, int f) : other_{mask, false, f + 1, true}
{
    Levels(f / 3.0, f + 1, inside_, outside_);
}

size_t Ramp::WorkBytes() const
{
    const int w = other_.mask.width;
    return ((other_.ChunkBytes() + 15) & ~size_t(15)) + (dt::RowInts(w) + size_t(w)) * sizeof(int32_t) + size_t(w);
}

size_t CoverageScratchBytes(int width, int f)
{
    const Ramp ramp({nullptr, width, 0, 0}, f);
    return ramp.WorkBytes();
}

} // namespace feather
