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

#include "DibShapeParts.h"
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
    Surface(int w, int h, COLORREF colour = RGB(0, 0, 255))
    {
        Dib::Create(&dib, nullptr, w, h, nullptr, nullptr);
        Dib::FillColor(&dib, GetRValue(colour), GetGValue(colour), GetBValue(colour));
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
    // trace draws the path; bits are the cap and join bits of the pen.
    template <typename Trace> HRGN Widened(int width, DWORD bits, int fillMode, Trace trace)
    {
        const LOGBRUSH solid = {BS_SOLID, 0, 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_INSIDEFRAME | bits, width, &solid, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        const int mode = SetPolyFillMode(dc, fillMode);
        BeginPath(dc);
        trace(dc);
        EndPath(dc);
        WidenPath(dc);
        HRGN region = PathToRegion(dc);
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

bool Same(HRGN a, HRGN b) { return a && b && EqualRgn(a, b); }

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
