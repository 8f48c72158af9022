// Fill operations through the exports: V_PntFillSurface, V_PntFillBorder and
// V_PntFillColorReplace — the painted pixels, the notifications, clipping,
// tiling phase, bad input, and the row path on a 24-bit target against the
// surface path on a host DC.
#include <functional>
#include <vector>

#include "PaintHandle.h"
#include "TestSupport.h"
#include "VFill.h"
#include "VPaint.h"
#include "Workers.h"
#include "Zarglow.h"

namespace {

void Paint(BitmapRecord *b, const std::function<COLORREF(int, int)> &color)
{
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) CorePutPixelColor(b, y, x, color(x, y));
}

// The pixels of a bitmap, row-major.
std::vector<COLORREF> Pixels(const BitmapRecord *b)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) out.push_back(CoreGetPixelColor(b, y, x));
    return out;
}

class FillTest : public ToolTest<PntFillProps, PntGroupFill> {
protected:
    int Surface(int x, int y, HDC hdc = nullptr)
    {
        POINT p = {x, y};
        return V_PntFillSurface(h, hdc, &p);
    }
    // The tool set to tile this bitmap; the record, to clear it again.
    PntFillProps SetTiled(BitmapRecord *tile)
    {
        PntFillProps p = Props();
        p.fillStyle = PNT_FILL_STYLE_BITMAP;
        p.fillBitmap = tile;
        Set(p);
        return p;
    }
};

TEST_F(FillTest, UniformBlackBitmapTurnsWhiteReportedTwice)
{
    ScopedBitmap bmp(30, 20, 24, RGB(0, 0, 0));
    Target(&bmp);
    EXPECT_EQ(Surface(3, 4), PNT_SUCCESS);
    EXPECT_EQ(Pixels(&bmp), std::vector<COLORREF>(600, RGB(255, 255, 255)));
    ExpectNotes(PNT_TARGET_BITMAP, {0, 0, 30, 20});
}

TEST_F(FillTest, OpacityZeroChangesNoPixelButStillNotifies)
{
    ScopedBitmap bmp(16, 9, 24, RGB(40, 50, 60));
    Target(&bmp);
    PntFillProps p = Props();
    p.transparency = 255;
    Set(p);
    EXPECT_EQ(Surface(2, 2), PNT_SUCCESS);
    EXPECT_EQ(Pixels(&bmp), std::vector<COLORREF>(16 * 9, RGB(40, 50, 60)));
    ExpectNotes(PNT_TARGET_BITMAP, {0, 0, 16, 9});
}

TEST_F(FillTest, HalfOpacityBlendsTowardsTheColor)
{
    ScopedBitmap bmp(6, 4, 24, RGB(0, 100, 255));
    Target(&bmp);
    PntFillProps p = Props();
    p.fillColor = RGB(255, 0, 255);
    p.transparency = 127; // opacity 128
    Set(p);
    EXPECT_EQ(Surface(1, 1), PNT_SUCCESS);
    // n = ((s - d) * 128 + d * 256) >> 8 per channel.
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 2, 3), RGB(127, 50, 255));
}

TEST_F(FillTest, ClipRegionOnTheLeftHalf)
{
    ScopedBitmap bmp(30, 20, 24, RGB(0, 0, 0));
    Target(&bmp);
    HRGN clip = CreateRectRgn(0, 0, 15, 20);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    DeleteObject(clip);

    EXPECT_EQ(Surface(4, 4), PNT_SUCCESS);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), x < 15 ? RGB(255, 255, 255) : RGB(0, 0, 0))
                << x << "," << y;
    ExpectNotes(PNT_TARGET_BITMAP, {0, 0, 15, 20});

    // A point outside the clip box finds no area: 0, nothing painted or told.
    notes.clear();
    EXPECT_EQ(Surface(20, 4), PNT_FAILURE);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 4, 20), RGB(0, 0, 0));
    EXPECT_TRUE(notes.empty());
}

TEST_F(FillTest, ClipRegionThatIsNotARectangleLimitsThePixels)
{
    ScopedBitmap bmp(20, 20, 24, RGB(0, 0, 0));
    Target(&bmp);
    HRGN clip = CreateEllipticRgn(0, 0, 20, 20);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    EXPECT_EQ(Surface(10, 10), PNT_SUCCESS);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x),
                      PtInRegion(clip, x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0))
                << x << "," << y;
    DeleteObject(clip);
}

TEST_F(FillTest, BorderFillStopsAtTheBorderAndFillsASeedOnIt)
{
    ScopedBitmap bmp(12, 6, 24, RGB(0, 0, 0));
    Paint(&bmp.bmp, [](int x, int) { return x == 5 ? RGB(255, 0, 0) : RGB(0, 0, 0); });
    Target(&bmp);
    POINT p = {2, 2};
    PntFillProps props = Props();
    props.fillColor = RGB(0, 0, 255);
    Set(props);
    EXPECT_EQ(V_PntFillBorder(h, nullptr, &p, RGB(255, 0, 0)), PNT_SUCCESS);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 2, 4), RGB(0, 0, 255));
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 2, 5), RGB(255, 0, 0));
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 2, 6), RGB(0, 0, 0));

    // The colour under the point is the border colour: its pixel still fills.
    notes.clear();
    POINT onBorder = {5, 0};
    props.fillColor = RGB(0, 255, 0);
    Set(props);
    EXPECT_EQ(V_PntFillBorder(h, nullptr, &onBorder, RGB(255, 0, 0)), PNT_SUCCESS);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 0, 5), RGB(0, 255, 0));
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 1, 5), RGB(255, 0, 0));
}

TEST_F(FillTest, ColorReplaceFillsEveryMatchingPixel)
{
    ScopedBitmap bmp(9, 9, 24, RGB(0, 0, 0));
    auto spot = [](int x, int y) { return x % 3 == 0 && y % 4 == 1; };
    Paint(&bmp.bmp, [&](int x, int y) { return spot(x, y) ? RGB(1, 2, 3) : RGB(0, 0, 0); });
    Target(&bmp);
    EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(1, 2, 3)), PNT_SUCCESS);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), spot(x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    ExpectNotes(PNT_TARGET_BITMAP, {0, 1, 7, 6});
}

TEST_F(FillTest, TolerancesAreTheFillToolsOwn)
{
    // Red rising 0xF0..0xFF; the region tool's wide tolerances must not count.
    ScopedBitmap bmp(16, 2);
    Paint(&bmp.bmp, [](int x, int) { return RGB(0xF0 + x, 0, 0); });
    Target(&bmp);
    PntRegionProps wide = {sizeof wide, 0, 0x00FFFFFF, 0x00FFFFFF, 0, 0, 0, 0, nullptr};
    ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &wide), PNT_SUCCESS);
    PntFillProps p = Props();
    p.fillColor = RGB(0, 0, 255);
    p.upperTolerance = 0x10;
    Set(p);
    EXPECT_EQ(Surface(8, 0), PNT_SUCCESS);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 1, x), x >= 8 ? RGB(0, 0, 255) : RGB(0xF0 + x, 0, 0)) << x;
    ExpectNotes(PNT_TARGET_BITMAP, {8, 0, 16, 2});
}

TEST_F(FillTest, GradientStartsAtTheAreasCornerAndSpansTheTarget)
{
    // Area: columns 10..39 of a 40-wide target. The horizontal ramp starts
    // at the area's left edge and is as wide as the whole target, so it ends
    // short of the end colour at the right edge.
    ScopedBitmap bmp(40, 3, 24, RGB(0, 0, 0));
    Paint(&bmp.bmp, [](int x, int) { return x < 10 ? RGB(9, 9, 9) : RGB(0, 0, 0); });
    Target(&bmp);
    PntFillProps p = Props();
    p.fillStyle = PNT_FILL_STYLE_GRADIENT;
    p.gradientStartColor = RGB(0, 0, 0);
    p.gradientEndColor = RGB(255, 255, 255);
    Set(p);
    EXPECT_EQ(Surface(20, 1), PNT_SUCCESS);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 1, 9), RGB(9, 9, 9));
    int previous = -1;
    for (int x = 10; x < 40; ++x) {
        int red = GetRValue(CoreGetPixelColor(&bmp.bmp, 1, x));
        EXPECT_GE(red, previous) << x;
        previous = red;
    }
    EXPECT_LT(GetRValue(CoreGetPixelColor(&bmp.bmp, 1, 10)), 16);
    EXPECT_LT(previous, 230);
}

// A 4 x 4 tile whose pixel (x, y) is RGB(10 + x, 20 + y, 30).
struct Tile : ScopedBitmap {
    Tile() : ScopedBitmap(4, 4) { Paint(&bmp, [](int x, int y) { return RGB(10 + x, 20 + y, 30); }); }
};

TEST_F(FillTest, TiledBitmapTakesItsPhaseFromTheTargetOrigin)
{
    // The area's box starts at (6, 5): its corner shows tile pixel (2, 1).
    ScopedBitmap bmp(20, 16, 24, RGB(255, 255, 255));
    auto inArea = [](int x, int y) { return x >= 6 && x < 13 && y >= 5 && y < 11; };
    Paint(&bmp.bmp, [&](int x, int y) { return inArea(x, y) ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    Target(&bmp);
    Tile tile;
    PntFillProps p = SetTiled(&tile.bmp);
    EXPECT_EQ(Surface(8, 7), PNT_SUCCESS);
    EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 5, 6), RGB(12, 21, 30));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x),
                      inArea(x, y) ? RGB(10 + x % 4, 20 + y % 4, 30) : RGB(255, 255, 255))
                << x << "," << y;
    p.fillBitmap = nullptr;
    Set(p);
}

TEST_F(FillTest, AdjacentTiledFillsJoinWithoutASeam)
{
    ScopedBitmap bmp(23, 11);
    Paint(&bmp.bmp, [](int x, int y) { return x < 9 + y / 3 ? RGB(50, 0, 0) : RGB(0, 50, 0); });
    Target(&bmp);
    Tile tile;
    PntFillProps p = SetTiled(&tile.bmp);
    EXPECT_EQ(Surface(0, 0), PNT_SUCCESS);
    EXPECT_EQ(Surface(22, 10), PNT_SUCCESS);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), RGB(10 + x % 4, 20 + y % 4, 30)) << x << "," << y;
    p.fillBitmap = nullptr;
    Set(p);
}

TEST_F(FillTest, BadInputDrawsNothing)
{
    ScopedBitmap bmp(10, 8, 24, RGB(7, 7, 7));
    Target(&bmp);
    POINT outside[] = {{10, 0}, {0, 8}, {-1, 3}};
    for (POINT p : outside) EXPECT_EQ(V_PntFillSurface(h, nullptr, &p), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntFillSurface(h, nullptr, nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntFillBorder(h, nullptr, nullptr, 0), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(8, 8, 8)), PNT_ERR_PAINT_FAILED);

    // A bitmap fill without a bitmap, and an unknown style, fail after nothing.
    PntFillProps p = Props();
    p.fillStyle = PNT_FILL_STYLE_BITMAP;
    Set(p);
    EXPECT_EQ(Surface(1, 1), PNT_FAILURE);
    EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(7, 7, 7)), PNT_ERR_PAINT_FAILED);
    p.fillStyle = 7;
    Set(p);
    EXPECT_EQ(Surface(1, 1), PNT_FAILURE);
    EXPECT_EQ(Pixels(&bmp), std::vector<COLORREF>(80, RGB(7, 7, 7)));
    EXPECT_TRUE(notes.empty());

    // No target: -600 for the seeded fills, 1 for the colour replace.
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    POINT seed = {1, 1};
    EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_ERR_PAINT_FAILED);
    EXPECT_EQ(V_PntFillBorder(h, nullptr, &seed, 0), PNT_ERR_PAINT_FAILED);
    EXPECT_EQ(V_PntFillColorReplace(h, nullptr, 0), PNT_SUCCESS);
}

TEST_F(FillTest, DCTargetAtZoomPaintsInDisplayPixels)
{
    ScopedBitmap bmp(40, 30, 24, RGB(0, 0, 0));
    Paint(&bmp.bmp, [](int x, int) { return x < 20 ? RGB(0, 0, 0) : RGB(9, 9, 9); });
    HDC dc = CoreCreateBitmapDC(&bmp.bmp);
    RECT extents = {0, 0, 40, 30};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    PntTransform zoom = {200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    EXPECT_EQ(Surface(5, 5, dc), PNT_SUCCESS);
    CoreDeleteBitmapDC(dc);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), x < 20 ? RGB(255, 255, 255) : RGB(9, 9, 9)) << x << "," << y;
    ExpectNotes(PNT_TARGET_DC, {0, 0, 20, 30});
}

// A DC-target fill painted its pattern at target resolution and shrank it
// to the display: a 640 x 480 DC at zoom 5 % made a 12800 x 9600 pattern
// (368 MB), and at 4 % and below the pattern could not be made, so the fill
// returned 1, told the host twice and painted nothing. The pattern is made
// at display resolution now: every zoom costs about the same.
TEST_F(FillTest, DCTargetFillsAtLowZoom)
{
    ScopedBitmap display(640, 480, 24, RGB(0, 0, 0));
    HDC dc = CoreCreateBitmapDC(&display.bmp);
    RECT extents = {0, 0, 640, 480};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    PntFillProps p = Props();
    for (int zoom : {5, 1}) {
        SCOPED_TRACE(zoom);
        PntTransform z = {zoom, 0, 0};
        ASSERT_EQ(V_PntSetTransformation(h, &z), PNT_SUCCESS);
        p.fillColor = zoom == 5 ? RGB(10, 200, 30) : RGB(200, 10, 30);
        Set(p);
        notes.clear();
        const size_t before = PeakWorkingSet();
        EXPECT_EQ(Surface(320, 240, dc), PNT_SUCCESS);
        EXPECT_LT(PeakWorkingSet() - before, size_t(32) << 20) << "bytes touched beyond the peak";
        ExpectNotes(PNT_TARGET_DC, extents);
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; x += 7) ASSERT_EQ(CoreGetPixelColor(&display.bmp, y, x), p.fillColor) << x << "," << y;
    }
    CoreDeleteBitmapDC(dc);
}

// The display pattern shows, pixel for pixel, the pattern painted at target
// resolution and resampled to the display by the kernel, at any zoom: tiles
// and texture anchored at the target origin, a gradient spanning the DC
// extents from the box's corner (and nothing beyond it).
TEST_F(FillTest, DCTargetPatternIsTheTargetPatternResampled)
{
    ScopedBitmap tile(7, 5), texture(3, 4);
    Paint(&tile.bmp, [](int x, int y) { return RGB(10 + 20 * x, 20 + 30 * y, 30); });
    Paint(&texture.bmp, [](int x, int y) { return RGB(200, 100 + 40 * x, 50 * y); });
    RECT extents = {0, 0, 50, 40};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    struct Style {
        int style;
        bool textured;
    } styles[] = {{PNT_FILL_STYLE_BITMAP, false}, {PNT_FILL_STYLE_GRADIENT, false}, {PNT_FILL_STYLE_COLOR, true}};
    for (int zoom : {37, 100, 300})
        for (const Style &st : styles) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " style " << st.style << " textured " << st.textured);
            PntTransform z = {zoom, 0, 0};
            ASSERT_EQ(V_PntSetTransformation(h, &z), PNT_SUCCESS);
            PntFillProps p = Props();
            p.fillStyle = st.style;
            p.fillBitmap = &tile.bmp;
            p.textureBitmap = st.textured ? &texture.bmp : nullptr;
            p.gradientStyle = 3008;
            p.gradientStartColor = RGB(250, 0, 0);
            p.gradientEndColor = RGB(0, 0, 250);
            p.gradientSteps = 64;
            Set(p);
            ScopedBitmap display(50, 40, 24, RGB(1, 1, 1));
            HDC dc = CoreCreateBitmapDC(&display.bmp);
            EXPECT_EQ(Surface(10, 10, dc), PNT_SUCCESS);
            CoreDeleteBitmapDC(dc);

            // The reference: the pattern at target resolution, then resampled.
            const int pw = MulDiv(50, 100, zoom), ph = MulDiv(40, 100, zoom);
            ScopedBitmap pattern(pw, ph, 24, RGB(0, 0, 0));
            const BitmapRecord &tiles = st.textured ? texture.bmp : tile.bmp;
            if (st.style == PNT_FILL_STYLE_GRADIENT && !st.textured) {
                HDC pdc = CoreCreateBitmapDC(&pattern.bmp);
                RECT ramp = {0, 0, 50, 40};
                GlowGradientFill(pdc, &ramp, 3008, RGB(250, 0, 0), RGB(0, 0, 250), 64);
                CoreDeleteBitmapDC(pdc);
            } else {
                Paint(&pattern.bmp, [&](int x, int y) {
                    return CoreGetPixelColor(&tiles, y % tiles.height, x % tiles.width);
                });
            }
            ASSERT_EQ(CoreSizeBitmap(&pattern.bmp, 50, 40, 0), 1);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 50; ++x)
                    ASSERT_EQ(CoreGetPixelColor(&display.bmp, y, x), CoreGetPixelColor(&pattern.bmp, y, x))
                        << x << "," << y;
            p.fillBitmap = p.textureBitmap = nullptr;
            Set(p);
        }
}

// Failures that were reported as success: a pattern that cannot be made
// (here: no 4 MB of address space in one piece for a 1200 x 1200 gradient)
// painted nothing, told the host twice and returned 1; the fill fails now
// (0, and -600 from the colour replace) untold, the target unchanged.
TEST_F(FillTest, FailuresReportedAsSuccess)
{
    SKIP_UNLESS_ADDRESS_SPACE_CAN_RUN_OUT();
    ScopedBitmap bmp(1200, 1200, 24, RGB(0, 0, 0));
    Target(&bmp);
    PntFillProps p = Props();
    p.fillStyle = PNT_FILL_STYLE_GRADIENT;
    p.gradientStartColor = RGB(250, 0, 0);
    p.gradientEndColor = RGB(0, 0, 250);
    Set(p);
    int seeded = 0, replaced = 0;
    {
        AddressSpaceSqueeze squeeze(size_t(4) << 20);
        seeded = Surface(600, 600);
        replaced = V_PntFillColorReplace(h, nullptr, RGB(0, 0, 0));
    }
    EXPECT_EQ(seeded, PNT_FAILURE);
    EXPECT_EQ(replaced, PNT_ERR_PAINT_FAILED);
    EXPECT_TRUE(notes.empty());
    for (int y = 0; y < 1200; y += 37)
        for (int x = 0; x < 1200; x += 37) ASSERT_EQ(CoreGetPixelColor(&bmp.bmp, y, x), RGB(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(Surface(600, 600), PNT_SUCCESS) << "with room again";
}

// A target record the host has made unreadable: -13 from every fill (the
// colour replace used to read it without the probe the seeded fills make).
TEST_F(FillTest, UnreadableTargetRecordIsRefusedByEveryFill)
{
    void *page = VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    auto *record = static_cast<BitmapRecord *>(page);
    ASSERT_EQ(CoreCreateBitmap(record, CORE_BITMAP_RECORD_SIZE, 1, 16, 16, 24, 1, nullptr, 1, nullptr, 0), 1);
    Target(record);
    notes.clear();
    DWORD old = 0;
    VirtualProtect(page, 4096, PAGE_NOACCESS, &old);
    EXPECT_EQ(Surface(5, 5), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(0, 0, 0)), PNT_ERR_INVALID_PARAMETER);
    VirtualProtect(page, 4096, PAGE_READWRITE, &old);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    CoreFreeBitmap(record);
    VirtualFree(page, 0, MEM_RELEASE);
}

// The result is made before the host is told (phase 0) and goes to the target
// it was made for: what the host does in its phase-0 callback changes
// neither. The row path used to read the fill's opacity and the target's rows
// only after that callback.
struct Reentry {
    PaintHandle *h;
    int what; // 0: make the fill invisible, 1: switch the target
    BitmapRecord *other;
    int calls = 0;
    int switched = 1; // what the target switch gave
};

int WINAPI ChangeThingsBeforeTheWrite(int phase, int, const RECT *, void *user)
{
    auto *r = static_cast<Reentry *>(user);
    ++r->calls;
    if (phase != PNT_NOTIFY_BEFORE) return 1;
    if (r->what == 0) {
        PntFillProps p = {};
        p.size = sizeof p;
        p.mask = PNT_FILL_MASK_TRANSPARENCY | PNT_FILL_MASK_COLOR;
        p.transparency = 255;
        p.fillColor = RGB(0, 0, 255);
        V_PntSetProperty(r->h, PntGroupFill, &p);
    } else {
        r->switched = V_PntSetMetrics(r->h, 0, r->other, nullptr);
    }
    return 1;
}

TEST_F(FillTest, HostCallbackBeforeTheWriteDoesNotChangeTheResult)
{
    // 24 bits take the row path, 32 bits the surfaces.
    for (int bits : {24, 32})
    for (int what : {0, 1}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << (what ? "target switched" : "fill made invisible"));
        ScopedBitmap bmp(12, 12, bits, RGB(0, 0, 0)), other(10, 10, 24, RGB(0, 0, 0));
        Target(&bmp);
        PntFillProps opaqueWhite = Props();
        opaqueWhite.fillColor = RGB(255, 255, 255);
        opaqueWhite.transparency = 0;
        Set(opaqueWhite);
        Reentry r = {h, what, &other.bmp};
        ASSERT_EQ(V_PntSetCallback(h, ChangeThingsBeforeTheWrite, &r), PNT_SUCCESS);
        EXPECT_EQ(Surface(3, 3), PNT_SUCCESS);
        EXPECT_EQ(r.calls, 2);
        // The result was complete before the host changed the fill; the
        // target cannot be switched while the fill runs on it.
        EXPECT_EQ(r.switched, what ? PNT_ERR_FAILED : 1);
        EXPECT_EQ(Pixels(&bmp), std::vector<COLORREF>(144, RGB(255, 255, 255)));
        EXPECT_EQ(Pixels(&other), std::vector<COLORREF>(100, RGB(0, 0, 0)));
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    }
}

// ---- Row path against surface path ----------------------------------------

struct Rng {
    unsigned s;
    int below(int n)
    {
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % unsigned(n));
    }
};

// An area of several MiB is written past the caches: every pixel of it gets
// the colour, runs of every length and start, and nothing else changes.
TEST_F(FillTest, LargeAreaGetsExactlyTheColor)
{
    const int w = 1301, hgt = 1103;
    ScopedBitmap b(w, hgt, 24, RGB(255, 255, 255));
    // Lone black pixels (the white stays one area), at steps that end runs
    // on every byte of a 16-byte block.
    for (int y = 0; y < hgt; y += 2)
        for (int x = (y * 7) % 23; x < w; x += 17 + (x + y) % 13) CorePutPixelColor(&b.bmp, y, x, RGB(0, 0, 0));
    const std::vector<COLORREF> before = Pixels(&b.bmp);
    Target(&b.bmp);
    PntFillProps p = Props();
    p.fillColor = RGB(200, 30, 90);
    Set(p);
    ASSERT_EQ(Surface(0, 1), PNT_SUCCESS);
    const std::vector<COLORREF> after = Pixels(&b.bmp);
    int wrong = 0;
    for (size_t i = 0; i < after.size(); ++i)
        wrong += after[i] != (before[i] == RGB(255, 255, 255) ? RGB(200, 30, 90) : RGB(0, 0, 0));
    EXPECT_EQ(wrong, 0);
    V_PntSetMetrics(h, 0, nullptr, nullptr);
}

// A plain colour is written 16 pixels at a time through a byte mask made of
// the masks of their two halves of 8: every half's 256 patterns, at the
// row's start, middle and tail, get the colour exactly where the replaced
// colour was.
TEST_F(FillTest, PlainColourReachesEveryPatternOfEightPixels)
{
    const int w = 48, hgt = 256;
    ScopedBitmap b(w, hgt, 24, RGB(10, 20, 30));
    auto selected = [](int x, int y) {
        const unsigned masks[3] = {unsigned(y) | unsigned(255 - y) << 8, unsigned(y * 37 & 255) | unsigned(y) << 8,
                                   unsigned(y * 151) & 0xFFFF};
        return (masks[x / 16] >> (x % 16)) & 1;
    };
    Paint(&b.bmp, [&](int x, int y) { return selected(x, y) ? RGB(255, 255, 255) : RGB(10, 20, 30); });
    Target(&b.bmp);
    PntFillProps p = Props();
    p.fillStyle = PNT_FILL_STYLE_COLOR;
    p.fillColor = RGB(200, 30, 90);
    p.transparency = 0;
    p.upperTolerance = p.lowerTolerance = 0;
    Set(p);
    ASSERT_EQ(V_PntFillColorReplace(h, nullptr, RGB(255, 255, 255)), PNT_SUCCESS);
    int wrong = 0;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x)
            wrong += CoreGetPixelColor(&b.bmp, y, x) != (selected(x, y) ? RGB(200, 30, 90) : RGB(10, 20, 30));
    EXPECT_EQ(wrong, 0);
    V_PntSetMetrics(h, 0, nullptr, nullptr);
}

// The same fill on a 24-bit target bitmap (written through its rows) and on a
// host DC over an identical bitmap (drawn through work surfaces and a GDI
// region) must leave the same pixels.
TEST_F(FillTest, RowPathMatchesSurfacePath)
{
    Tile tile;
    ScopedBitmap texture(3, 5);
    Paint(&texture.bmp, [](int x, int y) { return RGB(60 * x, 40 * y, 99); });
    int differing = 0, firstCase = -1;
    for (int c = 0; c < 90; ++c) {
        Rng rng{unsigned(c) * 40503u + 11};
        int w = 1 + rng.below(30), hgt = 1 + rng.below(30);
        ScopedBitmap a(w, hgt), b(w, hgt);
        COLORREF colors[] = {RGB(200, 10, 10), RGB(10, 200, 10), RGB(10, 10, 200), RGB(200, 200, 10)};
        int n = 2 + rng.below(3);
        std::vector<COLORREF> img(size_t(w) * hgt);
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x)
                img[size_t(y) * w + x] = (x && rng.below(3)) ? img[size_t(y) * w + x - 1] : colors[rng.below(n)];
        Paint(&a.bmp, [&](int x, int y) { return img[size_t(y) * w + x]; });
        Paint(&b.bmp, [&](int x, int y) { return img[size_t(y) * w + x]; });

        PntFillProps p = Props();
        p.fillStyle = rng.below(3);
        p.fillColor = RGB(rng.below(256), rng.below(256), rng.below(256));
        p.fillBitmap = &tile.bmp;
        p.textureBitmap = rng.below(5) == 0 ? &texture.bmp : nullptr;
        const DWORD transparencies[] = {0, 127, 200, 255};
        p.transparency = transparencies[rng.below(4)];
        p.upperTolerance = rng.below(2) ? 0 : 0x00C0C0C0;
        Set(p);
        bool clip = rng.below(2);
        if (clip) {
            HRGN r = CreateEllipticRgn(-3, 1, w, hgt + 4);
            V_PntSetClipRgn(h, r);
            DeleteObject(r);
        }
        int kind = rng.below(3);
        POINT seed = {rng.below(w), rng.below(hgt)};
        COLORREF color = img[size_t(rng.below(hgt)) * w + rng.below(w)];
        auto run = [&](HDC hdc) {
            if (kind == 0) return V_PntFillSurface(h, hdc, &seed);
            if (kind == 1) return V_PntFillBorder(h, hdc, &seed, color);
            return V_PntFillColorReplace(h, hdc, color);
        };
        // A third of the cases map every colour through a small palette.
        HPALETTE palette = nullptr;
        if (rng.below(3) == 0) {
            struct {
                WORD version, count;
                PALETTEENTRY e[4];
            } lp = {0x300, 4, {{200, 10, 10, 0}, {10, 200, 10, 0}, {255, 255, 255, 0}, {90, 90, 200, 0}}};
            palette = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
        }
        ASSERT_EQ(V_PntSetMetrics(h, 0, &a.bmp, palette), PNT_SUCCESS);
        Set(p); // colours mapped to the palette now in force
        int ra = run(nullptr);
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, palette), PNT_SUCCESS);
        RECT extents = {0, 0, w, hgt};
        V_PntSetDCExtents(h, &extents);
        HDC dc = CoreCreateBitmapDC(&b.bmp);
        int rb = run(dc);
        CoreDeleteBitmapDC(dc);
        V_PntSetClipRgn(h, nullptr);
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
        if (palette) DeleteObject(palette);
        if (ra != rb || Pixels(&a.bmp) != Pixels(&b.bmp)) {
            if (!differing++) firstCase = c;
        }
    }
    PntFillProps p = Props();
    p.fillBitmap = nullptr;
    p.textureBitmap = nullptr;
    Set(p);
    EXPECT_EQ(differing, 0) << "first differing case " << firstCase;
}

// A large fill split over worker threads paints the pixels, returns the
// code and sends the notices that one thread does, every notice from the
// calling thread: random 24-bit canvases of a few greys (noise, or walls
// with gaps) up to 1200 x 900, with and without a clip region, the seeded
// kinds and the colour replace, one colour or a pattern.
struct ThreadedNotice {
    Notice notice;
    DWORD thread;
};
int WINAPI RecordThreadedNotice(int phase, int kind, const RECT *changed, void *user)
{
    static_cast<std::vector<ThreadedNotice> *>(user)->push_back({{phase, kind, *changed}, GetCurrentThreadId()});
    return 1;
}

TEST_F(FillTest, WorkerThreadsPaintWhatOneThreadPaints)
{
    std::vector<ThreadedNotice> heard;
    ASSERT_EQ(V_PntSetCallback(h, RecordThreadedNotice, &heard), PNT_SUCCESS);
    for (int index = 0; index < 12; ++index) {
        unsigned s = unsigned(index) * 2654435761u + 11;
        auto below = [&](int n) {
            s = s * 1664525u + 1013904223u;
            return int((s >> 8) % unsigned(n));
        };
        const int w = 200 + below(1000), hgt = 200 + below(700), style = below(2);
        ScopedBitmap canvas(w, hgt, 24);
        int stride = 0;
        BYTE *bits = CoreGetBits(&canvas.bmp, &stride);
        ASSERT_TRUE(bits);
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = style ? ((x % 6 == 0 || y % 5 == 0) && below(5) ? 0 : 3) : below(3);
                memset(bits + ptrdiff_t(y) * stride + 3 * x, 60 * v, 3);
            }
        const std::vector<BYTE> original(bits, bits + size_t(stride) * hgt);
        Target(&canvas);
        PntFillProps p = Props();
        p.fillColor = RGB(200, 10, 30);
        p.upperTolerance = p.lowerTolerance = below(2) ? 0 : RGB(70, 70, 70);
        p.transparency = below(3) ? 0 : 90;
        Set(p);
        HRGN clip = below(2) ? CreateEllipticRgn(w / 5, hgt / 6, w - 3, hgt - 1) : nullptr;
        ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
        if (clip) DeleteObject(clip);
        const int kind = below(3);
        POINT seed = {below(w), below(hgt)};
        auto fill = [&](int workers, std::vector<BYTE> *pixels, std::vector<ThreadedNotice> *notices) {
            memcpy(bits, original.data(), original.size());
            heard.clear();
            SetWorkerUse(workers);
            VPaint *ctx = h->context;
            const int rc = kind == 0   ? VFill::FillSurface(ctx, nullptr, &seed)
                           : kind == 1 ? VFill::FillBorder(ctx, nullptr, &seed, RGB(0, 0, 0))
                                       : VFill::FillColorReplace(ctx, nullptr, RGB(180, 180, 180));
            SetWorkerUse(WORKERS_AUTO);
            pixels->assign(bits, bits + original.size());
            *notices = heard;
            return rc;
        };
        std::vector<BYTE> one, many;
        std::vector<ThreadedNotice> oneHeard, manyHeard;
        const int rc = fill(WORKERS_OFF, &one, &oneHeard);
        EXPECT_EQ(fill(WORKERS_ALWAYS, &many, &manyHeard), rc) << "case " << index;
        EXPECT_TRUE(one == many) << "case " << index << ": " << w << " x " << hgt << ", kind " << kind;
        ASSERT_EQ(manyHeard.size(), oneHeard.size()) << "case " << index;
        for (size_t i = 0; i < manyHeard.size(); ++i) {
            EXPECT_EQ(manyHeard[i].notice.phase, oneHeard[i].notice.phase);
            EXPECT_TRUE(EqualRect(&manyHeard[i].notice.rect, &oneHeard[i].notice.rect)) << "case " << index;
            EXPECT_EQ(manyHeard[i].thread, GetCurrentThreadId());
        }
        V_PntSetClipRgn(h, nullptr);
        V_PntSetMetrics(h, 0, nullptr, nullptr);
    }
}

} // namespace
