// A star of n points around (cx, cy), alternating between two radii: the
// long outline that the shape tests and the border benchmark both trace.
#ifndef ZAR_STAR_POLYGON_H
#define ZAR_STAR_POLYGON_H

#include <windows.h>

#include <cmath>
#include <vector>

inline std::vector<POINT> Star(int n, int cx, int cy, int outer, int inner)
{
    std::vector<POINT> points(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n, r = i % 2 ? inner : outer;
        points[i] = {LONG(cx + r * std::cos(a)), LONG(cy + r * std::sin(a))};
    }
    return points;
}

#endif
