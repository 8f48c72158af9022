// Shape geometry: the dash patterns, the dash tracer on straight lines and
// curves (its sub-paths read back from a memory DC's path), the ellipse
// points, the arc-length walk, and the six shape builders on a work surface
// (their regions compared with regions composed from GDI's own calls).
#undef ZARPAINT_BUILD // this program imports Zarpaint; it links the classes directly
#include "TestSupport.h"

#include <math.h>

#include <random>

#include <sstream>
#include <string>
#include <vector>

#include "DibShapeParts.h"
#include "RectUnion.h"
#include "Line.h"
#include "StarPolygon.h"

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

// Each case traces moves ('M') and lines ('L') through a pattern and reads
// the path back, with the tracer's state at the end.
TEST_F(DashTracer, StraightDashesCountMajorAxisPixels)
{
    struct Step {
        char kind;
        int x, y;
    };
    struct Case {
        const char *what;
        std::vector<int> pattern;
        std::vector<Step> steps;
        const char *path;
        DWORD index;
        int remaining;
    } cases[] = {
        {"pieces of the line; a gap has just begun at the end", {2, 2}, {{'M', 0, 0}, {'L', 10, 0}},
         "M(0,0) L(2,0) M(4,0) L(6,0) M(8,0) L(10,0)", 1, 2},
        {"a diagonal ends exactly on its end point", {100, 100}, {{'M', 0, 0}, {'L', 10, 5}}, "M(0,0) L(10,5)", 0, 90},
        {"diagonal dashes count x steps", {3, 3}, {{'M', 0, 0}, {'L', 10, 5}}, "M(0,0) L(3,1) M(6,3) L(9,4)", 1, 2},
        {"two pixels before the corner and one after make the first dash", {3, 3},
         {{'M', 0, 0}, {'L', 2, 0}, {'L', 2, 4}}, "M(0,0) L(2,0) L(2,1)", 0, 3},
        {"a move restarts the pattern", {3, 1}, {{'M', 0, 0}, {'L', 5, 0}, {'M', 0, 10}, {'L', 5, 10}},
         "M(0,0) L(3,0) M(4,0) L(5,0) M(0,10) L(3,10) M(4,10) L(5,10)", 0, 2},
    };
    for (const Case &c : cases) {
        PathDC path;
        Line line;
        line.SetPattern(c.pattern.data(), DWORD(c.pattern.size()));
        for (const Step &step : c.steps) {
            if (step.kind == 'M') line.MoveTo(step.x, step.y, path.dc);
            else line.LineTo(step.x, step.y, path.dc);
        }
        EXPECT_EQ(path.Path(), c.path) << c.what;
        EXPECT_EQ(line.index, c.index) << c.what;
        EXPECT_EQ(line.remaining, c.remaining) << c.what;
        EXPECT_EQ(line.currentX, c.steps.back().x) << c.what;
        EXPECT_EQ(line.currentY, c.steps.back().y) << c.what;
    }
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

// The border reads its path back for one-point figures (dots) only when the
// tracer counted a piece that stays on its point: over random dashed lines
// and curves of every border style, every traced path that holds such a
// figure was counted, and a count of zero means a path without one.
TEST_F(DashTracer, OnePointFiguresComeOnlyFromCountedPointPieces)
{
    std::mt19937 random(28);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int withDots = 0;
    for (int trial = 0; trial < 600; ++trial) {
        PathDC path;
        Line line;
        int pattern[8];
        const int width = draw(1, 4);
        const int entries = BuildDashPattern(pattern, width, DWORD(draw(1, 10)));
        line.SetPattern(pattern, DWORD(entries));
        const int spread = draw(2, 40);
        auto point = [&] { return POINT{draw(-spread, spread), draw(-spread, spread)}; };
        POINT p = point();
        line.MoveTo(p.x, p.y, path.dc);
        for (int piece = draw(1, 4); piece > 0; --piece) {
            if (draw(0, 1)) {
                p = point();
                line.LineTo(p.x, p.y, path.dc);
            } else {
                line.BezierTo(point(), point(), point(), path.dc);
            }
        }
        EndPath(path.dc);
        const int n = GetPath(path.dc, nullptr, nullptr, 0);
        std::vector<POINT> points(n > 0 ? n : 1);
        std::vector<BYTE> types(n > 0 ? n : 1);
        if (n > 0) GetPath(path.dc, points.data(), types.data(), n);
        bool dot = false;
        for (int i = 0; i < n;) {
            int j = i + 1;
            bool one = true;
            for (; j < n && (types[j] & ~PT_CLOSEFIGURE) != PT_MOVETO; ++j)
                one = one && points[j].x == points[i].x && points[j].y == points[i].y;
            dot = dot || (j > i + 1 && one);
            i = j;
        }
        withDots += dot;
        if (dot) EXPECT_GT(line.pointPieces, 0u) << "trial " << trial;
    }
    EXPECT_GT(withDots, 0); // the table reaches paths with dots
}

TEST_F(DashTracer, DashBeginsIsToldBeforeEveryDashAfterAGap)
{
    struct Counter {
        static void Count(void *context, HDC) { ++*static_cast<int *>(context); }
    };
    PathDC path;
    Line line;
    int told = 0;
    line.dashBegins = Counter::Count;
    line.dashContext = &told;
    const int pattern[] = {2, 2};
    line.SetPattern(pattern, 2);
    line.MoveTo(0, 0, path.dc);
    line.LineTo(10, 0, path.dc); // dashes begin at 0 (the move), 4 and 8
    EXPECT_EQ(told, 2);
    const int longer[] = {10, 10};
    line.SetPattern(longer, 2);
    line.MoveTo(0, 0, path.dc);
    line.BezierTo({30, 0}, {60, 0}, {90, 0}, path.dc); // at 20, 40, 60 and 80
    EXPECT_EQ(told, 2 + 4);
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

// A dot measures from the pixel nearest its start. Truncating p + 0.5
// toward zero snapped (-1.2, -1.2) to (0, 0), 1.7 pixels farther from the
// end, so the dot's target fell below what any piece meets: the dot took no
// length, used up more than its count, and a run of dots stood still on the
// curve for ever (found by fuzzing the tracer).
TEST_F(CurveGeometry, DotsStartingLeftOfMinusAHalfMoveOn)
{
    // Straight curves of evenly spaced points, where t is the length walked
    // over the whole length; the walk meets its target within 0.25.
    struct Case {
        BezierCurve curve;
        double length, target; // target: 1 less the start's distance to its pixel along the line
    } cases[] = {
        {Curve(-1.2, -1.2, -7.4, -7.4, -13.6, -13.6, -19.8, -19.8), 18.6 * M_SQRT2, 1 - 0.2 * M_SQRT2},
        {Curve(1.2, 1.2, 7.4, 7.4, 13.6, 13.6, 19.8, 19.8), 18.6 * M_SQRT2, 1 - 0.2 * M_SQRT2}, // as before
        {Curve(-1.2, 3, -7.4, 3, -13.6, 3, -19.8, 3), 18.6, 0.8},
    };
    for (const Case &c : cases) {
        BezierCurve curve = c.curve;
        int remaining = 1;
        const double t = BezierAdvance(remaining, &curve);
        EXPECT_EQ(remaining, 0) << c.curve.p0x << ", " << c.curve.p0y;
        EXPECT_GE(t, (c.target - 0.25) / c.length) << c.curve.p0x << ", " << c.curve.p0y;
        EXPECT_LE(t, (c.target + 0.25) / c.length) << c.curve.p0x << ", " << c.curve.p0y;
    }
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

// ---- Shape builders ------------------------------------------------------

namespace {

// The effective record of a fresh shape tool: white interior, solid black
// border of width 1, square caps.
PntShapeProps DefaultShape()
{
    PntShapeProps p = {};
    p.size = sizeof(p);
    p.interiorStyle = 1;
    p.interiorColor = 0xFFFFFF;
    p.borderWidth = 1;
    p.gradientStyle = 3000;
    p.gradientEndColor = 0xFFFFFF;
    p.gradientSteps = 255;
    p.borderPenStyle = 0x100;
    return p;
}

// A work surface filled with one colour.
struct Surface {
    Dib dib = {};
    Surface(int w, int h, COLORREF color = RGB(0, 0, 255))
    {
        Dib::Create(&dib, nullptr, w, h, nullptr, nullptr);
        Dib::FillColor(&dib, GetRValue(color), GetGValue(color), GetBValue(color));
    }
    ~Surface() { Dib::Free(&dib); }
    COLORREF At(int x, int y) const
    {
        COLORREF c;
        Dib::GetPixel(&dib, y, x, &c);
        return c & 0xFFFFFF;
    }
};

// A tracked region handed out by a builder, deleted at the end of scope.
struct Rgn {
    HRGN h;
    Rgn(HRGN region) : h(region) {}
    ~Rgn()
    {
        if (h) CoreDeleteObject(h, ZAR_HERE);
    }
    Rgn(const Rgn &) = delete;
    Rgn &operator=(const Rgn &) = delete;
    operator HRGN() const { return h; }
};

// Regions composed with GDI's own calls on a scratch memory DC, as the
// builders are specified: an outline's region, and a path widened with the
// geometric border pen.
struct Composer {
    HDC dc = CreateCompatibleDC(nullptr);
    ~Composer() { DeleteDC(dc); }
    HRGN Polygon(const std::vector<POINT> &points)
    {
        BeginPath(dc);
        MoveToEx(dc, points[0].x, points[0].y, nullptr);
        for (size_t i = 1; i < points.size(); ++i) LineTo(dc, points[i].x, points[i].y);
        CloseFigure(dc);
        EndPath(dc);
        return PathToRegion(dc);
    }
    // trace draws the path; bits are the cap and join bits of the pen. With
    // dots, every figure of the path that is one point (a dash that
    // truncation emptied) adds the disc of the width about it, made as a
    // circle's path (a square below 3 pixels): the round dot it stands for.
    template <typename Trace> HRGN Widened(int width, DWORD bits, int fillMode, Trace trace, bool dots = false)
    {
        const LOGBRUSH solid = {BS_SOLID, 0, 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_INSIDEFRAME | bits, width, &solid, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        const int mode = SetPolyFillMode(dc, fillMode);
        BeginPath(dc);
        trace(dc);
        EndPath(dc);
        std::vector<POINT> points, ones;
        std::vector<BYTE> types;
        const int n = dots ? GetPath(dc, nullptr, nullptr, 0) : 0;
        if (n > 0) {
            points.resize(size_t(n));
            types.resize(size_t(n));
            GetPath(dc, points.data(), types.data(), n);
            for (int i = 0; i < n;) {
                int j = i + 1;
                bool one = true;
                for (; j < n && (types[j] & ~PT_CLOSEFIGURE) != PT_MOVETO; ++j)
                    one = one && points[j].x == points[i].x && points[j].y == points[i].y;
                if (j > i + 1 && one) ones.push_back(points[i]);
                i = j;
            }
        }
        WidenPath(dc);
        HRGN region = PathToRegion(dc);
        for (const POINT &p : ones) {
            const int l = p.x - width / 2, t = p.y - width / 2;
            HRGN dot = CreateRectRgn(l, t, l + width, t + width);
            if (width >= 3) {
                DeleteObject(dot);
                POINT e[13];
                EllipseBezierPoints(l, t, l + width, t + width, e);
                BeginPath(dc);
                PolyBezier(dc, e, 13);
                CloseFigure(dc);
                EndPath(dc);
                dot = PathToRegion(dc);
            }
            if (!region) region = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(region, region, dot, RGN_OR);
            DeleteObject(dot);
        }
        SetPolyFillMode(dc, mode);
        SelectObject(dc, old);
        DeleteObject(pen);
        return region;
    }
    HRGN WidenedLine(POINT a, POINT b, int width, DWORD bits)
    {
        return Widened(width, bits, ALTERNATE, [&](HDC d) {
            MoveToEx(d, a.x, a.y, nullptr);
            LineTo(d, b.x, b.y);
        });
    }
};

// into |= from (plain GDI regions of the composer); from is deleted.
void Add(HRGN into, HRGN from)
{
    CombineRgn(into, into, from, RGN_OR);
    DeleteObject(from);
}

// Both regions exist and cover the same pixels. (EqualRgn also compares how
// the rectangles are banded, which differs between one PathToRegion and a
// union of pieces covering the same pixels.)
bool Same(HRGN a, HRGN b)
{
    if (!a || !b) return false;
    HRGN difference = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(difference, a, b, RGN_XOR);
    DeleteObject(difference);
    return kind == NULLREGION;
}

} // namespace

using ShapeBuilders = LeakCheckedTest;

TEST_F(ShapeBuilders, DefaultRectangleIsItsInteriorAndFourWidenedEdges)
{
    Surface s(100, 80);
    PntShapeProps p = DefaultShape();
    Rgn got(Dib::DrawRectShape(&s.dib, &p, 10, 10, 60, 40));
    ASSERT_TRUE(got.h);

    Composer gdi;
    const std::vector<POINT> corners = {{10, 10}, {60, 10}, {60, 40}, {10, 40}};
    HRGN want = gdi.Polygon(corners);
    for (int i = 0; i < 4; ++i) Add(want, gdi.WidenedLine(corners[i], corners[(i + 1) % 4], 1, PS_ENDCAP_SQUARE));
    EXPECT_TRUE(Same(got, want)) << RegionRects(got) << "\nwant " << RegionRects(want);
    DeleteObject(want);

    EXPECT_EQ(s.At(30, 25), 0xFFFFFFu); // interior white
    EXPECT_EQ(s.At(30, 10), 0x000000u); // border black on top
    EXPECT_EQ(s.At(80, 60), 0xFF0000u); // outside untouched (blue)
}

TEST_F(ShapeBuilders, DashedEdgesRestartAtEveryVertex)
{
    Surface s(100, 80);
    PntShapeProps p = DefaultShape();
    p.interiorStyle = 0;
    p.borderStyle = 1; // dashes 2, gaps 2
    p.borderWidth = 1;
    const std::vector<POINT> triangle = {{10, 10}, {70, 10}, {40, 60}};
    Rgn got(Dib::DrawPolygonShape(&s.dib, &p, triangle.data(), 3));
    ASSERT_TRUE(got.h);

    Composer gdi;
    HRGN want = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        Line line;
        int pattern[8];
        line.SetPattern(pattern, DWORD(BuildDashPattern(pattern, 1, 1)));
        Add(want, gdi.Widened(1, PS_ENDCAP_SQUARE, ALTERNATE, [&](HDC d) {
            line.MoveTo(triangle[i].x, triangle[i].y, d);
            line.LineTo(triangle[(i + 1) % 3].x, triangle[(i + 1) % 3].y, d);
        }));
    }
    EXPECT_TRUE(Same(got, want)) << RegionRects(got) << "\nwant " << RegionRects(want);
    DeleteObject(want);
}

TEST_F(ShapeBuilders, LineGetsTheCapsOfThePenStyle)
{
    struct Case {
        DWORD penStyle;
    } cases[] = {{0x100}, {0x200}, {0x000}};
    for (const Case &c : cases) {
        Surface s(80, 40);
        PntShapeProps p = DefaultShape();
        p.borderWidth = 9;
        p.borderPenStyle = c.penStyle;
        Rgn got(Dib::DrawLineShape(&s.dib, &p, 10, 20, 60, 20));
        Composer gdi;
        HRGN want = gdi.WidenedLine({10, 20}, {60, 20}, 9, c.penStyle);
        EXPECT_TRUE(Same(got, want)) << c.penStyle << ": " << RegionRects(got) << "\nwant " << RegionRects(want);
        DeleteObject(want);
    }
}

TEST_F(ShapeBuilders, UnusableBorderLeavesRectangleAndPolygonTheirInterior)
{
    struct Case {
        int interiorStyle, borderStyle, brushKind;
        bool interiorOnly; // else null
    } cases[] = {
        {0, 11, 0, false}, // nothing to draw
        {1, 11, 0, true},
        {1, 0, 2, true},
        {0, 0, 2, false},
        {4, 0, 0, false},  // interior style out of range
    };
    for (const Case &c : cases) {
        Surface s(100, 80);
        PntShapeProps p = DefaultShape();
        p.interiorStyle = c.interiorStyle;
        p.borderStyle = c.borderStyle;
        p.borderBrushKind = c.brushKind;
        Rgn rect(Dib::DrawRectShape(&s.dib, &p, 10, 10, 60, 40));
        const std::vector<POINT> star = {{50, 5}, {60, 70}, {5, 25}, {95, 25}, {40, 70}};
        Rgn polygon(Dib::DrawPolygonShape(&s.dib, &p, star.data(), int(star.size())));
        Composer gdi;
        HRGN rectInterior = gdi.Polygon({{10, 10}, {60, 10}, {60, 40}, {10, 40}});
        HRGN starInterior = gdi.Polygon(star);
        if (c.interiorOnly) {
            EXPECT_TRUE(Same(rect, rectInterior)) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
            EXPECT_TRUE(Same(polygon, starInterior)) << c.interiorStyle << " " << c.borderStyle;
        } else {
            EXPECT_FALSE(rect.h) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
            EXPECT_FALSE(polygon.h) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
        }
        DeleteObject(rectInterior);
        DeleteObject(starInterior);
    }
}

TEST_F(ShapeBuilders, NothingIsDrawnWithoutAnImage)
{
    Dib empty = {};
    PntShapeProps p = DefaultShape();
    const POINT points[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_FALSE(Dib::DrawLineShape(&empty, &p, 0, 0, 10, 10));
    EXPECT_FALSE(Dib::DrawRectShape(&empty, &p, 0, 0, 10, 10));
    EXPECT_FALSE(Dib::DrawPolygonShape(&empty, &p, points, 4));
    EXPECT_FALSE(Dib::DrawRoundRectShape(&empty, &p, 0, 0, 10, 10));
    EXPECT_FALSE(Dib::DrawEllipseShape(&empty, &p, 0, 0, 10, 10));
    EXPECT_FALSE(Dib::DrawBezierShape(&empty, &p, points, 4));
}

namespace {

// Border of the curved builders composed from GDI's calls and the tracer:
// winding fill, the given cap and join bits; figures are drawn by trace on
// a Line with the border style's pattern.
template <typename Trace> HRGN CurvedBorder(Composer &gdi, const PntShapeProps &p, DWORD bits, Trace trace)
{
    Line line;
    int pattern[8];
    const int entries = BuildDashPattern(pattern, p.borderWidth, DWORD(p.borderStyle));
    line.SetPattern(pattern, DWORD(entries));
    return gdi.Widened(p.borderWidth, bits, WINDING, [&](HDC d) { trace(line, d); }, entries > 0);
}

void EllipseQuarters(Line &line, HDC d, const RECT &box)
{
    POINT e[13];
    EllipseBezierPoints(box.left, box.top, box.right, box.bottom, e);
    for (int q = 0; q < 4; ++q) {
        line.MoveTo(e[3 * q].x, e[3 * q].y, d);
        line.BezierTo(e[3 * q + 1], e[3 * q + 2], e[3 * q + 3], d);
    }
}

HRGN EllipseInterior(Composer &gdi, const RECT &box)
{
    POINT e[13];
    EllipseBezierPoints(box.left, box.top, box.right, box.bottom, e);
    BeginPath(gdi.dc);
    PolyBezier(gdi.dc, e, 13);
    CloseFigure(gdi.dc);
    EndPath(gdi.dc);
    return PathToRegion(gdi.dc);
}

} // namespace

TEST_F(ShapeBuilders, EllipseIsItsInteriorAndFourWidenedQuarters)
{
    struct Case {
        int borderStyle, width;
        DWORD penStyle, bits; // bits of the pen the border is widened with
    } cases[] = {
        {0, 5, 0x200, 0},       // solid: round caps and joins whatever the pen style says
        {2, 3, 0x200, 0x200},   // dotted: the pen style's caps; a fresh dot at each extreme point
        {4, 1, 0x1100, 0x1100},
    };
    const RECT box = {5, 8, 85, 58};
    for (const Case &c : cases) {
        Surface s(100, 70);
        PntShapeProps p = DefaultShape();
        p.borderStyle = c.borderStyle;
        p.borderWidth = c.width;
        p.borderPenStyle = c.penStyle;
        Rgn got(Dib::DrawEllipseShape(&s.dib, &p, box.left, box.top, box.right, box.bottom));
        Composer gdi;
        HRGN want = EllipseInterior(gdi, box);
        Add(want, CurvedBorder(gdi, p, c.bits, [&](Line &line, HDC d) { EllipseQuarters(line, d, box); }));
        EXPECT_TRUE(Same(got, want)) << c.borderStyle << ": " << RegionRects(got) << "\nwant " << RegionRects(want);
        DeleteObject(want);
    }
}

TEST_F(ShapeBuilders, RoundRectPatternRunsOnAroundTheCorners)
{
    // Corners below the border width are square: the outline is the
    // rectangle, traced as one figure (unlike the rectangle's four edges).
    Surface s(100, 80);
    PntShapeProps p = DefaultShape();
    p.interiorStyle = 0;
    p.borderStyle = 3;
    p.borderWidth = 2;
    p.cornerWidth = 1;
    p.cornerHeight = 1;
    Rgn got(Dib::DrawRoundRectShape(&s.dib, &p, 10, 10, 63, 47));
    Composer gdi;
    HRGN want = CurvedBorder(gdi, p, p.borderPenStyle, [](Line &line, HDC d) {
        line.MoveTo(10, 10, d);
        line.LineTo(63, 10, d);
        line.LineTo(63, 47, d);
        line.LineTo(10, 47, d);
        line.LineTo(10, 10, d);
    });
    EXPECT_TRUE(Same(got, want)) << RegionRects(got) << "\nwant " << RegionRects(want);
    DeleteObject(want);
    Rgn rectangle(Dib::DrawRectShape(&s.dib, &p, 10, 10, 63, 47));
    EXPECT_FALSE(Same(got, rectangle)); // there the pattern restarts at every corner
}

TEST_F(ShapeBuilders, RoundRectCornersAreClamped)
{
    // Interiors only (border style 11), so that the corners alone differ.
    auto interior = [](int cw, int ch, int width) {
        Surface s(120, 80);
        PntShapeProps p = DefaultShape();
        p.borderStyle = 11;
        p.borderWidth = width;
        p.cornerWidth = cw;
        p.cornerHeight = ch;
        return Dib::DrawRoundRectShape(&s.dib, &p, 10, 10, 110, 70);
    };
    Rgn signIgnored(interior(-40, 20, 1)), corner(interior(40, 20, 1));
    EXPECT_TRUE(Same(signIgnored, corner));
    RECT top;
    ASSERT_NE(GetRgnBox(corner, &top), ERROR);
    // The top side runs between the two corner ellipses, 20 in from each end.
    DWORD size = GetRegionData(corner, 0, nullptr);
    std::vector<BYTE> data(size);
    GetRegionData(corner, size, reinterpret_cast<RGNDATA *>(data.data()));
    const RECT first = *reinterpret_cast<const RECT *>(reinterpret_cast<RGNDATA *>(data.data())->Buffer);
    EXPECT_EQ(first.top, 10);
    EXPECT_NEAR(first.left, 30, 2);
    EXPECT_NEAR(first.right, 90, 2);

    Rgn square(interior(-40, 20, 25)); // 20 < 25: both corners square
    Composer gdi;
    HRGN rectangle = gdi.Polygon({{10, 10}, {110, 10}, {110, 70}, {10, 70}});
    EXPECT_TRUE(Same(square, rectangle)) << RegionRects(square);
    DeleteObject(rectangle);

    Rgn wide(interior(500, 20, 1)), full(interior(100, 20, 1)); // limited to the width
    EXPECT_TRUE(Same(wide, full));
    EXPECT_FALSE(Same(wide, corner));
}

TEST_F(ShapeBuilders, SolidBezierGetsRoundCapsWhateverThePenStyle)
{
    const POINT points[4] = {{10, 20}, {30, 20}, {50, 20}, {70, 20}};
    struct Case {
        int borderStyle;
        DWORD bits;
    } cases[] = {{0, 0}, {1, 0x200}};
    for (const Case &c : cases) {
        Surface s(80, 40);
        PntShapeProps p = DefaultShape();
        p.borderWidth = 9;
        p.borderPenStyle = 0x200; // flat
        p.borderStyle = c.borderStyle;
        Rgn got(Dib::DrawBezierShape(&s.dib, &p, points, 4));
        Composer gdi;
        HRGN want = CurvedBorder(gdi, p, c.bits, [&](Line &line, HDC d) {
            line.MoveTo(points[0].x, points[0].y, d);
            line.BezierTo(points[1], points[2], points[3], d);
        });
        EXPECT_TRUE(Same(got, want)) << c.borderStyle << ": " << RegionRects(got) << "\nwant " << RegionRects(want);
        DeleteObject(want);
    }
    // The solid line keeps the pen style's caps: flat ends at 10 and 70.
    Surface s(80, 40);
    PntShapeProps p = DefaultShape();
    p.borderWidth = 9;
    p.borderPenStyle = 0x200;
    Rgn line(Dib::DrawLineShape(&s.dib, &p, 10, 20, 70, 20));
    Rgn bezier(Dib::DrawBezierShape(&s.dib, &p, points, 4));
    EXPECT_EQ(RegionBox(line).left, 10);
    EXPECT_LT(RegionBox(bezier).left, 10);
}

TEST_F(ShapeBuilders, BezierPointCountsAreThreeNPlusOne)
{
    std::vector<POINT> points;
    for (int i = 0; i < 10; ++i) points.push_back({5 + 7 * i, i % 2 ? 10 : 40});
    struct Case {
        int count;
        bool drawn;
    } cases[] = {{4, true}, {7, true}, {10, true}, {0, false}, {5, false}, {1, false}, {-2, false}};
    for (const Case &c : cases) {
        Surface s(80, 50);
        PntShapeProps p = DefaultShape();
        Rgn got(Dib::DrawBezierShape(&s.dib, &p, points.data(), c.count));
        EXPECT_EQ(got.h != nullptr, c.drawn) << c.count;
    }
}

TEST_F(ShapeBuilders, CurvedShapesFailOnAnUnusableBrushAndDropAMissingBorder)
{
    const POINT points[4] = {{10, 20}, {30, 5}, {50, 35}, {70, 20}};
    struct Case {
        int interiorStyle, borderStyle, brushKind;
        bool interiorOnly; // else null
    } cases[] = {
        {0, 11, 0, false},
        {1, 11, 0, true},
        {1, 0, 2, false},
        {1, 0, 1, false}, // pattern brush without a pattern
    };
    const RECT box = {10, 10, 70, 50};
    for (const Case &c : cases) {
        Surface s(80, 60);
        PntShapeProps p = DefaultShape();
        p.interiorStyle = c.interiorStyle;
        p.borderStyle = c.borderStyle;
        p.borderBrushKind = c.brushKind;
        p.cornerWidth = p.cornerHeight = 16;
        Rgn ellipse(Dib::DrawEllipseShape(&s.dib, &p, box.left, box.top, box.right, box.bottom));
        Rgn roundRect(Dib::DrawRoundRectShape(&s.dib, &p, box.left, box.top, box.right, box.bottom));
        Rgn bezier(Dib::DrawBezierShape(&s.dib, &p, points, 4));
        Rgn line(Dib::DrawLineShape(&s.dib, &p, 10, 10, 70, 50));
        EXPECT_FALSE(bezier.h) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
        EXPECT_FALSE(line.h) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
        if (c.interiorOnly) {
            Composer gdi;
            HRGN want = EllipseInterior(gdi, box);
            EXPECT_TRUE(Same(ellipse, want));
            DeleteObject(want);
            EXPECT_TRUE(roundRect.h);
        } else {
            EXPECT_FALSE(ellipse.h) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
            EXPECT_FALSE(roundRect.h) << c.interiorStyle << " " << c.borderStyle << " " << c.brushKind;
        }
    }
}

TEST_F(ShapeBuilders, TiledAndGradientInteriorsAreAnchoredAtTheirBoxes)
{
    ScopedBitmap tile(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) CorePutPixelColor(&tile.bmp, y, x, RGB(60 * x, 60 * y, 7));
    Surface s(30, 30);
    PntShapeProps p = DefaultShape();
    p.borderStyle = 11; // interior alone
    p.interiorStyle = 2;
    p.interiorBitmap = &tile.bmp;
    Rgn tiled(Dib::DrawRectShape(&s.dib, &p, 3, 3, 20, 20));
    ASSERT_TRUE(tiled.h);
    // Tiles start at the surface's corner, the corner of the shape's box.
    for (int y = 3; y < 20; y += 5)
        for (int x = 3; x < 20; x += 3) EXPECT_EQ(s.At(x, y), RGB(60 * (x % 4), 60 * (y % 4), 7)) << x << "," << y;
    EXPECT_EQ(s.At(25, 10), RGB(0, 0, 255));

    Surface g(30, 30);
    p.interiorStyle = 3; // horizontal, black to white
    Rgn gradient(Dib::DrawRectShape(&g.dib, &p, 3, 3, 20, 20));
    ASSERT_TRUE(gradient.h);
    EXPECT_EQ(g.At(3, 10), 0x000000u); // the gradient spans the interior's box
    EXPECT_EQ(g.At(19, 10), 0xFFFFFFu);
    EXPECT_EQ(g.At(25, 10), RGB(0, 0, 255));

    // Without a bitmap to tile the shape has no interior part.
    p.interiorStyle = 2;
    p.interiorBitmap = nullptr;
    Surface n(30, 30);
    EXPECT_FALSE(Dib::DrawRectShape(&n.dib, &p, 3, 3, 20, 20));
    EXPECT_EQ(n.At(10, 10), RGB(0, 0, 255));
}

TEST_F(ShapeBuilders, PatternBorderIsAnchoredAtTheSurfaceOrigin)
{
    DWORD bits[64];
    for (int i = 0; i < 64; ++i) bits[i] = (i % 8) < 4 ? 0xFF0000 : 0x00FF00; // red left, green right
    HBITMAP pattern = CreateBitmap(8, 8, 1, 32, bits);
    Surface s(70, 30);
    PntShapeProps p = DefaultShape();
    p.borderBrushKind = 1;
    p.borderPattern = pattern;
    p.borderWidth = 9;
    Rgn line(Dib::DrawLineShape(&s.dib, &p, 2, 12, 60, 12));
    ASSERT_TRUE(line.h);
    for (int x = 8; x < 54; x += 5) EXPECT_EQ(s.At(x, 12), (x % 8) < 4 ? RGB(255, 0, 0) : RGB(0, 255, 0)) << x;
    DeleteObject(pattern);
}

namespace {

// log2(n) rounded up.
DWORD Log2Ceil(DWORD n)
{
    DWORD k = 0;
    while ((1u << k) < n) ++k;
    return k;
}

} // namespace

// A dashed border on a long outline used to be one path holding every dash,
// and a polygon's border the union of its edges, OR-ed one by one into a
// growing region (quadratic in wine's CombineRgn). Now no path holds more
// than a fixed number of sub-paths, and the pieces merge as a tree.
TEST_F(ShapeBuilders, LongDottedEllipseIsWidenedInBoundedBatchesWithTheSamePixels)
{
    PntShapeProps p = DefaultShape();
    p.interiorStyle = 0;
    p.borderStyle = 2; // 1-pixel dots, gaps of 2
    DWORD paths[2] = {};
    const int sizes[2] = {2000, 4000};
    for (int i = 0; i < 2; ++i) {
        // The geometry reaches far beyond the small surface; only the
        // painting is cut to it.
        Surface s(64, 64);
        const RECT box = {0, 0, sizes[i], sizes[i]};
        Rgn got(Dib::DrawEllipseShape(&s.dib, &p, box.left, box.top, box.right, box.bottom));
        const BorderWork work = LastBorderWork();
        paths[i] = work.paths;
        Composer gdi;
        HRGN onePath = CurvedBorder(gdi, p, p.borderPenStyle, [&](Line &line, HDC d) { EllipseQuarters(line, d, box); });
        EXPECT_TRUE(Same(got, onePath)) << sizes[i];
        DeleteObject(onePath);
        // About pi * size / 3 dots, so size / 64 paths at least.
        EXPECT_LE(work.maxSubPaths, DWORD(Border::kSubPathsPerPath)) << sizes[i];
        EXPECT_GE(work.paths, DWORD(sizes[i] / Border::kSubPathsPerPath)) << sizes[i];
        EXPECT_EQ(work.pieces, work.paths) << sizes[i];
        EXPECT_EQ(work.retraces, 0u) << sizes[i]; // the batches never met
        EXPECT_LE(work.peakRegions, Log2Ceil(work.pieces) + 1) << sizes[i];
    }
    // Twice the outline, twice the paths.
    EXPECT_NEAR(double(paths[1]) / paths[0], 2.0, 0.1);
}

TEST_F(ShapeBuilders, TenThousandEdgesMergeAsATree)
{
    // Edges of about 10 pixels: three dashes each.
    const std::vector<POINT> star = Star(10000, 300, 300, 200, 190);
    struct Case {
        int borderStyle;
        DWORD penStyle;
        DWORD pathsAtMost; // widenings
    } cases[] = {
        {0, 0x100, 10000}, // solid: one path per edge
        {1, 0x000, 10000}, // round caps: one path per edge
        {1, 0x100, 20000}, // square caps: one widening per dash vector of an edge
    };
    for (const Case &c : cases) {
        PntShapeProps p = DefaultShape();
        p.interiorStyle = 0;
        p.borderStyle = c.borderStyle;
        p.borderPenStyle = c.penStyle;
        Surface s(64, 64);
        Rgn got(Dib::DrawPolygonShape(&s.dib, &p, star.data(), int(star.size())));
        ASSERT_TRUE(got.h);
        const BorderWork work = LastBorderWork();
        EXPECT_LE(work.paths, c.pathsAtMost) << c.borderStyle << " " << c.penStyle;
        EXPECT_GE(work.pieces, 10000u) << c.borderStyle << " " << c.penStyle;
        EXPECT_LE(work.maxSubPaths, DWORD(Border::kSubPathsPerPath));
        EXPECT_LE(work.peakRegions, Log2Ceil(work.pieces) + 1);
    }
}

TEST_F(ShapeBuilders, MergedEdgesAreTheUnionOfTheEdgeRegions)
{
    PntShapeProps p = DefaultShape();
    p.interiorStyle = 0;
    p.borderStyle = 3;
    p.borderWidth = 3;
    Surface s(64, 64);
    const std::vector<POINT> star = Star(301, 500, 500, 480, 200);
    Rgn got(Dib::DrawPolygonShape(&s.dib, &p, star.data(), int(star.size())));
    Composer gdi;
    HRGN want = CreateRectRgn(0, 0, 0, 0);
    for (size_t i = 0; i < star.size(); ++i) {
        Line line;
        int pattern[8];
        line.SetPattern(pattern, DWORD(BuildDashPattern(pattern, p.borderWidth, DWORD(p.borderStyle))));
        const POINT a = star[i], b = star[(i + 1) % star.size()];
        Add(want, gdi.Widened(p.borderWidth, p.borderPenStyle, ALTERNATE, [&](HDC d) {
            line.MoveTo(a.x, a.y, d);
            line.LineTo(b.x, b.y, d);
        }));
    }
    EXPECT_TRUE(Same(got, want));
    DeleteObject(want);
}

// Round caps go into paths of bounded batches; square and flat caps into
// moved copies of the dot's region, one widening per dot vector.
TEST_F(ShapeBuilders, LongDottedLineKeepsTheOnePathsPixels)
{
    struct Case {
        DWORD penStyle;
        DWORD pathsAtLeast, pathsAtMost;
    } cases[] = {
        {0x000, 4000 / 9 / Border::kSubPathsPerPath, 4000},
        {0x100, 1, 2}, // dots of one step: (1, 0) or (1, 1)
        {0x200, 1, 2},
    };
    for (const Case &c : cases) {
        PntShapeProps p = DefaultShape();
        p.borderStyle = 7; // dots, gaps of 4w
        p.borderWidth = 2;
        p.borderPenStyle = c.penStyle;
        Surface s(64, 64);
        Rgn got(Dib::DrawLineShape(&s.dib, &p, 3, 5, 4003, 1505));
        const BorderWork work = LastBorderWork();
        EXPECT_GE(work.paths, c.pathsAtLeast) << c.penStyle;
        EXPECT_LE(work.paths, c.pathsAtMost) << c.penStyle;
        EXPECT_LE(work.maxSubPaths, DWORD(Border::kSubPathsPerPath));
        Composer gdi;
        Line line;
        int pattern[8];
        line.SetPattern(pattern, DWORD(BuildDashPattern(pattern, p.borderWidth, DWORD(p.borderStyle))));
        HRGN onePath = gdi.Widened(p.borderWidth, p.borderPenStyle, ALTERNATE, [&](HDC d) {
            line.MoveTo(3, 5, d);
            line.LineTo(4003, 1505, d);
        });
        EXPECT_TRUE(Same(got, onePath)) << c.penStyle;
        DeleteObject(onePath);
    }
}

// Seeded outlines, dashed, the batched border against the one long path:
// large ellipses, rounded rectangles and long lines (their batches keep
// clear of each other) and wiggly poly-Beziers with wide pens (batches meet
// on tight turns and crossings, and the outline is traced again as one
// path). ZAR_SHAPE_CASE=n replays case n alone.
TEST_F(ShapeBuilders, BatchedBordersMatchTheOnePathOnSeededCases)
{
    const char *only = getenv("ZAR_SHAPE_CASE");
    int batchedClear = 0, retraced = 0;
    for (int n = 0; n < 48; ++n) {
        if (only && atoi(only) != n) continue;
        unsigned seed = 2654435761u * unsigned(n + 1);
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(range));
        };
        PntShapeProps p = DefaultShape();
        p.interiorStyle = 0;
        p.borderStyle = 1 + next(10);
        const DWORD caps[] = {0x000, 0x100, 0x200}, joins[] = {0x0000, 0x1000, 0x2000};
        p.borderPenStyle = caps[next(3)] | joins[next(3)];
        Surface s(200, 200);
        Composer gdi;
        HRGN got = nullptr, onePath = nullptr;
        const int kind = n % 4;
        if (kind == 3) { // a long straight line: batches never meet
            p.borderWidth = 1 + next(14);
            const POINT a = {next(100), next(100)}, b = {1000 + next(3000), next(3000)};
            got = Dib::DrawLineShape(&s.dib, &p, a.x, a.y, b.x, b.y);
            Line line;
            int pattern[8];
            line.SetPattern(pattern, DWORD(BuildDashPattern(pattern, p.borderWidth, DWORD(p.borderStyle))));
            onePath = gdi.Widened(p.borderWidth, p.borderPenStyle, ALTERNATE, [&](HDC d) {
                line.MoveTo(a.x, a.y, d);
                line.LineTo(b.x, b.y, d);
            });
        } else if (kind == 2) { // wiggly poly-Bezier
            p.borderWidth = 1 + next(14);
            std::vector<POINT> points;
            for (int i = 0; i < 3 * 40 + 1; ++i) points.push_back({10 + next(180), 10 + next(180)});
            got = Dib::DrawBezierShape(&s.dib, &p, points.data(), int(points.size()));
            onePath = CurvedBorder(gdi, p, p.borderPenStyle, [&](Line &line, HDC d) {
                for (size_t k = 0; k + 3 < points.size(); k += 3) {
                    line.MoveTo(points[k].x, points[k].y, d);
                    line.BezierTo(points[k + 1], points[k + 2], points[k + 3], d);
                }
            });
        } else {
            p.borderWidth = 1 + next(6);
            const RECT box = {next(50), next(50), 600 + next(2400), 600 + next(2400)};
            if (kind == 0) {
                got = Dib::DrawEllipseShape(&s.dib, &p, box.left, box.top, box.right, box.bottom);
                onePath = CurvedBorder(gdi, p, p.borderPenStyle, [&](Line &line, HDC d) { EllipseQuarters(line, d, box); });
            } else {
                p.cornerWidth = p.cornerHeight = 40 + next(400);
                got = Dib::DrawRoundRectShape(&s.dib, &p, box.left, box.top, box.right, box.bottom);
                POINT e[13];
                EllipseBezierPoints(box.left, box.top, box.left + p.cornerWidth, box.top + p.cornerHeight, e);
                const int dx = box.right - box.left - p.cornerWidth, dy = box.bottom - box.top - p.cornerHeight;
                auto at = [&](int i, int mx, int my) { return POINT{e[i].x + mx, e[i].y + my}; };
                const int moveX[4] = {0, dx, dx, 0}, moveY[4] = {0, 0, dy, dy};
                onePath = CurvedBorder(gdi, p, p.borderPenStyle, [&](Line &line, HDC d) {
                    line.MoveTo(e[0].x, e[0].y, d);
                    for (int q = 0; q < 4; ++q) {
                        line.BezierTo(at(3 * q + 1, moveX[q], moveY[q]), at(3 * q + 2, moveX[q], moveY[q]),
                                      at(3 * q + 3, moveX[q], moveY[q]), d);
                        const POINT nextStart = at(3 * ((q + 1) % 4), moveX[(q + 1) % 4], moveY[(q + 1) % 4]);
                        line.LineTo(nextStart.x, nextStart.y, d);
                    }
                });
            }
        }
        const BorderWork work = LastBorderWork();
        if (work.retraces) ++retraced;
        else if (work.paths > 1) ++batchedClear;
        EXPECT_TRUE(Same(got, onePath)) << "case " << n << ": style " << p.borderStyle << ", width "
                                        << p.borderWidth << ", paths " << work.paths;
        if (got) CoreDeleteObject(got, ZAR_HERE);
        DeleteObject(onePath);
    }
    if (!only) {
        EXPECT_GE(batchedClear, 30); // most ellipses, rounded rectangles and lines
        EXPECT_GE(retraced, 10);     // the wiggles
    }
}

// The polygon's interior comes from the display library's converter, not
// from the path: on seeded self-crossing polygons (repeated and collinear
// points among them) it must be the region PathToRegion makes of the path.
// A poly-Bezier of more than 64 segments is bordered in outlines of 64
// segments whose regions are united: where no two pieces overlap with
// windings that cancel, that is the one long path's region. A wave of 200
// arches along a row, solid and dashed, round and square caps.
TEST_F(ShapeBuilders, LongBezierIsTheOnePathOfItsSegments)
{
    std::vector<POINT> curve = {{5, 30}};
    for (int k = 0; k < 200; ++k) {
        const LONG x = 5 + k * 24, up = k % 2 ? 20 : -20;
        curve.push_back({x + 6, 30 + up});
        curve.push_back({x + 18, 30 + up + (k % 3) * 3});
        curve.push_back({x + 24, 30});
    }
    for (int style : {0, 1}) {
        for (DWORD caps : {0x000u, 0x100u}) {
            PntShapeProps p = DefaultShape();
            p.interiorStyle = 0;
            p.borderStyle = style;
            p.borderWidth = 3;
            p.borderPenStyle = caps;
            Surface s(4820, 60);
            Rgn got(Dib::DrawBezierShape(&s.dib, &p, curve.data(), int(curve.size())));
            Composer gdi;
            HRGN want = CurvedBorder(gdi, p, style == 0 ? 0 : caps, [&](Line &line, HDC d) {
                for (size_t k = 0; k + 3 < curve.size(); k += 3) {
                    line.MoveTo(curve[k].x, curve[k].y, d);
                    line.BezierTo(curve[k + 1], curve[k + 2], curve[k + 3], d);
                }
            });
            EXPECT_TRUE(Same(got, want)) << style << " " << caps;
            DeleteObject(want);
        }
    }
}

TEST_F(ShapeBuilders, PolygonInteriorIsThePathsRegion)
{
    for (int n = 0; n < 40; ++n) {
        unsigned seed = 40503u * unsigned(n + 7);
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(range));
        };
        std::vector<POINT> points;
        const int count = 3 + next(n < 20 ? 8 : 300);
        for (int i = 0; i < count; ++i) {
            if (i && next(6) == 0) points.push_back(points.back()); // a repeated point
            else if (i > 1 && next(6) == 0) // a point on the line through the last two
                points.push_back({2 * points[i - 1].x - points[i - 2].x, 2 * points[i - 1].y - points[i - 2].y});
            else points.push_back({next(300) - 20, next(240) - 20});
        }
        Surface s(260, 200);
        PntShapeProps p = DefaultShape();
        p.borderStyle = 11;
        Rgn got(Dib::DrawPolygonShape(&s.dib, &p, points.data(), int(points.size())));
        Composer gdi;
        HRGN path = gdi.Polygon(points);
        EXPECT_TRUE(Same(got, path)) << "case " << n << ", " << points.size() << " points";
        DeleteObject(path);
    }
}

// Coordinates and pens beyond GDI's coordinate space are refused before any
// path is made (wine's region code misbehaves on them).
TEST_F(ShapeBuilders, GeometryBeyondGdiSpaceDrawsNothing)
{
    Surface s(40, 40);
    PntShapeProps p = DefaultShape();
    const int beyond = (1 << 27) + 1;
    const POINT points[4] = {{0, 0}, {beyond, 0}, {beyond, 10}, {0, 10}};
    EXPECT_FALSE(Dib::DrawLineShape(&s.dib, &p, 0, 0, beyond, 5));
    EXPECT_FALSE(Dib::DrawRectShape(&s.dib, &p, -beyond, 0, 10, 10));
    EXPECT_FALSE(Dib::DrawPolygonShape(&s.dib, &p, points, 4));
    EXPECT_FALSE(Dib::DrawRoundRectShape(&s.dib, &p, 0, 0, 10, beyond));
    EXPECT_FALSE(Dib::DrawEllipseShape(&s.dib, &p, 0, -beyond, 10, 10));
    EXPECT_FALSE(Dib::DrawBezierShape(&s.dib, &p, points, 4));
    p.borderWidth = beyond; // a pen too wide: no border
    EXPECT_FALSE(Dib::DrawLineShape(&s.dib, &p, 0, 0, 30, 5));
    Rgn interior(Dib::DrawRectShape(&s.dib, &p, 5, 5, 30, 30));
    EXPECT_EQ(RegionBox(interior), (RECT{5, 5, 30, 30}));
    EXPECT_EQ(s.At(20, 20), 0xFFFFFFu);
}

// A hairpin: the curve runs out for about one batch of dashes and comes
// back over them 8 pixels lower, with a pen 12 wide, then goes on. The
// second batch meets the first (its neighbour), and the outline must become
// one path.
TEST_F(ShapeBuilders, BatchMeetingTheFirstMakesOnePath)
{
    PntShapeProps p = DefaultShape();
    p.interiorStyle = 0;
    p.borderStyle = 1; // dashes of 24, gaps of 24
    p.borderWidth = 12;
    p.borderPenStyle = 0x200;
    const POINT points[4] = {{0, 20}, {4096, 20}, {4096, 28}, {-3000, 28}};
    Surface s(64, 64);
    Rgn got(Dib::DrawBezierShape(&s.dib, &p, points, 4));
    const BorderWork work = LastBorderWork();
    EXPECT_EQ(work.retraces, 1u);
    Composer gdi;
    HRGN onePath = CurvedBorder(gdi, p, p.borderPenStyle, [&](Line &line, HDC d) {
        line.MoveTo(points[0].x, points[0].y, d);
        line.BezierTo(points[1], points[2], points[3], d);
    });
    EXPECT_TRUE(Same(got, onePath)) << "paths " << work.paths;
    DeleteObject(onePath);
}

// What the straight dashes rest on: a segment widened with square or flat
// caps gives the region of the same segment at the origin, moved by its
// integer start, for every direction, pen width and position.
TEST_F(ShapeBuilders, WidenedSegmentMovesWithItsEnds)
{
    Composer gdi;
    unsigned seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(range));
    };
    for (int n = 0; n < 300; ++n) {
        const POINT v = {next(41) - 20, next(41) - 20}, at = {next(4000) - 2000, next(4000) - 2000};
        const int width = 1 + next(12);
        const DWORD cap = next(2) ? PS_ENDCAP_SQUARE : PS_ENDCAP_FLAT;
        HRGN origin = gdi.WidenedLine({0, 0}, v, width, cap);
        HRGN moved = gdi.WidenedLine(at, {at.x + v.x, at.y + v.y}, width, cap);
        OffsetRgn(origin, at.x, at.y);
        EXPECT_TRUE(Same(origin, moved)) << "(" << v.x << "," << v.y << ") at (" << at.x << "," << at.y
                                         << "), width " << width << ", cap " << cap;
        DeleteObject(origin);
        DeleteObject(moved);
    }
}

// The mask union of many small rectangles covers exactly the pixels the
// region builder gives for the same rectangles, one at a time: overlapping,
// touching, empty and far-apart rectangles, negative coordinates, and a box
// too large for a mask.
TEST_F(ShapeBuilders, RectUnionIsTheBuildersUnion)
{
    std::mt19937 random(28);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    struct Case {
        const char *name;
        int count, spread, size;
        LONG offset;
    } cases[] = {
        {"none", 0, 0, 0, 0},
        {"one", 1, 50, 9, 0},
        {"dashes of a border", 4000, 400, 7, 0},
        {"sparse, negative", 300, 3000, 20, -5000},
        {"box beyond a mask", 50, 200, 5, 1 << 26},
    };
    for (const Case &c : cases) {
        RectUnion sink;
        std::vector<RECT> rects;
        for (int i = 0; i < c.count; ++i) {
            const LONG x = c.offset + draw(-c.spread, c.spread), y = draw(-c.spread, c.spread);
            const RECT r = {x, y, x + draw(0, c.size), y + draw(0, c.size)}; // some empty
            // Half of the last case at the far end, half near the origin.
            const RECT moved = c.offset > (1 << 25) && i % 2 ? RECT{r.left - c.offset, r.top, r.right - c.offset, r.bottom} : r;
            rects.push_back(moved);
            ASSERT_TRUE(sink.Add(moved));
        }
        Rgn got(sink.Finish());
        Rgn want(RectUnion::Reference(rects.data(), DWORD(rects.size())));
        ASSERT_TRUE(got.h && want.h) << c.name;
        EXPECT_TRUE(Same(got.h, want.h)) << c.name << ": " << RegionRects(got.h) << "\nwant " << RegionRects(want.h);
        RECT box;
        EXPECT_EQ(GetRgnBox(got.h, &box) == NULLREGION, c.count == 0) << c.name;
    }
}
