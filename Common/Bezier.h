// Curve geometry of the dash tracer: one cubic Bezier segment in floating
// point, de Casteljau halving and splitting, and the arc-length walk that
// finds where a dash ends on a curve (DibCurve.cpp). Plain arithmetic, with
// no platform types, so that it also builds natively for fuzzing.
#ifndef ZAR_BEZIER_H
#define ZAR_BEZIER_H

// One cubic Bezier segment in floating point, the working state of the walk.
struct BezierCurve {
    int depth;
    double p0x, p0y, p1x, p1y, p2x, p2y, p3x, p3y;
};

void BezierHalve(const BezierCurve &curve, BezierCurve *left, BezierCurve *right);
void BezierSplitAt(double t, BezierCurve *curve, BezierCurve *first);
void BezierWalk(BezierCurve *counter, const BezierCurve &curve, double &target, double &t, double &length,
                double tolerance);
double BezierAdvance(int &remaining, BezierCurve *curve);

// A fuzzing build counts the walk's steps to bound its cost per input;
// elsewhere this is nothing.
#ifdef ZAR_COUNT_WORK
extern thread_local unsigned long long zarWorkSteps;
#define ZAR_WORK_STEP() (++zarWorkSteps)
#else
#define ZAR_WORK_STEP() ((void)0)
#endif

#endif
