// DiscCoverage: G(u, v) = area of {t <= u, s <= v, t^2 + s^2 <= r^2}.
// With w = sqrt(r^2 - v^2) the chord at t below v is 2 sqrt(r^2 - t^2) for
// |t| > w when v > 0 (0 when v < 0) and v + sqrt(r^2 - t^2) for |t| <= w,
// so G is made of S at -r, -w, w, r and u, and a rectangle v (b + w).
#include "DiscCoverage.h"

#include <cmath>

#include <emmintrin.h>
#include <immintrin.h>

#include "CpuFeatures.h"

namespace {

const double kPi = 3.14159265358979323846;

inline int Floor(double v)
{
    const int i = int(v);
    return i - (double(i) > v);
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

const double kAsinTerms[16] = {1.0,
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

// asin by its Taylor series up to x^31 on [-1/2, 1/2] (the rest below
// 1e-12), and beyond through asin x = pi/2 - 2 asin sqrt((1 - x) / 2): a
// few dozen of them per dab, where the runtime's asin costs more than the
// rest of the dab's rim.
double Asin(double x)
{
    const double a = std::fabs(x);
    const bool beyond = a > 0.5;
    const double t = beyond ? std::sqrt((1 - a) / 2) : a, t2 = t * t;
    double sum = kAsinTerms[15];
    for (int i = 14; i >= 0; --i) sum = sum * t2 + kAsinTerms[i];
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

// SOfMany over a list, eight at a time in four SSE2 pairs (the set-up of a
// dab needs a few dozen; one alone waits on each step of the series, and
// on its square roots and division): each value is SOf's to the bit.
void SOfManyAvx2(const double *t, double *out, int n, double r);

void SOfMany(const double *t, double *out, int n, double r)
{
    if (r <= 0) {
        for (int i = 0; i < n; ++i) out[i] = 0;
        return;
    }
    if (DiscCoverage::wide) {
        SOfManyAvx2(t, out, n, r);
        return;
    }
    const int kPairs = 4, kBatch = 2 * kPairs;
    const __m128d vr = _mm_set1_pd(r), r2 = _mm_set1_pd(r * r), one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5);
    const __m128d sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd(), quarter = _mm_set1_pd(kPi / 2);
    for (int i0 = 0; i0 < n; i0 += kBatch) {
        double tl[kBatch];
        for (int l = 0; l < kBatch; ++l) tl[l] = i0 + l < n ? t[i0 + l] : 0.0;
        __m128d tv[kPairs], root[kPairs], a[kPairs], beyond[kPairs], x[kPairs], x2[kPairs], sum[kPairs];
        for (int h = 0; h < kPairs; ++h) {
            tv[h] = _mm_loadu_pd(tl + 2 * h);
            root[h] = _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(r2, _mm_mul_pd(tv[h], tv[h])), zero));
            a[h] = _mm_min_pd(_mm_max_pd(_mm_div_pd(tv[h], vr), _mm_set1_pd(-1.0)), one);
            const __m128d fa = _mm_andnot_pd(sign, a[h]);
            beyond[h] = _mm_cmpgt_pd(fa, half);
            const __m128d far = _mm_sqrt_pd(_mm_div_pd(_mm_sub_pd(one, fa), _mm_set1_pd(2.0)));
            x[h] = _mm_or_pd(_mm_and_pd(beyond[h], far), _mm_andnot_pd(beyond[h], fa));
            x2[h] = _mm_mul_pd(x[h], x[h]);
            sum[h] = _mm_set1_pd(kAsinTerms[15]);
        }
        // Four chains side by side, held in registers.
        __m128d s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
        for (int k = 14; k >= 0; --k) {
            const __m128d term = _mm_set1_pd(kAsinTerms[k]);
            s0 = _mm_add_pd(_mm_mul_pd(s0, x2[0]), term);
            s1 = _mm_add_pd(_mm_mul_pd(s1, x2[1]), term);
            s2 = _mm_add_pd(_mm_mul_pd(s2, x2[2]), term);
            s3 = _mm_add_pd(_mm_mul_pd(s3, x2[3]), term);
        }
        sum[0] = s0, sum[1] = s1, sum[2] = s2, sum[3] = s3;
        double v[kBatch];
        for (int h = 0; h < kPairs; ++h) {
            const __m128d series = _mm_mul_pd(sum[h], x[h]);
            __m128d as = _mm_or_pd(_mm_and_pd(beyond[h], _mm_sub_pd(quarter, _mm_mul_pd(_mm_set1_pd(2.0), series))),
                                   _mm_andnot_pd(beyond[h], series));
            as = _mm_xor_pd(as, _mm_and_pd(_mm_cmplt_pd(a[h], zero), sign));
            _mm_storeu_pd(v + 2 * h, _mm_mul_pd(half, _mm_add_pd(_mm_mul_pd(tv[h], root[h]), _mm_mul_pd(r2, as))));
        }
        for (int l = 0; l < kBatch && i0 + l < n; ++l) out[i0 + l] = v[l];
    }
}

// SOfMany's steps on four lanes at a time with AVX2, in three passes over
// up to 64 values (the roots and the series' argument, the series four
// chains side by side, the sum), so that no step waits on the one before:
// the same doubles.
__attribute__((target("avx2"))) void SOfManyAvx2(const double *t, double *out, int n, double r)
{
    const int kBlock = 64;
    const __m256d vr = _mm256_set1_pd(r), r2 = _mm256_set1_pd(r * r), one = _mm256_set1_pd(1.0);
    const __m256d half = _mm256_set1_pd(0.5), sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
    const __m256d quarter = _mm256_set1_pd(kPi / 2), two = _mm256_set1_pd(2.0);
    for (int i0 = 0; i0 < n; i0 += kBlock) {
        const int m = n - i0 < kBlock ? n - i0 : kBlock, lanes = (m + 15) & ~15;
        double tl[kBlock], root[kBlock], a[kBlock], beyond[kBlock], x[kBlock], x2[kBlock], sum[kBlock], v[kBlock];
        for (int l = 0; l < lanes; ++l) tl[l] = l < m ? t[i0 + l] : 0.0;
        for (int l = 0; l < lanes; l += 4) {
            const __m256d tv = _mm256_loadu_pd(tl + l);
            _mm256_storeu_pd(root + l, _mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(r2, _mm256_mul_pd(tv, tv)), zero)));
            const __m256d av = _mm256_min_pd(_mm256_max_pd(_mm256_div_pd(tv, vr), _mm256_set1_pd(-1.0)), one);
            const __m256d fa = _mm256_andnot_pd(sign, av), far = _mm256_cmp_pd(fa, half, _CMP_GT_OS);
            const __m256d xv = _mm256_blendv_pd(fa, _mm256_sqrt_pd(_mm256_div_pd(_mm256_sub_pd(one, fa), two)), far);
            _mm256_storeu_pd(a + l, av);
            _mm256_storeu_pd(beyond + l, far);
            _mm256_storeu_pd(x + l, xv);
            _mm256_storeu_pd(x2 + l, _mm256_mul_pd(xv, xv));
        }
        for (int l = 0; l < lanes; l += 16) {
            __m256d s0 = _mm256_set1_pd(kAsinTerms[15]), s1 = s0, s2 = s0, s3 = s0;
            for (int k = 14; k >= 0; --k) {
                const __m256d term = _mm256_set1_pd(kAsinTerms[k]);
                s0 = _mm256_add_pd(_mm256_mul_pd(s0, _mm256_loadu_pd(x2 + l)), term);
                s1 = _mm256_add_pd(_mm256_mul_pd(s1, _mm256_loadu_pd(x2 + l + 4)), term);
                s2 = _mm256_add_pd(_mm256_mul_pd(s2, _mm256_loadu_pd(x2 + l + 8)), term);
                s3 = _mm256_add_pd(_mm256_mul_pd(s3, _mm256_loadu_pd(x2 + l + 12)), term);
            }
            _mm256_storeu_pd(sum + l, s0);
            _mm256_storeu_pd(sum + l + 4, s1);
            _mm256_storeu_pd(sum + l + 8, s2);
            _mm256_storeu_pd(sum + l + 12, s3);
        }
        for (int l = 0; l < lanes; l += 4) {
            const __m256d series = _mm256_mul_pd(_mm256_loadu_pd(sum + l), _mm256_loadu_pd(x + l));
            __m256d as = _mm256_blendv_pd(series, _mm256_sub_pd(quarter, _mm256_mul_pd(two, series)),
                                          _mm256_loadu_pd(beyond + l));
            as = _mm256_xor_pd(as, _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(a + l), zero, _CMP_LT_OS), sign));
            const __m256d tv = _mm256_loadu_pd(tl + l);
            _mm256_storeu_pd(v + l, _mm256_mul_pd(half, _mm256_add_pd(_mm256_mul_pd(tv, _mm256_loadu_pd(root + l)),
                                                                       _mm256_mul_pd(r2, as))));
        }
        for (int l = 0; l < m; ++l) out[i0 + l] = v[l];
    }
    _mm256_zeroupper();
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

// GOf for two corners at once (each lane its own u, S(u), v, w, sw), the
// same steps as GOf with its branches as selects, so each lane's value is
// GOf's to the bit; GOf2 at one column edge for two row edges.
inline __m128d GOfLanes(__m128d u, __m128d s, __m128d v, __m128d w, __m128d sw, double r)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d sMinusR = _mm_set1_pd(-0.25 * kPi * r * r), vr = _mm_set1_pd(r);
    const __m128d nw = _mm_xor_pd(w, sign), nsw = _mm_xor_pd(sw, sign);
    const __m128d left = _mm_cmplt_pd(u, nw), right = _mm_cmpgt_pd(u, w);
    auto pick = [](__m128d m, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); };
    const __m128d b = pick(left, nw, pick(right, w, u)), sb = pick(left, nsw, pick(right, sw, s));
    __m128d g = _mm_add_pd(_mm_add_pd(_mm_mul_pd(v, _mm_add_pd(b, w)), sb), sw);
    const __m128d leftPart = _mm_sub_pd(pick(left, s, nsw), sMinusR);
    const __m128d rightPart = _mm_sub_pd(pick(right, s, sw), sw);
    const __m128d above = _mm_mul_pd(_mm_set1_pd(2.0), _mm_add_pd(leftPart, rightPart));
    g = pick(_mm_cmpgt_pd(v, _mm_setzero_pd()), _mm_add_pd(g, above), g);
    g = _mm_andnot_pd(_mm_cmple_pd(v, _mm_xor_pd(vr, sign)), g);
    const __m128d whole = _mm_mul_pd(_mm_set1_pd(2.0), _mm_sub_pd(s, sMinusR));
    return pick(_mm_cmpge_pd(v, vr), whole, g);
}

inline __m128d GOf2(double uc, double su, __m128d v, __m128d w, __m128d sw, double r)
{
    return GOfLanes(_mm_set1_pd(uc), _mm_set1_pd(su), v, w, sw, r);
}

} // namespace

bool DiscCoverage::wide = CpuHasAvx2();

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
    for (int i = 0; i <= x1 - x0; ++i) colU_[i] = Clamp(double(x0 + i) - cx, -r, r);
    SOfMany(colU_, colS_, x1 - x0 + 1, r);
    for (int j = 0; j <= y1 - y0; ++j) {
        const double v = double(y0 + j) - cy;
        rowV_[j] = v;
        const double q = r * r - v * v;
        rowW_[j] = q > 0 ? std::sqrt(q) : 0;
    }
    SOfMany(rowW_, rowSW_, y1 - y0 + 1, r);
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
    // The disc's area in the row left of column edge c: G at the row's
    // bottom edge less G at its top, both edges in one go.
    const __m128d v = _mm_setr_pd(rowV_[w], rowV_[w + 1]), ww = _mm_setr_pd(rowW_[w], rowW_[w + 1]);
    const __m128d sw = _mm_setr_pd(rowSW_[w], rowSW_[w + 1]);
    auto strip = [&](int c) {
        const __m128d g = GOf2(colU_[c], colS_[c], v, ww, sw, r_);
        return _mm_cvtsd_f64(_mm_unpackhi_pd(g, g)) - _mm_cvtsd_f64(g);
    };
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

// GOfLanes with every lane's branches taken in one go: v, w and sw are the
// edge's, and u grows with the column, so the columns left of the chord
// (u < -w), on it and right of it (u > w) are three runs. Each run's G is
// GOfLanes' expression with its selects resolved, the same operations in
// the same order, so the same double.
void DiscCoverage::EdgeG(int edge, int c0, int c1, double *g) const
{
    const double v = rowV_[edge], w = rowW_[edge], sw = rowSW_[edge], r = r_;
    const double sMinusR = -0.25 * kPi * r * r, nw = -w, nsw = -sw;
    if (v >= r) {
        for (int c = c0; c <= c1; ++c) g[c] = 2.0 * (colS_[c] - sMinusR);
        return;
    }
    if (v <= -r) {
        for (int c = c0; c <= c1; ++c) g[c] = 0;
        return;
    }
    const bool above = v > 0;
    int c = c0;
    for (; c <= c1 && colU_[c] < nw; ++c) {
        const double base = v * (nw + w) + nsw + sw;
        g[c] = above ? base + 2.0 * ((colS_[c] - sMinusR) + (sw - sw)) : base;
    }
    for (; c <= c1 && !(colU_[c] > w); ++c) {
        const double base = v * (colU_[c] + w) + colS_[c] + sw;
        g[c] = above ? base + 2.0 * ((nsw - sMinusR) + (sw - sw)) : base;
    }
    for (; c <= c1; ++c) {
        const double base = v * (w + w) + sw + sw;
        g[c] = above ? base + 2.0 * ((nsw - sMinusR) + (colS_[c] - sw)) : base;
    }
}

void DiscCoverage::RowFromEdges(int i0, int i1, const double *top, const double *bottom, float *out) const
{
    if (i1 <= i0) return;
    const int c0 = i0 - x0;
    double left = bottom[c0] - top[c0];
    for (int i = 0; i < i1 - i0; ++i) {
        const double right = bottom[c0 + i + 1] - top[c0 + i + 1];
        out[i] = float(Clamp(right - left, 0.0, 1.0));
        left = right;
    }
}
