// The erf ramp of a feathered edge (see the header).
#include "Feather.h"

#include <math.h>

namespace feather {

size_t ScratchBytes(int width, int height)
{
    const size_t cells = (size_t(width) * height + 15) & ~size_t(15);
    return detail::TableBytes(kMaxFeather) + 2 * cells + 4 * size_t(width) * sizeof(int32_t) + size_t(width);
}

uint8_t Level(double s, int f)
{
    const double sigma = f / 3.0;
    const double c = 0.5 * (1.0 + erf(s / (sigma * sqrt(2.0))));
    return uint8_t(floor(255.0 * c + 0.5));
}

namespace detail {

void Levels(int f, int limit, uint8_t *inside, uint8_t *outside)
{
    const int far = limit * limit + 1;
    for (int d = 0; d <= far; ++d) {
        const double s = sqrt(double(d)) - 0.5;
        inside[d] = d == far ? 255 : Level(s, f);
        outside[d] = d == far ? 0 : Level(-s, f);
    }
}

} // namespace detail
} // namespace feather
