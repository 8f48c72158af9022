// PenStabiliser: the weighted fit solves the 3 x 3 normal equations of
// x(s) and y(s) = a + b s + c s^2 in the path distance s (0 at the newest
// sample, negative behind it). Where the samples span too little distance
// for a curve (the pen resting, the first samples) it falls back to a line
// and then to the weighted mean, so it never divides by a vanishing pivot.
#include "PenStabiliser.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "PenMath.h"

void PenStabiliser::Start(int mode, double amount)
{
    mode_ = mode;
    amount_ = amount > 0 && std::isfinite(amount) ? amount : 0;
    if (amount_ == 0) mode_ = kOff;
    count_ = 0;
    head_ = 0;
    started_ = false;
}

namespace {

// Solves the n x n system (n <= 3) m a = b for two right-hand sides; false
// when a pivot is too small against the diagonal's scale.
bool Solve(int n, double m[3][3], double bx[3], double by[3], double ax[3], double ay[3])
{
    double a[3][5];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[i][j] = m[i][j];
        a[i][n] = bx[i];
        a[i][n + 1] = by[i];
    }
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (!(std::fabs(a[p][c]) > 1e-9 * std::fabs(m[c][c]) + 1e-300)) return false;
        if (p != c)
            for (int j = 0; j < n + 2; ++j) {
                const double t = a[c][j];
                a[c][j] = a[p][j];
                a[p][j] = t;
            }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int j = c; j < n + 2; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < n; ++i) {
        ax[i] = a[i][n] / a[i][i];
        ay[i] = a[i][n + 1] / a[i][i];
    }
    return true;
}

} // namespace

void SumPenFitAlone(const PenFitHistory &h, PenFitSums *out)
{
    const double sigma = h.sigma, reach = 3 * sigma, newest = h.s[h.head], inverse = 1 / (2 * sigma * sigma);
    double m[3][3] = {}, bx[3] = {}, by[3] = {};
    for (int k = 0; k < h.count; ++k) {
        const int i = (h.head - k + PenStabiliser::kHistory) % PenStabiliser::kHistory;
        const double s = h.s[i] - newest; // <= 0
        if (-s > reach) break;
        const double w = PenExp(float(-s * s * inverse));
        const double b[3] = {1, s, s * s};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += w * b[r] * b[c];
            bx[r] += w * b[r] * h.x[i];
            by[r] += w * b[r] * h.y[i];
        }
    }
    std::memcpy(out->m, m, sizeof m);
    std::memcpy(out->bx, bx, sizeof bx);
    std::memcpy(out->by, by, sizeof by);
}

// The same sums, the samples' weights four at a time (PenExp4, lane for
// lane PenExp's float: below -87 it is put to 0 as PenExp does), then
// added up in SumPenFitAlone's order two sums to an SSE2 pair.
void SumPenFit(const PenFitHistory &h, PenFitSums *out)
{
    const int kHistory = PenStabiliser::kHistory;
    const double sigma = h.sigma, reach = 3 * sigma, newest = h.s[h.head], inverse = 1 / (2 * sigma * sigma);
    double s[kHistory];
    int at[kHistory];
    float arg[kHistory + 3], weight[kHistory + 3];
    int n = 0;
    for (int k = 0; k < h.count; ++k) {
        const int i = (h.head - k + kHistory) % kHistory;
        const double sk = h.s[i] - newest;
        if (-sk > reach) break;
        s[n] = sk, at[n] = i;
        arg[n++] = float(-sk * sk * inverse);
    }
    for (int k = n; k < n + 3; ++k) arg[k] = 0;
    const __m128 floor = _mm_set1_ps(-87.0f);
    for (int k = 0; k < n; k += 4) {
        const __m128 a = _mm_loadu_ps(arg + k);
        _mm_storeu_ps(weight + k, _mm_andnot_ps(_mm_cmplt_ps(a, floor), PenExp4(a)));
    }
    // Each sum a lane of a pair, each term (w b[r]) times b[c], x or y as
    // the plain loop forms it.
    __m128d m0 = _mm_setzero_pd(), m1 = m0, m2 = m0, m3 = m0, m4 = m0, bx01 = m0, by01 = m0;
    double by2 = 0;
    for (int k = 0; k < n; ++k) {
        const double w = weight[k], sk = s[k], b2 = sk * sk, x = h.x[at[k]], y = h.y[at[k]];
        const __m128d b01 = _mm_setr_pd(1, sk), wb01 = _mm_mul_pd(_mm_set1_pd(w), b01);
        const double wb2 = w * b2;
        m0 = _mm_add_pd(m0, _mm_mul_pd(_mm_unpacklo_pd(wb01, wb01), b01));      // m00, m01
        m1 = _mm_add_pd(m1, _mm_mul_pd(_mm_unpackhi_pd(wb01, wb01), b01));      // m10, m11
        m2 = _mm_add_pd(m2, _mm_mul_pd(_mm_set1_pd(wb2), b01));                 // m20, m21
        m3 = _mm_add_pd(m3, _mm_mul_pd(wb01, _mm_set1_pd(b2)));                 // m02, m12
        m4 = _mm_add_pd(m4, _mm_mul_pd(_mm_set1_pd(wb2), _mm_setr_pd(b2, x)));  // m22, bx2
        bx01 = _mm_add_pd(bx01, _mm_mul_pd(wb01, _mm_set1_pd(x)));
        by01 = _mm_add_pd(by01, _mm_mul_pd(wb01, _mm_set1_pd(y)));
        by2 += wb2 * y;
    }
    double v[14];
    _mm_storeu_pd(v, m0);
    _mm_storeu_pd(v + 2, m1);
    _mm_storeu_pd(v + 4, m2);
    _mm_storeu_pd(v + 6, m3);
    _mm_storeu_pd(v + 8, m4);
    _mm_storeu_pd(v + 10, bx01);
    _mm_storeu_pd(v + 12, by01);
    const double m[3][3] = {{v[0], v[1], v[6]}, {v[2], v[3], v[7]}, {v[4], v[5], v[8]}};
    const double bx[3] = {v[10], v[11], v[9]}, by[3] = {v[12], v[13], by2};
    std::memcpy(out->m, m, sizeof m);
    std::memcpy(out->bx, bx, sizeof bx);
    std::memcpy(out->by, by, sizeof by);
}

void PenStabiliser::Fit(double *x, double *y) const
{
    PenFitSums sums;
    SumPenFit({hx_, hy_, hs_, head_, count_, amount_}, &sums);
    double(&m)[3][3] = sums.m;
    double *bx = sums.bx, *by = sums.by;
    // Evaluated at s = 0, the fit's value there is its constant term.
    double ax[3], ay[3];
    for (int n = 3; n >= 1; --n) {
        // A curve needs its samples to span some distance: a sixth of a
        // pixel per degree keeps the pivots meaningful.
        const double spread = m[0][0] > 0 ? m[2][0] / m[0][0] - (m[1][0] / m[0][0]) * (m[1][0] / m[0][0]) : 0;
        if (n > 1 && !(spread > 0.03 * (n - 1))) continue;
        if (Solve(n, m, bx, by, ax, ay) && std::isfinite(ax[0]) && std::isfinite(ay[0])) {
            *x = ax[0];
            *y = ay[0];
            return;
        }
    }
    *x = hx_[head_];
    *y = hy_[head_];
}

bool PenStabiliser::Feed(double px, double py, double *x, double *y)
{
    if (!started_) {
        started_ = true;
        count_ = 1;
        head_ = 0;
        hx_[0] = px, hy_[0] = py, hs_[0] = 0;
        outX_ = px, outY_ = py;
        *x = px, *y = py;
        return true;
    }
    const double ex = px - hx_[head_], ey = py - hy_[head_];
    const double s = hs_[head_] + std::sqrt(ex * ex + ey * ey);
    head_ = (head_ + 1) % kHistory;
    hx_[head_] = px, hy_[head_] = py, hs_[head_] = s;
    if (count_ < kHistory) ++count_;
    switch (mode_) {
    case kWeighted:
        Fit(&outX_, &outY_);
        break;
    case kString: {
        const double dx = px - outX_, dy = py - outY_, d = std::sqrt(dx * dx + dy * dy);
        if (!(d > amount_)) {
            *x = outX_, *y = outY_;
            return false;
        }
        const double f = (d - amount_) / d;
        outX_ += dx * f;
        outY_ += dy * f;
        break;
    }
    default:
        outX_ = px, outY_ = py;
    }
    *x = outX_, *y = outY_;
    return true;
}

bool PenStabiliser::Finish(double *x, double *y) const
{
    if (!started_) return false;
    *x = hx_[head_], *y = hy_[head_];
    return !(outX_ == *x && outY_ == *y);
}
