// PenDabWeights: a row's extent and coverage, and the ramp over one row
// (the reference) or over a chunk of rows (four or eight pixels a step).
#include "PenDabWeights.h"

#include <climits>
#include <cmath>

#include <emmintrin.h>
#include <immintrin.h>

#include "CpuFeatures.h"
#include "PenMath.h"

namespace {

// The hardness ramp on a row of weights: w *= max(0, 1 - e^(k (d / R - 1))),
// d the distance of the pixel's centre, dx0 + i across and dy down from
// the dab's; four pixels at a time, the rest one by one.
void RampRow(float *w, int n, float dx0, float dy, float k, float invR)
{
    const __m128 vk = _mm_set1_ps(k), vInv = _mm_set1_ps(invR), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 dy2 = _mm_set1_ps(dy * dy), steps = _mm_setr_ps(0, 1, 2, 3);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 dx = _mm_add_ps(_mm_set1_ps(dx0 + float(i)), steps);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
        const __m128 e = PenExp4(_mm_mul_ps(vk, _mm_sub_ps(_mm_mul_ps(d, vInv), one)));
        const __m128 ramp = _mm_max_ps(_mm_sub_ps(one, e), zero);
        _mm_storeu_ps(w + i, _mm_mul_ps(_mm_loadu_ps(w + i), ramp));
    }
    for (; i < n; ++i) {
        // sqrtss: the runtime's sqrtf is a call here, and gives the same
        // float (a float's root rounded first to 53 or 64 bits still rounds
        // right).
        const float dx = dx0 + float(i), d = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(dx * dx + dy * dy)));
        const float ramp = 1 - PenExp(k * (d * invR - 1));
        w[i] *= ramp > 0 ? ramp : 0;
    }
}

// The chunk's ramp, eight lanes at a time: RampRow's steps on each lane.
__attribute__((target("avx2"))) void RampAvx2(float *w, const float *dx, const float *dy2, int n, float k, float invR)
{
    const __m256 vk = _mm256_set1_ps(k), vInv = _mm256_set1_ps(invR), one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    for (int i = 0; i < n; i += 8) {
        const __m256 x = _mm256_loadu_ps(dx + i);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_loadu_ps(dy2 + i)));
        const __m256 e = PenExp8(_mm256_mul_ps(vk, _mm256_sub_ps(_mm256_mul_ps(d, vInv), one)));
        const __m256 ramp = _mm256_max_ps(_mm256_sub_ps(one, e), zero);
        _mm256_storeu_ps(w + i, _mm256_mul_ps(_mm256_loadu_ps(w + i), ramp));
    }
    _mm256_zeroupper();
}

} // namespace

bool PenDabWeights::wide = CpuHasAvx2();

// The row's extent from the chord's half-widths at its nearer and farther
// edges, sqrt(r^2 - edge^2): taken from the disc (its own for each edge, the
// same double; sqrt(r^2) for the row through the centre), or, alone, worked
// here as the reference.
bool PenDabWeights::Measure(const Dab &d, int y, int left, int right, Extent *e, bool alone)
{
    const double cx = d.cx, r = d.r, r2 = r * r;
    const double top = y - d.cy, bottom = y + 1 - d.cy;
    const double ft = top < 0 ? -top : top, fb = bottom < 0 ? -bottom : bottom;
    const double farY = ft > fb ? ft : fb;
    const bool middle = top <= 0 && bottom >= 0;
    const double nearY = middle ? 0 : ft < fb ? ft : fb;
    e->a = e->ia = e->ib = e->b = 0;
    if (nearY >= r) return false;
    const int edge = y - d.disc->y0;
    const double hout = alone || middle ? std::sqrt(r2 - nearY * nearY) : d.disc->HalfChord(ft < fb ? edge : edge + 1);
    int a = PenFloor(cx - hout), b = PenCeil(cx + hout);
    if (a < left) a = left;
    if (b > right) b = right;
    if (a >= b) return false;
    int ia = b, ib = b;
    if (farY < r) {
        const double hin = alone ? std::sqrt(r2 - farY * farY) : d.disc->HalfChord(ft > fb ? edge : edge + 1);
        ia = PenCeil(cx - hin), ib = PenFloor(cx + hin);
        ia = ia < a ? a : ia > b ? b : ia;
        ib = ib < ia ? ia : ib > b ? b : ib;
    }
    *e = {a, ia, ib, b};
    return true;
}

void PenDabWeights::RowCoverage(const Dab &d, int y, const Extent &e, float *w)
{
    d.disc->Row(y, e.a, e.ia, w);
    for (int x = e.ia; x < e.ib; ++x) w[x - e.a] = 1.0f;
    d.disc->Row(y, e.ib, e.b, w + (e.ib - e.a));
}

bool PenDabWeights::RowAlone(const Dab &d, int y, int left, int right, int *a, int *b, float *w)
{
    Extent e;
    if (!Measure(d, y, left, right, &e, true)) return false;
    RowCoverage(d, y, e, w);
    if (d.ramp) RampRow(w, e.b - e.a, float(e.a + 0.5 - d.cx), float(y + 0.5 - d.cy), d.k, d.invR);
    *a = e.a, *b = e.b;
    return true;
}

void PenDabWeights::Begin(const Dab &d, int left, int top, int right, int bottom)
{
    top_ = top, bottom_ = bottom > top ? bottom : top;
    for (int y = top_; y < bottom_; ++y) Measure(d, y, left, right, &rows_[y - top_], false);
    at_ = spans_n_ = 0;
    gEdge_[0] = gEdge_[1] = -1;
}

// G at the top edge of row y into slot's array (unless it holds it
// already), on the column edges of the rims of the rows above and below it.
const double *PenDabWeights::EdgeG(const Dab &d, int y, int slot)
{
    const int edge = y - d.disc->y0;
    double *g = g_[slot];
    if (gEdge_[slot] == edge) return g;
    int l0 = INT_MAX, l1 = INT_MIN, r0 = INT_MAX, r1 = INT_MIN;
    for (int row = y - 1; row <= y; ++row) {
        if (row < top_ || row >= bottom_) continue;
        const Extent &e = rows_[row - top_];
        if (e.ia > e.a) l0 = e.a < l0 ? e.a : l0, l1 = e.ia > l1 ? e.ia : l1;
        if (e.b > e.ib) r0 = e.ib < r0 ? e.ib : r0, r1 = e.b > r1 ? e.b : r1;
    }
    const int x0 = d.disc->x0;
    if (l0 <= l1) d.disc->EdgeG(edge, l0 - x0, l1 - x0, g);
    if (r0 <= r1) d.disc->EdgeG(edge, r0 - x0, r1 - x0, g);
    gEdge_[slot] = edge;
    return g;
}

// The row's coverage into the chunk, and each pixel's distance terms as
// RampRow forms them: dx0 + i for a group of four's first pixel plus its
// place in the group, dx0 + i for the rest; dy squared.
void PenDabWeights::Gather(const Dab &d, int y)
{
    const Extent &e = rows_[y - top_];
    const int a = e.a, n = e.b - e.a;
    // The row's top edge is the last row's bottom one: its slot.
    const int topSlot = gEdge_[0] == y - d.disc->y0 ? 0 : 1;
    const double *gt = EdgeG(d, y, topSlot), *gb = EdgeG(d, y + 1, 1 - topSlot);
    float *w = w_ + at_;
    d.disc->RowFromEdges(e.a, e.ia, gt, gb, w);
    for (int x = e.ia; x < e.ib; ++x) w[x - a] = 1.0f;
    d.disc->RowFromEdges(e.ib, e.b, gt, gb, w + (e.ib - a));
    const float dx0 = float(a + 0.5 - d.cx), dy = float(y + 0.5 - d.cy), dy2 = dy * dy;
    float *dx = dx_ + at_, *dyy = dy2_ + at_;
    const __m128 steps = _mm_setr_ps(0, 1, 2, 3), dyv = _mm_set1_ps(dy2);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(dx + i, _mm_add_ps(_mm_set1_ps(dx0 + float(i)), steps));
        _mm_storeu_ps(dyy + i, dyv);
    }
    for (; i < n; ++i) dx[i] = dx0 + float(i), dyy[i] = dy2;
    spans_[spans_n_++] = {y, a, e.b, at_};
    at_ += n;
}

void PenDabWeights::RampChunk(float k, float invR)
{
    // Up to the next eight: the lanes past the chunk weigh nothing.
    const int n = (at_ + 7) & ~7;
    for (int i = at_; i < n; ++i) w_[i] = 0, dx_[i] = 0, dy2_[i] = 0;
    if (wide) {
        RampAvx2(w_, dx_, dy2_, n, k, invR);
        return;
    }
    const __m128 vk = _mm_set1_ps(k), vInv = _mm_set1_ps(invR), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    for (int i = 0; i < n; i += 4) {
        const __m128 x = _mm_loadu_ps(dx_ + i);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_loadu_ps(dy2_ + i)));
        const __m128 e = PenExp4(_mm_mul_ps(vk, _mm_sub_ps(_mm_mul_ps(d, vInv), one)));
        const __m128 ramp = _mm_max_ps(_mm_sub_ps(one, e), zero);
        _mm_storeu_ps(w_ + i, _mm_mul_ps(_mm_loadu_ps(w_ + i), ramp));
    }
}
