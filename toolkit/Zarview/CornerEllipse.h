// CornerEllipse — the rows of the ellipse GDI rounds a rectangle's corners
// with (CreateRoundRectRgn, and CreateEllipticRgn, the round rectangle whose
// corner ellipse is the whole box), in exact integer arithmetic. Pure C++,
// no Win32: it also compiles natively.
//
// GDI's rule for an ellipse of ew x eh pixels (ew, eh >= 2): a = ew - 1,
// b = eh - 1; an error walk (after A. Zingl) starts on the middle row
// m = eh / 2 with inset x = 0 and, while x <= ew / 2, repeats: with
// e2 = 2 * err, when e2 >= dx it steps x (dx += 8b^2, err += dx), and when
// e2 <= dy (both tested on the same e2) it steps to the next row (dy += 8a^2,
// err += dy), which gets the inset x it has then. It starts from
// dx = 4b^2(1 - a), dy = 4a^2(1 + b % 2), err = dx + dy + a^2(b % 2). Rows
// m .. eh - 1 get those insets; rows the walk does not reach before x
// passes ew / 2 get the inset it ends with, ew / 2 + 1, as its next row
// step would (wine's GDI leaves them uninitialised: small ellipses, 3 to 11
// pixels wide, come back with garbage rectangles). Row i < m takes the
// inset of row b - i. A row with inset x spans [x, ew - x) of the ellipse,
// [x, width - x) of a round rectangle's box.
//
// The values reach about 2^88 for coordinates within +-2^27, so they are
// kept in 128 bits; wine's own walk keeps them in 64 (and a^2(b % 2) in 32)
// and hangs or builds garbage once they overflow.
//
// Cost: the walk takes about ew / 2 + eh / 2 steps, but most of them repeat
// the step before (many x steps on one row near the ends, many rows with
// one inset near the middle): such a run is crossed in one jump, found by a
// binary search over the closed form of err after k equal steps, so the
// work follows the number of distinct rows (at most min(ew, eh) + 1) times
// a logarithm. WalkCornerEllipsePlain is the step-by-step reference.
#ifndef ZAR_CORNER_ELLIPSE_H
#define ZAR_CORNER_ELLIPSE_H

#include <cstdint>

namespace view {

// A signed 128-bit integer with what the walk needs.
struct Wide {
    int64_t hi;
    uint64_t lo;

    static Wide Of(int64_t v) { return {v < 0 ? -1 : 0, uint64_t(v)}; }
    // p * q, exact.
    static Wide Product(int64_t p, int64_t q)
    {
        const bool negative = (p < 0) != (q < 0);
        const uint64_t u = p < 0 ? 0 - uint64_t(p) : uint64_t(p), v = q < 0 ? 0 - uint64_t(q) : uint64_t(q);
        const uint64_t u0 = u & 0xFFFFFFFFu, u1 = u >> 32, v0 = v & 0xFFFFFFFFu, v1 = v >> 32;
        const uint64_t low = u0 * v0, mid1 = u1 * v0, mid2 = u0 * v1, high = u1 * v1;
        const uint64_t carry = ((low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu)) >> 32;
        Wide r = {int64_t(high + (mid1 >> 32) + (mid2 >> 32) + carry), low + (mid1 << 32) + (mid2 << 32)};
        return negative ? -r : r;
    }
    // this * k for 0 <= k < 2^63, exact while the result fits.
    Wide Times(int64_t k) const
    {
        const bool negative = hi < 0;
        const Wide m = negative ? -*this : *this;
        Wide low = Product(int64_t(m.lo >> 1), k); // m.lo may not fit int64: halve it
        low = low + low;
        if (m.lo & 1) low = low + Of(k);
        const Wide r = {low.hi + int64_t(uint64_t(m.hi) * uint64_t(k)), low.lo};
        return negative ? -r : r;
    }
    Wide operator-() const
    {
        const uint64_t l = ~lo + 1;
        return {int64_t(~uint64_t(hi) + (l == 0 ? 1 : 0)), l};
    }
    Wide operator+(const Wide &o) const
    {
        const uint64_t l = lo + o.lo;
        return {int64_t(uint64_t(hi) + uint64_t(o.hi) + (l < lo ? 1 : 0)), l};
    }
    Wide operator-(const Wide &o) const { return *this + -o; }
    bool operator<(const Wide &o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
    bool operator<=(const Wide &o) const { return !(o < *this); }
    bool operator>=(const Wide &o) const { return !(*this < o); }
    bool operator==(const Wide &o) const { return hi == o.hi && lo == o.lo; }
};

// The walk's state between steps.
struct CornerWalk {
    int64_t ew, eh, x, y;
    Wide err, dx, dy, asq, bsq;

    CornerWalk(int64_t width, int64_t height) : ew(width), eh(height), x(0), y(height / 2)
    {
        const int64_t a = ew - 1, b = eh - 1, odd = b % 2;
        asq = Wide::Product(8 * a, a);
        bsq = Wide::Product(8 * b, b);
        dx = Wide::Product(4 * b * b, 1 - a);
        dy = Wide::Product(4 * a * a, 1 + odd);
        err = dx + dy + Wide::Product(a * a, odd);
    }
    bool Going() const { return x <= ew / 2 && y < eh - 1; }
    // One step as GDI takes it; true when it moved to the next row.
    bool Step()
    {
        const Wide e2 = err + err;
        const bool stepY = e2 <= dy;
        if (e2 >= dx) {
            ++x;
            dx = dx + bsq;
            err = err + dx;
        }
        if (stepY) {
            ++y;
            dy = dy + asq;
            err = err + dy;
        }
        return stepY;
    }
    // err after k more steps of x alone (of rows alone): the sum of k
    // increments that grow by bsq (asq) each.
    static Wide After(const Wide &err, const Wide &d, const Wide &sq, int64_t k)
    {
        return err + d.Times(k) + sq.Times(k % 2 ? (k + 1) / 2 * k : k / 2 * (k + 1));
    }
    // How many steps from here are x steps alone (e2_k > dy and
    // e2_k >= dx_k), counted at most limit + 1 and only while err falls
    // (2(x + k) < a - 1), where both tests, once failed, fail for good.
    int64_t XRun(int64_t limit) const
    {
        const int64_t falling = (ew - 3 - 2 * x) / 2; // largest k with 2(x + k) < a - 1
        if (falling < limit) limit = falling;
        if (limit < 0) return 0;
        return Run(limit, [this](int64_t k) {
            const Wide e = After(err, dx, bsq, k), e2 = e + e;
            return dy < e2 && dx + bsq.Times(k) <= e2;
        });
    }
    // How many steps from here are row steps alone (e2_k <= dy_k and
    // e2_k < dx), counted at most limit + 1: err only grows on such steps,
    // and e2_k - dy_k with it, so each test, once failed, fails for good.
    int64_t YRun(int64_t limit) const
    {
        if (limit < 0) return 0;
        return Run(limit, [this](int64_t k) {
            const Wide e = After(err, dy, asq, k), e2 = e + e;
            return e2 <= dy + asq.Times(k) && e2 < dx;
        });
    }
    // The first k in [0, limit] where holds(k) is false (limit + 1 when
    // none): holds is true up to some k and false from there.
    template <typename F> static int64_t Run(int64_t limit, F holds)
    {
        if (!holds(0)) return 0;
        int64_t good = 0, step = 1;
        while (good + step <= limit && holds(good + step)) good += step, step *= 2;
        for (step /= 2; step > 0; step /= 2)
            if (good + step <= limit && holds(good + step)) good += step;
        return good + 1;
    }
};

// rows(y0, y1, inset): rows y0 .. y1 - 1 of the lower half (eh / 2 .. eh - 1)
// share that inset; called in rising y, each row once. ew, eh >= 2 and at
// most 2^28 + 1.
template <typename Rows> void WalkCornerEllipse(int64_t ew, int64_t eh, Rows rows)
{
    CornerWalk w(ew, eh);
    int64_t rowStart = w.y, rowInset = 0;
    while (w.Going()) {
        // A run of x steps on this row: x moves on, the row keeps its inset.
        const int64_t xs = w.XRun(ew / 2 - w.x);
        if (xs > 1) {
            w.err = CornerWalk::After(w.err, w.dx, w.bsq, xs);
            w.dx = w.dx + w.bsq.Times(xs);
            w.x += xs;
            continue;
        }
        // A run of row steps: rows that all get the present inset.
        const int64_t ys = w.YRun(eh - 2 - w.y);
        if (ys > 1) {
            if (w.x != rowInset) {
                rows(rowStart, w.y + 1, rowInset);
                rowStart = w.y + 1;
                rowInset = w.x;
            }
            w.err = CornerWalk::After(w.err, w.dy, w.asq, ys);
            w.dy = w.dy + w.asq.Times(ys);
            w.y += ys;
            continue;
        }
        if (w.Step() && w.x != rowInset) {
            rows(rowStart, w.y, rowInset);
            rowStart = w.y;
            rowInset = w.x;
        }
    }
    rows(rowStart, w.y + 1, rowInset);
    if (w.y + 1 < eh) rows(w.y + 1, eh, w.x); // not reached: the inset it ended with
}

// The same, one step at a time: the reference of the jumps.
template <typename Rows> void WalkCornerEllipsePlain(int64_t ew, int64_t eh, Rows rows)
{
    CornerWalk w(ew, eh);
    int64_t rowStart = w.y, rowInset = 0;
    while (w.Going()) {
        if (w.Step() && w.x != rowInset) {
            rows(rowStart, w.y, rowInset);
            rowStart = w.y;
            rowInset = w.x;
        }
    }
    rows(rowStart, w.y + 1, rowInset);
    if (w.y + 1 < eh) rows(w.y + 1, eh, w.x);
}

} // namespace view

#endif
