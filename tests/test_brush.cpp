// The brush: properties, tips and strokes. Most cases drive Zarpaint.dll as a
// host does and watch the callback rectangles and the target's pixels; the
// tip ramp, the noise generator and the fade opacities, which no export
// shows, are checked on the library's classes directly.
#include <cmath>
#include <vector>

#include "TestSupport.h"
#include "VBrush.h"
#include "Zarview.h"

namespace {

// Top-left corners of the phase-0 rectangles: the dab points of a tip of size 1.
std::vector<POINT> DabCorners(const std::vector<Notice> &notices)
{
    std::vector<POINT> out;
    for (const Notice &n : notices)
        if (n.phase == PNT_NOTIFY_BEFORE) out.push_back({n.rect.left, n.rect.top});
    return out;
}

std::string Describe(const std::vector<POINT> &points)
{
    std::string s;
    for (const POINT &p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

class BrushTest : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notices), PNT_SUCCESS);
    }
    void TearDown() override
    {
        if (h) V_PntFree(h);
        h = nullptr;
        target.reset();
        PaintTest::TearDown();
    }
    // A white 64 × 64 24-bit target bitmap.
    void AttachTarget(int w = 64, int h2 = 64, HPALETTE palette = nullptr)
    {
        target.reset(new ScopedBitmap(w, h2, 24, 0xFFFFFF));
        ASSERT_EQ(V_PntSetMetrics(h, 0, &*target, palette), PNT_SUCCESS);
    }
    PntBrushProps Props()
    {
        PntBrushProps p = {};
        p.size = sizeof p; // the newest version
        EXPECT_EQ(V_PntGetProperty(h, PntGroupBrush, &p), PNT_SUCCESS);
        return p;
    }
    int Set(PntBrushProps p, DWORD mask)
    {
        p.mask = mask;
        return V_PntSetProperty(h, PntGroupBrush, &p);
    }
    COLORREF Pixel(int x, int y) { return CoreGetPixelColor(&target->bmp, y, x); }

    std::vector<Notice> notices;
    std::unique_ptr<ScopedBitmap> target;
};

} // namespace

// ---- Properties -----------------------------------------------------------

TEST_F(BrushTest, FreshHandleReportsDefaults)
{
    PntBrushProps p = Props();
    EXPECT_EQ(p.size, sizeof(PntBrushProps));
    EXPECT_EQ(p.mask, 0u);
    EXPECT_EQ(p.tipSize, 1);
    EXPECT_EQ(p.hardness, 1);
    EXPECT_EQ(p.spacing, 1);
    EXPECT_EQ(p.density, 100);
    EXPECT_EQ(p.reserved | p.tipKind | p.solid, 0);
    EXPECT_EQ(p.color | p.tipTransparentColor | p.transparency | p.fadeDistance, 0u);
    EXPECT_EQ(p.tipBitmap, nullptr);
    EXPECT_EQ(p.textureBitmap, nullptr);
}

TEST_F(BrushTest, RefusedFieldStopsTheSetAfterTheFieldsBeforeIt)
{
    struct Case {
        const char *name;
        DWORD mask;
        void (*change)(PntBrushProps &);
    };
    // Each record also changes the field visited just before the bad one.
    const Case cases[] = {
        {"tipSize 0", 0x1 | 0x2, [](PntBrushProps &p) { p.color = 0x123456; p.tipSize = 0; }},
        {"tipSize 201", 0x1 | 0x2, [](PntBrushProps &p) { p.color = 0x123456; p.tipSize = 201; }},
        {"spacing 0", 0x2 | 0x8, [](PntBrushProps &p) { p.tipSize = 7; p.spacing = 0; }},
        {"spacing 1001", 0x2 | 0x8, [](PntBrushProps &p) { p.tipSize = 7; p.spacing = 1001; }},
        {"density 0", 0x8 | 0x10, [](PntBrushProps &p) { p.spacing = 9; p.density = 0; }},
        {"density 101", 0x8 | 0x10, [](PntBrushProps &p) { p.spacing = 9; p.density = 101; }},
        {"transparency 256", 0x10 | 0x20, [](PntBrushProps &p) { p.density = 50; p.transparency = 256; }},
        {"transparency -1", 0x10 | 0x20, [](PntBrushProps &p) { p.density = 50; p.transparency = DWORD(-1); }},
        {"fade 10001", 0x20 | 0x40, [](PntBrushProps &p) { p.transparency = 9; p.fadeDistance = 10001; }},
        {"fade -1", 0x20 | 0x40, [](PntBrushProps &p) { p.transparency = 9; p.fadeDistance = DWORD(-1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        V_PntFree(h);
        ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
        const PntBrushProps before = Props();
        PntBrushProps p = before;
        c.change(p);
        PntBrushProps trailing = p;
        trailing.textureBitmap = reinterpret_cast<BitmapRecord *>(1); // would fail if ever reached
        EXPECT_EQ(Set(trailing, c.mask | 0x80), PNT_FAILURE);
        PntBrushProps after = Props();
        // The earlier field is applied, the refused one and the texture are not.
        after.mask = 0;
        PntBrushProps expected = p;
        expected.size = sizeof(PntBrushProps);
        expected.mask = 0;
        expected.tipSize = p.tipSize >= 1 && p.tipSize <= 200 ? p.tipSize : before.tipSize;
        expected.spacing = p.spacing >= 1 && p.spacing <= 1000 ? p.spacing : before.spacing;
        expected.density = p.density >= 1 && p.density <= 100 ? p.density : before.density;
        expected.transparency = p.transparency <= 255 ? p.transparency : before.transparency;
        expected.fadeDistance = p.fadeDistance <= 10000 ? p.fadeDistance : before.fadeDistance;
        EXPECT_TRUE(SameRecord(after, expected));
    }
}

TEST_F(BrushTest, LimitsOfEveryRangeAreAccepted)
{
    PntBrushProps p = Props();
    p.tipSize = 200;
    p.spacing = 1000;
    p.density = 1;
    p.transparency = 255;
    p.fadeDistance = 10000;
    EXPECT_EQ(Set(p, 0), PNT_SUCCESS);
    p.tipSize = 1;
    p.spacing = 1;
    p.density = 100;
    p.transparency = 0;
    p.fadeDistance = 0;
    EXPECT_EQ(Set(p, 0), PNT_SUCCESS);
    const PntBrushProps stored = Props();
    EXPECT_TRUE(SameRecord(p, stored));
}

TEST_F(BrushTest, MaskWithoutKnownBitsAppliesNothing)
{
    PntBrushProps p = Props();
    p.tipSize = 0;
    p.spacing = 0;
    p.color = 0xFF;
    EXPECT_EQ(Set(p, 0x100), PNT_SUCCESS);
    EXPECT_EQ(Props().color, 0u);
    EXPECT_EQ(Props().tipSize, 1);
}

TEST_F(BrushTest, TipBitmapThatHoldsNoImageFailsAndKeepsThePreviousPointer)
{
    ScopedBitmap tip(3, 3, 24, 0);
    PntBrushProps p = Props();
    p.tipBitmap = &tip;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_SUCCESS);
    BitmapRecord empty = {};
    p.tipBitmap = &empty;
    EXPECT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_FAILURE);
    EXPECT_EQ(Props().tipBitmap, &tip.bmp);
    p.tipBitmap = reinterpret_cast<BitmapRecord *>(16); // unreadable
    EXPECT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_FAILURE);
    p.textureBitmap = &empty;
    EXPECT_EQ(Set(p, PNT_BRUSH_MASK_TEXTURE), PNT_FAILURE);
    EXPECT_EQ(Props().textureBitmap, nullptr);
}

TEST_F(BrushTest, UnreadableRecordIsRefused)
{
    EXPECT_EQ(V_PntSetProperty(h, PntGroupBrush, nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupBrush, reinterpret_cast<void *>(16)), PNT_ERR_INVALID_PARAMETER);
}

// ---- Dab placement ----------------------------------------------------------

TEST_F(BrushTest, DabRectangleIsTheTipBoxAroundThePointCutAtTheTopLeftEdge)
{
    AttachTarget();
    struct Case {
        int tipSize, x, y;
        RECT expected;
    };
    const Case cases[] = {
        {7, 5, 5, {2, 2, 9, 9}},
        {7, 1, 1, {0, 0, 5, 5}},
        {4, 10, 10, {8, 8, 13, 13}},  // an even size paints one larger
        {200, 32, 32, {0, 0, 64, 64}},
        {7, 62, 3, {59, 0, 64, 7}},  // beyond the right edge: clamped to the bitmap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tipSize * 1000 + c.x);
        PntBrushProps p = Props();
        p.tipSize = c.tipSize;
        ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
        notices.clear();
        ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, c.x, c.y), PNT_SUCCESS);
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[0].phase, PNT_NOTIFY_BEFORE);
        EXPECT_EQ(notices[1].phase, PNT_NOTIFY_AFTER);
        for (const Notice &n : notices) {
            EXPECT_EQ(n.kind, PNT_TARGET_BITMAP);
            EXPECT_EQ(n.rect, c.expected);
        }
    }
}

// A rectangle reaching the host is never inverted: a dab past the right or
// bottom edge, or wholly left of or above the target, comes out empty at
// that edge (it came out as (97, 7, 64, 14) or (0, 7, -16, 14)).
TEST_F(BrushTest, CallbackRectanglesAreNeverInvertedAtTheTargetEdges)
{
    HostDC host(64, 64);
    struct Case {
        bool onBitmap;
        int x, y;
        RECT expected;
    };
    const Case cases[] = {
        {true, 100, 10, {64, 7, 64, 14}},  {true, 10, 100, {7, 64, 14, 64}}, {true, -20, 10, {0, 7, 0, 14}},
        {true, 10, -20, {7, 0, 14, 0}},    {true, 66, 10, {63, 7, 64, 14}},  {false, -20, 10, {0, 7, 0, 14}},
        {false, 10, -20, {7, 0, 14, 0}},   {false, 100, 10, {97, 7, 104, 14}},
    };
    PntBrushProps p = Props();
    p.tipSize = 7;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.onBitmap ? "bitmap " : "DC ") << c.x << "," << c.y);
        if (c.onBitmap) AttachTarget();
        else ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
        notices.clear();
        ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, c.x, c.y), PNT_SUCCESS);
        ASSERT_EQ(notices.size(), 2u);
        for (const Notice &n : notices) EXPECT_EQ(n.rect, c.expected);
    }
}

TEST_F(BrushTest, SpacingPlacesDabsAndCarriesTheRemainderToTheNextLineTo)
{
    AttachTarget();
    struct Case {
        const char *name;
        int spacing;
        std::vector<POINT> moves; // first a MoveTo, then LineTo calls
        std::vector<POINT> dabs;
    };
    const Case cases[] = {
        {"spacing 1", 1, {{0, 0}, {10, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
        {"spacing 4 with carry-over", 4, {{0, 0}, {10, 0}, {12, 0}}, {{0, 0}, {4, 0}, {8, 0}, {12, 0}}},
        {"diagonal", 1, {{0, 0}, {3, 4}}, {{0, 0}, {0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {"short moves wait for the spacing", 5, {{0, 0}, {2, 0}, {4, 0}, {6, 0}}, {{0, 0}, {5, 0}}},
        {"leftward", 2, {{10, 10}, {5, 10}}, {{10, 10}, {8, 10}, {6, 10}}},
        {"upward", 3, {{20, 20}, {20, 13}}, {{20, 20}, {20, 17}, {20, 14}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PntBrushProps p = Props();
        p.spacing = c.spacing;
        ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SPACING), PNT_SUCCESS);
        notices.clear();
        ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, c.moves[0].x, c.moves[0].y), PNT_SUCCESS);
        for (size_t i = 1; i < c.moves.size(); ++i)
            ASSERT_EQ(V_PntBrushLineTo(h, nullptr, c.moves[i].x, c.moves[i].y), PNT_SUCCESS);
        EXPECT_EQ(Describe(DabCorners(notices)), Describe(c.dabs));
    }
}

// A dab far larger than the host DC works only the part that lands on it;
// that part is what the whole dab, worked on a DC holding it all, shows
// there (same strokes, same notices).
TEST_F(BrushTest, DabLargerThanTheHostDCPaintsWhatTheWholeDabPaintsThere)
{
    PntTransform zoom = {2000, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    PntBrushProps p = Props();
    p.tipSize = 40; // 800 display pixels a side
    p.color = RGB(30, 60, 200);
    p.spacing = 3;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_SPACING), PNT_SUCCESS);
    HostDC big(1000, 1000), small(128, 96);
    std::vector<Notice> told[2];
    for (HostDC *d : {&big, &small}) {
        const RECT extents = {0, 0, d->width, d->height};
        ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
        notices.clear();
        ASSERT_EQ(V_PntBrushMoveTo(h, d->dc, 60, 40), PNT_SUCCESS);
        ASSERT_EQ(V_PntBrushLineTo(h, d->dc, 300, 200), PNT_SUCCESS);
        told[d == &small] = notices;
    }
    ASSERT_FALSE(told[0].empty());
    ASSERT_EQ(told[1].size(), told[0].size());
    for (size_t i = 0; i < told[0].size(); ++i) EXPECT_EQ(told[1][i].rect, told[0][i].rect) << "notice " << i;
    int differ = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) differ += small.At(x, y) != big.At(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(small.At(60, 40), RGB(255, 255, 255)) << "the dab painted nothing";
}

TEST_F(BrushTest, ZoomedHostDCPlacesTheZoomedTipAroundTheHostPoint)
{
    HostDC host(256, 256);
    PntTransform zoom = {200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    PntBrushProps p = Props();
    p.tipSize = 7;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 100, 100), PNT_SUCCESS);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].kind, PNT_TARGET_DC);
    EXPECT_EQ(notices[0].rect, (RECT{94, 94, 108, 108}));
    EXPECT_EQ(notices[1].rect, (RECT{94, 94, 108, 108}));

    // Spacing counts in unzoomed pixels: 2 apart here, 4 on the DC.
    p.tipSize = 1;
    p.spacing = 2;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_SPACING), PNT_SUCCESS);
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, host.dc, 108, 100), PNT_SUCCESS);
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].rect, (RECT{104, 100, 106, 102}));
    EXPECT_EQ(notices[2].rect, (RECT{108, 100, 110, 102}));
}

// A null transform from 200 % is a zoom change too: DC dabs are 7 pixels
// again (they stayed 14, and setting 100 % after it did not repair them).
TEST_F(BrushTest, NullTransformFromAnotherZoomRebuildsTheZoomedTip)
{
    HostDC host(64, 64);
    PntBrushProps p = Props();
    p.tipSize = 7;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    PntTransform zoom = {200, 0, 0}, full = {100, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTransformation(h, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 20, 20), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTransformation(h, &full), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 40, 40), PNT_SUCCESS);
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].rect, (RECT{17, 17, 24, 24}));
    EXPECT_EQ(notices[2].rect, (RECT{37, 37, 44, 44}));
    EXPECT_NE(GetPixel(host.dc, 20, 20), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(host.dc, 24, 20), RGB(255, 255, 255)); // 14-pixel dabs reached 26
    EXPECT_EQ(GetPixel(host.dc, 16, 20), RGB(255, 255, 255));
}

TEST_F(BrushTest, ZoomChangeRebuildsTheZoomedTip)
{
    HostDC host(256, 256);
    PntBrushProps p = Props();
    p.tipSize = 9;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    PntTransform zoom = {50, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    // zoomedTipSize MulDiv(9, 50, 100) = 5; h = MulDiv(MulDiv(5, 100, 50) / 2, 50, 100) = 3.
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 100, 100), PNT_SUCCESS);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].rect, (RECT{97, 97, 102, 102}));
    // The painted box on the DC is 5 wide: its corners are painted, beyond them not.
    EXPECT_NE(GetPixel(host.dc, 99, 99), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(host.dc, 96, 99), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(host.dc, 102, 99), RGB(255, 255, 255));
}

// Only DC strokes use the zoomed tip surfaces. A property set on a bitmap
// target at zoom 3200 used to build them all the same: 6,432 pixels a side,
// three of them, about 370 MB touched per set while a colour picker is
// dragged. Now they wait for the first DC dab, and that dab paints the same.
TEST_F(BrushTest, ZoomedBrushSurfacesBuiltEagerly)
{
    AttachTarget();
    PntTransform zoom = {3200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    PntBrushProps p = Props();
    p.tipSize = 200;
    p.color = RGB(200, 10, 10);
    const size_t before = PeakWorkingSet();
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    EXPECT_LT(PeakWorkingSet() - before, size_t(32) << 20) << "bytes touched beyond the peak by a property set";

    // The same tip, zoomed on a DC: built by the first DC dab, it paints as
    // a set made without a target bitmap did (the colour plate included).
    PaintHandle *plain = nullptr;
    ASSERT_EQ(V_PntInit(&plain), PNT_SUCCESS);
    PntTransform small = {300, 0, 0};
    PntBrushProps q = p;
    q.tipSize = 9;
    q.solid = 1;
    for (PaintHandle *each : {h, plain}) {
        ASSERT_EQ(V_PntSetMetrics(each, 0, nullptr, nullptr), PNT_SUCCESS);
        ASSERT_EQ(V_PntSetTransformation(each, &small), PNT_SUCCESS);
        q.mask = 0;
        ASSERT_EQ(V_PntSetProperty(each, PntGroupBrush, &q), PNT_SUCCESS);
    }
    // A colour set between the tip's build and the first DC dab reaches it.
    q.color = RGB(10, 200, 10);
    q.mask = PNT_BRUSH_MASK_TIP;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &q), PNT_SUCCESS);
    HostDC lazy(64, 64), eager(64, 64);
    ASSERT_EQ(V_PntBrushMoveTo(h, lazy.dc, 30, 30), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetProperty(plain, PntGroupBrush, &q), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(plain, eager.dc, 30, 30), PNT_SUCCESS);
    EXPECT_EQ(V_PntFree(plain), PNT_SUCCESS);
    EXPECT_EQ(GetPixel(lazy.dc, 30, 30), RGB(10, 200, 10));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(GetPixel(lazy.dc, x, y), GetPixel(eager.dc, x, y)) << x << "," << y;
}

// At zoom 10000 a 200-pixel tip is 20,100 pixels a side on the DC: its three
// surfaces (1.2 GB each) cannot be made. The DC stroke reports it, paints and
// notifies nothing (it used to return 1 and notify dabs that painted
// nothing); bitmap strokes do not need them and still paint.
TEST_F(BrushTest, DCStrokeWhoseZoomedSurfacesCannotBeMadeFails)
{
    HostDC host(64, 64);
    PntTransform zoom = {10000, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    PntBrushProps p = Props();
    p.tipSize = 200;
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushMoveTo(h, host.dc, 30, 30), PNT_ERR_PAINT_FAILED);
    EXPECT_EQ(V_PntBrushLineTo(h, host.dc, 2000, 30), PNT_ERR_PAINT_FAILED);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(GetPixel(host.dc, 30, 30), RGB(255, 255, 255));

    AttachTarget();
    EXPECT_EQ(V_PntBrushMoveTo(h, host.dc, 3000, 3000), PNT_SUCCESS);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_NE(Pixel(30, 30), RGB(255, 255, 255));
}

// A LineTo walked every dab of its segment, on the target or not (about
// 750,000 a second, notifying each): a host x of -32000 at zoom 1 % is 3.2
// million dabs, 2^31 pixels 45 minutes. The dabs that show nothing (off the
// bitmap, or off the DC's clip box) are passed by arithmetic, unnotified,
// and the stroke goes on from the last of them as if it had been walked.
TEST_F(BrushTest, LineToAFarAwayPointPassesTheHiddenDabs)
{
    AttachTarget();
    PntBrushProps p = Props();
    p.spacing = 7;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SPACING), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 10, 10), PNT_SUCCESS);
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, nullptr, -2000000000, 10), PNT_SUCCESS);
    EXPECT_EQ(Describe(DabCorners(notices)), "(3,10)");
    // The last dab passed lies at 10 - 7 * 285714287 = -1999999999; back
    // towards the target the first dab on it is at 3, then 10 and 17.
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, nullptr, 20, 10), PNT_SUCCESS);
    EXPECT_EQ(Describe(DabCorners(notices)), "(3,10)(10,10)(17,10)");

    // Long diagonals through the target, whose steps are not whole pixels:
    // the dabs that notify are exactly the walked dabs on the target.
    p.spacing = 3;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SPACING), PNT_SUCCESS);
    const POINT ends[][2] = {{{-999970, -769970}, {1300030, 1001030}}, {{2000000, 60}, {-1000, 1}}};
    for (const auto &e : ends) {
        ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, e[0].x, e[0].y), PNT_SUCCESS);
        notices.clear();
        ASSERT_EQ(V_PntBrushLineTo(h, nullptr, e[1].x, e[1].y), PNT_SUCCESS);
        std::vector<POINT> walked; // the walk as specified: p += step, points truncated
        const double dx = double(e[1].x) - e[0].x, dy = double(e[1].y) - e[0].y;
        const double L = std::trunc(std::sqrt(dx * dx + dy * dy)), sx = 3 * (dx / L), sy = 3 * (dy / L);
        for (double x = e[0].x + sx, y = e[0].y + sy;
             (dx > 0 ? x <= e[1].x : x >= e[1].x) && (dy > 0 ? y <= e[1].y : y >= e[1].y); x += sx, y += sy) {
            const POINT d = {LONG(std::trunc(x)), LONG(std::trunc(y))};
            if (d.x >= 0 && d.x < 64 && d.y >= 0 && d.y < 64) walked.push_back(d);
        }
        ASSERT_FALSE(walked.empty());
        EXPECT_EQ(Describe(DabCorners(notices)), Describe(walked));
    }

    // On a DC target the DC's clip box, the host's own clip included, is
    // what shows: at zoom 1 % host x -32000 is target x -3,200,000.
    target.reset();
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    HostDC host(64, 64);
    HRGN clip = CreateRectRgn(0, 0, 32, 64);
    SelectClipRgn(host.dc, clip);
    DeleteObject(clip);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 20, 10), PNT_SUCCESS);
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, host.dc, 40, 10), PNT_SUCCESS);
    EXPECT_EQ(Describe(DabCorners(notices)), "(23,10)(26,10)(29,10)") << "32 .. 38 lie beyond the host's clip";
    PntTransform zoom = {1, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    p.tipSize = 101; // one display pixel at zoom 1 %
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 10, 10), PNT_SUCCESS);
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, host.dc, -32000, 10), PNT_SUCCESS);
    std::vector<POINT> dabs = DabCorners(notices);
    ASSERT_FALSE(dabs.empty());
    EXPECT_LT(dabs.size(), 2000u) << "dabs of the 10 display pixels on the DC, not 3.2 million";
    for (const POINT &d : dabs) ASSERT_TRUE(d.x >= 0 && d.x <= 10) << d.x;

    // A tip zoomed to nothing paints nothing, but its dabs on the DC still
    // notify: target x 1000 .. 2000, every 3 pixels; those off it do not.
    p.tipSize = 9;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 10, 10), PNT_SUCCESS);
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, host.dc, 20, 10), PNT_SUCCESS);
    EXPECT_EQ(DabCorners(notices).size(), 333u);
    notices.clear();
    ASSERT_EQ(V_PntBrushLineTo(h, host.dc, -32000, 10), PNT_SUCCESS);
    EXPECT_LT(DabCorners(notices).size(), 2000u);
}

TEST_F(BrushTest, OtherTipKindsPaintNothingButTheStrokeGoesOn)
{
    AttachTarget();
    PntBrushProps p = Props();
    p.tipKind = 5;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 0, 0), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 4, 0), PNT_SUCCESS);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(Pixel(0, 0), RGB(255, 255, 255));
    p.tipKind = PNT_BRUSH_TIP_ROUND;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 6, 0), PNT_SUCCESS);
    EXPECT_EQ(Describe(DabCorners(notices)), "(5,0)(6,0)");
}

// On a host DC with a library clip region, each dab writes through that
// region and then leaves the host's own clip region on its DC as it found it
// (the DC was left with no clip region at all).
TEST_F(BrushTest, HostsOwnClipOnItsDCIsKeptThroughAClippedDCStroke)
{
    HostDC host(64, 64);
    HRGN own = CreateRectRgn(5, 5, 50, 50);
    SelectClipRgn(host.dc, own);
    HRGN clip = CreateRectRgn(0, 0, 30, 64);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    PntBrushProps p = Props();
    p.tipSize = 5;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_SIZE), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 20, 20), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushLineTo(h, host.dc, 40, 20), PNT_SUCCESS);
    EXPECT_NE(GetPixel(host.dc, 20, 20), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(host.dc, 35, 20), RGB(255, 255, 255)); // outside the library's clip
    HRGN after = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(host.dc, after), 1) << "the host's clip region was removed";
    EXPECT_TRUE(SameRegion(after, own)) << RegionRects(after);
    DeleteObject(after);
    DeleteObject(clip);
    DeleteObject(own);
}

TEST_F(BrushTest, StrokeWithoutTargetReturnsOneAndKeepsTheStrokeState)
{
    EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 30, 30), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 40, 40), PNT_SUCCESS);
    EXPECT_TRUE(notices.empty());
    HostDC host(64, 64);
    // The host-DC stroke still starts where a fresh context starts, (0, 0).
    EXPECT_EQ(V_PntBrushLineTo(h, host.dc, 2, 0), PNT_SUCCESS);
    EXPECT_EQ(Describe(DabCorners(notices)), "(1,0)(2,0)");
}

// ---- What lands in the target -------------------------------------------------

TEST_F(BrushTest, OpaqueSolidTipPaintsItsColorUnderTheClipRegionOnly)
{
    AttachTarget();
    HRGN clip = CreateRectRgn(0, 0, 20, 64);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    DeleteObject(clip);
    PntBrushProps p = Props();
    p.color = RGB(0, 0, 255);
    p.tipSize = 9;
    p.solid = 1;
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 18, 10), PNT_SUCCESS);
    EXPECT_EQ(Pixel(18, 10), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(19, 10), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(20, 10), RGB(255, 255, 255)); // outside the clip
    EXPECT_EQ(Pixel(18, 20), RGB(255, 255, 255)); // outside the tip
}

TEST_F(BrushTest, TransparencyReachesTheDabsAtTheNextMoveTo)
{
    AttachTarget();
    PntBrushProps p = Props();
    p.spacing = 10;
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 5, 5), PNT_SUCCESS);
    p.transparency = 255;
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TRANSPARENCY), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushLineTo(h, nullptr, 15, 5), PNT_SUCCESS);
    EXPECT_EQ(Pixel(15, 5), RGB(0, 0, 0)); // still opaque
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 25, 5), PNT_SUCCESS);
    EXPECT_EQ(Pixel(25, 5), RGB(255, 255, 255)); // now invisible
}

TEST_F(BrushTest, BitmapTipPaintsItsImageExceptTheTransparentColor)
{
    AttachTarget();
    ScopedBitmap tip(5, 3, 24, RGB(0, 255, 0));
    CorePutPixelColor(&tip.bmp, 1, 2, RGB(200, 0, 0));
    PntBrushProps p = Props();
    p.tipKind = PNT_BRUSH_TIP_BITMAP;
    p.tipBitmap = &tip;
    p.tipTransparentColor = RGB(0, 255, 0);
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 10, 10), PNT_SUCCESS);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].rect, (RECT{8, 9, 13, 12}));
    for (int y = 8; y <= 12; ++y)
        for (int x = 7; x <= 13; ++x)
            EXPECT_EQ(Pixel(x, y), x == 10 && y == 10 ? RGB(200, 0, 0) : RGB(255, 255, 255)) << x << "," << y;

    // Every pixel transparent: the mask is white and nothing is painted.
    CorePutPixelColor(&tip.bmp, 1, 2, RGB(0, 255, 0));
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_SUCCESS);
    notices.clear();
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 30, 30), PNT_SUCCESS);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(Pixel(30, 30), RGB(255, 255, 255));

    // A null tip bitmap leaves no tip image: the bitmap tip paints nothing.
    p.tipBitmap = nullptr;
    CorePutPixelColor(&tip.bmp, 1, 2, RGB(200, 0, 0));
    ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 40, 40), PNT_SUCCESS);
    EXPECT_EQ(Pixel(40, 40), RGB(255, 255, 255));
}

TEST_F(BrushTest, TextureStaysFixedToTheTargetWhereverTheDabLands)
{
    AttachTarget();
    ScopedBitmap texture(2, 1, 24, RGB(255, 255, 255));
    CorePutPixelColor(&texture.bmp, 0, 0, RGB(0, 0, 0)); // black on even columns
    PntBrushProps p = Props();
    p.color = RGB(255, 255, 255);
    p.tipSize = 7;
    p.solid = 1;
    p.textureBitmap = &texture;
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 20, 20), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 1, 40), PNT_SUCCESS); // cut at the left edge
    for (int x = 18; x <= 22; ++x) EXPECT_EQ(Pixel(x, 20), x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
    for (int x = 0; x <= 3; ++x) EXPECT_EQ(Pixel(x, 40), x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
}

TEST_F(BrushTest, PaletteMapsThePaintedColorButNotTheStoredOne)
{
    LOGPALETTE *lp = static_cast<LOGPALETTE *>(malloc(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)));
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {255, 255, 255, 0};
    lp->palPalEntry[2] = {255, 0, 0, 0};
    HPALETTE palette = CreatePalette(lp);
    free(lp);
    AttachTarget(64, 64, palette);
    DeleteObject(palette);
    PntBrushProps p = Props();
    p.color = RGB(230, 20, 10);
    p.tipSize = 3;
    p.solid = 1;
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    EXPECT_EQ(Props().color, RGB(230, 20, 10));
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 10, 10), PNT_SUCCESS);
    EXPECT_EQ(Pixel(10, 10), RGB(255, 0, 0));
}

// Thousands of dabs over every path: round and bitmap tips, both targets,
// clip region, texture, fade, property changes between strokes.
TEST_F(BrushTest, ThousandsOfDabsLeaveNothingBehind)
{
    AttachTarget(128, 128);
    HostDC host(128, 128);
    HRGN clip = CreateEllipticRgn(10, 10, 100, 100);
    V_PntSetClipRgn(h, clip);
    DeleteObject(clip);
    ScopedBitmap texture(7, 5, 24, RGB(90, 200, 30));
    ScopedBitmap tip(9, 9, 24, RGB(10, 20, 30));
    PntBrushProps p = Props();
    p.tipSize = 15;
    p.hardness = 2;
    p.density = 70;
    p.fadeDistance = 3000;
    p.textureBitmap = &texture;
    p.tipTransparentColor = RGB(255, 255, 255);
    ASSERT_EQ(Set(p, 0), PNT_SUCCESS);
    for (int pass = 0; pass < 4; ++pass) {
        p.tipKind = pass % 2 ? PNT_BRUSH_TIP_BITMAP : PNT_BRUSH_TIP_ROUND;
        p.tipBitmap = pass % 2 ? &tip.bmp : nullptr;
        ASSERT_EQ(Set(p, PNT_BRUSH_MASK_TIP), PNT_SUCCESS);
        if (pass == 2) V_PntSetMetrics(h, 0, nullptr, nullptr); // host DC from here on
        ASSERT_EQ(V_PntBrushMoveTo(h, host.dc, 0, 0), PNT_SUCCESS);
        for (int i = 1; i <= 10; ++i) ASSERT_EQ(V_PntBrushLineTo(h, host.dc, (i * 37) % 128, (i * 53) % 128), PNT_SUCCESS);
    }
    EXPECT_GT(notices.size(), 4000u);
}

// ---- The library's classes, for what no export shows --------------------------

namespace {

// A context with a 64 × 64 white target and its own brush, built from the
// classes directly.
class BrushInternals : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        target = MakeBitmap(64, 64, 24, 0xFFFFFF);
        ctx.bitmap = &target;
        ctx.dc = CoreCreateBitmapDC(&target);
        brush = new VBrush(&ctx);
        ctx.brush = brush;
    }
    void TearDown() override
    {
        delete brush;
        ctx.brush = nullptr;
        CoreDeleteBitmapDC(ctx.dc);
        CoreFreeBitmap(&target);
        LeakCheckedTest::TearDown();
    }
    int Apply(PntBrushProps p, DWORD mask)
    {
        p.mask = mask;
        return brush->SetProps(&ctx, RecordOf(p));
    }
    VPaint ctx;
    BitmapRecord target = {};
    VBrush *brush = nullptr;
};

struct NoiseState {
    LONG s1, s2;
    static NoiseState Save() { return {NoiseGenerator::s1, NoiseGenerator::s2}; }
    void Restore() const { NoiseGenerator::s1 = s1, NoiseGenerator::s2 = s2; }
};

struct OpacityLog {
    VBrush *brush;
    std::vector<int> opacities;
};

int WINAPI LogOpacity(int phase, int, const RECT *, void *user)
{
    auto *log = static_cast<OpacityLog *>(user);
    if (phase == PNT_NOTIFY_BEFORE) log->opacities.push_back(int(log->brush->currentOpacity));
    return 1;
}

} // namespace

TEST(NoiseGenerator, FirstValueOfAFreshGenerator)
{
    const NoiseState saved = NoiseState::Save();
    NoiseState{0, 100}.Restore();
    EXPECT_DOUBLE_EQ(NoiseGenerator::Next(), (2147483562.0 - (40692LL * 100) % 2147483399) * 4.656613e-10);
    // With s1 at 0 every value is (2147483562 - s2) × 4.656613e-10.
    const LONG s2 = LONG((40692LL * 40692 * 100) % 2147483399);
    EXPECT_DOUBLE_EQ(NoiseGenerator::Next(), (2147483562.0 - s2) * 4.656613e-10);
    EXPECT_EQ(NoiseGenerator::s1, 0);
    EXPECT_EQ(NoiseGenerator::s2, s2);
    saved.Restore();
}

TEST_F(BrushInternals, RampOfTipSizeFiveHardnessOne)
{
    PntBrushProps p = brush->props;
    p.tipSize = 5;
    p.hardness = 1;
    ASSERT_EQ(Apply(p, 0), PNT_SUCCESS);
    EXPECT_EQ(brush->ramp[0], 93);
    EXPECT_EQ(brush->ramp[1], 154);
    EXPECT_EQ(brush->ramp[2], 255);
    EXPECT_EQ(brush->ramp[3], 255); // never written
    // The tip's region is its non-white pixels; the corners are white and outside.
    HRGN region = nullptr;
    ASSERT_EQ(ViewGetBitmapRegionHandle(&brush->roundTip.bitmap, nullptr, &region), 1);
    int inside = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool white = CoreGetPixelColor(&brush->roundTip.bitmap, y, x) == 0xFFFFFF;
            EXPECT_EQ(PtInRegion(region, x, y) != 0, !white) << x << "," << y;
            inside += !white;
        }
    EXPECT_FALSE(PtInRegion(region, 4, 4));
    EXPECT_TRUE(PtInRegion(region, 2, 2));
    EXPECT_GT(inside, 4);
    CoreDeleteObject(region, ZAR_HERE);

    // A negative hardness keeps the ramp; a larger one rewrites it.
    p.hardness = -3;
    ASSERT_EQ(Apply(p, PNT_BRUSH_MASK_HARDNESS), PNT_SUCCESS);
    EXPECT_EQ(brush->ramp[0], 93);
    p.hardness = 1000; // e^k overflows: the ramp must still be sound
    ASSERT_EQ(Apply(p, PNT_BRUSH_MASK_HARDNESS), PNT_SUCCESS);
    EXPECT_EQ(brush->ramp[0], 0);
    EXPECT_EQ(brush->ramp[2], 255);
    p.hardness = 0; // all white: nothing paints
    ASSERT_EQ(Apply(p, PNT_BRUSH_MASK_HARDNESS), PNT_SUCCESS);
    EXPECT_EQ(brush->ramp[0], 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(CoreGetPixelColor(&brush->roundTip.bitmap, y, x), 0xFFFFFFu);
}

TEST_F(BrushInternals, DensityKnocksOutExactlyThePixelsWhoseDrawIsAtMostOneMinusDensity)
{
    PntBrushProps p = brush->props;
    p.tipSize = 21;
    p.solid = 1;
    ASSERT_EQ(Apply(p, PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_HARDNESS), PNT_SUCCESS);
    // Density 100 still draws one value per pixel.
    NoiseState before = NoiseState::Save();
    ASSERT_EQ(Apply(p, PNT_BRUSH_MASK_DENSITY), PNT_SUCCESS);
    NoiseState after = NoiseState::Save();
    before.Restore();
    for (int i = 0; i < 21 * 21; ++i) NoiseGenerator::Next();
    EXPECT_EQ(NoiseGenerator::s2, after.s2);
    after.Restore();

    p.density = 40;
    before = NoiseState::Save();
    ASSERT_EQ(Apply(p, PNT_BRUSH_MASK_DENSITY), PNT_SUCCESS);
    after = NoiseState::Save();
    before.Restore();
    HRGN region = nullptr;
    ASSERT_EQ(ViewGetBitmapRegionHandle(&brush->roundTip.bitmap, nullptr, &region), 1);
    int knocked = 0, painting = 0;
    for (int row = 0; row < 21; ++row)
        for (int column = 0; column < 21; ++column) {
            const double u = NoiseGenerator::Next();
            if (!PtInRegion(region, column, row)) continue;
            const bool white = CoreGetPixelColor(&brush->roundTip.bitmap, row, column) == 0xFFFFFF;
            EXPECT_EQ(white, u <= 1 - 0.4) << row << "," << column;
            (white ? knocked : painting)++;
        }
    CoreDeleteObject(region, ZAR_HERE);
    EXPECT_GT(knocked, 0);
    EXPECT_GT(painting, 0);
    EXPECT_EQ(NoiseGenerator::s2, after.s2);
    after.Restore();
}

TEST_F(BrushInternals, FadeLowersEveryLineToDabUntilTheNextMoveTo)
{
    OpacityLog log{brush, {}};
    ctx.callback = LogOpacity;
    ctx.userData = &log;
    PntBrushProps p = brush->props;
    p.spacing = 10;
    p.fadeDistance = 100;
    ASSERT_EQ(Apply(p, 0), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeMoveTo(&ctx, nullptr, 0, 30), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 60, 30), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 63, 0), PNT_SUCCESS); // the fade goes on across LineTo calls
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 63, 63), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 0, 63), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 0, 0), PNT_SUCCESS);
    ASSERT_EQ(log.opacities.size(), 28u);
    const int expected[] = {255, 243, 230, 217, 204, 192, 179, 166, 153, 141, 128};
    for (size_t i = 0; i < sizeof(expected) / sizeof(*expected); ++i) EXPECT_EQ(log.opacities[i], expected[i]) << i;
    EXPECT_EQ(log.opacities[20], 0);
    EXPECT_EQ(log.opacities.back(), 0);
    ASSERT_EQ(VBrush::StrokeMoveTo(&ctx, nullptr, 5, 5), PNT_SUCCESS);
    EXPECT_EQ(log.opacities.back(), 255);
}

// 255 * 13 / 90 per dab: after six dabs exactly 34 is left. Dividing 255 by
// the rounded quotient 90 / 13 lost a little and left 35.
TEST_F(BrushInternals, FadeStepDividedByARoundedQuotientLiftsAnExactOpacity)
{
    OpacityLog log{brush, {}};
    ctx.callback = LogOpacity;
    ctx.userData = &log;
    PntBrushProps p = brush->props;
    p.spacing = 13;
    p.fadeDistance = 45;
    ASSERT_EQ(Apply(p, 0), PNT_SUCCESS);
    // Out and back on the 64-pixel target: dabs at 13 .. 52, then 39 .. 0.
    ASSERT_EQ(VBrush::StrokeMoveTo(&ctx, nullptr, 0, 30), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 52, 30), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 0, 30), PNT_SUCCESS);
    const std::vector<int> expected = {255, 219, 182, 145, 108, 71, 34, 0, 0};
    EXPECT_EQ(log.opacities, expected);

    // Dabs beyond the target are passed unnotified, but fade all the same:
    // out to 91 (65, 78 and 91 hidden) and back (78, 65 hidden, then 52 .. 0).
    log.opacities.clear();
    ASSERT_EQ(VBrush::StrokeMoveTo(&ctx, nullptr, 0, 30), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 91, 30), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 0, 30), PNT_SUCCESS);
    const std::vector<int> passed = {255, 219, 182, 145, 108, 0, 0, 0, 0, 0};
    EXPECT_EQ(log.opacities, passed);
}

// Points are generated in batches of 4,096; a segment of 10,000 dabs, all
// on a wide target, is stamped exactly as one list would stamp it.
TEST_F(BrushInternals, LongSegmentIsStampedInBatchesWithTheSamePoints)
{
    BitmapRecord wide = MakeBitmap(10001, 8, 24, 0xFFFFFF);
    HDC wideDC = CoreCreateBitmapDC(&wide);
    BitmapRecord *const small = ctx.bitmap;
    HDC const smallDC = ctx.dc;
    ctx.bitmap = &wide;
    ctx.dc = wideDC;
    std::vector<Notice> notices;
    ctx.callback = RecordNotice;
    ctx.userData = &notices;
    ASSERT_EQ(Apply(brush->props, 0), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeMoveTo(&ctx, nullptr, 0, 3), PNT_SUCCESS);
    ASSERT_EQ(VBrush::StrokeLineTo(&ctx, nullptr, 10000, 3), PNT_SUCCESS);
    ctx.bitmap = small;
    ctx.dc = smallDC;
    CoreDeleteBitmapDC(wideDC);
    CoreFreeBitmap(&wide);
    std::vector<POINT> dabs = DabCorners(notices);
    ASSERT_EQ(dabs.size(), 10001u);
    for (size_t i = 0; i < dabs.size(); ++i) ASSERT_EQ(dabs[i].x, LONG(i)) << i;
    EXPECT_TRUE(brush->points.Empty());
    EXPECT_EQ(ctx.brushPointBitmap.x, 10000);
    EXPECT_EQ(notices.back().rect, (RECT{10000, 3, 10001, 4}));
}

// A callback may set the brush's properties in the middle of a stroke,
// rebuilding the work surfaces: the dabs after it must copy through the new
// ones (row pointers taken before are stale) and give the pixels of the
// blits through the DCs.
struct PropsSwitch {
    VBrush *brush;
    VPaint *ctx;
    int calls;
    PntBrushProps next;
};

int WINAPI SwitchPropsOnce(int, int, const RECT *, void *user)
{
    auto *s = static_cast<PropsSwitch *>(user);
    if (++s->calls == 9) s->brush->SetProps(s->ctx, RecordOf(s->next));
    return 1;
}

TEST_F(BrushInternals, PropertiesSetFromTheCallbackRebuildTheRowsUsed)
{
    PntBrushProps p = brush->props;
    p.color = RGB(200, 30, 60);
    p.tipSize = 9;
    p.hardness = 2;
    p.transparency = 60;
    PropsSwitch change = {brush, &ctx, 0, p};
    change.next.tipSize = 25;
    change.next.color = RGB(20, 160, 90);
    ctx.callback = SwitchPropsOnce;
    ctx.userData = &change;
    auto paint = [&](bool fast) {
        CoreFillBitmap(&target, RGB(255, 255, 255));
        EXPECT_EQ(Apply(p, 0), PNT_SUCCESS);
        change.calls = 0;
        brush->fastRows = fast;
        VBrush::StrokeMoveTo(&ctx, nullptr, 8, 8);
        VBrush::StrokeLineTo(&ctx, nullptr, 50, 30);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) pixels.push_back(CoreGetPixelColor(&target, y, x));
        return pixels;
    };
    const std::vector<COLORREF> fast = paint(true), reference = paint(false);
    EXPECT_EQ(change.calls, 2 * 47); // MoveTo and 46 LineTo dabs
    // Five pixels off the stroke: out of reach of the first tip.
    EXPECT_NE(reference[33 * 64 + 45], RGB(255, 255, 255)) << "the larger tip painted";
    int differing = 0;
    for (size_t i = 0; i < fast.size(); ++i) differing += fast[i] != reference[i];
    EXPECT_EQ(differing, 0);
}

TEST_F(BrushInternals, RowCopiesGiveThePixelsOfTheBlitsThroughTheDCs)
{
    BitmapRecord texture = MakeBitmap(5, 3, 24, RGB(200, 120, 40));
    CorePutPixelColor(&texture, 1, 2, RGB(30, 250, 90));
    PntBrushProps p = brush->props;
    p.color = RGB(10, 90, 230);
    p.tipSize = 13;
    p.hardness = 2;
    p.density = 80;
    p.transparency = 100;
    p.textureBitmap = &texture;
    ASSERT_EQ(Apply(p, 0), PNT_SUCCESS);
    auto paint = [&](bool fast) {
        CoreFillBitmap(&target, RGB(255, 255, 255));
        CorePutPixelColor(&target, 30, 30, RGB(1, 2, 3));
        brush->fastRows = fast;
        // Over every edge of the target, and over earlier dabs.
        VBrush::StrokeMoveTo(&ctx, nullptr, 2, 3);
        VBrush::StrokeLineTo(&ctx, nullptr, 70, 40);
        VBrush::StrokeLineTo(&ctx, nullptr, 30, 70);
        VBrush::StrokeLineTo(&ctx, nullptr, -5, 20);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) pixels.push_back(CoreGetPixelColor(&target, y, x));
        return pixels;
    };
    const std::vector<COLORREF> fast = paint(true), reference = paint(false);
    int differing = 0, painted = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        differing += fast[i] != reference[i];
        painted += reference[i] != RGB(255, 255, 255);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(painted, 500);
    CoreFreeBitmap(&texture);
}

int WINAPI CountNotifications(int, int, const RECT *, void *user)
{
    ++*static_cast<int *>(user);
    return 1;
}

// Untextured round dabs on the target bitmap blend the tip's weights with
// the plate's colour, straight into the target's rows when no callback is
// set: the pixels of the blend of the plate through the mask in the work
// surface, copied through the DCs, for every size, hardness, density,
// opacity and fade, over the target's edges and over earlier dabs.
TEST_F(BrushInternals, WeighedDabsGiveThePixelsOfTheMaskedBlend)
{
    struct Case {
        int tipSize, hardness, density, transparency, fade;
        bool callback;
    } cases[] = {
        {1, 2, 100, 127, 0, false},  {5, 1, 100, 0, 0, false},   {13, 3, 70, 100, 0, false},
        {17, 2, 100, 254, 0, true},  {40, 2, 90, 30, 60, false}, {60, 4, 100, 0, 0, true},
        {21, 0, 100, 0, 0, false},   {9, 2, 50, 200, 25, true},   {101, 2, 100, 40, 0, false},
    };
    // Both row kernels where the processor has the wide one.
    const bool hasWide = DabWeights::wide;
    for (bool wide : {false, true}) {
        if (wide && !hasWide) continue;
        DabWeights::wide = wide;
        for (const Case &c : cases) {
            PntBrushProps p = brush->props;
            p.color = RGB(210, 40, 90);
            p.tipSize = c.tipSize;
            p.hardness = c.hardness;
            p.density = c.density;
            p.transparency = c.transparency;
            p.fadeDistance = c.fade;
            ASSERT_EQ(Apply(p, 0), PNT_SUCCESS);
            int notified = 0;
            ctx.callback = c.callback ? CountNotifications : nullptr;
            ctx.userData = &notified;
            auto paint = [&](bool fast) {
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) CorePutPixelColor(&target, y, x, RGB(x * 4, y * 4, 255 - x * 2));
                brush->fastRows = fast;
                VBrush::StrokeMoveTo(&ctx, nullptr, 2, 3);
                VBrush::StrokeLineTo(&ctx, nullptr, 70, 40);
                VBrush::StrokeLineTo(&ctx, nullptr, 30, 70);
                VBrush::StrokeLineTo(&ctx, nullptr, -5, 20);
                std::vector<COLORREF> pixels;
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) pixels.push_back(CoreGetPixelColor(&target, y, x));
                return pixels;
            };
            const std::vector<COLORREF> fast = paint(true);
            const int fastNotified = notified;
            notified = 0;
            const std::vector<COLORREF> reference = paint(false);
            int differing = 0;
            for (size_t i = 0; i < fast.size(); ++i) differing += fast[i] != reference[i];
            EXPECT_EQ(differing, 0) << "tip " << c.tipSize << ", hardness " << c.hardness << ", fade " << c.fade
                                    << (wide ? ", wide rows" : "");
            EXPECT_EQ(fastNotified, notified) << "tip " << c.tipSize;
        }
    }
    DabWeights::wide = hasWide;
    ctx.callback = nullptr;
    brush->fastRows = true;
}

// A stroke repainting a DIB-section display at zoom 100 copies the target's
// rows into the section (once GDI's first repaints have shown how its rows
// are stored): the display ends exactly as the repaints through GDI leave
// it, top-down or bottom-up, with the view scrolled, and a display DC with
// a clip of its own still gets only what the clip lets through.
TEST_F(BrushInternals, RepaintsIntoADisplaySectionGiveTheBlitsPixels)
{
    const DisplayPattern pattern = {50, 40, 5, 6};
    struct Case {
        bool bottomUp;
        int offsetX, offsetY;
        bool clipped;
    } cases[] = {{true, 0, 0, false}, {false, 0, 0, false}, {true, 5, -3, false}, {false, -7, 9, false},
                 {true, 0, 0, true}};
    PntBrushProps p = brush->props;
    p.color = RGB(30, 150, 220);
    p.tipSize = 7;
    p.hardness = 2;
    p.transparency = 60;
    ASSERT_EQ(Apply(p, 0), PNT_SUCCESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 50, c.bottomUp ? 40 : -40, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HDC display = CreateCompatibleDC(nullptr);
        HBITMAP section = CreateDIBSection(display, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(section);
        HGDIOBJ old = SelectObject(display, section);
        ctx.offsetX = c.offsetX;
        ctx.offsetY = c.offsetY;
        auto paint = [&](bool fast) {
            CoreFillBitmap(&target, RGB(255, 255, 255));
            pattern.Paint(display);
            if (c.clipped) IntersectClipRect(display, 3, 4, 30, 25);
            brush->fastRows = fast;
            ctx.displayDC = display;
            VBrush::StrokeMoveTo(&ctx, nullptr, 2, 3);
            VBrush::StrokeLineTo(&ctx, nullptr, 60, 35);
            VBrush::StrokeLineTo(&ctx, nullptr, 10, 50);
            ctx.displayDC = nullptr;
            SelectClipRgn(display, nullptr);
            return pattern.Read(display);
        };
        pattern.ExpectSame(paint(true), paint(false), 100);
        SelectObject(display, old);
        DeleteObject(section);
        DeleteDC(display);
    }
    ctx.offsetX = ctx.offsetY = 0;
    brush->fastRows = true;
}

// Without a callback a LineTo gathers its dabs' repaints of the display into
// rectangles (a row, a column or a box inside another) and repaints each
// once; with a callback every dab repaints at both notices. The display
// must end the same either way, on a display that GDI paints (a
// device-dependent bitmap) and on one whose rows are copied (a DIB
// section), clipped or not, for strokes whose boxes run in rows, columns,
// diagonals and back over themselves. The display starts with a picture
// of its own, so a repaint of anything but the dabs' boxes shows.
TEST_F(BrushTest, GatheredRepaintsLeaveTheDisplayAsRepaintsPerDab)
{
    const DisplayPattern pattern = {64, 64, 4, 4};
    AttachTarget(64, 64);
    // A callback cannot be taken back: the strokes without one are a second
    // handle's, on the same target.
    PaintHandle *quiet = nullptr;
    ASSERT_EQ(V_PntInit(&quiet), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetMetrics(quiet, 0, &target->bmp, nullptr), PNT_SUCCESS);
    struct Stroke {
        int tip;
        std::vector<POINT> points;
    } strokes[] = {
        {1, {{3, 5}, {60, 5}}},
        {7, {{10, 2}, {10, 60}, {50, 60}}},
        {5, {{2, 2}, {50, 40}, {8, 44}}},
        {3, {{5, 30}, {55, 30}, {20, 30}, {20, 50}}},
        {7, {{30, 30}, {31, 30}, {29, 31}, {30, 30}}},
    };
    HDC screen = GetDC(nullptr);
    for (bool section : {false, true})
        for (bool clipped : {false, true})
            for (const Stroke &stroke : strokes) {
                SCOPED_TRACE(std::string(section ? "section" : "device bitmap") + (clipped ? ", clipped" : "") +
                             ", tip " + std::to_string(stroke.tip));
                PntBrushProps p = Props();
                p.tipSize = stroke.tip;
                p.hardness = 2;
                p.color = RGB(200, 40, 90);
                p.transparency = 100;
                p.mask = 0;
                ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &p), PNT_SUCCESS);
                ASSERT_EQ(V_PntSetProperty(quiet, PntGroupBrush, &p), PNT_SUCCESS);
                HDC display = CreateCompatibleDC(screen);
                HBITMAP bitmap = pattern.Bitmap(display, screen, section);
                ASSERT_TRUE(bitmap);
                HGDIOBJ old = SelectObject(display, bitmap);
                auto paint = [&](bool perDab) {
                    CoreFillBitmap(&target->bmp, RGB(255, 255, 255));
                    pattern.Paint(display);
                    if (clipped) IntersectClipRect(display, 3, 4, 40, 45);
                    PaintHandle *painter = perDab ? h : quiet;
                    EXPECT_EQ(V_PntBrushMoveTo(painter, display, stroke.points[0].x, stroke.points[0].y), PNT_SUCCESS);
                    for (size_t i = 1; i < stroke.points.size(); ++i)
                        EXPECT_EQ(V_PntBrushLineTo(painter, display, stroke.points[i].x, stroke.points[i].y), PNT_SUCCESS);
                    SelectClipRgn(display, nullptr);
                    return pattern.Read(display);
                };
                pattern.ExpectSame(paint(false), paint(true), 20);
                SelectObject(display, old);
                DeleteObject(bitmap);
                DeleteDC(display);
            }
    ReleaseDC(nullptr, screen);
    V_PntFree(quiet);
}

// At zoom 1 % a host x of 30,000,000 is 3 * 10^9 target pixels, beyond the
// int range; MulDiv reports that as -1, which placed the dab at the
// target's left edge. Mapped coordinates are held to the int range instead,
// so the dab lies far off the target and paints nothing.
TEST_F(BrushTest, OverflowingCoordinateAtLowZoomDoesNotWrapToTheEdge)
{
    AttachTarget();
    const PntTransform zoom1 = {1, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom1), PNT_SUCCESS);
    PntBrushProps p = Props();
    p.mask = PNT_BRUSH_MASK_SIZE;
    p.tipSize = 9;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &p), PNT_SUCCESS);
    ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 30000000, 0), PNT_SUCCESS);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(CoreGetPixelColor(&target->bmp, y, x), 0xFFFFFFu) << x << "," << y;
}
