// The dash tracer (DashTrace.h over Bezier.h): random patterns and random
// runs of moves, lines and Beziers. Holds the walk to its invariant after
// every step (index < count, 1 <= remaining <= the entry), a line to ending
// exactly on its end point, a curve to ending on its end point, every piece
// to lying inside the curve's control box, and the work to a bound linear
// in the length traced: one Bresenham step per major-axis pixel, and walk
// steps within a multiple of the control polygon's length plus a fixed
// number per piece put out.
#include <math.h>

#include <algorithm>

#include "DashTrace.h"
#include "FuzzInput.h"

thread_local unsigned long long zarWorkSteps = 0;
long fuzzAllocationsLeft = -1;

namespace {

struct Box {
    int64_t l, t, r, b;
    bool Holds(DashPoint p) const { return p.x >= l && p.x <= r && p.y >= t && p.y <= b; }
};

// Counts the events and checks where the curve pieces land.
struct Recorder {
    const DashTrace *trace = nullptr;
    Box box = {0, 0, 0, 0};
    unsigned long long events = 0;
    void DashEnds() { ++events; }
    void DashBegins() { ++events; }
    void CurveGap(DashPoint p)
    {
        ++events;
        FUZZ_CHECK(box.Holds(p), "gap end (%d, %d) outside the control box", p.x, p.y);
    }
    void CurveDash(const DashPoint q[3])
    {
        ++events;
        for (int i = 0; i < 3; ++i)
            FUZZ_CHECK(box.Holds(q[i]), "piece point (%d, %d) outside the control box", q[i].x, q[i].y);
    }
    void CurveDashBegins() { ++events; }
};

double Distance(double x0, double y0, double x1, double y1) { return hypot(x1 - x0, y1 - y0); }

void CheckState(const DashTrace &d)
{
    FUZZ_CHECK(d.index < d.count, "index %u of %u", d.index, d.count);
    FUZZ_CHECK(d.remaining >= 1 && d.remaining <= d.pattern[d.index], "remaining %d of entry %d", d.remaining,
               d.pattern[d.index]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // A pattern of 1 to 8 entries, each at least 1 pixel (as Line keeps
    // them), and a scale for the coordinates: up to 2^16 times the range
    // of a small figure, so that curves of GDI's full size are walked too.
    int32_t pattern[8];
    const uint32_t count = uint32_t(in.In(1, 8));
    const int scaleBits = int(in.In(0, 16));
    const int64_t range = int64_t(4096) << scaleBits;
    int32_t shortest = 0x7FFFFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        pattern[i] = int32_t(in.In(1, 4096)) << (in.U8() & 1 ? scaleBits : 0);
        if (pattern[i] < shortest) shortest = pattern[i];
    }
    DashTrace d;
    d.pattern = pattern;
    d.count = count;
    d.remaining = pattern[0];
    d.currentX = int32_t(in.In(-range, range));
    d.currentY = int32_t(in.In(-range, range));
    Recorder out;
    out.trace = &d;
    const bool verbose = getenv("FUZZ_VERBOSE") != nullptr; // replaying one input
    if (verbose) {
        printf("pattern");
        for (uint32_t i = 0; i < count; ++i) printf(" %d", pattern[i]);
        printf("; start (%d, %d)\n", d.currentX, d.currentY);
    }
    // The traced length, in pieces of the shortest entry, is held to a
    // budget so that one input stays quick; longer traces are cut there.
    double budget = 20000.0 * shortest;
    for (int op = 0; op < 64 && in.More(); ++op) {
        const int kind = in.U8() % 3;
        DashPoint p[3];
        for (DashPoint &q : p) q = {int32_t(in.In(-range, range)), int32_t(in.In(-range, range))};
        if (verbose)
            printf("%s (%d, %d) (%d, %d) (%d, %d), remaining %d of entry %u\n",
                   kind == 0 ? "move" : kind == 1 ? "line" : "bezier", p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y,
                   d.remaining, d.index);
        if (verbose) fflush(stdout);
        if (kind == 0) { // MoveTo
            d.index = 0;
            d.remaining = pattern[0];
            d.currentX = p[0].x;
            d.currentY = p[0].y;
            continue;
        }
        if (kind == 1) {
            const int64_t major = std::max(llabs(int64_t(p[0].x) - d.currentX), llabs(int64_t(p[0].y) - d.currentY));
            if (major > 4 * 1048576 || (budget -= double(major)) < 0) break;
            unsigned long long before = out.events;
            d.DashLineTo(p[0].x, p[0].y, out);
            FUZZ_CHECK(d.currentX == p[0].x && d.currentY == p[0].y, "line ended at (%d, %d), not (%d, %d)",
                       d.currentX, d.currentY, p[0].x, p[0].y);
            FUZZ_CHECK(out.events - before <= uint64_t(major) / uint64_t(shortest) + 2, "%llu events over %lld pixels",
                       out.events - before, (long long)major);
            CheckState(d);
            continue;
        }
        const double polygon = Distance(d.currentX, d.currentY, p[0].x, p[0].y) +
                               Distance(p[0].x, p[0].y, p[1].x, p[1].y) + Distance(p[1].x, p[1].y, p[2].x, p[2].y);
        if ((budget -= polygon) < 0) break;
        out.box = {std::min<int64_t>({d.currentX, p[0].x, p[1].x, p[2].x}) - 1,
                   std::min<int64_t>({d.currentY, p[0].y, p[1].y, p[2].y}) - 1,
                   std::max<int64_t>({d.currentX, p[0].x, p[1].x, p[2].x}) + 1,
                   std::max<int64_t>({d.currentY, p[0].y, p[1].y, p[2].y}) + 1};
        const unsigned long long stepsBefore = zarWorkSteps, eventsBefore = out.events;
        d.DashBezierTo(p[0], p[1], p[2], out);
        const unsigned long long steps = zarWorkSteps - stepsBefore, pieces = out.events - eventsBefore;
        FUZZ_CHECK(d.currentX == p[2].x && d.currentY == p[2].y, "curve ended at (%d, %d), not (%d, %d)", d.currentX,
                   d.currentY, p[2].x, p[2].y);
        // An entry moves the walk on by at least itself less the tolerance
        // and the rounding (0.75), a short one (with its start snapped) by
        // at least 0.04 pixel (BezierAdvance); each gives at most two events.
        const double advance = shortest >= 3 ? shortest - 0.75 : 0.04;
        FUZZ_CHECK(double(pieces) <= 2 * (polygon / advance + 2), "%llu pieces over a polygon of %.1f", pieces,
                   polygon);
        FUZZ_CHECK(double(steps) <= 16 * polygon + 300.0 * double(pieces + 1), "%llu walk steps over %.1f, %llu pieces",
                   steps, polygon, pieces);
        CheckState(d);
    }
    return 0;
}
