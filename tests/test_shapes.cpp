// The six draw-shape exports as a host calls them: V_PntDrawShapeLine,
// V_PntDrawShapeRectangle, V_PntDrawShapeRoundRect, V_PntDrawShapeEllipse,
// V_PntDrawShapePolygon and V_PntDrawShapePolyBezier — the caller's RECT,
// the mapping onto both kinds of target, the box test, the output rectangle
// told before and after, opacity, texture phase, clip region, and bad input.
// Where the library composes regions, the pixels it changed are compared
// with the region GDI's own calls give (EqualRgn).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "VShape.h"

namespace {

const COLORREF kBackground = RGB(0, 128, 0);

using PixelAt = std::function<COLORREF(int, int)>;

PixelAt Of(const BitmapRecord *b)
{
    return [b](int x, int y) { return CoreGetPixelColor(b, y, x); };
}

PixelAt Of(const HostDC &d)
{
    return [&d](int x, int y) { return d.At(x, y); };
}

// The first colour other than the background along row y from x0 towards x1
// (the background when there is none): what meets the eye coming from outside.
COLORREF FirstPainted(const PixelAt &at, int y, int x0, int x1)
{
    for (int x = x0; x != x1; x += x1 > x0 ? 1 : -1)
        if (at(x, y) != kBackground) return at(x, y);
    return kBackground;
}

std::vector<COLORREF> Snapshot(const PixelAt &at, int w, int h)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(at(x, y));
    return out;
}

// The pixels that differ between two snapshots, as a GDI region.
HRGN ChangedRegion(const std::vector<COLORREF> &before, const std::vector<COLORREF> &after, int w, int h)
{
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            if (before[size_t(y) * w + x] == after[size_t(y) * w + x]) {
                ++x;
                continue;
            }
            int x0 = x;
            while (x < w && before[size_t(y) * w + x] != after[size_t(y) * w + x]) ++x;
            HRGN run = CreateRectRgn(x0, y, x, y + 1);
            CombineRgn(all, all, run, RGN_OR);
            DeleteObject(run);
        }
    return all;
}

// The box GDI gives the outline through points, widened with a solid pen of
// the width: what the library measures a shape by.
RECT WidenedBox(const std::vector<POINT> &outline, bool closed, int width)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, width, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    BeginPath(dc);
    MoveToEx(dc, outline[0].x, outline[0].y, nullptr);
    for (size_t i = 1; i < outline.size(); ++i) LineTo(dc, outline[i].x, outline[i].y);
    if (closed) CloseFigure(dc);
    EndPath(dc);
    WidenPath(dc);
    HRGN region = PathToRegion(dc);
    RECT box = {0, 0, 0, 0};
    GetRgnBox(region, &box);
    DeleteObject(region);
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteDC(dc);
    return box;
}

RECT WidenedRectBox(RECT r, int width)
{
    return WidenedBox({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}},
                      false, width);
}

class ShapeTest : public ToolTest<PntShapeProps, PntGroupShape> {
protected:
    void Extents(RECT r) { ASSERT_EQ(V_PntSetDCExtents(h, &r), PNT_SUCCESS); }
    void Zoom(int zoom, int dx = 0, int dy = 0)
    {
        PntTransform t = {zoom, dx, dy};
        ASSERT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
    }
};

// ---- The caller's rectangle and the output rectangle ---------------------------

TEST_F(ShapeTest, RectangleGivenBackwardsIsNormalisedForTheCaller)
{
    ScopedBitmap bmp(200, 100, 24, kBackground);
    Target(&bmp);
    RECT r = {100, 80, 10, 20};
    EXPECT_EQ(V_PntDrawShapeRectangle(h, nullptr, &r), PNT_SUCCESS);
    EXPECT_EQ(r, (RECT{10, 20, 100, 80}));
    // Default properties: white interior, black border of width 1.
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 50, 50), RGB(255, 255, 255));
    EXPECT_EQ(FirstPainted(Of(&bmp.bmp), 50, 0, 50), RGB(0, 0, 0));
    EXPECT_EQ(FirstPainted(Of(&bmp.bmp), 50, 199, 50), RGB(0, 0, 0));
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 10, 5), kBackground);
    ExpectNotes(PNT_TARGET_BITMAP, WidenedRectBox({10, 20, 100, 80}, 1));
}

// The output rectangle reached the host as (left, top, width, height); it is
// a RECT, and it holds every pixel the call changed.
TEST_F(ShapeTest, OutputRectangleIsARectHoldingEveryChangedPixel)
{
    ScopedBitmap bmp(300, 200, 24, kBackground);
    Target(&bmp);
    PntShapeProps p = Props();
    p.borderWidth = 7;
    Set(p);
    const auto before = Snapshot(Of(&bmp.bmp), 300, 200);
    RECT r = {150, 120, 220, 180};
    EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
    const RECT box = WidenedRectBox(r, 7);
    ExpectNotes(PNT_TARGET_BITMAP, box);
    HRGN changed = ChangedRegion(before, Snapshot(Of(&bmp.bmp), 300, 200), 300, 200);
    RECT changedBox;
    GetRgnBox(changed, &changedBox);
    RECT inside;
    UnionRect(&inside, &changedBox, &box);
    EXPECT_EQ(inside, box) << "changed " << changedBox;
    DeleteObject(changed);
}

TEST_F(ShapeTest, ZoomTwoHundredOnADCTargetPaintsAtDisplayScale)
{
    HostDC host(240, 240, kBackground);
    Extents({0, 0, 240, 240});
    Zoom(200);
    RECT r = {20, 20, 120, 120};
    EXPECT_EQ(V_PntDrawShapeRectangle(h, host.dc, &r), PNT_SUCCESS);
    // Measured and painted as (10, 10, 60, 60); written at twice that size.
    const RECT box = WidenedRectBox({10, 10, 60, 60}, 1);
    const LONG w = box.right - box.left, hgt = box.bottom - box.top;
    ExpectNotes(PNT_TARGET_DC, {2 * box.left, 2 * box.top, 2 * box.left + 2 * w, 2 * box.top + 2 * hgt});
    EXPECT_EQ(host.At(70, 70), RGB(255, 255, 255));
    EXPECT_EQ(FirstPainted(Of(host), 70, 0, 70), RGB(0, 0, 0));
    EXPECT_EQ(FirstPainted(Of(host), 70, 239, 70), RGB(0, 0, 0));
    EXPECT_EQ(host.At(10, 10), kBackground);
    EXPECT_EQ(host.At(150, 150), kBackground);
}

// At zoom 200 the work surface is scaled with its region: every changed
// display pixel is one of the 2 x 2 blocks of a pixel painted at zoom 100.
TEST_F(ShapeTest, ZoomedRegionIsThePlainRegionScaledByGdi)
{
    PntShapeProps p = Props();
    p.borderWidth = 3;
    p.interiorColor = RGB(250, 10, 10);
    Set(p);
    std::vector<POINT> star = {{40, 5}, {70, 70}, {5, 30}, {75, 30}, {10, 70}};
    HRGN plain, zoomed;
    {
        HostDC host(100, 100, kBackground);
        Extents({0, 0, 100, 100});
        const auto before = Snapshot(Of(host), 100, 100);
        ASSERT_EQ(V_PntDrawShapePolygon(h, host.dc, star.data(), 5), PNT_SUCCESS);
        plain = ChangedRegion(before, Snapshot(Of(host), 100, 100), 100, 100);
    }
    {
        HostDC host(200, 200, kBackground);
        Extents({0, 0, 200, 200});
        Zoom(200);
        for (POINT &q : star) q = {q.x * 2, q.y * 2};
        const auto before = Snapshot(Of(host), 200, 200);
        ASSERT_EQ(V_PntDrawShapePolygon(h, host.dc, star.data(), 5), PNT_SUCCESS);
        zoomed = ChangedRegion(before, Snapshot(Of(host), 200, 200), 200, 200);
    }
    DWORD size = GetRegionData(plain, 0, nullptr);
    std::vector<BYTE> data(size);
    GetRegionData(plain, size, reinterpret_cast<RGNDATA *>(data.data()));
    XFORM twice = {2, 0, 0, 2, 0, 0};
    HRGN scaled = ExtCreateRegion(&twice, size, reinterpret_cast<RGNDATA *>(data.data()));
    EXPECT_TRUE(SameRegion(zoomed, scaled)) << RegionRects(zoomed) << "\nvs\n" << RegionRects(scaled);
    DeleteObject(scaled);
    DeleteObject(plain);
    DeleteObject(zoomed);
}

TEST_F(ShapeTest, OffsetsMoveALineOnABitmapTarget)
{
    ScopedBitmap bmp(100, 60, 24, kBackground);
    Target(&bmp);
    Zoom(100, 10, 20);
    EXPECT_EQ(V_PntDrawShapeLine(h, nullptr, 0, 0, 50, 0), PNT_SUCCESS);
    for (int x = 11; x < 60; ++x) EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 20, x), RGB(0, 0, 0)) << x;
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 20, 5), kBackground);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 20, 65), kBackground);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 25, 30), kBackground);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 0, 0), kBackground);
}

// ---- What is drawn, and what is told ---------------------------------------------

TEST_F(ShapeTest, BoxOutsideTheBitmapIsRefusedUntold)
{
    ScopedBitmap bmp(50, 50, 24, kBackground);
    Target(&bmp);
    RECT r = {100, 100, 150, 150};
    EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntDrawShapeLine(h, nullptr, -50, -10, -10, -40), PNT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(notes.empty());
}

// A box reaching past the target's top-left corner: the result surface is
// filled from the target where the target is, so the box's pixels outside
// the shape keep their colours on both kinds of target.
TEST_F(ShapeTest, BoxOverTheTargetsCornerKeepsThePixelsBesideTheShape)
{
    RECT r = {-30, -30, 40, 40};
    {
        ScopedBitmap bmp(60, 60, 24, kBackground);
        Target(&bmp);
        ASSERT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
        EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 38, 38), kBackground); // corner of the box, outside the ellipse
        EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 2, 2), RGB(255, 255, 255));
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    }
    HostDC host(60, 60, kBackground);
    Extents({0, 0, 60, 60});
    r = {-30, -30, 40, 40};
    ASSERT_EQ(V_PntDrawShapeEllipse(h, host.dc, &r), PNT_SUCCESS);
    EXPECT_EQ(host.At(38, 38), kBackground);
    EXPECT_EQ(host.At(2, 2), RGB(255, 255, 255));
}

TEST_F(ShapeTest, OpacityZeroTellsTwiceAndKeepsThePixels)
{
    ScopedBitmap bmp(80, 60, 24, kBackground);
    Target(&bmp);
    PntShapeProps p = Props();
    p.transparency = 255;
    Set(p);
    const auto before = Snapshot(Of(&bmp.bmp), 80, 60);
    RECT r = {10, 10, 70, 50};
    EXPECT_EQ(V_PntDrawShapeRoundRect(h, nullptr, &r), PNT_SUCCESS);
    EXPECT_EQ(Snapshot(Of(&bmp.bmp), 80, 60), before);
    ExpectNotes(PNT_TARGET_BITMAP, WidenedRectBox(r, 1));
}

TEST_F(ShapeTest, HalfOpacityBlendsInsideTheShapeOnly)
{
    ScopedBitmap bmp(80, 60, 24, RGB(0, 100, 255));
    Target(&bmp);
    PntShapeProps p = Props();
    p.interiorColor = RGB(255, 0, 255);
    p.transparency = 127; // opacity 128
    Set(p);
    RECT r = {10, 10, 70, 50};
    EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
    // n = ((s - d) * 128 + d * 256) >> 8 per channel.
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 30, 40), RGB(127, 50, 255));
    // The box's corner lies outside the ellipse.
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 11, 11), RGB(0, 100, 255));
}

TEST_F(ShapeTest, ClipRegionLimitsThePixelsButNotTheNotification)
{
    ScopedBitmap bmp(100, 80, 24, kBackground);
    Target(&bmp);
    const auto before = Snapshot(Of(&bmp.bmp), 100, 80);
    RECT r = {10, 10, 90, 70};
    ASSERT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
    HRGN unclipped = ChangedRegion(before, Snapshot(Of(&bmp.bmp), 100, 80), 100, 80);
    const std::vector<Notice> told = notes;
    notes.clear();

    ScopedBitmap again(100, 80, 24, kBackground);
    Target(&again);
    HRGN clip = CreateEllipticRgn(0, 0, 60, 50);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    r = {10, 10, 90, 70};
    ASSERT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
    HRGN clipped = ChangedRegion(before, Snapshot(Of(&again.bmp), 100, 80), 100, 80);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(expected, unclipped, clip, RGN_AND);
    EXPECT_TRUE(SameRegion(clipped, expected)) << RegionRects(clipped) << "\nvs\n" << RegionRects(expected);
    ASSERT_EQ(told.size(), 2u);
    ExpectNotes(PNT_TARGET_BITMAP, told[0].rect);
    for (HRGN g : {unclipped, clip, clipped, expected}) DeleteObject(g);
}

// ---- Point counts --------------------------------------------------------------

TEST_F(ShapeTest, PolygonNeedsFourPointsATriangleRepeatsItsFirst)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    const POINT triangle[] = {{10, 50}, {30, 10}, {50, 50}, {10, 50}};
    EXPECT_EQ(V_PntDrawShapePolygon(h, nullptr, triangle, 3), PNT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(V_PntDrawShapePolygon(h, nullptr, triangle, 4), PNT_SUCCESS);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 40, 30), RGB(255, 255, 255));
}

TEST_F(ShapeTest, BezierTakesThreeNPlusOnePoints)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    const POINT curve[] = {{5, 50}, {20, 0}, {40, 0}, {55, 50}, {40, 55}, {20, 55}, {5, 50}};
    EXPECT_EQ(V_PntDrawShapePolyBezier(h, nullptr, curve, 4), PNT_SUCCESS);
    EXPECT_EQ(notes.size(), 2u);
    notes.clear();
    for (int count : {0, 2, 3, 5, 6}) {
        EXPECT_EQ(V_PntDrawShapePolyBezier(h, nullptr, curve, count), PNT_ERR_INVALID_PARAMETER) << count;
    }
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(V_PntDrawShapePolyBezier(h, nullptr, curve, 7), PNT_SUCCESS);
}

// ---- Long outlines ----------------------------------------------------------------

// Outlines of many edges are measured piece by piece (one path of them costs
// wine far more than its length); the box is still that of the whole
// widened outline as GDI gives it, up to a pixel of GDI's rounding where a
// piece's cap stands for the outline's join.
void ExpectNearlyTheBox(const std::vector<Notice> &notes, RECT whole)
{
    ASSERT_EQ(notes.size(), 2u);
    const RECT r = notes[0].rect;
    EXPECT_EQ(notes[1].rect, r);
    EXPECT_LE(std::abs(r.left - whole.left), 1) << r << " vs " << whole;
    EXPECT_LE(std::abs(r.top - whole.top), 1) << r << " vs " << whole;
    EXPECT_LE(std::abs(r.right - whole.right), 1) << r << " vs " << whole;
    EXPECT_LE(std::abs(r.bottom - whole.bottom), 1) << r << " vs " << whole;
}

TEST_F(ShapeTest, LongPolygonIsMeasuredAsItsWholeOutline)
{
    ScopedBitmap bmp(300, 300, 24, kBackground);
    Target(&bmp);
    PntShapeProps p = Props();
    p.borderWidth = 4;
    Set(p);
    std::vector<POINT> star;
    for (int i = 0; i < 301; ++i) {
        const double a = i * 2 * 3.14159265358979 / 301, radius = i % 2 ? 60 : 130;
        star.push_back({150 + LONG(radius * std::cos(a)), 150 + LONG(radius * std::sin(a))});
    }
    ASSERT_EQ(V_PntDrawShapePolygon(h, nullptr, star.data(), int(star.size())), PNT_SUCCESS);
    ExpectNearlyTheBox(notes, WidenedBox(star, true, 4));
}

TEST_F(ShapeTest, LongBezierIsMeasuredAsItsWholeCurve)
{
    ScopedBitmap bmp(300, 300, 24, kBackground);
    Target(&bmp);
    PntShapeProps p = Props();
    p.borderWidth = 3;
    Set(p);
    // 100 segments winding down and across the bitmap.
    std::vector<POINT> curve = {{10, 10}};
    for (int k = 0; k < 100; ++k) {
        const LONG x = 10 + (k % 10) * 28, y = 10 + (k / 10) * 28;
        curve.push_back({x + 9, y - 8});
        curve.push_back({x + 19, y + 36});
        curve.push_back({x + 28, y + (k % 3) * 5});
    }
    ASSERT_EQ(V_PntDrawShapePolyBezier(h, nullptr, curve.data(), int(curve.size())), PNT_SUCCESS);
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    BeginPath(dc);
    PolyBezier(dc, curve.data(), DWORD(curve.size()));
    EndPath(dc);
    WidenPath(dc);
    HRGN whole = PathToRegion(dc);
    RECT box;
    GetRgnBox(whole, &box);
    DeleteObject(whole);
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteDC(dc);
    InflateRect(&box, 1, 1); // the Bezier's box grows by borderWidth / 2
    ExpectNearlyTheBox(notes, box);
}

// A long poly-Bezier costs what its segments cost, not their square: 30,001
// points (10,000 segments) over a 64 x 48 bitmap within a second of the
// thread's time (wall time moves with the machine's load).
TEST_F(ShapeTest, LongBezierIsDrawnInTime)
{
    ScopedBitmap bmp(64, 48, 24, kBackground);
    Target(&bmp);
    std::vector<POINT> curve;
    unsigned seed = 7;
    for (int i = 0; i < 30001; ++i) {
        seed = seed * 1103515245u + 12345u;
        const LONG x = LONG((seed >> 8) % 64);
        seed = seed * 1103515245u + 12345u;
        curve.push_back({x, LONG((seed >> 8) % 48)});
    }
    const double start = ThreadCpuMs();
    ASSERT_EQ(V_PntDrawShapePolyBezier(h, nullptr, curve.data(), int(curve.size())), PNT_SUCCESS);
    EXPECT_LT(ThreadCpuMs() - start, 1000.0);
    ExpectNotes(PNT_TARGET_BITMAP, {0, 0, 64, 48});
    EXPECT_NE(Snapshot(Of(&bmp.bmp), 64, 48), std::vector<COLORREF>(64 * 48, kBackground));
}

// A shape box far larger than the target is worked on only where it shows.
// The pixels there are those of the whole box: the same shapes, moved into
// a bitmap that holds them whole (where nothing is cut), show the same
// pixels in the same window: exactly for interiors, lines and straight
// dashes (their regions move with the geometry); a curve's border may
// differ on its edge, as GDI rounds the flattening of coordinates that the
// cut leaves negative differently (seen: 10 of 2,047 pixels of a Bezier).
TEST_F(ShapeTest, ShapeCutToTheTargetShowsTheWholeBoxPixels)
{
    const int shift = 400, big = 1400;
    std::vector<POINT> star, curve = {{-300, 20}};
    for (int i = 0; i < 401; ++i) {
        const double a = i * 2 * 3.14159265358979 / 401, radius = i % 2 ? 200 : 560;
        star.push_back({30 + LONG(radius * std::cos(a)), 24 + LONG(radius * std::sin(a))});
    }
    for (int k = 0; k < 100; ++k) {
        const LONG x = -300 + k * 9;
        curve.push_back({x + 3, k % 2 ? -200 : 250});
        curve.push_back({x + 6, k % 2 ? 260 : -180});
        curve.push_back({x + 9, 20 + (k % 5) * 4});
    }
    struct Case {
        const char *name;
        int borderStyle, width;
        bool exact;
        std::function<int(int)> draw; // at an offset
    } cases[] = {
        {"ellipse", 0, 5, false,
         [&](int d) {
             RECT r = {-600 + d, -300 + d, 40 + d, 350 + d};
             return V_PntDrawShapeEllipse(h, nullptr, &r);
         }},
        {"round rectangle", 0, 7, false,
         [&](int d) {
             RECT r = {-500 + d, 10 + d, 50 + d, 600 + d};
             return V_PntDrawShapeRoundRect(h, nullptr, &r);
         }},
        {"dashed rectangle", 3, 3, true,
         [&](int d) {
             RECT r = {-500 + d, 10 + d, 50 + d, 600 + d};
             return V_PntDrawShapeRectangle(h, nullptr, &r);
         }},
        {"dashed star", 1, 3, true, [&](int d) {
             std::vector<POINT> p = star;
             for (POINT &q : p) q.x += d, q.y += d;
             return V_PntDrawShapePolygon(h, nullptr, p.data(), int(p.size()));
         }},
        {"solid Bezier", 0, 4, false, [&](int d) {
             std::vector<POINT> p = curve;
             for (POINT &q : p) q.x += d, q.y += d;
             return V_PntDrawShapePolyBezier(h, nullptr, p.data(), int(p.size()));
         }},
        {"line", 0, 9, true,
         [&](int d) { return V_PntDrawShapeLine(h, nullptr, -390 + d, -350 + d, 500 + d, 400 + d); }},
    };
    for (const Case &c : cases) {
        PntShapeProps p = Props();
        p.borderStyle = c.borderStyle;
        p.borderWidth = c.width;
        p.cornerWidth = p.cornerHeight = 60;
        Set(p);
        ScopedBitmap small(64, 48, 24, kBackground);
        Target(&small);
        ASSERT_EQ(c.draw(0), PNT_SUCCESS) << c.name;
        ScopedBitmap whole(big, big, 24, kBackground);
        Target(&whole);
        ASSERT_EQ(c.draw(shift), PNT_SUCCESS) << c.name;
        int differ = 0, painted = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const COLORREF cut = CoreGetPixelColor(&small.bmp, y, x);
                differ += cut != CoreGetPixelColor(&whole.bmp, y + shift, x + shift);
                painted += cut != kBackground;
            }
        if (c.exact) EXPECT_EQ(differ, 0) << c.name;
        else EXPECT_LE(differ, 16) << c.name << ", of " << painted << " painted";
        EXPECT_NE(Snapshot(Of(&small.bmp), 64, 48), std::vector<COLORREF>(64 * 48, kBackground)) << c.name;
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        notes.clear();
    }
}

// A dot that truncation brings back to one point (a one-pixel dash along a
// diagonal) widens to nothing; it is drawn as the round dot it stands for.
// Against a closed-form disc of the border width about the dot, up to a
// pixel and a half at its rim (GDI flattens the circle's curve into chords): on a diagonal straight Bezier whose only dot
// is its first point, and on a curve that showed nothing at width 25.
TEST_F(ShapeTest, DotsRoundedToAPointAreDrawnAsRoundDots)
{
    for (int style : {PNT_SHAPE_BORDER_DOT, 7}) {
        PntShapeProps p = Props();
        p.borderStyle = style;
        p.borderWidth = 25;
        Set(p);
        ScopedBitmap bmp(64, 48, 24, kBackground);
        Target(&bmp);
        const POINT diagonal[] = {{10, 10}, {20, 20}, {30, 30}, {40, 40}};
        ASSERT_EQ(V_PntDrawShapePolyBezier(h, nullptr, diagonal, 4), PNT_SUCCESS) << style;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::sqrt(double((x - 10) * (x - 10) + (y - 10) * (y - 10)));
                const COLORREF got = CoreGetPixelColor(&bmp.bmp, y, x);
                if (d <= 12.5 - 1.5) EXPECT_EQ(got, RGB(0, 0, 0)) << style << ": " << x << "," << y;
                if (d >= 12.5 + 1.5) EXPECT_EQ(got, kBackground) << style << ": " << x << "," << y;
            }
        ScopedBitmap other(64, 48, 24, kBackground);
        Target(&other);
        const POINT curve[] = {{6, 5}, {61, 5}, {1, 44}, {50, 40}};
        ASSERT_EQ(V_PntDrawShapePolyBezier(h, nullptr, curve, 4), PNT_SUCCESS) << style;
        EXPECT_NE(Snapshot(Of(&other.bmp), 64, 48), std::vector<COLORREF>(64 * 48, kBackground)) << style;
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        notes.clear();
    }
}

// At zoom 10000 the line (0, 0, 127, 95) maps to target (0, 0)-(1, 1); a
// 3-pixel pen with square caps makes it the rectangle 1.5 pixels either
// side of the segment and past its ends, which covers target pixels (0, 0)
// and (1, 0), the whole 128 x 96 display (each target pixel is 100 display
// pixels a side). Wine's widening gave two pixels below it, out of view.
TEST_F(ShapeTest, ShortWideLineAtHighZoomCoversWhatItsStrokeCovers)
{
    HostDC host(128, 96, kBackground);
    Extents({0, 0, 128, 96});
    Zoom(10000);
    PntShapeProps p = Props();
    p.borderWidth = 3;
    Set(p);
    ASSERT_EQ(V_PntDrawShapeLine(h, host.dc, 0, 0, 127, 95), PNT_SUCCESS);
    EXPECT_EQ(Snapshot(Of(host), 128, 96), std::vector<COLORREF>(128 * 96, RGB(0, 0, 0)));
}

// ---- Texture -----------------------------------------------------------------

// A texture whose every pixel tells its own position: red = 4x, green = 4y.
BitmapRecord PositionTexture()
{
    BitmapRecord t = MakeBitmap(64, 64, 24, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) CorePutPixelColor(&t, y, x, RGB(4 * x, 4 * y, 0));
    return t;
}

// Inside the shape every pixel shows the texture pixel of its own target
// position modulo 64: the grid is fixed to the target's origin. With the box
// corner at (130, 70) the surface is tiled from (-2, -6).
TEST_F(ShapeTest, TextureTilesOnTheTargetGrid)
{
    ScopedBitmap bmp(300, 200, 24, kBackground);
    Target(&bmp);
    BitmapRecord texture = PositionTexture();
    PntShapeProps p = Props();
    p.textureBitmap = &texture;
    p.borderStyle = 11; // no border
    Set(p);
    RECT r = {131, 71, 250, 160};
    ASSERT_EQ(WidenedRectBox(r, 1).left, 130);
    ASSERT_EQ(WidenedRectBox(r, 1).top, 70);
    ASSERT_EQ(V_PntDrawShapeRectangle(h, nullptr, &r), PNT_SUCCESS);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].rect.left, 130);
    EXPECT_EQ(notes[0].rect.top, 70);
    // Tiled from (-2, -6) on the surface, so the first interior pixel, one
    // in from the corner, shows texture pixel (3, 7).
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 71, 131), RGB(4 * 3, 4 * 7, 0));
    for (int y = 71; y < 160; y += 4)
        for (int x = 131; x < 250; x += 5)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), RGB(4 * (x % 64), 4 * (y % 64), 0)) << x << "," << y;
    p.textureBitmap = nullptr;
    Set(p);
    CoreFreeBitmap(&texture);
}

// On a DC target the grid lies at the view offsets; a negative offset leaves
// no untextured strip at the left edge.
TEST_F(ShapeTest, TextureOnADCTargetFollowsTheOffsetsWithoutAGap)
{
    HostDC host(120, 80, kBackground);
    Extents({0, 0, 120, 80});
    Zoom(100, -10, 3);
    BitmapRecord texture = PositionTexture();
    PntShapeProps p = Props();
    p.textureBitmap = &texture;
    p.borderStyle = 11;
    Set(p);
    RECT r = {0, 0, 100, 60};
    ASSERT_EQ(V_PntDrawShapeRectangle(h, host.dc, &r), PNT_SUCCESS);
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 100; x += 3) {
            const int tx = ((x - 10) % 64 + 64) % 64, ty = (y + 3) % 64;
            ASSERT_EQ(host.At(x, y), RGB(4 * tx, 4 * ty, 0)) << x << "," << y;
        }
    p.textureBitmap = nullptr;
    Set(p);
    CoreFreeBitmap(&texture);
}

// ---- Targets ------------------------------------------------------------------

struct ShapeCall {
    const char *name;
    std::function<int(PaintHandle *, HDC)> draw;
};

const POINT kSquare[] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
const POINT kCurve[] = {{10, 40}, {15, 5}, {35, 5}, {40, 40}};

std::vector<ShapeCall> EveryShape()
{
    return {
        {"line", [](PaintHandle *p, HDC dc) { return V_PntDrawShapeLine(p, dc, 10, 10, 40, 30); }},
        {"rectangle", [](PaintHandle *p, HDC dc) { RECT r = {10, 10, 40, 40}; return V_PntDrawShapeRectangle(p, dc, &r); }},
        {"roundrect", [](PaintHandle *p, HDC dc) { RECT r = {10, 10, 40, 40}; return V_PntDrawShapeRoundRect(p, dc, &r); }},
        {"ellipse", [](PaintHandle *p, HDC dc) { RECT r = {10, 10, 40, 40}; return V_PntDrawShapeEllipse(p, dc, &r); }},
        {"polygon", [](PaintHandle *p, HDC dc) { return V_PntDrawShapePolygon(p, dc, kSquare, 4); }},
        {"bezier", [](PaintHandle *p, HDC dc) { return V_PntDrawShapePolyBezier(p, dc, kCurve, 4); }},
    };
}

TEST_F(ShapeTest, EveryShapeOnADCWithEmptyExtentsIsRefused)
{
    HostDC host(60, 60, kBackground);
    for (const ShapeCall &c : EveryShape()) EXPECT_EQ(c.draw(h, host.dc), PNT_ERR_INVALID_PARAMETER) << c.name;
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Snapshot(Of(host), 60, 60), std::vector<COLORREF>(3600, kBackground));
}

TEST_F(ShapeTest, EveryShapeWithoutAnyTargetFails)
{
    for (const ShapeCall &c : EveryShape()) EXPECT_EQ(c.draw(h, nullptr), PNT_ERR_PAINT_FAILED) << c.name;
    EXPECT_TRUE(notes.empty());
}

TEST_F(ShapeTest, EveryShapeOnBothTargetsIsToldAsItsKind)
{
    for (const ShapeCall &c : EveryShape()) {
        ScopedBitmap bmp(60, 60, 24, kBackground);
        Target(&bmp);
        notes.clear();
        EXPECT_EQ(c.draw(h, nullptr), PNT_SUCCESS) << c.name;
        ASSERT_EQ(notes.size(), 2u) << c.name;
        EXPECT_EQ(notes[0].kind, PNT_TARGET_BITMAP) << c.name;
        EXPECT_NE(Snapshot(Of(&bmp.bmp), 60, 60), std::vector<COLORREF>(3600, kBackground)) << c.name;
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);

        HostDC host(60, 60, kBackground);
        Extents({0, 0, 60, 60});
        notes.clear();
        EXPECT_EQ(c.draw(h, host.dc), PNT_SUCCESS) << c.name;
        ASSERT_EQ(notes.size(), 2u) << c.name;
        EXPECT_EQ(notes[0].kind, PNT_TARGET_DC) << c.name;
        EXPECT_EQ(notes[0].rect, notes[1].rect) << c.name;
        EXPECT_NE(Snapshot(Of(host), 60, 60), std::vector<COLORREF>(3600, kBackground)) << c.name;
    }
}

// With a display DC, the bitmap target is repainted onto it in both
// notifications, so the display shows the finished shape.
TEST_F(ShapeTest, DisplayDCShowsTheShapeOnABitmapTarget)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    HostDC display(60, 60, RGB(1, 2, 3));
    RECT r = {10, 10, 50, 50};
    ASSERT_EQ(V_PntDrawShapeEllipse(h, display.dc, &r), PNT_SUCCESS);
    EXPECT_EQ(display.At(30, 30), RGB(255, 255, 255));
    EXPECT_EQ(display.At(2, 2), RGB(1, 2, 3)); // outside the changed rectangle
}

TEST_F(ShapeTest, ZoomFiftyOnADCTargetWritesAtHalfSize)
{
    HostDC host(120, 120, kBackground);
    Extents({0, 0, 120, 120});
    Zoom(50);
    RECT r = {20, 20, 200, 200}; // target (40, 40, 400, 400)
    ASSERT_EQ(V_PntDrawShapeEllipse(h, host.dc, &r), PNT_SUCCESS);
    const RECT box = WidenedRectBox({40, 40, 400, 400}, 1);
    const LONG left = MulDiv(box.left, 50, 100), top = MulDiv(box.top, 50, 100);
    ExpectNotes(PNT_TARGET_DC, {left, top, left + MulDiv(box.right - box.left, 50, 100),
                                top + MulDiv(box.bottom - box.top, 50, 100)});
    EXPECT_EQ(host.At(110, 110), RGB(255, 255, 255));
    EXPECT_EQ(host.At(22, 22), kBackground); // outside the ellipse, inside its box
}

// The DC extents are display pixels: the box is tested against them at
// display scale. In target pixels a shape in view at zoom 25 would miss
// them, and one out of view at zoom 400 would meet them.
TEST_F(ShapeTest, DCExtentsAreMetAtDisplayScale)
{
    HostDC host(240, 240, kBackground);
    Extents({0, 0, 120, 120});
    Zoom(25);
    RECT inView = {40, 40, 100, 100}; // target (160, 160, 400, 400)
    EXPECT_EQ(V_PntDrawShapeEllipse(h, host.dc, &inView), PNT_SUCCESS);
    EXPECT_EQ(host.At(70, 70), RGB(255, 255, 255));
    notes.clear();
    Zoom(400);
    RECT outOfView = {160, 160, 230, 230}; // target (40, 40, 58, 58)
    EXPECT_EQ(V_PntDrawShapeEllipse(h, host.dc, &outOfView), PNT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(host.At(195, 195), kBackground);
}

// On a target with a palette the shape's colours are the palette's nearest.
TEST_F(ShapeTest, PaletteTargetGetsTheNearestColors)
{
    ScopedBitmap bmp(60, 60, 24, RGB(0, 0, 0));
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } lp = {{0x300, 3, {{0, 0, 0, 0}}}, {{200, 200, 200, 0}, {90, 90, 90, 0}}};
    HPALETTE palette = CreatePalette(&lp.head);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp.bmp, palette), PNT_SUCCESS);
    PntShapeProps p = Props();
    p.interiorColor = RGB(250, 240, 230);
    p.borderColor = RGB(100, 80, 90);
    p.borderWidth = 3;
    Set(p);
    RECT r = {10, 10, 50, 50};
    ASSERT_EQ(V_PntDrawShapeRectangle(h, nullptr, &r), PNT_SUCCESS);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 30, 30), RGB(200, 200, 200));
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 30, 10), RGB(90, 90, 90));
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    DeleteObject(palette);
}

// ---- A host that calls back into the library ----------------------------------------

struct Reentry {
    PaintHandle *h;
    BitmapRecord *other;
    int calls = 0;
    int inner = 0; // what the call made from the callback returned
};

int WINAPI SwitchTargetOnFirst(int phase, int, const RECT *, void *user)
{
    auto *r = static_cast<Reentry *>(user);
    if (r->calls++ == 0 && phase == PNT_NOTIFY_BEFORE) r->inner = V_PntSetMetrics(r->h, 0, r->other, nullptr);
    return 1;
}

// The host tries to give the context another target from its phase-0
// callback. Refused, the shape lands in the first target; taken, the result
// made for the first target goes to neither, and nothing breaks.
TEST_F(ShapeTest, TargetChangedFromTheCallbackGetsNoStrayWrite)
{
    ScopedBitmap first(60, 60, 24, kBackground), second(60, 60, 24, kBackground);
    Target(&first);
    Reentry reentry = {h, &second.bmp};
    ASSERT_EQ(V_PntSetCallback(h, SwitchTargetOnFirst, &reentry), PNT_SUCCESS);
    RECT r = {10, 10, 50, 50};
    EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
    EXPECT_EQ(Snapshot(Of(&second.bmp), 60, 60), std::vector<COLORREF>(3600, kBackground));
    if (reentry.inner == PNT_SUCCESS)
        EXPECT_EQ(Snapshot(Of(&first.bmp), 60, 60), std::vector<COLORREF>(3600, kBackground));
    else
        EXPECT_EQ(CoreGetPixelColor(&first.bmp, 30, 30), RGB(255, 255, 255));
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
}

int WINAPI DrawAgainOnFirst(int phase, int, const RECT *, void *user)
{
    auto *r = static_cast<Reentry *>(user);
    if (r->calls++ == 0 && phase == PNT_NOTIFY_BEFORE) {
        RECT inner = {20, 20, 40, 40};
        r->inner = V_PntDrawShapeRectangle(r->h, nullptr, &inner);
    }
    return 1;
}

// A shape drawn from inside the callback of another (refused, or run on its
// own): the outer call still writes its whole result, made from the target
// as it was before.
TEST_F(ShapeTest, ShapeDrawnFromTheCallbackLeavesTheOuterCallWhole)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    Reentry reentry = {h, nullptr};
    ASSERT_EQ(V_PntSetCallback(h, DrawAgainOnFirst, &reentry), PNT_SUCCESS);
    RECT r = {5, 5, 55, 55};
    EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
    EXPECT_TRUE(reentry.inner == PNT_SUCCESS || reentry.inner == PNT_ERR_FAILED) << reentry.inner;
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 30, 30), RGB(255, 255, 255));
    EXPECT_EQ(reentry.calls, reentry.inner == PNT_SUCCESS ? 4 : 2);
}

// ---- Bad input ------------------------------------------------------------------

// A page the host may not read, and a RECT or points array ending right at it.
struct GuardedMemory {
    BYTE *base = nullptr;
    GuardedMemory()
    {
        base = static_cast<BYTE *>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + 4096, 4096, PAGE_NOACCESS, &old);
    }
    ~GuardedMemory() { VirtualFree(base, 0, MEM_RELEASE); }
    // bytes readable bytes just before the guard page
    template <typename T> T *EndingAt(size_t bytes) { return reinterpret_cast<T *>(base + 4096 - bytes); }
    void *NoAccess() { return base + 4096; }
};

TEST_F(ShapeTest, BadInputGivesItsCodeAndDrawsNothing)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    GuardedMemory guard;
    RECT *shortRect = guard.EndingAt<RECT>(12); // the bottom field lies on the guard page
    POINT *shortPoints = guard.EndingAt<POINT>(3 * sizeof(POINT) + 4);
    for (int i = 0; i < 3; ++i) shortPoints[i] = {10 + i, 10 * i};
    RECT *noRect = static_cast<RECT *>(guard.NoAccess());
    const POINT square[] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
    const int big = 1 << 30;
    const RECT huge = {-big, -big, big, big};
    const POINT hugePoints[] = {{0, 0}, {big, 0}, {big, big}, {0, big}};
    const int vastSide = 1 << 26;
    const RECT vast = {-vastSide, -vastSide, vastSide, vastSide};
    const POINT vastPoints[] = {{0, 0}, {vastSide, 0}, {vastSide, vastSide}, {0, vastSide}};

    struct Case {
        const char *name;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"null rectangle", [&] { return V_PntDrawShapeRectangle(h, nullptr, nullptr); }, PNT_ERR_INVALID_PARAMETER},
        {"null ellipse", [&] { return V_PntDrawShapeEllipse(h, nullptr, nullptr); }, PNT_ERR_INVALID_PARAMETER},
        {"unreadable roundrect", [&] { return V_PntDrawShapeRoundRect(h, nullptr, noRect); }, PNT_ERR_INVALID_PARAMETER},
        {"rectangle cut by a guard page", [&] { return V_PntDrawShapeRectangle(h, nullptr, shortRect); },
         PNT_ERR_INVALID_PARAMETER},
        {"empty rectangle", [&] { RECT r = {5, 5, 5, 40}; return V_PntDrawShapeRectangle(h, nullptr, &r); },
         PNT_ERR_INVALID_PARAMETER},
        {"flat ellipse", [&] { RECT r = {5, 5, 40, 5}; return V_PntDrawShapeEllipse(h, nullptr, &r); },
         PNT_ERR_INVALID_PARAMETER},
        {"line of one point", [&] { return V_PntDrawShapeLine(h, nullptr, 7, 7, 7, 7); }, PNT_ERR_INVALID_PARAMETER},
        {"null polygon", [&] { return V_PntDrawShapePolygon(h, nullptr, nullptr, 4); }, PNT_ERR_INVALID_PARAMETER},
        {"polygon past a guard page", [&] { return V_PntDrawShapePolygon(h, nullptr, shortPoints, 4); },
         PNT_ERR_INVALID_PARAMETER},
        {"Bezier past a guard page", [&] { return V_PntDrawShapePolyBezier(h, nullptr, shortPoints, 4); },
         PNT_ERR_INVALID_PARAMETER},
        {"polygon of no points", [&] { return V_PntDrawShapePolygon(h, nullptr, square, 0); }, PNT_ERR_INVALID_PARAMETER},
        {"negative polygon count", [&] { return V_PntDrawShapePolygon(h, nullptr, square, -4); }, PNT_ERR_FAILED},
        {"negative Bezier count", [&] { return V_PntDrawShapePolyBezier(h, nullptr, square, -2); }, PNT_ERR_FAILED},
        {"count of 2^29", [&] { return V_PntDrawShapePolygon(h, nullptr, square, 0x20000000); }, PNT_ERR_FAILED},
        {"largest count", [&] { return V_PntDrawShapePolyBezier(h, nullptr, square, 0x7FFFFFFF); }, PNT_ERR_FAILED},
        {"count past the array", [&] { return V_PntDrawShapePolygon(h, nullptr, square, 100000); },
         PNT_ERR_INVALID_PARAMETER},
        {"huge rectangle", [&] { RECT r = huge; return V_PntDrawShapeRectangle(h, nullptr, &r); },
         PNT_ERR_INVALID_PARAMETER},
        {"huge line", [&] { return V_PntDrawShapeLine(h, nullptr, -big, 5, big, 5); }, PNT_ERR_INVALID_PARAMETER},
        {"huge polygon", [&] { return V_PntDrawShapePolygon(h, nullptr, hugePoints, 4); }, PNT_ERR_INVALID_PARAMETER},
        {"huge Bezier", [&] { return V_PntDrawShapePolyBezier(h, nullptr, hugePoints, 4); }, PNT_ERR_INVALID_PARAMETER},
        // Inside GDI's space, but GDI cannot turn the outline into a region.
        {"vast ellipse", [&] { RECT r = vast; return V_PntDrawShapeEllipse(h, nullptr, &r); }, PNT_ERR_INVALID_PARAMETER},
        {"vast polygon", [&] { return V_PntDrawShapePolygon(h, nullptr, vastPoints, 4); }, PNT_ERR_INVALID_PARAMETER},
    };
    const auto before = Snapshot(Of(&bmp.bmp), 60, 60);
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_TRUE(notes.empty()) << c.name;
        notes.clear();
    }
    EXPECT_EQ(Snapshot(Of(&bmp.bmp), 60, 60), before);
}

// At zoom 10000 on a DC, a line inside GDI's space in target pixels comes
// out beyond it in display pixels: refused before any surface is made.
TEST_F(ShapeTest, OutputBeyondGdiSpaceAtHighZoomIsRefused)
{
    HostDC host(60, 60, kBackground);
    Extents({0, 0, 60, 60});
    Zoom(10000);
    EXPECT_EQ(V_PntDrawShapeLine(h, host.dc, 0, 0, 2000000000, 0), PNT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Snapshot(Of(host), 60, 60), std::vector<COLORREF>(3600, kBackground));
}

// A figure in display coordinates for one draw-shape export.
struct Figure {
    const char *name;
    int member; // 0 line, 1 rectangle, 2 round rectangle, 3 ellipse
    RECT r;     // line: x1, y1, x2, y2
    int borderWidth;
};

int DrawFigure(PaintHandle *h, HDC dc, const Figure &f, int scale)
{
    RECT r = {f.r.left / scale, f.r.top / scale, f.r.right / scale, f.r.bottom / scale};
    switch (f.member) {
    case 0: return V_PntDrawShapeLine(h, dc, r.left, r.top, r.right, r.bottom);
    case 1: return V_PntDrawShapeRectangle(h, dc, &r);
    case 2: return V_PntDrawShapeRoundRect(h, dc, &r);
    default: return V_PntDrawShapeEllipse(h, dc, &r);
    }
}

// Shapes far larger than the view at zoom 10000 on a 128 x 96 host DC: what
// lies in view is drawn, not refused for the size of the whole. At that
// zoom display pixel (x, y) shows target pixel (x / 100, y / 100) (every
// box corner lies on a whole target pixel, so the resampling puts each
// target pixel on a 100 x 100 block), so the reference is the same figure
// in target pixels drawn on a small bitmap at zoom 100. Both notices hold
// every changed pixel.
TEST_F(ShapeTest, ShapesFarLargerThanTheViewAtHighZoomDrawWhatLiesInView)
{
    const Figure figures[] = {
        {"line through the view", 0, {-100000, -100000, 100000, 100000}, 1},
        {"wide line through the view", 0, {-100000, -50000, 100000, 60000}, 3},
        {"ellipse whose border crosses the view", 3, {-100000, -100000, 200, 100}, 1},
        {"round rectangle with a border 1000 wide", 2, {-50000, -50000, 50000, 50000}, 1000},
        {"rectangle whose corner lies in the view", 1, {100, 0, 100000, 100000}, 1},
    };
    for (const Figure &f : figures) {
        SCOPED_TRACE(f.name);
        PntShapeProps p = Props();
        p.borderWidth = f.borderWidth;
        p.interiorColor = RGB(200, 10, 10);
        Set(p);
        // The reference: target pixels (0..1, 0..0) of the figure at zoom 100.
        ScopedBitmap ref(2, 1, 24, kBackground);
        Target(&ref);
        ASSERT_EQ(DrawFigure(h, nullptr, f, 100), PNT_SUCCESS);
        V_PntSetMetrics(h, 0, nullptr, nullptr);

        HostDC host(128, 96, kBackground);
        Extents({0, 0, 128, 96});
        Zoom(10000);
        notes.clear();
        ASSERT_EQ(DrawFigure(h, host.dc, f, 1), PNT_SUCCESS);
        ASSERT_EQ(notes.size(), 2u);
        const RECT told = notes[0].rect;
        EXPECT_EQ(notes[1].rect, told);
        int differ = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                const COLORREF want = CoreGetPixelColor(&ref.bmp, y / 100, x / 100), got = host.At(x, y);
                if (got != want && differ++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " vs " << want;
                const POINT at = {x, y};
                if (got != kBackground) {
                    EXPECT_TRUE(PtInRect(&told, at)) << x << "," << y << " outside " << told;
                }
            }
        EXPECT_EQ(differ, 0);
        Zoom(100);
        notes.clear();
    }
}

// The visible part worked alone (a DC smaller than the output) gives the
// pixels of the whole output worked at once (a DC that holds it all),
// wherever the two DCs overlap: the cut resampling and its region against
// the kernel's whole resize.
TEST_F(ShapeTest, VisiblePartOfTheOutputMatchesTheWholeOutput)
{
    const Figure figures[] = {
        {"ellipse", 3, {-230, -170, 610, 470}, 3},
        {"round rectangle", 2, {-90, -40, 350, 290}, 9},
        {"line", 0, {-300, 10, 500, 330}, 5},
    };
    for (int zoom : {300, 700, 1250}) {
        for (const Figure &f : figures) {
            SCOPED_TRACE(std::string(f.name) + " at zoom " + std::to_string(zoom));
            PntShapeProps p = Props();
            p.borderWidth = f.borderWidth;
            p.interiorColor = RGB(20, 40, 230);
            p.cornerWidth = p.cornerHeight = 7;
            Set(p);
            Zoom(zoom);
            RECT whole = {0, 0, 0, 0};
            HostDC big(1400, 1000, kBackground), small(128, 96, kBackground);
            for (HostDC *d : {&big, &small}) {
                Extents({0, 0, d->width, d->height});
                notes.clear();
                ASSERT_EQ(DrawFigure(h, d->dc, f, 1), PNT_SUCCESS);
                ASSERT_EQ(notes.size(), 2u);
                if (d == &big) whole = notes[0].rect;
                else EXPECT_EQ(notes[0].rect, whole) << "the notice gives the whole output";
            }
            ASSERT_GT(whole.right - whole.left, 128) << "the output must be larger than the small DC";
            EXPECT_LE(whole.right, 1400);
            EXPECT_LE(whole.bottom, 1000);
            EXPECT_EQ(Snapshot(Of(small), 128, 96), Snapshot(Of(big), 128, 96));
            Zoom(100);
        }
    }
}

// Coordinates that overflow 32 bits once mapped at zoom 1 (MulDiv gives -1)
// are refused, not drawn at -1.
TEST_F(ShapeTest, CoordinatesOverflowingTheMappingAreRefused)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    Zoom(1);
    EXPECT_EQ(V_PntDrawShapeLine(h, nullptr, 0, 0, 1 << 26, 0), PNT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(notes.empty());
}

// Border widths beyond GDI's space are refused untold. Within it, a pen far
// wider than the target covers all of it (the work is cut to the target):
// at 2^20 always; at 2^26 where GDI can still widen it (wine 8 on x86
// cannot; on x64 the line's pen widens), otherwise refused untold.
TEST_F(ShapeTest, HugeBorderWidthsGiveAClearResult)
{
    PntShapeProps p = Props();
    for (int width : {1 << 30, 0x7FFFFFFF, 1 << 26, 1 << 20}) {
        p.borderWidth = width;
        Set(p);
        for (int k = 0; k < 2; ++k) {
            ScopedBitmap bmp(60, 60, 24, kBackground);
            Target(&bmp);
            RECT r = {10, 10, 40, 40};
            const int got = k ? V_PntDrawShapeLine(h, nullptr, 10, 10, 40, 40) : V_PntDrawShapeRectangle(h, nullptr, &r);
            if (width > 1 << 26) EXPECT_EQ(got, PNT_ERR_INVALID_PARAMETER) << width << " " << k;
            if (width == 1 << 20) EXPECT_EQ(got, PNT_SUCCESS) << width << " " << k;
            const bool drawn = got == PNT_SUCCESS;
            EXPECT_TRUE(drawn || got == PNT_ERR_INVALID_PARAMETER) << width << " " << k << ": " << got;
            EXPECT_EQ(notes.size(), drawn ? 2u : 0u) << width << " " << k;
            const COLORREF seen = drawn ? RGB(0, 0, 0) : kBackground;
            EXPECT_EQ(Snapshot(Of(&bmp.bmp), 60, 60), std::vector<COLORREF>(3600, seen)) << width << " " << k;
            notes.clear();
        }
    }
}

// Shapes whose box is far too large a surface for the kernel (2^20 pixels
// a side, 2^27 long) but that cross the target are drawn where they show:
// the work is cut to the target, and the host is told the box clamped to
// the bitmap.
// The square's interior covers the whole target, its border runs along the
// target's top and left edges.
TEST_F(ShapeTest, VastShapesAreDrawnWhereTheyShow)
{
    ScopedBitmap bmp(60, 60, 24, kBackground);
    Target(&bmp);
    const int side = 1 << 20;
    const POINT square[] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    ASSERT_EQ(V_PntDrawShapePolygon(h, nullptr, square, 4), PNT_SUCCESS);
    ExpectNotes(PNT_TARGET_BITMAP, {0, 0, 60, 60});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), x == 0 || y == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255))
                << x << "," << y;
    // A line 2^27 pixels long across the target: drawn (it was refused),
    // told its box clamped to the bitmap, nothing changed outside that.
    ScopedBitmap other(60, 60, 24, kBackground);
    Target(&other);
    notes.clear();
    ASSERT_EQ(V_PntDrawShapeLine(h, nullptr, -(1 << 26), 5, 1 << 26, 30), PNT_SUCCESS);
    ExpectNotes(PNT_TARGET_BITMAP, {0, 5, 60, 31});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (y < 5 || y >= 31) ASSERT_EQ(CoreGetPixelColor(&other.bmp, y, x), kBackground) << x << "," << y;
}

// ---- A host that frees its handle from the callback --------------------------------

// The stop flag is what the handle's release sets while a call runs; once it
// is set, the operation draws nothing more and tells nothing more.
int WINAPI StopOnFirst(int phase, int, const RECT *, void *user)
{
    auto *ctx = static_cast<VPaint *>(user);
    ctx->releasePending = true;
    (void)phase;
    return 1;
}

TEST(ShapeStopTest, OperationStopsAfterTheNotificationThatFreedTheHandle)
{
    const LeakCounts start = LeakCounts::Now();
    {
        VPaint ctx;
        ASSERT_TRUE(ctx.Init());
        BitmapRecord bmp = MakeBitmap(60, 60, 24, kBackground);
        ASSERT_EQ(ctx.SetMetrics(&bmp, nullptr), PNT_SUCCESS);
        ctx.callback = StopOnFirst;
        ctx.userData = &ctx;
        RECT r = {10, 10, 50, 50};
        EXPECT_EQ(ctx.DrawShapeRectangle(nullptr, &r), PNT_FAILURE);
        // The result was never written.
        EXPECT_EQ(CoreGetPixelColor(&bmp, 30, 30), kBackground);
        ctx.Reset();
        CoreFreeBitmap(&bmp);
    }
    const LeakCounts end = LeakCounts::Now();
    EXPECT_EQ(end.objects, start.objects) << DescribeTracked();
    EXPECT_EQ(end.gdi, start.gdi);
}

int WINAPI Watching(int, int, const RECT *, void *user)
{
    ++*static_cast<int *>(user);
    return 1;
}

// With no callback the write blends straight into a 24-bit target bitmap
// (VPaint::directWrites) and repaints the display once. The same calls
// with the copy's way, and with a callback watching (a repaint at each
// notice, the copy's way), give the same target and display pixels, byte
// for byte: every kind, solid and dashed, with and without interior, at
// the opacities the blend treats apart, and shapes that cross every edge
// of the target.
TEST(ShapeDirectWriteTest, DirectWritesGiveTheCopysPixels)
{
    const LeakCounts start = LeakCounts::Now();
    {
        const int kW = 150, kH = 110;
        struct Side {
            VPaint ctx;
            BitmapRecord bmp = {};
            HostDC display{kW, kH};
        } sides[3];
        int notices = 0;
        for (int k = 0; k < 3; ++k) {
            Side &side = sides[k];
            ASSERT_TRUE(side.ctx.Init());
            side.bmp = MakeBitmap(kW, kH, 24, kBackground);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) CorePutPixelColor(&side.bmp, y, x, RGB(x * 7, y * 5, (x * y) & 255));
            ASSERT_EQ(side.ctx.SetMetrics(&side.bmp, nullptr), PNT_SUCCESS);
            side.ctx.directWrites = k == 0;
            if (k == 2) {
                side.ctx.callback = Watching;
                side.ctx.userData = &notices;
            }
        }
        const int opacities[] = {0, 1, 127, 254, 255};
        const POINT corners[] = {{20, 15}, {-30, -25}, {110, 70}, {-40, 60}};
        int drawn = 0;
        for (int style : {PNT_SHAPE_BORDER_SOLID, PNT_SHAPE_BORDER_DASH})
            for (int interior : {PNT_SHAPE_INTERIOR_NONE, PNT_SHAPE_INTERIOR_COLOR})
                for (int opacity : opacities)
                    for (const POINT &c : corners)
                        for (int kind = 0; kind < 6; ++kind)
                            for (Side &side : sides) {
                                PntShapeProps p = side.ctx.shape->props;
                                p.mask = 0;
                                p.interiorStyle = interior;
                                p.interiorColor = RGB(230, 190, 60);
                                p.borderStyle = style;
                                p.borderWidth = 5;
                                p.borderColor = RGB(30, 40, 120);
                                p.cornerWidth = p.cornerHeight = 16;
                                p.transparency = 255 - opacity;
                                ASSERT_EQ(side.ctx.SetProperty(PntGroupShape, &p), PNT_SUCCESS);
                                RECT r = {c.x, c.y, c.x + 70, c.y + 50};
                                const std::vector<POINT> star = {{c.x + 35, c.y},      {c.x + 55, c.y + 50},
                                                                 {c.x, c.y + 18},      {c.x + 70, c.y + 18},
                                                                 {c.x + 15, c.y + 50}, {c.x + 35, c.y}};
                                const std::vector<POINT> wave = {{c.x, c.y + 50},      {c.x + 10, c.y},
                                                                 {c.x + 35, c.y},      {c.x + 35, c.y + 25},
                                                                 {c.x + 35, c.y + 50}, {c.x + 60, c.y + 50},
                                                                 {c.x + 70, c.y}};
                                HDC hdc = side.display.dc;
                                side.ctx.displayDC = hdc;
                                int result = 0;
                                switch (kind) {
                                case 0: result = side.ctx.DrawShapeLine(hdc, r.left, r.top, r.right, r.bottom); break;
                                case 1: result = side.ctx.DrawShapeRectangle(hdc, &r); break;
                                case 2: result = side.ctx.DrawShapeRoundRect(hdc, &r); break;
                                case 3: result = side.ctx.DrawShapeEllipse(hdc, &r); break;
                                case 4: result = side.ctx.DrawShapePolygon(hdc, star.data(), int(star.size())); break;
                                case 5: result = side.ctx.DrawShapePolyBezier(hdc, wave.data(), int(wave.size())); break;
                                }
                                side.ctx.displayDC = nullptr;
                                drawn += result == PNT_SUCCESS;
                            }
        EXPECT_GT(drawn, 3 * 200); // most calls draw
        EXPECT_EQ(notices, 2 * drawn / 3);
        for (int k = 1; k < 3; ++k) {
            int differing = 0, displayDiffering = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    differing += CoreGetPixelColor(&sides[0].bmp, y, x) != CoreGetPixelColor(&sides[k].bmp, y, x);
                    displayDiffering += sides[0].display.At(x, y) != sides[k].display.At(x, y);
                }
            EXPECT_EQ(differing, 0) << "against side " << k;
            EXPECT_EQ(displayDiffering, 0) << "against side " << k;
        }
        EXPECT_NE(CoreGetPixelColor(&sides[0].bmp, 40, 50), RGB(50 * 7, 40 * 5, (50 * 40) & 255)); // painted
        for (Side &side : sides) {
            side.ctx.Reset();
            CoreFreeBitmap(&side.bmp);
        }
    }
    const LeakCounts end = LeakCounts::Now();
    EXPECT_EQ(end.objects, start.objects) << DescribeTracked();
}

// A premultiplied target's repaint composites over what the display holds,
// so there the write repaints at both notices, with a callback or without:
// the same display either way.
TEST(ShapeDirectWriteTest, PremultipliedTargetsRepaintAtBothNoticesWithoutACallback)
{
    const LeakCounts start = LeakCounts::Now();
    {
        const int kW = 120, kH = 90;
        struct Side {
            VPaint ctx;
            BitmapRecord bmp = {};
            HostDC display{kW, kH, RGB(200, 210, 220)};
        } sides[2];
        int notices = 0;
        for (int k = 0; k < 2; ++k) {
            Side &side = sides[k];
            ASSERT_TRUE(side.ctx.Init());
            side.bmp = MakeBitmap(kW, kH, 32, 0);
            int stride = 0;
            BYTE *rows = CoreGetBits(&side.bmp, &stride);
            ASSERT_TRUE(rows);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    BYTE *px = rows + ptrdiff_t(y) * stride + x * 4;
                    const BYTE a = BYTE((x * 2 + y) & 255);
                    px[0] = BYTE(a * 40 / 255), px[1] = BYTE(a * 90 / 255), px[2] = BYTE(a * 160 / 255), px[3] = a;
                }
            ASSERT_EQ(side.ctx.SetMetrics(&side.bmp, nullptr), PNT_SUCCESS);
            side.ctx.alphaMode = PNT_ALPHA_PREMULTIPLIED;
            if (k == 1) {
                side.ctx.callback = Watching;
                side.ctx.userData = &notices;
            }
            ASSERT_TRUE(side.ctx.Premultiplied());
        }
        for (Side &side : sides) {
            PntShapeProps p = side.ctx.shape->props;
            p.mask = 0;
            p.interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
            p.interiorColor = RGB(230, 190, 60);
            p.borderWidth = 5;
            p.transparency = 90;
            ASSERT_EQ(side.ctx.SetProperty(PntGroupShape, &p), PNT_SUCCESS);
            side.ctx.displayDC = side.display.dc;
            RECT a = {10, 10, 80, 60}, b = {40, 30, 110, 85};
            EXPECT_EQ(side.ctx.DrawShapeEllipse(side.display.dc, &a), PNT_SUCCESS);
            EXPECT_EQ(side.ctx.DrawShapeRectangle(side.display.dc, &b), PNT_SUCCESS);
            side.ctx.displayDC = nullptr;
        }
        EXPECT_EQ(notices, 4);
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differing += sides[0].display.At(x, y) != sides[1].display.At(x, y);
        EXPECT_EQ(differing, 0);
        for (Side &side : sides) {
            side.ctx.Reset();
            CoreFreeBitmap(&side.bmp);
        }
    }
    const LeakCounts end = LeakCounts::Now();
    EXPECT_EQ(end.objects, start.objects) << DescribeTracked();
}

} // namespace
