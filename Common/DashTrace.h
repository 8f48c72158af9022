// DashTrace — the walk of the dash tracer (Line), apart from where its
// dashes go: plain arithmetic on int32 points, so that it builds and is
// fuzzed natively as well as inside the library. Line hands every event to
// a device context's open path; a fuzz target records them.
//
// Invariant: pattern holds count > 0 entries, each at least 1 pixel; entries
// at even indices are drawn, odd ones are gaps; index < count and
// 1 <= remaining <= pattern[index] between calls. (currentX, currentY) is
// where the trace stands.
//
// Out receives, at the current point:
//   DashEnds()            a straight dash ends (a gap begins)
//   DashBegins()          a straight dash begins (a gap ends)
//   CurveGap(p)           a gap piece of a curve, up to p
//   CurveDash(q)          a dash piece of a curve, the Bezier q[0], q[1], q[2]
//   CurveDashBegins()     a dash begins on a curve, where the gap left off
#ifndef ZAR_DASHTRACE_H
#define ZAR_DASHTRACE_H

#include <stdint.h>

#include "Bezier.h"

struct DashPoint {
    int32_t x, y;
};

struct DashTrace {
    uint32_t index = 0;
    uint32_t count = 0;
    int32_t remaining = 0;
    int32_t *pattern = nullptr;
    int32_t currentX = 0;
    int32_t currentY = 0;

    // Bresenham walk along the major axis: error starts at N, loses m per
    // step and gains N whenever the minor coordinate steps, so after N steps
    // the minor coordinate has moved exactly m and the walk ends on (x, y).
    template <class Out> void DashLineTo(int32_t x, int32_t y, Out &out)
    {
        const long long dx = (long long)x - currentX, dy = (long long)y - currentY;
        const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const bool xMajor = adx >= ady;
        const long long n = xMajor ? adx : ady, m = xMajor ? ady : adx;
        const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
        int32_t &major = xMajor ? currentX : currentY;
        int32_t &minor = xMajor ? currentY : currentX;
        const int majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
        long long error = n;
        for (long long i = 0; i < n; ++i) {
            error -= m;
            if (error <= 0) {
                minor += minorStep;
                error += n;
            }
            major += majorStep;
            if (--remaining != 0) continue;
            index = (index + 1) % count;
            remaining = pattern[index];
            if (index & 1) out.DashEnds(); // a gap begins: the dash ends here
            else out.DashBegins();
            if (i == n - 1) return;
        }
        if ((index & 1) == 0) out.DashEnds(); // the walk has ended on (x, y)
    }

    // One pattern entry per round: advance along the rest of the curve by
    // what is left of the entry, split there, emit the piece (a dash piece
    // as a Bezier, a gap as a move), and go on with the next entry while the
    // curve lasts.
    template <class Out> void DashBezierTo(DashPoint c1, DashPoint c2, DashPoint end, Out &out)
    {
        BezierCurve curve = {0, double(currentX), double(currentY), double(c1.x), double(c1.y),
                             double(c2.x), double(c2.y), double(end.x), double(end.y)};
        // Every entry is at least 1 pixel, so each round moves on along the
        // curve, and on the used-up curve (a point) the entry no longer ends.
        for (;;) {
            double t = BezierAdvance(remaining, &curve);
            BezierCurve piece;
            BezierSplitAt(t, &curve, &piece);
            const DashPoint q[3] = {Truncated(piece.p1x, piece.p1y), Truncated(piece.p2x, piece.p2y),
                                    Truncated(piece.p3x, piece.p3y)};
            currentX = q[2].x;
            currentY = q[2].y;
            if (index & 1) out.CurveGap(q[2]);
            else out.CurveDash(q);
            if (remaining != 0) return;
            index = (index + 1) % count;
            remaining = pattern[index];
            // A dash begins at the current point (where the gap's move left it).
            if (!(index & 1)) out.CurveDashBegins();
        }
    }

private:
    static DashPoint Truncated(double x, double y) { return {int32_t(x), int32_t(y)}; }
};

#endif
