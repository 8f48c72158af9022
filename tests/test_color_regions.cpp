// Colour-based regions through the exports: V_PntRegionSurface,
// V_PntRegionBorder and V_PntRegionColor, on a target bitmap and on a host
// DC, checked pixel by pixel and against a plain reference flood.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <vector>

#include "ColorArea.h"
#include "PaintHandle.h"
#include "TestSupport.h"
#include "VPaint.h"
#include "VRegion.h"
#include "Workers.h"

namespace {

struct Image {
    int w, h;
    std::vector<COLORREF> px;
    COLORREF &at(int x, int y) { return px[size_t(y) * w + x]; }
};

void Paint(BitmapRecord *b, int w, int h, const std::function<COLORREF(int, int)> &color)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) CorePutPixelColor(b, y, x, color(x, y));
}

// Which pixels of the w x h grid the region holds, as a row-major string.
std::string Coverage(HRGN r, int w, int h)
{
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += (r && PtInRegion(r, x, y)) ? '#' : '.';
    return s;
}

std::string Expected(int w, int h, const std::function<bool(int, int)> &in)
{
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += in(x, y) ? '#' : '.';
    return s;
}

class ColorRegionTest : public PaintTest {
protected:
    void Target(BitmapRecord *b, HPALETTE palette = nullptr)
    {
        ASSERT_EQ(V_PntSetMetrics(h, 0, b, palette), PNT_SUCCESS);
    }
    void Tolerances(DWORD upper, DWORD lower)
    {
        PntRegionProps p = {sizeof(PntRegionProps), PNT_REGION_MASK_UPPER_TOLERANCE | PNT_REGION_MASK_LOWER_TOLERANCE,
                            upper, lower, 0, 0, 0, 0, nullptr};
        ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &p), PNT_SUCCESS);
    }
    HRGN Surface(int x, int y, HDC hdc = nullptr, int *result = nullptr)
    {
        POINT seed = {x, y};
        HRGN r = nullptr;
        int rc = V_PntRegionSurface(h, hdc, &seed, &r);
        if (result) *result = rc;
        return r;
    }
    // Regions the library returns are the host's: plain DeleteObject.
    void Free(HRGN &r)
    {
        if (r) DeleteObject(r);
        r = nullptr;
    }
};

TEST_F(ColorRegionTest, UniformBitmapIsOneRegion)
{
    ScopedBitmap bmp(40, 30, 24, RGB(10, 20, 30));
    Target(&bmp);
    int rc = 0;
    HRGN r = Surface(7, 9, nullptr, &rc);
    EXPECT_EQ(rc, PNT_SUCCESS);
    EXPECT_EQ(RegionRects(r), "(0,0,40,30)");
    Free(r);
}

TEST_F(ColorRegionTest, OnePixelDiagonalLineStopsTheFlood)
{
    const int n = 20;
    ScopedBitmap bmp(n, n, 24, RGB(255, 255, 255));
    Paint(&bmp, n, n, [](int x, int y) { return x == y ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    Target(&bmp);
    HRGN r = Surface(15, 2);
    EXPECT_EQ(Coverage(r, n, n), Expected(n, n, [](int x, int y) { return x > y; }));
    Free(r);
}

TEST_F(ColorRegionTest, CheckerboardGivesTheSeedAlone)
{
    ScopedBitmap bmp(12, 10);
    Paint(&bmp, 12, 10, [](int x, int y) { return (x + y) & 1 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    Target(&bmp);
    HRGN r = Surface(5, 4);
    EXPECT_EQ(RegionRects(r), "(5,4,6,5)");
    Free(r);
}

TEST_F(ColorRegionTest, BorderFloodStopsAtTheBorderAndKeepsASeedOnIt)
{
    // A black frame (2,2)-(9,9) on white, and a black column at x = 14.
    const int w = 20, hgt = 12;
    auto black = [](int x, int y) {
        bool frame = x >= 2 && x <= 9 && y >= 2 && y <= 9 && (x == 2 || x == 9 || y == 2 || y == 9);
        return frame || x == 14;
    };
    ScopedBitmap bmp(w, hgt, 24, RGB(255, 255, 255));
    Paint(&bmp, w, hgt, [&](int x, int y) { return black(x, y) ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    Target(&bmp);

    POINT inside = {5, 5};
    HRGN r = nullptr;
    ASSERT_EQ(V_PntRegionBorder(h, nullptr, &inside, RGB(0, 0, 0), &r), PNT_SUCCESS);
    EXPECT_EQ(Coverage(r, w, hgt), Expected(w, hgt, [](int x, int y) { return x > 2 && x < 9 && y > 2 && y < 9; }));
    Free(r);

    // Seed on the column: itself, and everything outside the frame on both
    // sides of it, reached through its left and right neighbours.
    POINT onBorder = {14, 6};
    ASSERT_EQ(V_PntRegionBorder(h, nullptr, &onBorder, RGB(0, 0, 0), &r), PNT_SUCCESS);
    EXPECT_EQ(Coverage(r, w, hgt), Expected(w, hgt, [&](int x, int y) {
                  bool interior = x > 2 && x < 9 && y > 2 && y < 9;
                  return (x == 14 && y == 6) || (!black(x, y) && !interior);
              }));
    Free(r);
}

TEST_F(ColorRegionTest, UpperToleranceClampsAt255)
{
    // Red rising 0xF0..0xFF from left to right.
    ScopedBitmap bmp(16, 3);
    Paint(&bmp, 16, 3, [](int x, int) { return RGB(0xF0 + x, 0, 0); });
    Target(&bmp);
    Tolerances(0x10, 0);
    HRGN r = nullptr;
    ASSERT_EQ(V_PntRegionColor(h, nullptr, RGB(0xF8, 0, 0), &r), PNT_SUCCESS);
    EXPECT_EQ(RegionRects(r), "(8,0,16,3)");
    Free(r);
    r = Surface(8, 1);
    EXPECT_EQ(RegionRects(r), "(8,0,16,3)");
    Free(r);
    // Lower tolerance reaches down; on green and blue (0 in every pixel) it
    // reaches below 0 and clamps there, so those channels still match.
    Tolerances(0, 0x00404002);
    r = Surface(8, 1);
    EXPECT_EQ(RegionRects(r), "(6,0,9,3)");
    Free(r);
}

TEST_F(ColorRegionTest, EveryPixelOfTheColorConnectedOrNot)
{
    ScopedBitmap bmp(10, 10, 24, RGB(0, 0, 0));
    Paint(&bmp, 10, 10, [](int x, int y) { return (x % 4 == 1 && y % 3 == 0) ? RGB(9, 9, 9) : RGB(0, 0, 0); });
    Target(&bmp);
    HRGN r = nullptr;
    ASSERT_EQ(V_PntRegionColor(h, nullptr, RGB(9, 9, 9), &r), PNT_SUCCESS);
    EXPECT_EQ(Coverage(r, 10, 10), Expected(10, 10, [](int x, int y) { return x % 4 == 1 && y % 3 == 0; }));
    Free(r);
    Tolerances(0x00FFFFFF, 0x00FFFFFF);
    ASSERT_EQ(V_PntRegionColor(h, nullptr, RGB(9, 9, 9), &r), PNT_SUCCESS);
    EXPECT_EQ(RegionRects(r), "(0,0,10,10)");
    Free(r);
}

TEST_F(ColorRegionTest, BadInput)
{
    ScopedBitmap bmp(10, 8, 24, RGB(1, 2, 3));
    Target(&bmp);
    POINT seed = {1, 1};
    HRGN r = reinterpret_cast<HRGN>(1);
    // The region pointer is checked before anything else.
    EXPECT_EQ(V_PntRegionSurface(h, nullptr, nullptr, nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntRegionBorder(h, nullptr, &seed, 0, nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntRegionColor(h, nullptr, 0, nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntRegionSurface(h, nullptr, nullptr, &r), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntRegionBorder(h, nullptr, nullptr, 0, &r), PNT_ERR_INVALID_PARAMETER);
    // Seeds on the right and bottom edges, and before the left one, are outside.
    struct Case {
        int x, y;
    } outside[] = {{10, 3}, {4, 8}, {10, 8}, {-1, 0}, {0, -1}};
    for (const Case &c : outside) {
        SCOPED_TRACE(testing::Message() << "seed " << c.x << "," << c.y);
        POINT p = {c.x, c.y};
        r = reinterpret_cast<HRGN>(1);
        EXPECT_EQ(V_PntRegionSurface(h, nullptr, &p, &r), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(r, nullptr);
        r = reinterpret_cast<HRGN>(1);
        EXPECT_EQ(V_PntRegionBorder(h, nullptr, &p, 0, &r), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(r, nullptr);
    }
    // The last pixel is inside.
    r = Surface(9, 7);
    EXPECT_EQ(RegionRects(r), "(0,0,10,8)");
    Free(r);
    // A colour absent from the target.
    r = reinterpret_cast<HRGN>(1);
    EXPECT_EQ(V_PntRegionColor(h, nullptr, RGB(200, 0, 0), &r), PNT_FAILURE);
    EXPECT_EQ(r, nullptr);
    // No target at all: nothing done, the handle left as it was.
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    r = reinterpret_cast<HRGN>(1);
    EXPECT_EQ(V_PntRegionSurface(h, nullptr, &seed, &r), PNT_SUCCESS);
    EXPECT_EQ(V_PntRegionColor(h, nullptr, 0, &r), PNT_SUCCESS);
    EXPECT_EQ(r, reinterpret_cast<HRGN>(1));
}

// A region that cannot be built (here: the process has no address space
// left for its 260,000 rectangles) is -1 with a null handle, never "nothing
// found" (0 from V_PntRegionColor, -13 from the seeded exports) nor a
// success; with the memory back the same calls build their regions.
TEST_F(ColorRegionTest, ExhaustionIsReportedAsFailureNotAsAbsence)
{
    SKIP_UNLESS_ADDRESS_SPACE_CAN_RUN_OUT();
    const int size = 1024;
    ScopedBitmap bmp(size, size, 24, RGB(0, 0, 0));
    int stride = 0;
    BYTE *bits = CoreGetBits(&bmp.bmp, &stride);
    ASSERT_NE(bits, nullptr);
    // A white grid on black: one connected area, a band of size / 2 runs on
    // every other row.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x % 2 == 0 || y % 2 == 0) memset(bits + ptrdiff_t(y) * stride + 3 * x, 255, 3);
    Target(&bmp);
    POINT seed = {0, 0};
    auto calls = [&](int results[3], HRGN regions[3]) {
        for (int i = 0; i < 3; ++i) regions[i] = reinterpret_cast<HRGN>(1);
        results[0] = V_PntRegionSurface(h, nullptr, &seed, &regions[0]);
        results[1] = V_PntRegionBorder(h, nullptr, &seed, RGB(0, 0, 0), &regions[1]);
        results[2] = V_PntRegionColor(h, nullptr, RGB(255, 255, 255), &regions[2]);
    };
    int results[3];
    HRGN regions[3];
    {
        AddressSpaceExhausted exhausted;
        calls(results, regions);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i], PNT_ERR_FAILED) << "export " << i;
        EXPECT_EQ(regions[i], nullptr) << "export " << i;
        if (regions[i] != reinterpret_cast<HRGN>(1)) Free(regions[i]);
    }
    calls(results, regions);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i], PNT_SUCCESS) << "export " << i;
        EXPECT_EQ(GetRegionData(regions[i], 0, nullptr), sizeof(RGNDATAHEADER) + sizeof(RECT) * (size / 2 * (size / 2 + 1)));
        Free(regions[i]);
    }
}

TEST_F(ColorRegionTest, ZoomedSeedsSnapToTheSameDCPixel)
{
    // DC-only at zoom 200: (5, 5) and (6, 6) both map to target pixel 3 and
    // back to DC pixel 6, so on a checkerboard both give pixel (6, 6) alone.
    ScopedBitmap bmp(24, 24);
    Paint(&bmp, 24, 24, [](int x, int y) { return (x + y) & 1 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    HDC dc = CoreCreateBitmapDC(&bmp);
    ASSERT_NE(dc, nullptr);
    RECT extents = {0, 0, 24, 24};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    PntTransform zoom = {200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    HRGN a = Surface(5, 5, dc), b = Surface(6, 6, dc);
    EXPECT_TRUE(SameRegion(a, b));
    EXPECT_EQ(RegionRects(a), "(6,6,7,7)");
    Free(a);
    Free(b);
    CoreDeleteBitmapDC(dc);
}

TEST_F(ColorRegionTest, DCExtentsOffsetTheArea)
{
    ScopedBitmap bmp(30, 20, 24, RGB(50, 50, 50));
    Paint(&bmp, 30, 20, [](int x, int) { return x < 12 ? RGB(50, 50, 50) : RGB(70, 70, 70); });
    HDC dc = CoreCreateBitmapDC(&bmp);
    RECT extents = {5, 4, 25, 18};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    HRGN r = Surface(6, 10, dc);
    EXPECT_EQ(RegionRects(r), "(5,4,12,18)");
    Free(r);
    CoreDeleteBitmapDC(dc);
}

TEST_F(ColorRegionTest, PaletteMapsColorsBeforeTheyAreCompared)
{
    // 0xFEFEFE and white both map to the palette's white, so with the palette
    // they form one area; without it they do not.
    ScopedBitmap bmp(8, 4, 24, RGB(255, 255, 255));
    Paint(&bmp, 8, 4, [](int x, int) { return x < 3 ? RGB(0, 0, 0) : x < 5 ? RGB(254, 254, 254) : RGB(255, 255, 255); });
    for (int entries : {2, 3}) {
        SCOPED_TRACE(testing::Message() << entries << " palette entries");
        struct {
            WORD version, count;
            PALETTEENTRY e[3];
        } lp = {0x300, WORD(entries), {{0, 0, 0, 0}, {255, 255, 255, 0}, {255, 0, 0, 0}}};
        HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
        Target(&bmp, pal);
        HRGN r = Surface(6, 1);
        EXPECT_EQ(RegionRects(r), "(3,0,8,4)");
        Free(r);
        ASSERT_EQ(V_PntRegionColor(h, nullptr, RGB(250, 250, 250), &r), PNT_SUCCESS);
        EXPECT_EQ(RegionRects(r), "(3,0,8,4)");
        Free(r);
        Target(&bmp, nullptr);
        DeleteObject(pal);
    }
    HRGN r = Surface(6, 1);
    EXPECT_EQ(RegionRects(r), "(5,0,8,4)");
    Free(r);
}

// ---- Reference model -------------------------------------------------------

// The searches judge colours with byte tables 16 at a time; the library's
// plain per-channel test is the reference they must agree with.
bool InTolerance(COLORREF p, COLORREF ref, DWORD up, DWORD lo) { return ColorInTolerance(p, ref, up, lo); }

TEST(ColorInToleranceTest, ClampsEachChannelsBoundsTo0And255)
{
    struct Case {
        COLORREF pixel, reference;
        DWORD upper, lower;
        bool in;
    } cases[] = {
        {RGB(10, 20, 30), RGB(10, 20, 30), 0, 0, true},
        {RGB(11, 20, 30), RGB(10, 20, 30), 0, 0, false},
        {RGB(0, 0, 0), RGB(5, 5, 5), 0, 0x00FFFFFF, true},         // lower bound clamps at 0
        {RGB(255, 255, 255), RGB(250, 250, 250), 0x00FFFFFF, 0, true}, // upper bound clamps at 255
        {RGB(20, 20, 20), RGB(10, 20, 20), 0x0000000A, 0, true},   // red may rise by 10
        {RGB(21, 20, 20), RGB(10, 20, 20), 0x0000000A, 0, false},
        {RGB(10, 9, 20), RGB(10, 20, 20), 0, 0x00000B00, true},    // green may fall by 11
        {RGB(10, 20, 8), RGB(10, 20, 20), 0, 0x000B0000, false},   // blue may fall by 11 only
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorInTolerance(c.pixel, c.reference, c.upper, c.lower), c.in)
            << std::hex << c.pixel << " against " << c.reference;
}

// The area as the pixel-by-pixel search defines it: the seed, then every
// 4-neighbour reachable through pixels the test admits.
std::vector<bool> ModelFlood(Image &img, int sx, int sy, const std::function<bool(COLORREF)> &admit)
{
    std::vector<bool> in(img.px.size());
    std::deque<std::pair<int, int>> todo = {{sx, sy}};
    in[size_t(sy) * img.w + sx] = true;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        const int dx[] = {0, 0, -1, 1}, dy[] = {-1, 1, 0, 0};
        for (int k = 0; k < 4; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
            size_t i = size_t(ny) * img.w + nx;
            if (in[i] || !admit(img.at(nx, ny))) continue;
            in[i] = true;
            todo.push_back({nx, ny});
        }
    }
    return in;
}

struct Rng {
    unsigned s;
    unsigned next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int below(int n) { return int(next() % unsigned(n)); }
};

// One random case: image, depth, target kind, search kind, seed and
// tolerances all from the case number. Returns the number of pixels whose
// membership differs from the model, plus one when the export did not return
// 1; *what describes the case.
int RunCase(PaintHandle *h, int index, std::string *what)
{
    Rng rng{unsigned(index) * 2654435761u + 7};
    const int depths[] = {24, 32, 8};
    int bits = depths[rng.below(3)];
    int w = 1 + rng.below(rng.below(3) ? 40 : 130), hgt = 1 + rng.below(40);
    bool onDC = rng.below(3) == 0;
    int kind = rng.below(3);
    // A few colours close together, so that the tolerances decide.
    COLORREF palette[4];
    for (COLORREF &c : palette) {
        int g = 100 + rng.below(12);
        c = bits == 8 ? RGB(g, g, g) : RGB(g, 100 + rng.below(12), 100 + rng.below(12));
    }
    int colors = 2 + rng.below(3);
    DWORD up = rng.below(2) ? 0 : RGB(rng.below(8), rng.below(8), rng.below(8));
    DWORD lo = rng.below(2) ? 0 : RGB(rng.below(8), rng.below(8), rng.below(8));
    ScopedBitmap bmp(w, hgt, bits);
    Image img{w, hgt, std::vector<COLORREF>(size_t(w) * hgt)};
    // Blobs: runs of one colour along rows, so areas have shape.
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = (x > 0 && rng.below(4)) ? img.at(x - 1, y)
                         : (y > 0 && rng.below(2)) ? img.at(x, y - 1)
                                                   : palette[rng.below(colors)];
            CorePutPixelColor(&bmp.bmp, y, x, c);
            img.at(x, y) = CoreGetPixelColor(&bmp.bmp, y, x);
        }
    int sx = rng.below(w), sy = rng.below(hgt);
    COLORREF color = img.at(rng.below(w), rng.below(hgt));

    PntRegionProps props = {sizeof(PntRegionProps), 3, up, lo, 0, 0, 0, 0, nullptr};
    V_PntSetProperty(h, PntGroupRegion, &props);
    HDC dc = nullptr;
    if (onDC) {
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        RECT extents = {0, 0, w, hgt};
        V_PntSetDCExtents(h, &extents);
        dc = CoreCreateBitmapDC(&bmp.bmp);
    } else {
        V_PntSetMetrics(h, 0, &bmp.bmp, nullptr);
    }
    POINT seed = {sx, sy};
    HRGN r = nullptr;
    int rc;
    std::vector<bool> model;
    if (kind == 0) {
        rc = V_PntRegionSurface(h, dc, &seed, &r);
        COLORREF ref = img.at(sx, sy);
        model = ModelFlood(img, sx, sy, [&](COLORREF p) { return InTolerance(p, ref, up, lo); });
    } else if (kind == 1) {
        rc = V_PntRegionBorder(h, dc, &seed, color, &r);
        model = ModelFlood(img, sx, sy, [&](COLORREF p) { return !InTolerance(p, color, up, lo); });
    } else {
        rc = V_PntRegionColor(h, dc, color, &r);
        model.resize(img.px.size());
        for (size_t i = 0; i < model.size(); ++i) model[i] = InTolerance(img.px[i], color, up, lo);
    }
    int wrong = rc == PNT_SUCCESS ? 0 : 1;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            if (bool(r && PtInRegion(r, x, y)) != model[size_t(y) * w + x]) ++wrong;
    if (r) DeleteObject(r);
    if (dc) CoreDeleteBitmapDC(dc);
    V_PntSetMetrics(h, 0, nullptr, nullptr);
    *what = testing::PrintToString(std::vector<int>{bits, w, hgt, onDC, kind, sx, sy, int(up), int(lo)});
    return wrong;
}

// Set ZAR_REGION_CASE=<n> to replay case n alone.
TEST_F(ColorRegionTest, SpanFloodMatchesThePixelByPixelModel)
{
    int first = 0, count = 400;
    if (const char *one = std::getenv("ZAR_REGION_CASE")) {
        first = std::atoi(one);
        count = 1;
    }
    long long wrongPixels = 0;
    int failedCases = 0, firstFailure = -1;
    std::string firstWhat;
    for (int i = first; i < first + count; ++i) {
        std::string what;
        int wrong = RunCase(h, i, &what);
        wrongPixels += wrong;
        if (wrong && failedCases++ == 0) {
            firstFailure = i;
            firstWhat = what;
        }
    }
    EXPECT_EQ(wrongPixels, 0) << failedCases << " cases differ; first is case " << firstFailure
                              << " (bits, w, h, onDC, kind, sx, sy, up, lo) = " << firstWhat;
}

// The labelling of row runs and the threaded steps select exactly what the
// plain span flood selects: over random 24-bit canvases large enough for
// the flood to give way (noise of a few colours, walls with gaps, blobs),
// both seeded kinds, with the labelling forced and left to decide, with the
// worker threads forced on and off. Set ZAR_LABEL_CASE=<n> to replay case
// n alone.
TEST_F(ColorRegionTest, LabelledSearchSelectsWhatTheSpanFloodSelects)
{
    int first = 0, count = 60;
    if (const char *one = std::getenv("ZAR_LABEL_CASE")) {
        first = std::atoi(one);
        count = 1;
    }
    struct Way {
        int path, workers;
    };
    const Way ways[] = {{COLOR_SEARCH_LABELS, WORKERS_OFF},
                        {COLOR_SEARCH_LABELS, WORKERS_ALWAYS},
                        {COLOR_SEARCH_AUTO, WORKERS_OFF},
                        {COLOR_SEARCH_AUTO, WORKERS_ALWAYS}};
    for (int index = first; index < first + count; ++index) {
        Rng rng{unsigned(index) * 2246822519u + 3};
        const int w = 1 + rng.below(index % 3 ? 700 : 90), hgt = 1 + rng.below(index % 3 ? 500 : 90);
        ScopedBitmap bmp(w, hgt, 24);
        int stride = 0;
        BYTE *bits = CoreGetBits(&bmp.bmp, &stride);
        ASSERT_TRUE(bits);
        const int style = rng.below(3), colors = 2 + rng.below(3);
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                BYTE *p = bits + ptrdiff_t(y) * stride + 3 * x;
                int v;
                if (style == 0) v = rng.below(colors); // noise
                else if (style == 1) v = (x % 5 == 0 || y % 7 == 0) && rng.below(6) ? 0 : 1; // walls with gaps
                else v = x > 0 && rng.below(5) ? p[-3] / 40 : y > 0 && rng.below(2) ? p[-stride] / 40 : rng.below(colors);
                p[0] = p[1] = p[2] = BYTE(40 * v);
            }
        ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp.bmp, nullptr), PNT_SUCCESS);
        VPaint *ctx = h->context;
        ColorSearch q;
        q.kind = rng.below(2) ? COLOR_AREA_SURFACE : COLOR_AREA_BORDER;
        q.ctx = ctx;
        q.dc = ctx->dc;
        q.area = {0, 0, w, hgt};
        q.seed = {rng.below(w), rng.below(hgt)};
        q.color = RGB(40, 40, 40) * DWORD(rng.below(colors));
        q.upperTolerance = rng.below(2) ? 0 : RGB(45, 45, 45);
        q.lowerTolerance = 0;
        q.threads = true;
        auto search = [&](int path, int workers, ColorArea *out) {
            SetColorSearchPath(path);
            SetWorkerUse(workers);
            const int rc = FindColorArea(q, out);
            SetColorSearchPath(COLOR_SEARCH_AUTO);
            SetWorkerUse(WORKERS_AUTO);
            return rc;
        };
        ColorArea reference;
        const int expected = search(COLOR_SEARCH_SPANS, WORKERS_OFF, &reference);
        ASSERT_EQ(expected, 1) << "case " << index;
        for (const Way &way : ways) {
            ColorArea found;
            ASSERT_EQ(search(way.path, way.workers, &found), expected) << "case " << index;
            EXPECT_TRUE(EqualRect(&found.box, &reference.box)) << "case " << index << " path " << way.path;
            long long differing = 0;
            for (int y = 0; y < hgt; ++y)
                for (int i = 0; i < reference.rowWords; ++i) differing += found.Row(y)[i] != reference.Row(y)[i];
            EXPECT_EQ(differing, 0) << "case " << index << " (" << w << " x " << hgt << ", style " << style
                                    << ") path " << way.path << " workers " << way.workers;
        }
    }
    V_PntSetMetrics(h, 0, nullptr, nullptr);
}

} // namespace
