// Shape geometry: the dash patterns, the dash tracer on straight lines and
// curves (its sub-paths read back from a memory DC's path), the ellipse
// points, the arc-length walk, and the six shape builders on a work surface
// (their regions compared with regions composed from GDI's own calls).
#undef ZARPAINT_BUILD // this program imports Zarpaint; it links the classes directly
#include "TestSupport.h"

#include <math.h>

#include <sstream>
#include <string>
#include <vector>

#include "Line.h"

namespace {

// A memory DC whose path the tracer writes; Path() ends the path and lists
// it as "M(x,y) L(x,y) B(x,y) ..." (MoveTo, LineTo, Bezier points).
struct PathDC {
    HDC dc = CreateCompatibleDC(nullptr);
    PathDC() { BeginPath(dc); }
    ~PathDC() { DeleteDC(dc); }
    std::string Path()
    {
        EndPath(dc);
        int n = GetPath(dc, nullptr, nullptr, 0);
        if (n <= 0) return "";
        std::vector<POINT> points(n);
        std::vector<BYTE> types(n);
        GetPath(dc, points.data(), types.data(), n);
        std::ostringstream out;
        for (int i = 0; i < n; ++i) {
            const BYTE type = types[i] & ~PT_CLOSEFIGURE;
            out << (i ? " " : "") << (type == PT_MOVETO ? "M" : type == PT_LINETO ? "L" : "B") << "("
                << points[i].x << "," << points[i].y << ")";
        }
        return out.str();
    }
};

std::string Pattern(int width, DWORD style)
{
    int entries[8] = {};
    int n = BuildDashPattern(entries, width, style);
    std::ostringstream out;
    for (int i = 0; i < n; ++i) out << (i ? "," : "") << entries[i];
    return out.str();
}

BezierCurve Curve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    return {0, x0, y0, x1, y1, x2, y2, x3, y3};
}

} // namespace

using DashTracer = LeakCheckedTest;

TEST_F(DashTracer, PatternsOfTheBorderStyles)
{
    struct Case {
        int width;
        DWORD style;
        const char *entries;
    } cases[] = {
        {1, 0, ""},
        {1, 1, "2,2"},
        {1, 2, "1,2"},
        {1, 3, "2,2,1,2"},
        {1, 4, "2,2,1,2,1,2"},
        {1, 5, "2,2,1,2,1,2,1,2"},
        {1, 6, "2,4"},
        {1, 7, "1,4"},
        {1, 10, "2,4,1,4,1,4,1,4"},
        {3, 1, "6,6"},
        {3, 2, "1,6"},
        {3, 6, "6,12"},
        {3, 9, "6,12,1,12,1,12"},
    };
    for (const Case &c : cases) EXPECT_EQ(Pattern(c.width, c.style), c.entries) << c.width << " " << c.style;
}

TEST_F(DashTracer, StraightDashesArePiecesOfTheLine)
{
    PathDC path;
    Line line;
    const int pattern[] = {2, 2};
    line.SetPattern(pattern, 2);
    line.MoveTo(0, 0, path.dc);
    line.LineTo(10, 0, path.dc);
    EXPECT_EQ(path.Path(), "M(0,0) L(2,0) M(4,0) L(6,0) M(8,0) L(10,0)");
    EXPECT_EQ(line.index, 1u); // a gap has just begun
    EXPECT_EQ(line.remaining, 2);
    EXPECT_EQ(line.currentX, 10);
}

TEST_F(DashTracer, DiagonalDashesCountMajorAxisPixelsAndEndExactly)
{
    struct Case {
        int entry;
        const char *path;
    } cases[] = {
        {100, "M(0,0) L(10,5)"},
        {3, "M(0,0) L(3,1) M(6,3) L(9,4)"},
    };
    for (const Case &c : cases) {
        PathDC path;
        Line line;
        const int pattern[] = {c.entry, c.entry};
        line.SetPattern(pattern, 2);
        line.MoveTo(0, 0, path.dc);
        line.LineTo(10, 5, path.dc);
        EXPECT_EQ(path.Path(), c.path) << c.entry;
        EXPECT_EQ(line.currentX, 10);
        EXPECT_EQ(line.currentY, 5);
    }
}

TEST_F(DashTracer, PatternRunsOnAcrossACorner)
{
    PathDC path;
    Line line;
    const int pattern[] = {3, 3};
    line.SetPattern(pattern, 2);
    line.MoveTo(0, 0, path.dc);
    line.LineTo(2, 0, path.dc);
    line.LineTo(2, 4, path.dc);
    // Two pixels before the corner and one after make the first dash.
    EXPECT_EQ(path.Path(), "M(0,0) L(2,0) L(2,1)");
    EXPECT_EQ(line.index, 0u);
    EXPECT_EQ(line.remaining, 3);
}

TEST_F(DashTracer, MoveToRestartsThePattern)
{
    PathDC path;
    Line line;
    const int pattern[] = {3, 1};
    line.SetPattern(pattern, 2);
    line.MoveTo(0, 0, path.dc);
    line.LineTo(5, 0, path.dc);
    line.MoveTo(0, 10, path.dc);
    EXPECT_EQ(line.index, 0u);
    EXPECT_EQ(line.remaining, 3);
    line.LineTo(5, 10, path.dc);
    EXPECT_EQ(path.Path(), "M(0,0) L(3,0) M(4,0) L(5,0) M(0,10) L(3,10) M(4,10) L(5,10)");
}

TEST_F(DashTracer, SolidBezierIsOnePolyBezierTo)
{
    PathDC path;
    Line line;
    line.MoveTo(0, 0, path.dc);
    line.BezierTo({10, 20}, {30, 20}, {40, 0}, path.dc);
    EXPECT_EQ(path.Path(), "M(0,0) B(10,20) B(30,20) B(40,0)");
    EXPECT_EQ(line.currentX, 40);
}

TEST_F(DashTracer, DashedStraightBezierSplitsAtTheDashEnds)
{
    PathDC path;
    Line line;
    const int pattern[] = {10, 10};
    line.SetPattern(pattern, 2);
    line.MoveTo(0, 0, path.dc);
    line.BezierTo({30, 0}, {60, 0}, {90, 0}, path.dc);
    const std::string traced = path.Path();
    // Dashes over [0,10], [20,30], ... within the walk's tolerance of 0.25,
    // each a piece of the line; the last one reaches the end.
    std::vector<int> starts;
    std::istringstream in(traced);
    std::string item;
    while (in >> item)
        if (item[0] == 'M') starts.push_back(atoi(item.c_str() + 2));
    ASSERT_EQ(starts.size(), 5u) << traced;
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], 20 * int(i), 1) << traced;
    EXPECT_EQ(traced.substr(traced.size() - 7), "B(90,0)");
    EXPECT_EQ(line.index, 1u); // the last dash ends on the end point: a gap begins
    EXPECT_EQ(line.remaining, 10);
    EXPECT_EQ(line.currentX, 90);
}

TEST_F(DashTracer, DashEndedIsToldOncePerDash)
{
    struct Counter {
        static void Count(void *context, HDC) { ++*static_cast<int *>(context); }
    };
    PathDC path;
    Line line;
    int ended = 0;
    line.dashEnded = Counter::Count;
    line.dashContext = &ended;
    const int pattern[] = {2, 2};
    line.SetPattern(pattern, 2);
    line.MoveTo(0, 0, path.dc);
    line.LineTo(10, 0, path.dc);
    EXPECT_EQ(ended, 3);
    const int longer[] = {10, 10};
    line.SetPattern(longer, 2);
    line.MoveTo(0, 0, path.dc);
    line.BezierTo({30, 0}, {60, 0}, {90, 0}, path.dc);
    EXPECT_EQ(ended, 3 + 5);
}

using CurveGeometry = LeakCheckedTest;

TEST_F(CurveGeometry, EllipsePointsOfABox)
{
    struct Case {
        RECT box;
        const char *points;
    } cases[] = {
        {{0, 0, 100, 50},
         "(0,25) (0,12) (23,0) (50,0) (77,0) (100,12) (100,25) (100,38) (77,50) (50,50) (23,50) (0,38) (0,25)"},
        // -3 / 2 truncates to -1; 3 * 0.276 truncates to 0.
        {{-3, -3, 0, 0},
         "(-3,-1) (-3,-1) (-1,-3) (-1,-3) (-1,-3) (0,-1) (0,-1) (0,-1) (-1,0) (-1,0) (-1,0) (-3,-1) (-3,-1)"},
        {{7, 7, 7, 7}, "(7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7) (7,7)"},
    };
    for (const Case &c : cases) {
        POINT p[13];
        EllipseBezierPoints(c.box.left, c.box.top, c.box.right, c.box.bottom, p);
        std::ostringstream out;
        for (int i = 0; i < 13; ++i) out << (i ? " " : "") << "(" << p[i].x << "," << p[i].y << ")";
        EXPECT_EQ(out.str(), c.points) << c.box;
    }
}

TEST_F(CurveGeometry, HalvesAndSplitsMeetOnTheCurve)
{
    BezierCurve c = Curve(0, 0, 10, 40, 50, 40, 60, 0), left, right;
    BezierHalve(c, &left, &right);
    EXPECT_DOUBLE_EQ(left.p3x, 30);
    EXPECT_DOUBLE_EQ(left.p3y, 30);
    EXPECT_DOUBLE_EQ(right.p0x, 30);
    EXPECT_DOUBLE_EQ(right.p1x, 42.5); // mid of mid(10, 50) and mid(50, 60)
    BezierCurve first, rest = c;
    BezierSplitAt(0.5, &rest, &first);
    EXPECT_DOUBLE_EQ(first.p3x, left.p3x);
    EXPECT_DOUBLE_EQ(first.p2y, left.p2y);
    EXPECT_DOUBLE_EQ(rest.p1x, right.p1x);
    EXPECT_DOUBLE_EQ(rest.p3x, 60);
}

TEST_F(CurveGeometry, AdvanceAlongAStraightCurve)
{
    struct Case {
        BezierCurve curve;
        int remaining;
        double tLow, tHigh;
        int left;
    } cases[] = {
        {Curve(0, 0, 100.0 / 3, 0, 200.0 / 3, 0, 100, 0), 40, 0.39, 0.41, 0},
        {Curve(0, 0, 100.0 / 3, 0, 200.0 / 3, 0, 100, 0), 150, 1, 1, 50},
        {Curve(5, 5, 5, 5, 5, 5, 5, 5), 10, 1, 1, 10}, // degenerate: nothing to walk
    };
    for (const Case &c : cases) {
        BezierCurve curve = c.curve;
        int remaining = c.remaining;
        const double t = BezierAdvance(remaining, &curve);
        EXPECT_GE(t, c.tLow) << c.remaining;
        EXPECT_LE(t, c.tHigh) << c.remaining;
        EXPECT_EQ(remaining, c.left) << c.remaining;
        EXPECT_EQ(curve.depth, 0);
    }
}

// Before the depth cap, a dot entry whose start correction put its target
// below minus the tolerance halved the curve until the stack ran out.
TEST_F(CurveGeometry, UnreachableTargetEndsAtTheDepthCap)
{
    // Start (0.49, 0.49) snaps to (0, 0), 0.69 farther from the end: the
    // target of an entry of 0 becomes -0.69, which no piece can meet.
    BezierCurve curve = Curve(0.49, 0.49, 3, 3, 6, 6, 10, 10);
    int remaining = 0;
    const double t = BezierAdvance(remaining, &curve);
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 1e-6);
    EXPECT_EQ(curve.depth, 0);
}

TEST_F(CurveGeometry, HugeCurvesAndCountsFinish)
{
    const double g = 1073741824.0; // 2^30
    struct Case {
        BezierCurve curve;
        int remaining;
        double tLow, tHigh;
    } cases[] = {
        {Curve(-g, -g, g, -g, -g, g, g, g), 40, 0, 1e-6},
        {Curve(-g, -g, g, -g, -g, g, g, g), 0x7FFFFFFF, 0, 1},
        {Curve(-g, -g, g, -g, -g, g, g, g), -1, 1, 1}, // read as 2^32 - 1: longer than the curve
        {Curve(-2 * g, 0, 2 * g - 1, 0, -2 * g, 0, 2 * g - 1, 0), -1, 1, 1},
    };
    for (const Case &c : cases) {
        BezierCurve curve = c.curve;
        int remaining = c.remaining;
        const double t = BezierAdvance(remaining, &curve);
        EXPECT_GE(t, c.tLow) << c.remaining;
        EXPECT_LE(t, c.tHigh) << c.remaining;
    }
}
