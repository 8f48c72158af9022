// Curve geometry of the shape borders: de Casteljau halving and splitting,
// and the arc-length walk that finds where a dash ends on a curve.
//
// All conversions to integers truncate toward zero. Distances are
// Euclidean, sqrt(dx * dx + dy * dy).
#include <math.h>
#include <stdint.h>

#include "Bezier.h"

namespace {

// Deeper than any walk over int32 coordinates goes (pieces of a curve at
// most 2^34 long reach the 0.25 tolerance within about 36 halvings; below
// 2^-20 of a pixel a double no longer tells the halves apart), so the cap
// changes no result; it only keeps a walk that cannot reach its target (a
// target below minus the tolerance, or coordinates that are not numbers)
// from exhausting the stack.
const int kMaxWalkDepth = 64;

double Distance(double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    return sqrt(dx * dx + dy * dy);
}

double Mid(double a, double b) { return 0.5 * a + 0.5 * b; }

// The part of the walk that takes a whole segment.
void Take(const BezierCurve *counter, double polyline, double &target, double &t, double &length,
          double tolerance)
{
    length += polyline;
    t += ldexp(1.0, -counter->depth);
    if (fabs(length - target) <= tolerance) target = 0; // reached
}

} // namespace

// de Casteljau at t = 0.5: M01, M12, M23, then M012, M123, then M.
void BezierHalve(const BezierCurve &c, BezierCurve *left, BezierCurve *right)
{
    const double m01x = Mid(c.p0x, c.p1x), m01y = Mid(c.p0y, c.p1y);
    const double m12x = Mid(c.p1x, c.p2x), m12y = Mid(c.p1y, c.p2y);
    const double m23x = Mid(c.p2x, c.p3x), m23y = Mid(c.p2y, c.p3y);
    const double m012x = Mid(m01x, m12x), m012y = Mid(m01y, m12y);
    const double m123x = Mid(m12x, m23x), m123y = Mid(m12y, m23y);
    const double mx = Mid(m012x, m123x), my = Mid(m012y, m123y);
    left->p0x = c.p0x, left->p0y = c.p0y, left->p1x = m01x, left->p1y = m01y;
    left->p2x = m012x, left->p2y = m012y, left->p3x = mx, left->p3y = my;
    right->p0x = mx, right->p0y = my, right->p1x = m123x, right->p1y = m123y;
    right->p2x = m23x, right->p2y = m23y, right->p3x = c.p3x, right->p3y = c.p3y;
}

// de Casteljau at t with s = 1 - t. First part: Q0 = P0, Q1 = s P0 + t P1,
// Q2 = s^2 P0 + 2ts P1 + t^2 P2, Q3 = s^3 P0 + 3ts^2 P1 + 3t^2 s P2 + t^3 P3.
// The rest, written over the curve: Q3, s^2 P1 + 2ts P2 + t^2 P3,
// s P2 + t P3, P3.
void BezierSplitAt(double t, BezierCurve *curve, BezierCurve *first)
{
    const double s = 1.0 - t;
    BezierCurve &c = *curve;
    first->depth = c.depth;
    first->p0x = c.p0x;
    first->p0y = c.p0y;
    first->p1x = s * c.p0x + t * c.p1x;
    first->p1y = s * c.p0y + t * c.p1y;
    first->p2x = s * s * c.p0x + 2 * t * s * c.p1x + t * t * c.p2x;
    first->p2y = s * s * c.p0y + 2 * t * s * c.p1y + t * t * c.p2y;
    first->p3x = s * s * s * c.p0x + 3 * t * s * s * c.p1x + 3 * t * t * s * c.p2x + t * t * t * c.p3x;
    first->p3y = s * s * s * c.p0y + 3 * t * s * s * c.p1y + 3 * t * t * s * c.p2y + t * t * t * c.p3y;
    const double r1x = s * s * c.p1x + 2 * t * s * c.p2x + t * t * c.p3x;
    const double r1y = s * s * c.p1y + 2 * t * s * c.p2y + t * t * c.p3y;
    const double r2x = s * c.p2x + t * c.p3x, r2y = s * c.p2y + t * c.p3y;
    c.p0x = first->p3x;
    c.p0y = first->p3y;
    c.p1x = r1x;
    c.p1y = r1y;
    c.p2x = r2x;
    c.p2y = r2y;
}

// Takes flat segments whole while they fit into the target (within the
// tolerance) and halves the others, left half first; t grows by 1 / 2^depth
// per segment taken, so it ends as the parameter where the target is met,
// or at exactly 1 when the whole curve is shorter. A target met within the
// tolerance is set to 0, which ends the walk.
void BezierWalk(BezierCurve *counter, const BezierCurve &curve, double &target, double &t, double &length,
                double tolerance)
{
    ZAR_WORK_STEP();
    const double chord = Distance(curve.p0x, curve.p0y, curve.p3x, curve.p3y);
    const double polyline = Distance(curve.p0x, curve.p0y, curve.p1x, curve.p1y) +
                            Distance(curve.p1x, curve.p1y, curve.p2x, curve.p2y) +
                            Distance(curve.p2x, curve.p2y, curve.p3x, curve.p3y);
    const bool flat = polyline - chord <= tolerance;
    if (flat && length + polyline <= target + tolerance) {
        Take(counter, polyline, target, t, length, tolerance);
        return;
    }
    if (counter->depth >= kMaxWalkDepth) {
        // A piece below any resolution: the walk ends on it.
        Take(counter, polyline, target, t, length, tolerance);
        target = 0;
        return;
    }
    BezierCurve left, right;
    BezierHalve(curve, &left, &right);
    ++counter->depth;
    BezierWalk(counter, left, target, t, length, tolerance);
    if (target != 0) BezierWalk(counter, right, target, t, length, tolerance);
    --counter->depth;
}

// Dots and other entries below 3 pixels measure from the pixel the start
// point lies on: the correction |p0 - p3| - |snapped p0 - p3| is added to
// the target and taken off again from the length consumed. The snap rounds
// to the nearest pixel (floor of p + 0.5; truncation, the same from -0.5
// up, would snap a point left of or above -0.5 up to 1.5 pixels away), so
// the correction stays within 0.71 and every entry moves the walk on by at
// least the 0.04 pixel that 1 - 0.71 - 0.25 leaves.
double BezierAdvance(int &remaining, BezierCurve *curve)
{
    double target = double(uint32_t(remaining)), correction = 0, t = 0, length = 0;
    curve->depth = 0;
    if (uint32_t(remaining) < 3) {
        const double sx = floor(curve->p0x + 0.5), sy = floor(curve->p0y + 0.5);
        correction = Distance(curve->p0x, curve->p0y, curve->p3x, curve->p3y) -
                     Distance(sx, sy, curve->p3x, curve->p3y);
        target += correction;
    }
    BezierWalk(curve, *curve, target, t, length, 0.25);
    // The count wraps as an int32 would; lengths stay far inside 2^62.
    const long long consumed = (long long)(length - correction + 0.5);
    remaining = int(uint32_t(remaining) - uint32_t(consumed));
    return t;
}
