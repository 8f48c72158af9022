// The exact distance transform (MaskDistance.h).
#include "MaskDistance.h"

namespace distance {

void ColumnPass(const Grid &g, int x0, int x1, uint16_t *column)
{
    const uint16_t edge = g.outsideIsSource ? 1 : kColumnFar;
    auto grown = [](uint16_t d) { return d < kColumnFar - 1 ? uint16_t(d + 1) : kColumnFar; };
    // Down: the distance to the nearest source above or here.
    for (int x = x0; x < x1; ++x) column[x] = g.Source(x, 0) ? 0 : edge;
    for (int y = 1; y < g.h; ++y) {
        const uint16_t *up = column + size_t(y - 1) * g.w;
        uint16_t *row = column + size_t(y) * g.w;
        for (int x = x0; x < x1; ++x) row[x] = g.Source(x, y) ? 0 : grown(up[x]);
    }
    // Up: or below.
    if (g.outsideIsSource) {
        uint16_t *last = column + size_t(g.h - 1) * g.w;
        for (int x = x0; x < x1; ++x)
            if (last[x] > 1) last[x] = 1;
    }
    for (int y = g.h - 2; y >= 0; --y) {
        const uint16_t *down = column + size_t(y + 1) * g.w;
        uint16_t *row = column + size_t(y) * g.w;
        for (int x = x0; x < x1; ++x) {
            const uint16_t d = grown(down[x]);
            if (d < row[x]) row[x] = d;
        }
    }
}

void ColumnPassBoth(const uint8_t *bits, int w, int h, int x0, int x1, uint16_t *column)
{
    auto grown = [](uint16_t d) { return d < kColumnFar - 1 ? uint16_t(d + 1) : kColumnFar; };
    // From the row before (or after): a pixel of the same side adds one to
    // its distance, one of the other side is 1 away.
    auto next = [&](bool in, bool prevIn, uint16_t prev) { return in == prevIn ? grown(prev) : uint16_t(1); };
    for (int x = x0; x < x1; ++x) column[x] = bits[x] >= 128 ? 1 : kColumnFar;
    for (int y = 1; y < h; ++y) {
        const uint8_t *b = bits + size_t(y) * w, *bu = b - w;
        const uint16_t *up = column + size_t(y - 1) * w;
        uint16_t *row = column + size_t(y) * w;
        for (int x = x0; x < x1; ++x) row[x] = next(b[x] >= 128, bu[x] >= 128, up[x]);
    }
    uint16_t *last = column + size_t(h - 1) * w;
    const uint8_t *lb = bits + size_t(h - 1) * w;
    for (int x = x0; x < x1; ++x)
        if (lb[x] >= 128 && last[x] > 1) last[x] = 1;
    for (int y = h - 2; y >= 0; --y) {
        const uint8_t *b = bits + size_t(y) * w, *bd = b + w;
        const uint16_t *down = column + size_t(y + 1) * w;
        uint16_t *row = column + size_t(y) * w;
        for (int x = x0; x < x1; ++x) {
            const uint16_t d = next(b[x] >= 128, bd[x] >= 128, down[x]);
            if (d < row[x]) row[x] = d;
        }
    }
}

void RowPass(const Grid &g, const uint16_t *column, int y, int reach, uint32_t *out, int64_t *scratch)
{
    const int w = g.w;
    // The parabolas (x - q)^2 + c of the row's columns (and of the outside at
    // -1 and w); their lower envelope gives every distance. from[i]: where
    // parabola i begins to be the lowest. A crossing taken a little off by
    // rounding cannot pick a wrong value: at an integer x the two parabolas
    // differ by less than 1 there, and both are integers.
    int64_t *q = scratch, *c = scratch + (w + 2);
    double *from = reinterpret_cast<double *>(scratch + 2 * (w + 2));
    const uint16_t *given = column + size_t(y) * w;
    uint16_t *col = reinterpret_cast<uint16_t *>(scratch + 3 * (w + 2)); // the row's heights, sources at 0
    for (int x = 0; x < w; ++x) col[x] = g.Source(x, y) ? 0 : given[x];
    int k = 0;
    auto add = [&](int64_t at, int64_t height) {
        if (height >= kColumnFar || height > reach) return;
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
    // Inside a run of sources only the run's ends can be the nearest source
    // of a pixel outside it; the pixels of the run are at 0.
    for (int x = 0; x < w; ++x)
        if (col[x] != 0 || x == 0 || x + 1 == w || col[x - 1] != 0 || col[x + 1] != 0) add(x, col[x]);
    if (g.outsideIsSource) add(w, 0);
    int j = 0;
    for (int x = 0; x < w; ++x) {
        if (k == 0 || col[x] == 0) {
            out[x] = col[x] == 0 ? 0 : kFar;
            continue;
        }
        while (j + 1 < k && from[j + 1] <= x) ++j;
        const int64_t d = (x - q[j]) * (x - q[j]) + c[j];
        out[x] = d >= int64_t(kFar) ? kFar : uint32_t(d);
    }
}

} // namespace distance
