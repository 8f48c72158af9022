// DiscCoverage: G(u, v) = area of {t <= u, s <= v, t^2 + s^2 <= r^2}.
// With w = sqrt(r^2 - v^2) the chord at t below v is 2 sqrt(r^2 - t^2) for
// |t| > w when v > 0 (0 when v < 0) and v + sqrt(r^2 - t^2) for |t| <= w,
// so G is made of S at -r, -w, w, r and u, and a rectangle v (b + w).
#include "DiscCoverage.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

inline int Floor(double v)
{
    const int i = int(v);
    return i - (double(i) > v);
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// asin by its Taylor series up to x^31 on [-1/2, 1/2] (the rest below
// 1e-12), and beyond through asin x = pi/2 - 2 asin sqrt((1 - x) / 2): a
// few dozen of them per dab, where the runtime's asin costs more than the
// rest of the dab's rim.
double Asin(double x)
{
    static const double kTerms[16] = {1.0,
                                      0.16666666666666666,
                                      0.075,
                                      0.044642857142857144,
                                      0.030381944444444444,
                                      0.022372159090909092,
                                      0.017352764423076924,
                                      0.01396484375,
                                      0.011551800896139705,
                                      0.009761609529194078,
                                      0.008390335809616815,
                                      0.0073125258735988454,
                                      0.006447210311889649,
                                      0.005740037670841924,
                                      0.005153309682319905,
                                      0.004660143486915096};
    const double a = std::fabs(x);
    const bool beyond = a > 0.5;
    const double t = beyond ? std::sqrt((1 - a) / 2) : a, t2 = t * t;
    double sum = kTerms[15];
    for (int i = 14; i >= 0; --i) sum = sum * t2 + kTerms[i];
    double v = sum * t;
    if (beyond) v = kPi / 2 - 2 * v;
    return x < 0 ? -v : v;
}

// S(t) for |t| <= r: (t sqrt(r^2 - t^2) + r^2 asin(t / r)) / 2.
inline double SOf(double t, double r)
{
    if (r <= 0) return 0;
    const double q = r * r - t * t;
    const double a = t / r;
    return 0.5 * (t * std::sqrt(q > 0 ? q : 0) + r * r * Asin(Clamp(a, -1.0, 1.0)));
}

// G from its parts: uc = u clamped to +-r, su = S(uc), v, w (the chord
// half-width at v, only for |v| < r) and sw = S(w). Written without
// branches on uc (a rim pixel's corners fall on either side of the chord
// at random): with b = uc clamped to +-w, the middle band gives
// v (b + w) + S(b) + sw, which is 0 left of -w; above the centre (v > 0)
// the full chords left of -w and right of w add 2 (S(min(uc, -w)) - S(-r))
// and 2 (S(max(uc, w)) - sw).
inline double GOf(double uc, double su, double v, double w, double sw, double r)
{
    const double sMinusR = -0.25 * kPi * r * r; // S(-r)
    if (v >= r) return 2 * (su - sMinusR);
    if (v <= -r) return 0;
    const bool left = uc < -w, right = uc > w;
    const double b = left ? -w : right ? w : uc, sb = left ? -sw : right ? sw : su;
    double g = v * (b + w) + sb + sw;
    if (v > 0) g += 2 * (((left ? su : -sw) - sMinusR) + ((right ? su : sw) - sw));
    return g;
}

} // namespace

double DiscCoverage::S(double t) const { return SOf(t, r_); }

bool DiscCoverage::Prepare(double cx, double cy, double r)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r < 0) return false;
    if (std::fabs(cx) > 1e9 || std::fabs(cy) > 1e9) return false;
    cx_ = cx, cy_ = cy, r_ = r;
    x0 = Floor(cx - r), x1 = -Floor(-(cx + r));
    y0 = Floor(cy - r), y1 = -Floor(-(cy + r));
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

void DiscCoverage::Row(int j, int i0, int i1, float *out) const
{
    if (i1 <= i0) return;
    const int w = j - y0;
    // The disc's area in the row left of column edge c.
    auto strip = [&](int c) { return G(c, w + 1) - G(c, w); };
    double left = strip(i0 - x0);
    for (int i = i0; i < i1; ++i) {
        const double right = strip(i + 1 - x0);
        out[i - i0] = float(Clamp(right - left, 0.0, 1.0));
        left = right;
    }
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
