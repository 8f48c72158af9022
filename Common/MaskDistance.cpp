// The exact distance transform (MaskDistance.h).
#include "MaskDistance.h"

namespace distance {

void ColumnPass(const Grid &g, int x0, int x1, int32_t *column)
{
    const int32_t edge = g.outsideIsSource ? 1 : kColumnFar;
    // Down: the distance to the nearest source above or here.
    for (int x = x0; x < x1; ++x) column[x] = g.Source(x, 0) ? 0 : edge;
    for (int y = 1; y < g.h; ++y) {
        const int32_t *up = column + size_t(y - 1) * g.w;
        int32_t *row = column + size_t(y) * g.w;
        for (int x = x0; x < x1; ++x) row[x] = g.Source(x, y) ? 0 : up[x] < kColumnFar ? up[x] + 1 : kColumnFar;
    }
    // Up: or below.
    if (g.outsideIsSource) {
        int32_t *last = column + size_t(g.h - 1) * g.w;
        for (int x = x0; x < x1; ++x)
            if (last[x] > 1) last[x] = 1;
    }
    for (int y = g.h - 2; y >= 0; --y) {
        const int32_t *down = column + size_t(y + 1) * g.w;
        int32_t *row = column + size_t(y) * g.w;
        for (int x = x0; x < x1; ++x)
            if (down[x] + 1 < row[x]) row[x] = down[x] + 1;
    }
}

void RowPass(const Grid &g, const int32_t *column, int y0, int y1, uint32_t *squared, int64_t *scratch)
{
    const int w = g.w;
    // The parabolas (x - q)^2 + c of the row's columns (and of the outside at
    // -1 and w); their lower envelope gives every distance. from[i]: where
    // parabola i begins to be the lowest. A crossing taken a little off by
    // rounding cannot pick a wrong value: at an integer x the two parabolas
    // differ by less than 1 there, and both are integers.
    int64_t *q = scratch, *c = scratch + (w + 2);
    double *from = reinterpret_cast<double *>(scratch + 2 * (w + 2));
    for (int y = y0; y < y1; ++y) {
        const int32_t *col = column + size_t(y) * w;
        uint32_t *out = squared + size_t(y) * w;
        int k = 0;
        auto add = [&](int64_t at, int64_t height) {
            if (height >= kColumnFar) return;
            const int64_t h2 = height * height;
            double s = -1e300;
            while (k > 0) {
                s = double(h2 + at * at - c[k - 1] - q[k - 1] * q[k - 1]) / double(2 * (at - q[k - 1]));
                if (s > from[k - 1]) break;
                --k;
            }
            q[k] = at;
            c[k] = h2;
            from[k] = k == 0 ? -1e300 : s;
            ++k;
        };
        if (g.outsideIsSource) add(-1, 0);
        for (int x = 0; x < w; ++x) add(x, col[x]);
        if (g.outsideIsSource) add(w, 0);
        int j = 0;
        for (int x = 0; x < w; ++x) {
            if (k == 0) {
                out[x] = kFar;
                continue;
            }
            while (j + 1 < k && from[j + 1] <= x) ++j;
            const int64_t d = (x - q[j]) * (x - q[j]) + c[j];
            out[x] = d >= int64_t(kFar) ? kFar : uint32_t(d);
        }
    }
}

} // namespace distance
