// The toolkit's display, image-effects and effects libraries, through their
// exports: bitmap regions, regions from runs, combining through a region,
// painting a bitmap into a DC, the masked opacity blend, the tip filter,
// the outline region and gradient fills.
#include "TestSupport.h"

#include "Zarglow.h"
#include "Zartone.h"
#include "Zarview.h"
#include "CornerEllipse.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using ToolkitTest = LeakCheckedTest;

// Region of the pixels for which test(x, y) holds, one rectangle per pixel.
template <typename Test> HRGN PixelRegion(int width, int height, Test test)
{
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (test(x, y)) {
                HRGN one = CreateRectRgn(x, y, x + 1, y + 1);
                CombineRgn(all, all, one, RGN_OR);
                DeleteObject(one);
            }
    return all;
}

HRGN BitmapRegion(const BitmapRecord *bmp, const int *transform = nullptr)
{
    HRGN out = nullptr;
    ViewGetBitmapRegionHandle(bmp, transform, &out);
    return out;
}

// Equality of a region made by the toolkit (tracked) and a reference.
::testing::AssertionResult RegionIs(HRGN made, HRGN expected)
{
    bool same = (!made && !expected) || (made && expected && EqualRgn(made, expected));
    auto result = same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    if (!same) result << "made " << RegionRects(made) << "\nwant " << RegionRects(expected);
    if (made) CoreDeleteObject(made, ZAR_HERE);
    if (expected) DeleteObject(expected);
    return result;
}

// As RegionIs, for a reference that GDI may store with touching rectangles
// (its polygon regions): the same pixels, however they are cut.
::testing::AssertionResult SamePixels(HRGN made, HRGN expected)
{
    HRGN difference = CreateRectRgn(0, 0, 0, 0);
    bool same = made && expected && CombineRgn(difference, made, expected, RGN_XOR) == NULLREGION;
    DeleteObject(difference);
    auto result = same ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    if (!same) result << "made " << RegionRects(made) << "\nwant " << RegionRects(expected);
    if (made) CoreDeleteObject(made, ZAR_HERE);
    if (expected) DeleteObject(expected);
    return result;
}

BYTE Red(const BitmapRecord *b, int x, int y) { return GetRValue(CoreGetPixelColor(b, y, x)); }

} // namespace

// ---- Regions attached to bitmaps ---------------------------------------

TEST_F(ToolkitTest, RegionFromColorMatchesPixelsInEveryFormat)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        ScopedBitmap b(13, 7, bits, RGB(255, 255, 255));
        // Scattered black pixels, runs touching both edges, a repeated row.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                if ((x * 7 + y * 3) % 5 == 0 || x == 0 || (y == 3 && x > 9) || (y >= 4 && x >= 4 && x < 8))
                    CorePutPixelColor(&b, y, x, RGB(0, 0, 0));
        auto isBlack = [&](int x, int y) { return CoreGetPixelColor(&b.bmp, y, x) == RGB(0, 0, 0); };

        ASSERT_EQ(ViewSetBitmapRegionColor(&b, RGB(0, 0, 0), VIEW_REGION_SET), 1);
        EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp), PixelRegion(13, 7, isBlack)));
        ASSERT_EQ(ViewSetBitmapRegionColor(&b, RGB(255, 255, 255), VIEW_REGION_NOT_COLOR), 1);
        EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp), PixelRegion(13, 7, isBlack)));
        ASSERT_EQ(ViewSetBitmapRegionColor(&b, RGB(0, 0, 0), VIEW_REGION_NOT_COLOR), 1);
        EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp), PixelRegion(13, 7, [&](int x, int y) { return !isBlack(x, y); })));
    }
}

// A colour that no pixel has makes an empty region, not a missing one:
// nothing passes through it, where a bitmap without a region lets
// everything through.
TEST_F(ToolkitTest, AbsentColorRegionLetsNothingThrough)
{
    ScopedBitmap b(5, 5, 24, RGB(1, 2, 3)), src(5, 5, 24, RGB(200, 0, 0));
    ASSERT_EQ(ViewSetBitmapRegionColor(&b, RGB(1, 2, 3), VIEW_REGION_SET), 1);
    EXPECT_TRUE(ViewBitmapHasRegion(&b.bmp));
    // Only the colour's own bytes count, not the high byte of the COLORREF.
    for (int mode : {VIEW_REGION_NOT_COLOR, VIEW_REGION_SET}) {
        SCOPED_TRACE(mode);
        COLORREF color = mode == VIEW_REGION_SET ? RGB(9, 9, 9) : 0x02000000 | RGB(1, 2, 3);
        ASSERT_EQ(ViewSetBitmapRegionColor(&b, color, mode), 1);
        EXPECT_TRUE(ViewBitmapHasRegion(&b.bmp));
        HRGN out = nullptr;
        EXPECT_EQ(ViewGetBitmapRegionHandle(&b.bmp, nullptr, &out), 1);
        EXPECT_EQ(RegionBox(out), (RECT{0, 0, 0, 0}));
        if (out) CoreDeleteObject(out, ZAR_HERE);
        EXPECT_EQ(ViewCombineThroughRegion(&b, &src, 0), 1);
        CoreFillBitmap(&b, RGB(7, 7, 7));
        EXPECT_EQ(CoreGetPixelColor(&b.bmp, 2, 2), RGB(1, 2, 3));
    }
    EXPECT_EQ(ViewSetBitmapRegionColor(&b, 0, 2), 0) << "only modes 1 and 6";
}

TEST_F(ToolkitTest, RegionHandleRoundTripAndTransform)
{
    ScopedBitmap b(20, 20);
    HRGN mine = CreateEllipticRgn(2, 3, 15, 11);
    ASSERT_EQ(ViewSetBitmapRegionHandle(&b, nullptr, mine, 1), 1);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(expected, mine, nullptr, RGN_COPY);
    DeleteObject(mine);  // the bitmap holds its own copy
    EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp), expected));

    int transform[7] = {1, 1, 1, 1, 1, 30, -4};
    HRGN moved = CreateEllipticRgn(32, -1, 45, 7);
    EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp, transform), moved));

    HRGN a = BitmapRegion(&b.bmp), c = BitmapRegion(&b.bmp);
    EXPECT_NE(a, c) << "every read is a new region";
    CoreDeleteObject(a, ZAR_HERE);
    CoreDeleteObject(c, ZAR_HERE);

    ASSERT_EQ(ViewSetBitmapRegionHandle(&b, nullptr, nullptr, 1), 1);
    EXPECT_FALSE(ViewBitmapHasRegion(&b.bmp));
}

TEST_F(ToolkitTest, AttachedRegionFollowsKernelCopyAndFree)
{
    ScopedBitmap b(10, 10);
    HRGN r = CreateRectRgn(1, 1, 4, 4);
    ViewSetBitmapRegionHandle(&b, nullptr, r, 1);
    BitmapRecord copy = {};
    ASSERT_EQ(CoreCopyBitmap(&copy, &b.bmp, CORE_BITMAP_RECORD_SIZE), 1);
    EXPECT_TRUE(RegionIs(BitmapRegion(&copy), r));
    CoreFreeBitmap(&copy);  // deletes the copy's region; the leak check sees it
    EXPECT_TRUE(ViewBitmapHasRegion(&b.bmp));
    EXPECT_EQ(ViewFreeBitmapRegion(&b), 1);
    EXPECT_FALSE(ViewBitmapHasRegion(&b.bmp));
}

TEST_F(ToolkitTest, BadArgumentsAreRefused)
{
    HRGN out = nullptr;
    EXPECT_EQ(ViewBitmapHasRegion(nullptr), 0);
    EXPECT_EQ(ViewFreeBitmapRegion(nullptr), 0);
    EXPECT_EQ(ViewGetBitmapRegionHandle(nullptr, nullptr, &out), 0);
    EXPECT_EQ(ViewSetBitmapRegionColor(nullptr, 0, 1), 0);
    EXPECT_EQ(ViewCombineThroughRegion(nullptr, nullptr, 0), 0);
    EXPECT_EQ(ViewPaintBitmapToDC(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, SRCCOPY), 0);
    EXPECT_EQ(ViewBlendBitmapToDC(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ViewRegionFromRuns(nullptr, 5), nullptr);
    EXPECT_EQ(ToneCombineWithOpacity(nullptr, 0, 0, 1, 1, nullptr, 0, 0, nullptr, 255, nullptr, nullptr), 0);
    EXPECT_EQ(ToneTipFilter(nullptr, 2), 0);
    EXPECT_EQ(ToneAdjustRegion(nullptr, 2, 1, 1), 0);
    EXPECT_EQ(GlowGradientFill(nullptr, nullptr, 3000, 0, 0, 2), 0);

    BitmapRecord empty = {};
    EXPECT_EQ(ViewSetBitmapRegionColor(&empty, 0, 1), 0);
    HRGN r = CreateRectRgn(0, 0, 2, 2);
    EXPECT_EQ(ViewSetBitmapRegionHandle(&empty, nullptr, r, 1), 0);
    EXPECT_EQ(empty.region, nullptr);
    ScopedBitmap b(4, 4);
    ViewSetBitmapRegionHandle(&b, nullptr, r, 1);
    DeleteObject(r);
    EXPECT_EQ(ViewSetBitmapRegionHandle(&b, nullptr, r, 1), 0) << "a deleted handle";
    EXPECT_TRUE(ViewBitmapHasRegion(&b.bmp)) << "the old region stays";
}

// ---- Regions from runs -------------------------------------------------

TEST_F(ToolkitTest, RegionFromRunsEqualsNaiveUnion)
{
    std::mt19937 random(20240501);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<LONG> runs;
        int rows = 1 + random() % 60, width = 1 + random() % 200;
        std::vector<LONG> previous;
        for (int y = -5; y < rows; ++y) {
            std::vector<LONG> row;
            if (!previous.empty() && random() % 3 == 0) {
                row = previous;  // repeated rows merge into bands
            } else {
                for (int x = int(random() % 5); x < width;) {
                    int length = 1 + random() % 9;
                    row.push_back(x);
                    row.push_back(x + length);
                    x += length + 1 + random() % 12;
                }
            }
            if (random() % 7 == 0) row.clear();
            for (size_t i = 0; i < row.size(); i += 2) runs.insert(runs.end(), {y, row[i], row[i + 1]});
            previous = row;
        }
        int count = int(runs.size() / 3);
        HRGN expected = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < count; ++i) {
            HRGN one = CreateRectRgn(runs[3 * i + 1], runs[3 * i], runs[3 * i + 2], runs[3 * i] + 1);
            CombineRgn(expected, expected, one, RGN_OR);
            DeleteObject(one);
        }
        HRGN made = ViewRegionFromRuns(runs.data(), count);
        if (count == 0) {
            EXPECT_EQ(made, nullptr);
            DeleteObject(expected);
        } else {
            EXPECT_TRUE(RegionIs(made, expected));
        }
    }
}

TEST_F(ToolkitTest, RegionFromUnsortedOverlappingRunsIsTheirUnion)
{
    const LONG runs[] = {5, 0, 10, 1, 3, 4, 5, 8, 20, 1, 2, 6, 1, 3, 4};
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (const RECT &r : {RECT{0, 5, 10, 6}, RECT{2, 1, 6, 2}, RECT{8, 5, 20, 6}}) {
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(expected, expected, one, RGN_OR);
        DeleteObject(one);
    }
    EXPECT_TRUE(RegionIs(ViewRegionFromRuns(runs, 5), expected));
    const LONG empty[] = {0, 4, 4};
    EXPECT_EQ(ViewRegionFromRuns(empty, 1), nullptr);
}

// A large run set goes through many leaves and tree levels.
TEST_F(ToolkitTest, RegionFromManyRunsEqualsRowByRowUnion)
{
    const int size = 512;
    std::vector<LONG> runs;
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < size; ++y) {
        HRGN row = CreateRectRgn(0, 0, 0, 0);
        int band = y / 16 % 3;  // stretches of identical rows and of changing ones
        for (int x = (band ? 0 : y * 7 % 5); x < size; x += 4 + (x + (band == 1 ? 0 : y)) % 3) {
            runs.insert(runs.end(), {y, x, x + 2});
            HRGN one = CreateRectRgn(x, y, x + 2, y + 1);
            CombineRgn(row, row, one, RGN_OR);
            DeleteObject(one);
        }
        CombineRgn(expected, expected, row, RGN_OR);
        DeleteObject(row);
    }
    EXPECT_TRUE(RegionIs(ViewRegionFromRuns(runs.data(), int(runs.size() / 3)), expected));
}

// The streaming builder: runs and rectangles mixed, rows out of order,
// overlapping pieces; the result is their union, and an empty builder gives
// an empty region (null is kept for a region that could not be built).
TEST_F(ToolkitTest, StreamingBuilderGivesTheUnionOfRunsAndRectangles)
{
    std::mt19937 random(20261224);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        ViewRegionBuilder *builder = ViewBeginRegion();
        ASSERT_NE(builder, nullptr);
        HRGN expected = CreateRectRgn(0, 0, 0, 0);
        auto add = [&](RECT r) {
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(expected, expected, one, RGN_OR);
            DeleteObject(one);
        };
        int pieces = int(random() % 400);
        for (int i = 0; i < pieces; ++i) {
            LONG x = LONG(random() % 300) - 50, y = LONG(random() % 200) - 20;
            LONG w = LONG(random() % 40), hgt = 1 + LONG(random() % 30);
            if (random() % 3) {
                EXPECT_EQ(ViewAddRegionRun(builder, y, x, x + w), 1);
                if (w) add({x, y, x + w, y + 1});
                // Sometimes the rest of the row, as a scanner would give it.
                for (LONG next = x + w + 1 + LONG(random() % 9); random() % 2; next += 12) {
                    EXPECT_EQ(ViewAddRegionRun(builder, y, next, next + 5), 1);
                    add({next, y, next + 5, y + 1});
                }
            } else {
                RECT r = {x, y, x + w, y + hgt};
                EXPECT_EQ(ViewAddRegionRect(builder, &r), 1);
                if (w) add(r);
            }
        }
        EXPECT_TRUE(RegionIs(ViewFinishRegion(builder), expected));
    }

    RECT r = {0, 0, 4, 4};
    EXPECT_EQ(ViewAddRegionRun(nullptr, 0, 0, 4), 0);
    EXPECT_EQ(ViewAddRegionRect(nullptr, &r), 0);
    EXPECT_EQ(ViewFinishRegion(nullptr), nullptr);
    ViewRegionBuilder *builder = ViewBeginRegion();
    EXPECT_EQ(ViewAddRegionRect(builder, nullptr), 0);
    HRGN made = ViewFinishRegion(builder);
    ASSERT_NE(made, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(made, &box), NULLREGION);
    CoreDeleteObject(made, ZAR_HERE);
    EXPECT_EQ(ViewAddRegionRun(builder, 0, 0, 4), 0) << "a finished builder is dead";
}

// ---- Polygon regions ----------------------------------------------------

// The polygon converter against GDI's own CreatePolygonRgn, pixel for pixel,
// in both fill modes, on random polygons: small and large boxes, negative
// coordinates, repeated points, horizontal and vertical edges, crossings.
// Replay one case with ZAR_POLYGON_CASE=n.
TEST_F(ToolkitTest, PolygonRegionIsGdisPixelForPixel)
{
    const char *only = getenv("ZAR_POLYGON_CASE");
    for (int trial = 0; trial < 1500; ++trial) {
        if (only && atoi(only) != trial) continue;
        std::mt19937 random(7000 + trial);
        int count = int(random() % (trial % 10 == 0 ? 200 : 14));
        int span = trial % 3 == 0 ? 8 : trial % 3 == 1 ? 60 : 3000;
        int grid = trial % 7 == 0 ? 5 : 1; // points on a coarse grid: many ties and straight edges
        std::vector<POINT> points;
        for (int i = 0; i < count; ++i) {
            if (i && random() % 9 == 0) {
                points.push_back(points.back()); // repeated point
                continue;
            }
            POINT p = {LONG(random() % span) - span / 3, LONG(random() % span) - span / 4};
            p.x -= p.x % grid, p.y -= p.y % grid;
            if (i && random() % 6 == 0) p.y = points.back().y; // horizontal edge
            if (i && random() % 6 == 0) p.x = points.back().x; // vertical edge
            points.push_back(p);
        }
        for (int mode : {ALTERNATE, WINDING}) {
            SCOPED_TRACE(testing::Message() << "case " << trial << " mode " << mode << " points " << count);
            HRGN made = reinterpret_cast<HRGN>(1);
            ASSERT_EQ(ViewRegionFromPolygon(points.data(), count, mode, &made), 1);
            HRGN gdi = CreatePolygonRgn(points.data(), count, mode);
            ASSERT_TRUE(SamePixels(made, gdi));
        }
    }
}

TEST_F(ToolkitTest, PolygonRegionRefusesWhatItCannotBoundOrRead)
{
    POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    POINT distant[] = {{0, 0}, {VIEW_COORDINATE_LIMIT + 1, 0}, {0, 10}};
    // 2^29 edge rows and one more: a triangle 2^27 high, crossed four times.
    POINT tall[] = {{0, 0}, {1, 1 << 27}, {2, 0}, {3, 1 << 27}, {4, 0}, {5, 1}};
    HRGN out = reinterpret_cast<HRGN>(1);
    EXPECT_EQ(ViewRegionFromPolygon(tri, 3, WINDING, nullptr), 0);
    EXPECT_EQ(ViewRegionFromPolygon(nullptr, 3, WINDING, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ViewRegionFromPolygon(tri, -1, WINDING, &out), 0);
    EXPECT_EQ(ViewRegionFromPolygon(tri, 3, 0, &out), 0);
    EXPECT_EQ(ViewRegionFromPolygon(distant, 3, WINDING, &out), 0);
    EXPECT_EQ(ViewRegionFromPolygon(tall, 6, WINDING, &out), 0);
    EXPECT_EQ(out, nullptr);
    // No points at all: an empty region, as GDI gives.
    ASSERT_EQ(ViewRegionFromPolygon(nullptr, 0, ALTERNATE, &out), 1);
    RECT box;
    EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
    CoreDeleteObject(out, ZAR_HERE);
}

// ---- Round rectangle regions ----------------------------------------------

// The corner ellipse's walk crosses runs of equal steps in one jump; the
// step-by-step walk is its reference, over every small ellipse and over
// large and lopsided ones, where the values pass 64 bits.
TEST_F(ToolkitTest, CornerEllipseJumpsAgreeWithTheStepByStepWalk)
{
    using Runs = std::vector<std::array<int64_t, 3>>;
    auto walk = [](int64_t ew, int64_t eh, bool jumps) {
        Runs runs;
        auto add = [&](int64_t y0, int64_t y1, int64_t inset) { runs.push_back({y0, y1, inset}); };
        if (jumps) view::WalkCornerEllipse(ew, eh, add);
        else view::WalkCornerEllipsePlain(ew, eh, add);
        return runs;
    };
    std::vector<std::pair<int64_t, int64_t>> sizes;
    for (int64_t ew = 2; ew <= 90; ++ew)
        for (int64_t eh = 2; eh <= 90; ++eh) sizes.push_back({ew, eh});
    const int64_t most = (int64_t(1) << 28) + 1;
    for (std::pair<int64_t, int64_t> big : std::vector<std::pair<int64_t, int64_t>>{
             {7024999, 20899}, {most, 3}, {5, most}, {(1 << 24) + 1, 4097}, {3001, 1 << 24}, {1 << 20, 1 << 20}, {999983, 1 << 19}})
        sizes.push_back(big);
    for (auto [ew, eh] : sizes) {
        const Runs fast = walk(ew, eh, true);
        ASSERT_EQ(fast, walk(ew, eh, false)) << ew << " x " << eh;
        // Every row of the lower half once, in order.
        int64_t next = eh / 2;
        for (const auto &r : fast) {
            ASSERT_EQ(r[0], next);
            ASSERT_LT(r[0], r[1]);
            next = r[1];
        }
        ASSERT_EQ(next, eh);
    }
}

TEST_F(ToolkitTest, RoundRectRegionRefusesWhatItCannotBound)
{
    const LONG beyond = VIEW_COORDINATE_LIMIT + 1, corner = VIEW_ROUNDRECT_MAX_CORNER;
    HRGN out = reinterpret_cast<HRGN>(1);
    EXPECT_EQ(ViewRegionFromRoundRect(0, 0, 10, 10, 4, 4, nullptr), 0);
    EXPECT_EQ(ViewRegionFromRoundRect(0, 0, beyond, 10, 4, 4, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ViewRegionFromRoundRect(-beyond, 0, 10, 10, 4, 4, &out), 0);
    EXPECT_EQ(ViewRegionFromRoundRect(0, 0, corner + 2, corner + 2, INT_MIN, INT_MIN, &out), 0);
    EXPECT_EQ(out, nullptr);
    // Corners beyond the box are the box's; a flat box is a rectangle.
    ASSERT_EQ(ViewRegionFromRoundRect(0, 0, corner + 2, corner + 2, corner, INT_MIN, &out), 1);
    RECT box;
    EXPECT_EQ(GetRgnBox(out, &box), COMPLEXREGION);
    CoreDeleteObject(out, ZAR_HERE);
    // GDI keeps empty rectangles in its round shapes, which its own
    // combining then counts: compared point by point.
    auto samePoints = [](HRGN made, HRGN gdi) {
        bool same = true;
        for (int y = -2; y < 12; ++y)
            for (int x = -2; x < 8; ++x) same = same && !PtInRegion(made, x, y) == !PtInRegion(gdi, x, y);
        CoreDeleteObject(made, ZAR_HERE);
        DeleteObject(gdi);
        return same;
    };
    ASSERT_EQ(ViewRegionFromRoundRect(5, 9, 0, 0, 40, 40, &out), 1);
    EXPECT_TRUE(samePoints(out, CreateRoundRectRgn(5, 9, 0, 0, 40, 40)));
    // A box 0 wide: GDI's rectangle turned the right way round.
    ASSERT_EQ(ViewRegionFromRoundRect(5, 0, 5, 9, 4, 4, &out), 1);
    EXPECT_TRUE(samePoints(out, CreateRoundRectRgn(5, 0, 5, 9, 4, 4)));
}

// ---- Combining through a region and painting into a DC -----------------

TEST_F(ToolkitTest, CombineThroughRegionCopiesOnlyInside)
{
    struct Case { int dstBits, srcBits; } cases[] = {{24, 24}, {32, 24}, {24, 32}, {8, 24}, {1, 1}, {4, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dstBits * 100 + c.srcBits);
        ScopedBitmap dst(9, 6, c.dstBits, RGB(0, 0, 0));
        ScopedBitmap src(11, 5, c.srcBits, RGB(255, 255, 255));  // the overlap is 9 x 5
        HRGN r = CreateEllipticRgn(1, 0, 8, 6);
        ViewSetBitmapRegionHandle(&dst, nullptr, r, 1);
        ASSERT_EQ(ViewCombineThroughRegion(&dst, &src, 0), 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(Red(&dst.bmp, x, y), PtInRegion(r, x, y) && y < 5 ? 255 : 0) << x << "," << y;
        DeleteObject(r);
    }
    ScopedBitmap dst(3, 3, 24, RGB(0, 0, 0)), src(3, 3, 24, RGB(9, 9, 9));
    ASSERT_EQ(ViewCombineThroughRegion(&dst, &src, 0), 1) << "no region: everywhere";
    EXPECT_EQ(CoreGetPixelColor(&dst.bmp, 2, 2), RGB(9, 9, 9));
}

TEST_F(ToolkitTest, PaintToDCDrawsTheClippedPartScaled)
{
    ScopedBitmap src(10, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) CorePutPixelColor(&src, y, x, RGB(x * 20, y * 20, 7));
    ScopedBitmap target(30, 20, 24, RGB(255, 255, 255));
    HDC dc = CoreCreateBitmapDC(&target.bmp);
    SetStretchBltMode(dc, BLACKONWHITE);
    // The repaint of a 30 x 8 bitmap at zoom 200 scrolled by 10 pixels:
    // destination (-20, 0, 40, 16); source clip (12, 2, 15, 5) lands on (4, 4, 10, 10).
    ScopedBitmap wide(30, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x) CorePutPixelColor(&wide, y, x, RGB(x * 8, y * 20, 7));
    RECT clip = {12, 2, 15, 5}, dest = {-20, 0, 40, 16};
    ASSERT_EQ(ViewPaintBitmapToDC(dc, &wide.bmp, nullptr, &clip, &dest, nullptr, SRCCOPY), 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 4 && x < 10 && y >= 4 && y < 10;
            COLORREF want = inside ? RGB((x + 20) / 2 * 8, y / 2 * 20, 7) : RGB(255, 255, 255);
            ASSERT_EQ(CoreGetPixelColor(&target.bmp, y, x), want) << x << "," << y;
        }
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE) << "stretch mode restored";

    // A source rectangle and a destination clip, the DC left without a clip.
    CoreFillBitmap(&target.bmp, RGB(255, 255, 255));
    RECT part = {2, 2, 6, 6}, to = {0, 0, 12, 12}, dclip = {0, 0, 6, 30};
    ASSERT_EQ(ViewPaintBitmapToDC(dc, &src.bmp, &part, nullptr, &to, &dclip, SRCCOPY), 1);
    EXPECT_EQ(CoreGetPixelColor(&target.bmp, 0, 0), RGB(40, 40, 7));
    EXPECT_EQ(CoreGetPixelColor(&target.bmp, 11, 5), RGB(60, 100, 7));
    EXPECT_EQ(CoreGetPixelColor(&target.bmp, 0, 6), RGB(255, 255, 255)) << "outside the destination clip";
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, probe), 0) << "no clip region left on the DC";
    DeleteObject(probe);

    RECT nowhere = {50, 50, 60, 60};
    EXPECT_EQ(ViewPaintBitmapToDC(dc, &src.bmp, nullptr, &nowhere, &to, nullptr, SRCCOPY), 0);
    CoreDeleteBitmapDC(dc);
}

// At zoom 5000 a 100-pixel changed part is 5000 x 5000 display pixels, of
// which a 64 x 48 DC shows a corner: the repaint samples only those (it used
// to resample the whole part into a 100 MB buffer first), by the same rule.
TEST_F(ToolkitTest, RepaintAtHighZoomCostsWhatTheDCShows)
{
    ScopedBitmap src(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) CorePutPixelColor(&src, y, x, RGB(x % 251, y % 241, (x * 7 + y) % 256));
    ScopedBitmap display(64, 48, 24, RGB(9, 9, 9));
    HDC dc = CoreCreateBitmapDC(&display.bmp);
    // Source x = 120.5 + i / 50 for display column i: the DC shows source
    // columns 120.. and rows 150.. of the part (100, 100, 200, 200).
    RECT part = {100, 100, 200, 200}, to = {-6025, -7525, 300 * 50 - 6025, 300 * 50 - 7525};
    const size_t before = PeakWorkingSet();
    ASSERT_EQ(ViewPaintBitmapToDC(dc, &src.bmp, nullptr, &part, &to, nullptr, SRCCOPY), 1);
    const size_t rise = PeakWorkingSet() - before;
    CoreDeleteBitmapDC(dc);
    EXPECT_LT(rise, size_t(16) << 20) << "bytes touched beyond the peak";
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int sx = int((2LL * (x + 6025) + 1) * 300 / (2 * 15000));
            const int sy = int((2LL * (y + 7525) + 1) * 300 / (2 * 15000));
            ASSERT_EQ(CoreGetPixelColor(&display.bmp, y, x), CoreGetPixelColor(&src.bmp, sy, sx)) << x << "," << y;
        }
}

// Rows of a partial source rectangle come from the top of the bitmap as
// displayed, in every format (the colour table included).
TEST_F(ToolkitTest, PaintToDCTakesTheRightRowsInEveryFormat)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        ScopedBitmap src(7, 6, bits);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) CorePutPixelColor(&src, y, x, (x + y) % 2 ? RGB(255, 255, 255) : 0);
        CorePutPixelColor(&src, 2, 1, RGB(255, 255, 255));
        ScopedBitmap target(14, 12, 24, RGB(9, 9, 9));
        HDC dc = CoreCreateBitmapDC(&target.bmp);
        RECT clip = {1, 2, 4, 5}, to = {0, 0, 14, 12};
        ASSERT_EQ(ViewPaintBitmapToDC(dc, &src.bmp, nullptr, &clip, &to, nullptr, SRCCOPY), 1);
        CoreDeleteBitmapDC(dc);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 14; ++x) {
                bool inside = x >= 2 && x < 8 && y >= 4 && y < 10;
                COLORREF want = inside ? CoreGetPixelColor(&src.bmp, y / 2, x / 2) : RGB(9, 9, 9);
                ASSERT_EQ(CoreGetPixelColor(&target.bmp, y, x), want) << x << "," << y;
            }
    }
}

// An unscaled repaint onto a plain DC takes a shorter way than the stretch;
// a DC whose 1:1 mapping is anisotropic takes the stretch. Both, with the
// viewport moved, must give the same pixels, in every source format.
TEST_F(ToolkitTest, PaintToDCUnscaledMatchesTheStretchedPath)
{
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        ScopedBitmap src(7, 6, bits);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) CorePutPixelColor(&src, y, x, RGB(x * 36, y * 50, (x * y) % 2 ? 255 : 0));
        ScopedBitmap plain(12, 10, 24, RGB(9, 9, 9)), mapped(12, 10, 24, RGB(9, 9, 9));
        HDC plainDC = CoreCreateBitmapDC(&plain.bmp), mappedDC = CoreCreateBitmapDC(&mapped.bmp);
        SetMapMode(mappedDC, MM_ANISOTROPIC);
        SetWindowExtEx(mappedDC, 1, 1, nullptr);
        SetViewportExtEx(mappedDC, 1, 1, nullptr);
        RECT clip = {1, 2, 5, 5}, to = {0, 0, 7, 6};
        for (HDC dc : {plainDC, mappedDC}) {
            SetViewportOrgEx(dc, 3, 2, nullptr);
            ASSERT_EQ(ViewPaintBitmapToDC(dc, &src.bmp, nullptr, &clip, &to, nullptr, SRCCOPY), 1);
        }
        CoreDeleteBitmapDC(plainDC);
        CoreDeleteBitmapDC(mappedDC);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                bool inside = x >= 4 && x < 8 && y >= 4 && y < 7;
                COLORREF want = inside ? CoreGetPixelColor(&src.bmp, y - 2, x - 3) : RGB(9, 9, 9);
                ASSERT_EQ(CoreGetPixelColor(&plain.bmp, y, x), want) << x << "," << y;
                ASSERT_EQ(CoreGetPixelColor(&mapped.bmp, y, x), want) << x << "," << y;
            }
    }
}

// ---- The masked opacity blend ------------------------------------------

TEST_F(ToolkitTest, CombineWithOpacityArithmetic)
{
    struct Case { BYTE mask; int opacity; BYTE dst, src, want; } cases[] = {
        {0, 255, 0, 255, 255},   // black mask paints fully
        {255, 255, 0, 255, 0},   // white not at all
        {128, 255, 0, 255, 127}, // grey in proportion: a = 127
        {0, 128, 0, 255, 128},   // opacity 128: half
        {0, 128, 255, 0, 127},
        {64, 100, 200, 10, 144}, // a = 191 * 100 / 255 = 75: (200 * 180 + 10 * 75) / 255
        {0, 0, 30, 255, 30},
    };
    for (int bits : {24, 32, 8}) {
        SCOPED_TRACE(bits);
        int n = int(sizeof cases / sizeof cases[0]);
        for (int i = 0; i < n; ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(i);
            ScopedBitmap dst(3, 2, bits, RGB(c.dst, c.dst, c.dst));
            ScopedBitmap src(3, 2, 24, RGB(c.src, c.src, c.src));
            ScopedBitmap mask(3, 2, 24, RGB(c.mask, c.mask, c.mask));
            ASSERT_EQ(ToneCombineWithOpacity(&dst, 0, 0, 3, 2, &src, 0, 0, &mask, c.opacity, nullptr, nullptr), 1);
            EXPECT_EQ(Red(&dst.bmp, 2, 1), c.want);
        }
    }
}

TEST_F(ToolkitTest, CombineWithOpacityMaskIsPerPixelAndBoxIsClipped)
{
    ScopedBitmap dst(4, 2, 24, RGB(0, 0, 0)), src(6, 3, 24, RGB(255, 255, 255)), mask(6, 3, 24, RGB(255, 255, 255));
    CorePutPixelColor(&mask, 1, 2, 0);  // source/mask (2, 1) lands on dst (1, 0)
    ASSERT_EQ(ToneCombineWithOpacity(&dst, -1, -1, 10, 10, &src, 0, 0, &mask, 255, nullptr, nullptr), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Red(&dst.bmp, x, y), x == 1 && y == 0 ? 255 : 0) << x << "," << y;
}

TEST_F(ToolkitTest, CombineWithOpacityTextureIsFixedToTheTarget)
{
    // Texture 3 x 2 of distinct greys; white source, black mask: dst = texture.
    ScopedBitmap tex(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) CorePutPixelColor(&tex, y, x, RGB(10 + 10 * x + 100 * y, 0, 0));
    auto texAt = [](long long x, long long y) {
        int tx = int(((x % 3) + 3) % 3), ty = int(((y % 2) + 2) % 2);
        return BYTE(10 + 10 * tx + 100 * ty);
    };
    struct Case { int dx, dy, w, h; POINT origin; } cases[] = {
        {0, 0, 5, 3, {0, 0}}, {0, 0, 5, 3, {4, 1}}, {0, 0, 5, 3, {-5, -3}}, {2, 1, 3, 2, {-1, 7}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.origin.x * 100 + c.origin.y);
        ScopedBitmap dst(5, 3, 24, RGB(0, 0, 0)), src(5, 3, 24, RGB(255, 255, 255)), mask(5, 3, 24, 0);
        ASSERT_EQ(ToneCombineWithOpacity(&dst, c.dx, c.dy, c.w, c.h, &src, 0, 0, &mask, 255, &tex.bmp, &c.origin), 1);
        for (int y = c.dy; y < c.dy + c.h; ++y)
            for (int x = c.dx; x < c.dx + c.w; ++x)
                EXPECT_EQ(Red(&dst.bmp, x, y), texAt(x + c.origin.x, y + c.origin.y)) << x << "," << y;
    }
}

// All-24-bit blends take a fast path; a 32-bit destination takes the plain
// pixel loop. Seeded random pictures, masks with white runs, grey levels
// and off-grey pixels, opacities from 0 to 255, textures, rows longer than
// the texture's chunk and rows that end inside a block: both must give the
// same bytes.
TEST_F(ToolkitTest, CombineWithOpacityFastRowsMatchThePlainLoop)
{
    std::mt19937 random(5);
    auto byte = [&] { return int(random() % 256); };
    auto paint = [&](BitmapRecord *b, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) CorePutPixelColor(b, y, x, RGB(byte(), byte(), byte()));
    };
    // Mostly grey, as tips are: white runs, grey levels, now and then a pixel
    // one channel off grey; every third row any colour.
    auto paintMask = [&](BitmapRecord *b, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int g = x % 40 < 12 ? 255 : byte(), r = g, gr = g, bl = g;
                if (random() % 40 == 0) r = g ^ 1;
                if (y % 3 == 2) r = byte(), gr = byte(), bl = byte();
                CorePutPixelColor(b, y, x, RGB(r, gr, bl));
            }
    };
    struct Case { int w, h, dx, dy, bw, bh, opacity; bool textured; } cases[] = {
        {1, 1, 0, 0, 1, 1, 128, false},   {7, 3, 0, 0, 7, 3, 255, false}, {21, 21, 2, 1, 17, 19, 1, false},
        {300, 3, 0, 0, 300, 3, 200, false}, {301, 2, 5, 0, 296, 2, 77, true}, {19, 5, -3, -2, 25, 9, 254, true},
        {6, 4, 0, 0, 6, 4, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w * 1000 + c.opacity);
        ScopedBitmap fast(c.w, c.h), plain(c.w, c.h, 32), src(c.w, c.h), mask(c.w, c.h), tex(5, 3);
        paint(&fast.bmp, c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) CorePutPixelColor(&plain, y, x, CoreGetPixelColor(&fast.bmp, y, x));
        paint(&src.bmp, c.w, c.h);
        paintMask(&mask.bmp, c.w, c.h);
        paint(&tex.bmp, 5, 3);
        POINT origin = {-7, 4};
        const BitmapRecord *texture = c.textured ? &tex.bmp : nullptr;
        ASSERT_EQ(ToneCombineWithOpacity(&fast, c.dx, c.dy, c.bw, c.bh, &src, 0, 0, &mask, c.opacity, texture, &origin), 1);
        ASSERT_EQ(ToneCombineWithOpacity(&plain, c.dx, c.dy, c.bw, c.bh, &src, 0, 0, &mask, c.opacity, texture, &origin), 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(CoreGetPixelColor(&fast.bmp, y, x), CoreGetPixelColor(&plain.bmp, y, x)) << x << "," << y;
    }
}

// ---- Tip filter and outline region -------------------------------------

TEST_F(ToolkitTest, TipFilterAveragesInsideTheRegionOnly)
{
    auto make = [](BitmapRecord *b, COLORREF outside) {
        *b = MakeBitmap(9, 9, 24, outside);
        HRGN r = CreateRectRgn(2, 2, 7, 7);
        HDC dc = CoreCreateBitmapDC(b);
        FillRgn(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        CoreDeleteBitmapDC(dc);
        CorePutPixelColor(b, 4, 4, RGB(255, 255, 255));
        CorePutPixelColor(b, 2, 2, RGB(90, 90, 90));
        ViewSetBitmapRegionHandle(b, nullptr, r, 1);
        DeleteObject(r);
    };
    BitmapRecord a, b;
    make(&a, RGB(255, 0, 0));
    make(&b, RGB(0, 0, 255));
    ASSERT_EQ(ToneTipFilter(&a, 1), 1);
    ASSERT_EQ(ToneTipFilter(&b, 1), 1);
    EXPECT_EQ(CoreGetPixelColor(&a, 4, 4), RGB(28, 28, 28)) << "255 / 9";
    EXPECT_EQ(CoreGetPixelColor(&a, 3, 5), RGB(28, 28, 28));
    EXPECT_EQ(CoreGetPixelColor(&a, 2, 2), RGB(23, 23, 23)) << "corner: 90 / 4, outside not counted";
    EXPECT_EQ(CoreGetPixelColor(&a, 5, 6), RGB(0, 0, 0));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            bool inside = x >= 2 && x < 7 && y >= 2 && y < 7;
            if (inside)
                EXPECT_EQ(CoreGetPixelColor(&a, y, x), CoreGetPixelColor(&b, y, x)) << "outside pixels not read";
            else
                EXPECT_EQ(CoreGetPixelColor(&a, y, x), RGB(255, 0, 0)) << "outside pixels unchanged";
        }
    CoreFreeBitmap(&a);
    CoreFreeBitmap(&b);
}

TEST_F(ToolkitTest, AdjustRegionMakesTheOutlineRing)
{
    for (int amount : {1, 2, 3}) {
        SCOPED_TRACE(amount);
        ScopedBitmap b(24, 20);
        HRGN glyph = CreateRectRgn(8, 8, 12, 12);
        HRGN bar = CreateRectRgn(0, 2, 3, 18);  // touches the bitmap's edge
        CombineRgn(glyph, glyph, bar, RGN_OR);
        DeleteObject(bar);
        ViewSetBitmapRegionHandle(&b, nullptr, glyph, 1);
        ASSERT_EQ(ToneAdjustRegion(&b, amount, 1, 1), 1);
        HRGN want = PixelRegion(24, 20, [&](int x, int y) {
            if (PtInRegion(glyph, x, y)) return false;
            for (int dy = -amount; dy <= amount; ++dy)
                for (int dx = -amount; dx <= amount; ++dx)
                    if (dx * dx + dy * dy <= amount * amount + amount && PtInRegion(glyph, x + dx, y + dy))
                        return true;
            return false;
        });
        EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp), want));
        DeleteObject(glyph);
    }
    ScopedBitmap b(8, 8);
    EXPECT_EQ(ToneAdjustRegion(&b, 2, 1, 1), 0) << "no region";
    // A region wholly left of the bitmap, grown far enough, reaches all of it.
    HRGN outside = CreateRectRgn(-40, 0, -30, 8);
    ViewSetBitmapRegionHandle(&b, nullptr, outside, 1);
    DeleteObject(outside);
    ASSERT_EQ(ToneAdjustRegion(&b, 45, 1, 1), 1);
    EXPECT_TRUE(RegionIs(BitmapRegion(&b.bmp), CreateRectRgn(0, 0, 8, 8)));
    HRGN r = CreateRectRgn(1, 1, 3, 3);
    ViewSetBitmapRegionHandle(&b, nullptr, r, 1);
    DeleteObject(r);
    ASSERT_EQ(ToneAdjustRegion(&b, 0, 1, 1), 1);
    ASSERT_TRUE(ViewBitmapHasRegion(&b.bmp)) << "an empty outline, not a missing one";
    EXPECT_EQ(RegionBox(b.bmp.region), (RECT{0, 0, 0, 0}));
}

// ---- Gradients ---------------------------------------------------------

TEST_F(ToolkitTest, GradientDefaultRunsLeftToRightInBands)
{
    ScopedBitmap b(256, 3, 24, RGB(1, 2, 3));
    HDC dc = CoreCreateBitmapDC(&b.bmp);
    RECT r = {0, 0, 256, 3};
    ASSERT_EQ(GlowGradientFill(dc, &r, GLOW_GRADIENT_DEFAULT, RGB(0, 0, 0), RGB(255, 255, 255), 256), 1);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(CoreGetPixelColor(&b.bmp, 2, x), RGB(x, x, x)) << x;

    RECT part = {10, 1, 20, 3};
    ASSERT_EQ(GlowGradientFill(dc, &part, 3000, RGB(200, 0, 0), RGB(0, 0, 100), 2), 1);
    EXPECT_EQ(CoreGetPixelColor(&b.bmp, 1, 14), RGB(200, 0, 0));
    EXPECT_EQ(CoreGetPixelColor(&b.bmp, 1, 15), RGB(0, 0, 100));
    EXPECT_EQ(CoreGetPixelColor(&b.bmp, 0, 15), RGB(15, 15, 15)) << "outside the rectangle";
    EXPECT_EQ(CoreGetPixelColor(&b.bmp, 1, 20), RGB(20, 20, 20));

    for (DWORD steps : {0u, 1u}) {
        GlowGradientFill(dc, &r, 3000, RGB(9, 8, 7), RGB(255, 255, 255), steps);
        EXPECT_EQ(CoreGetPixelColor(&b.bmp, 1, 255), RGB(9, 8, 7)) << "one band of the start colour";
    }
    CoreDeleteBitmapDC(dc);
}

// A DC that is gone takes no gradient, and the linear styles must say so as
// the shaped ones do.
TEST_F(ToolkitTest, GradientOnDeletedDCReportsFailureInEveryStyle)
{
    ScopedBitmap b(6, 6);
    HDC dc = CoreCreateBitmapDC(&b.bmp);
    CoreDeleteBitmapDC(dc);
    RECT r = {0, 0, 6, 6};
    for (DWORD style = GLOW_GRADIENT_HORIZONTAL; style <= GLOW_GRADIENT_RECTANGULAR_REVERSED; ++style)
        EXPECT_EQ(GlowGradientFill(dc, &r, style, RGB(0, 0, 0), RGB(255, 255, 255), 4), 0) << style;
}

TEST_F(ToolkitTest, GradientStylesPutStartAndEndWhereDocumented)
{
    struct Case { DWORD style; POINT start, end; } cases[] = {
        {3000, {0, 4}, {8, 4}}, {3001, {8, 4}, {0, 4}}, {3002, {4, 0}, {4, 8}}, {3003, {4, 8}, {4, 0}},
        {3004, {0, 0}, {8, 8}}, {3005, {8, 8}, {0, 0}}, {3006, {0, 8}, {8, 0}}, {3007, {8, 0}, {0, 8}},
        {3008, {4, 4}, {0, 8}}, {3009, {8, 0}, {4, 4}}, {3010, {4, 4}, {0, 6}}, {3011, {6, 8}, {4, 4}}};
    const COLORREF start = RGB(10, 20, 30), end = RGB(200, 150, 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        ScopedBitmap b(9, 9);
        HDC dc = CoreCreateBitmapDC(&b.bmp);
        RECT r = {0, 0, 9, 9};
        ASSERT_EQ(GlowGradientFill(dc, &r, c.style, start, end, 255), 1);
        CoreDeleteBitmapDC(dc);
        EXPECT_EQ(CoreGetPixelColor(&b.bmp, c.start.y, c.start.x), start);
        EXPECT_EQ(CoreGetPixelColor(&b.bmp, c.end.y, c.end.x), end);
    }
}

// A gradient renders only what reaches the DC: a window onto the rectangle
// shows exactly the pixels of the whole rectangle there (t measured over the
// whole), a clip region keeps the rest of the DC as it was, and a rectangle
// of 2^30 pixels a side costs the DC's 8 x 8 pixels (it used to need a row
// strip of the rectangle's width, which could not be allocated, so the
// shaped styles painted nothing and reported failure).
TEST_F(ToolkitTest, ShapedGradientCostsTheClipBoxNotTheArea)
{
    const COLORREF start = RGB(10, 20, 30), end = RGB(200, 150, 100), paper = RGB(1, 2, 3);
    for (DWORD style = GLOW_GRADIENT_HORIZONTAL; style <= GLOW_GRADIENT_RECTANGULAR_REVERSED; ++style) {
        SCOPED_TRACE(style);
        ScopedBitmap whole(61, 41, 24, paper), window(16, 12, 24, paper), clipped(16, 12, 24, paper);
        RECT all = {0, 0, 61, 41}, shifted = {-23, -17, 38, 24};
        HDC dc = CoreCreateBitmapDC(&whole.bmp);
        ASSERT_EQ(GlowGradientFill(dc, &all, style, start, end, 37), 1);
        CoreDeleteBitmapDC(dc);
        dc = CoreCreateBitmapDC(&window.bmp);
        ASSERT_EQ(GlowGradientFill(dc, &shifted, style, start, end, 37), 1);
        CoreDeleteBitmapDC(dc);
        dc = CoreCreateBitmapDC(&clipped.bmp);
        HRGN clip = CreateRectRgn(3, 2, 9, 7);
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        ASSERT_EQ(GlowGradientFill(dc, &shifted, style, start, end, 37), 1);
        CoreDeleteBitmapDC(dc);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const COLORREF want = CoreGetPixelColor(&whole.bmp, y + 17, x + 23);
                ASSERT_EQ(CoreGetPixelColor(&window.bmp, y, x), want) << x << "," << y;
                const bool inClip = x >= 3 && x < 9 && y >= 2 && y < 7;
                ASSERT_EQ(CoreGetPixelColor(&clipped.bmp, y, x), inClip ? want : paper) << x << "," << y;
            }

        // The DC at the top-left corner of a 2^30-pixel square: each style
        // shows the band of that corner there (t changes by less than
        // 1 / 255 over these pixels); the rising diagonal is half-way.
        ScopedBitmap corner(8, 8, 24, paper);
        RECT huge = {0, 0, 1 << 30, 1 << 30};
        dc = CoreCreateBitmapDC(&corner.bmp);
        ASSERT_EQ(GlowGradientFill(dc, &huge, style, start, end, 255), 1);
        CoreDeleteBitmapDC(dc);
        const bool atEnd = style == 3001 || style == 3003 || style == 3005 || style == 3007 || style == 3008 ||
                           style == 3010;
        const bool middle = style == 3006 || style == 3007;
        const COLORREF half = CoreGetPixelColor(&corner.bmp, 0, 0);
        if (middle) {
            EXPECT_TRUE(half != start && half != end && half != paper);
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(CoreGetPixelColor(&corner.bmp, y, x), middle ? half : atEnd ? end : start) << x << "," << y;
    }
}

TEST_F(ToolkitTest, GradientVerticalRowsAreUniformAndUnknownStyleIsDefault)
{
    ScopedBitmap v(5, 50), d(40, 5), u(40, 5);
    HDC dc = CoreCreateBitmapDC(&v.bmp);
    RECT r = {0, 0, 5, 50};
    GlowGradientFill(dc, &r, GLOW_GRADIENT_VERTICAL, RGB(0, 0, 0), RGB(0, 245, 0), 50);
    CoreDeleteBitmapDC(dc);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(CoreGetPixelColor(&v.bmp, y, x), RGB(0, y * 5, 0)) << x << "," << y;

    RECT w = {0, 0, 40, 5};
    HDC a = CoreCreateBitmapDC(&d.bmp), b = CoreCreateBitmapDC(&u.bmp);
    GlowGradientFill(a, &w, 3000, RGB(255, 0, 0), RGB(0, 0, 255), 7);
    GlowGradientFill(b, &w, 12345, RGB(255, 0, 0), RGB(0, 0, 255), 7);
    CoreDeleteBitmapDC(a);
    CoreDeleteBitmapDC(b);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(CoreGetPixelColor(&u.bmp, 3, x), CoreGetPixelColor(&d.bmp, 3, x)) << x;
}
