// DiscCoverage: G(u, v) = area of {t <= u, s <= v, t^2 + s^2 <= r^2}.
// With w = sqrt(r^2 - v^2) the chord at t below v is 2 sqrt(r^2 - t^2) for
// |t| > w when v > 0 (0 when v < 0) and v + sqrt(r^2 - t^2) for |t| <= w,
// so G is made of S at -r, -w, w, r and u, and a rectangle v (b + w).
#include "DiscCoverage.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// S(t) for |t| <= r: (t sqrt(r^2 - t^2) + r^2 asin(t / r)) / 2.
inline double SOf(double t, double r)
{
    if (r <= 0) return 0;
    const double q = r * r - t * t;
    const double a = t / r;
    return 0.5 * (t * std::sqrt(q > 0 ? q : 0) + r * r * std::asin(Clamp(a, -1.0, 1.0)));
}

// G from its parts: uc = u clamped to +-r, su = S(uc), v, w (the chord
// half-width at v, only for |v| < r) and sw = S(w).
inline double GOf(double uc, double su, double v, double w, double sw, double r)
{
    const double sMinusR = -0.25 * kPi * r * r; // S(-r)
    if (v >= r) return 2 * (su - sMinusR);
    if (v <= -r) return 0;
    double g = 0;
    // t in [-r, -w]: S is odd, so S(-w) = -sw.
    if (v > 0) g += 2 * ((uc < -w ? su : -sw) - sMinusR);
    if (uc > -w) {
        const bool inner = uc < w;
        const double b = inner ? uc : w, sb = inner ? su : sw;
        g += v * (b + w) + sb + sw;
        if (!inner && v > 0) g += 2 * (su - sw);
    }
    return g;
}

} // namespace

double DiscCoverage::S(double t) const { return SOf(t, r_); }

bool DiscCoverage::Prepare(double cx, double cy, double r)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r < 0) return false;
    if (std::fabs(cx) > 1e9 || std::fabs(cy) > 1e9) return false;
    cx_ = cx, cy_ = cy, r_ = r;
    x0 = int(std::floor(cx - r)), x1 = int(std::ceil(cx + r));
    y0 = int(std::floor(cy - r)), y1 = int(std::ceil(cy + r));
    if (x1 <= x0) x1 = x0 + 1;
    if (y1 <= y0) y1 = y0 + 1;
    if (x1 - x0 > kMaxSide || y1 - y0 > kMaxSide) return false;
    for (int i = 0; i <= x1 - x0; ++i) {
        const double u = Clamp(double(x0 + i) - cx, -r, r);
        colU_[i] = u;
        colS_[i] = SOf(u, r);
    }
    for (int j = 0; j <= y1 - y0; ++j) {
        const double v = double(y0 + j) - cy;
        rowV_[j] = v;
        const double q = r * r - v * v;
        rowW_[j] = q > 0 ? std::sqrt(q) : 0;
        rowSW_[j] = SOf(rowW_[j], r);
    }
    return true;
}

double DiscCoverage::G(int column, int row) const
{
    return GOf(colU_[column], colS_[column], rowV_[row], rowW_[row], rowSW_[row], r_);
}

double DiscCoverage::At(int i, int j) const
{
    const int c = i - x0, w = j - y0;
    const double a = G(c + 1, w + 1) - G(c, w + 1) - G(c + 1, w) + G(c, w);
    return Clamp(a, 0.0, 1.0);
}

// Inside when the pixel's farthest corner is within r, outside when its
// nearest point is beyond r.
bool DiscCoverage::Inside(int i, int j) const
{
    const double dx = std::fmax(std::fabs(i - cx_), std::fabs(i + 1 - cx_));
    const double dy = std::fmax(std::fabs(j - cy_), std::fabs(j + 1 - cy_));
    return dx * dx + dy * dy <= r_ * r_;
}

bool DiscCoverage::Outside(int i, int j) const
{
    const double dx = std::fmax(0.0, std::fmax(i - cx_, cx_ - (i + 1)));
    const double dy = std::fmax(0.0, std::fmax(j - cy_, cy_ - (j + 1)));
    return dx * dx + dy * dy >= r_ * r_;
}

double DiscPixelArea(double cx, double cy, double r, double x, double y)
{
    auto g = [&](double u, double v) {
        const double uc = Clamp(u - cx, -r, r), vv = v - cy, q = r * r - vv * vv;
        const double w = q > 0 ? std::sqrt(q) : 0;
        return GOf(uc, SOf(uc, r), vv, w, SOf(w, r), r);
    };
    return Clamp(g(x + 1, y + 1) - g(x, y + 1) - g(x + 1, y) + g(x, y), 0.0, 1.0);
}
