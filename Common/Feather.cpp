// The erf ramp of a feathered edge (see the header).
#include "Feather.h"

#include <math.h>

namespace feather {

uint8_t Level(double s, int f)
{
    const double sigma = f / 3.0;
    const double c = 0.5 * (1.0 + erf(s / (sigma * sqrt(2.0))));
    return uint8_t(floor(255.0 * c + 0.5));
}

// Levels reach 0 and 255 (to half a level) by f + 1 cells from the edge.
Ramp::Ramp(const dt::BitRows &mask, int f) : in_{mask, false, f + 1}, out_{mask, true, f + 1}
{
    const int limit = f + 1, far = limit * limit + 1;
    for (int d = 0; d <= far; ++d) {
        const double s = sqrt(double(d)) - 0.5;
        inside_[d] = d == far ? 255 : Level(s, f);
        outside_[d] = d == far ? 0 : Level(-s, f);
    }
}

size_t Ramp::WorkBytes() const
{
    const int w = in_.mask.width;
    return 2 * ((in_.ChunkBytes() + 15) & ~size_t(15)) + (dt::RowInts(w) + 2 * size_t(w)) * sizeof(int32_t) + size_t(w);
}

size_t CoverageScratchBytes(int width, int f)
{
    const Ramp ramp({nullptr, width, 0, 0}, f);
    return ramp.WorkBytes();
}

} // namespace feather
