// The arc-length walk on one curve (Bezier.h): a random cubic in int32 or
// fractional coordinates and a remaining count of 1 or more, as BezierAdvance
// gets them from the dash tracer. Holds it to its promises: t in [0, 1]; t
// below 1 only with the entry used up; the count never below 0 nor above
// what it was; the rest of the curve split at t joins the
// piece; and to a cost linear in the curve's size: walk steps within a
// multiple of the control polygon's length plus a fixed number.
#include <math.h>

#include "Bezier.h"
#include "FuzzInput.h"

thread_local unsigned long long zarWorkSteps = 0;
long fuzzAllocationsLeft = -1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool fractional = in.U8() & 1;
    const int scaleBits = int(in.In(0, 31));
    const int64_t range = int64_t(1) << scaleBits;
    double c[8];
    for (double &v : c) {
        v = double(in.In(-range, range - 1));
        if (fractional) v += in.U16() / 65536.0;
    }
    BezierCurve curve = {0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    const BezierCurve before = curve;
    int remaining = int(in.In(1, 0x7FFFFFFF));
    const int given = remaining;
    const double polygon = hypot(c[2] - c[0], c[3] - c[1]) + hypot(c[4] - c[2], c[5] - c[3]) +
                           hypot(c[6] - c[4], c[7] - c[5]);
    // One input stays quick: the walk's own cost grows with the polygon.
    if (polygon > 1e6) return 0;
    const unsigned long long steps0 = zarWorkSteps;
    const double t = BezierAdvance(remaining, &curve);
    const unsigned long long steps = zarWorkSteps - steps0;
    FUZZ_CHECK(t >= 0 && t <= 1, "t %.17g", t);
    FUZZ_CHECK(t == 1 || remaining == 0, "t %.17g with %d of %d left", t, remaining, given);
    FUZZ_CHECK(remaining >= 0 && remaining <= given, "count %d became %d", given, remaining);
    FUZZ_CHECK(double(steps) <= 16 * polygon + 300, "%llu walk steps over a polygon of %.1f", steps, polygon);
    BezierCurve piece;
    BezierSplitAt(t, &curve, &piece);
    FUZZ_CHECK(piece.p0x == before.p0x && piece.p0y == before.p0y, "the piece moved its start");
    FUZZ_CHECK(curve.p0x == piece.p3x && curve.p0y == piece.p3y, "the rest does not start where the piece ends");
    FUZZ_CHECK(curve.p3x == before.p3x && curve.p3y == before.p3y, "the rest moved the end");
    if (t == 1) FUZZ_CHECK(piece.p3x == before.p3x && piece.p3y == before.p3y, "split at 1 is not the whole curve");
    return 0;
}
