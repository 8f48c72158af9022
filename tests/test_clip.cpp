// Clip region, change notification and colour pick.
//
// The clip exports and the pick are driven as a host drives them. The
// notification step is called by the drawing tools; here it is driven on a
// context directly, with a display DC whose pixels show the repaint.
#undef ZARPAINT_BUILD // this program imports Zarpaint; it links the classes directly
#include "TestSupport.h"

#include <vector>

#include "Dib.h"
#include "VPaint.h"

namespace {

// Right and bottom are exclusive, as in GDI. The caller owns the region and hands it back through
// CoreDeleteObject.
HRGN Rect(int l, int t, int r, int b) { return CoreCreateRectRgn(l, t, r, b, ZAR_HERE); }

// ---- Clip region -----------------------------------------------------------

// Also proves that every region handed out was deleted as its owner must.
class ClipTest : public PaintTest {
protected:
    void SetUp() override
    {
        // The count is read before the base set-up and compared after the base tear-down, so
        // errors recorded in either of them count as well.
        errors_ = CoreTrackingErrors();
        PaintTest::SetUp();
    }
    void TearDown() override
    {
        PaintTest::TearDown();
        EXPECT_EQ(CoreTrackingErrors(), errors_);
    }
    // A baseline rather than zero, so errors already on the count when a test starts do not fail
    // it.
    int errors_ = 0;
};

TEST_F(ClipTest, GetReturnsNewCopiesOfTheRegionSet)
{
    // An ellipse needs several rectangles, so a copy that kept just the bounding box would not
    // pass.
    HRGN host = CoreCreateEllipticRgn(0, 0, 10, 6, ZAR_HERE);
    HRGN expected = CoreCreateEllipticRgn(0, 0, 10, 6, ZAR_HERE);
    EXPECT_EQ(V_PntSetClipRgn(h, host), 1);
    // Deleting the host's region before the first read shows that the context keeps its own copy.
    // The comparison therefore needs the separately built `expected`.
    CoreDeleteObject(host, ZAR_HERE);
    HRGN first = nullptr, second = nullptr;
    EXPECT_EQ(V_PntGetClipRgn(h, &first), 1);
    EXPECT_EQ(V_PntGetClipRgn(h, &second), 1);
    EXPECT_TRUE(SameRegion(first, expected)) << RegionRects(first);
    EXPECT_TRUE(SameRegion(second, expected));
    // Two calls must give two handles; with one shared handle the second DeleteObject below would
    // hit a region already gone.
    EXPECT_NE(first, second);
    // Handed-out regions are the host's: plain DeleteObject.
    DeleteObject(first);
    DeleteObject(second);
    CoreDeleteObject(expected, ZAR_HERE);
}

TEST_F(ClipTest, SetReplacesAndNullClears)
{
    // The two rectangles do not overlap, so neither a union nor an intersection of them could pass
    // for b.
    HRGN a = Rect(0, 0, 5, 5), b = Rect(10, 10, 20, 30);
    V_PntSetClipRgn(h, a);
    V_PntSetClipRgn(h, b);
    HRGN got = nullptr;
    V_PntGetClipRgn(h, &got);
    EXPECT_TRUE(SameRegion(got, b));
    DeleteObject(got);
    EXPECT_EQ(V_PntSetClipRgn(h, nullptr), 1);
    got = a; // must be overwritten with null
    EXPECT_EQ(V_PntGetClipRgn(h, &got), 1);
    EXPECT_EQ(got, nullptr);
    // A null output pointer is accepted and still reports success.
    EXPECT_EQ(V_PntGetClipRgn(h, nullptr), 1);
    // `got = a` copied only the handle value, and the read overwrote it, so a is still alive and
    // is deleted once, here.
    CoreDeleteObject(a, ZAR_HERE);
    CoreDeleteObject(b, ZAR_HERE);
}

// A deleted region, a handle value that was never one, or another kind of
// GDI object: -13, and the clip set before (or none) stays.
TEST_F(ClipTest, ClipHandleThatIsNotARegionIsRefusedAndKeepsThePreviousClip)
{
    HRGN deleted = CreateRectRgn(0, 0, 3, 3);
    DeleteObject(deleted);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const HRGN notRegions[] = {deleted, reinterpret_cast<HRGN>(0x12345), reinterpret_cast<HRGN>(brush)};
    for (HRGN bad : notRegions) EXPECT_EQ(V_PntSetClipRgn(h, bad), PNT_ERR_INVALID_PARAMETER) << bad;
    // Starts as a non-null value, so the null found below must have been written by the call.
    HRGN got = reinterpret_cast<HRGN>(1);
    EXPECT_EQ(V_PntGetClipRgn(h, &got), 1);
    EXPECT_EQ(got, nullptr); // still no clip

    HRGN clip = Rect(2, 3, 40, 50);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), 1);
    // The second round runs with a clip in place: a refused handle must not clear or replace it.
    for (HRGN bad : notRegions) EXPECT_EQ(V_PntSetClipRgn(h, bad), PNT_ERR_INVALID_PARAMETER) << bad;
    EXPECT_EQ(V_PntGetClipRgn(h, &got), 1);
    EXPECT_TRUE(SameRegion(got, clip)) << RegionRects(got);
    DeleteObject(got);
    CoreDeleteObject(clip, ZAR_HERE);
    // The brush has to live through both rounds, or it would turn into another deleted handle
    // instead of a live object of the wrong kind.
    DeleteObject(brush);
}

TEST_F(ClipTest, OffsetWithoutClipRegionSucceedsInBothModes)
{
    // First without a target bitmap, then with one; with no clip there is nothing to move, and
    // both report success.
    EXPECT_EQ(V_PntOffsetClipRgn(h, 3, 4), 1);
    ScopedBitmap target(100, 50);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), 1);
    EXPECT_EQ(V_PntOffsetClipRgn(h, 3, 4), 1);
    // `got` starts as a real region to prove that it is overwritten with null; `before` keeps the
    // handle so that it can still be deleted.
    HRGN got = Rect(0, 0, 1, 1);
    HRGN before = got;
    V_PntGetClipRgn(h, &got);
    EXPECT_EQ(got, nullptr);
    CoreDeleteObject(before, ZAR_HERE);
}

// With a DC target at zoom 200 the move (10, 5) becomes (20, 10), taking the box (1, 2, 3, 4) to
// (21, 12, 23, 14). At zoom 50 or 100, and at either zoom tried on a bitmap target, it stays (10,
// 5).
TEST_F(ClipTest, OffsetScalesOnlyOnDCTargetAboveFullSize)
{
    struct Case {
        bool bitmapTarget;
        int zoom;
        int dx, dy; // expected movement of (10, 5)
    } cases[] = {{false, 200, 20, 10}, {false, 50, 10, 5}, {false, 100, 10, 5}, {true, 200, 10, 5},
                 {true, 50, 10, 5}};
    for (const Case &c : cases) {
        ScopedBitmap target(100, 50);
        // A null bitmap puts the context in DC mode; no DC is needed, as only the clip is moved.
        ASSERT_EQ(V_PntSetMetrics(h, 0, c.bitmapTarget ? &target : nullptr, nullptr), 1);
        PntTransform t = {c.zoom, 0, 0};
        ASSERT_EQ(V_PntSetTransformation(h, &t), 1);
        HRGN clip = Rect(1, 2, 3, 4);
        V_PntSetClipRgn(h, clip);
        EXPECT_EQ(V_PntOffsetClipRgn(h, 10, 5), 1);
        HRGN got = nullptr;
        V_PntGetClipRgn(h, &got);
        EXPECT_EQ(RegionBox(got), (RECT{1 + c.dx, 2 + c.dy, 3 + c.dx, 4 + c.dy}))
            << (c.bitmapTarget ? "bitmap" : "DC") << " target, zoom " << c.zoom;
        DeleteObject(got);
        CoreDeleteObject(clip, ZAR_HERE);
        // The context lets go of the bitmap before `target` is destroyed at the end of this pass.
        V_PntSetMetrics(h, 0, nullptr, nullptr);
    }
}

// ---- Change notification ---------------------------------------------------

struct Call {
    int phase, kind;
    // Held by value, so a test can compare the rectangle after the notifying call has returned.
    RECT r;
    void *user;
};

struct Log {
    std::vector<Call> calls;
    // What Record returns to the context; a test changes it to see whether the value is passed
    // through.
    int answer = 1;
};

// `user` must point to a Log and `changed` must not be null, as both are dereferenced unchecked.
int WINAPI Record(int phase, int kind, const RECT *changed, void *user)
{
    Log *log = static_cast<Log *>(user);
    log->calls.push_back({phase, kind, *changed, user});
    return log->answer;
}

// A context made as V_PntInit makes it, released as V_PntFree does.
class NotifyTest : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        ASSERT_TRUE(ctx.Init());
        ctx.callback = Record;
        // The context holds a plain pointer to the fixture's log, which is a member and so
        // outlives every call made in a test.
        ctx.userData = &log;
    }
    void TearDown() override
    {
        // The context gives up what it holds before the base class finishes the test.
        ctx.Reset();
        LeakCheckedTest::TearDown();
    }
    VPaint ctx;
    Log log;
};

// A target of that kind and nothing else: what the notice step reads of it.
static PaintTarget OfKind(int kind)
{
    PaintTarget t;
    t.kind = kind;
    return t;
}

TEST_F(NotifyTest, ChangedRectangleIsClampedToDisplayedBitmap)
{
    // Perspective 6 displays the 100 x 50 bitmap as 50 x 100, so the limits swap. The last
    // rectangle lies inside and must come through unchanged.
    struct Case {
        int perspective;
        RECT changed, expected;
    } cases[] = {
        {1, {-5, -5, 500, 500}, {0, 0, 100, 50}},
        {6, {-5, -5, 500, 500}, {0, 0, 50, 100}},
        {1, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case &c : cases) {
        ScopedBitmap target(100, 50, 24, 0, c.perspective);
        ASSERT_EQ(ctx.SetMetrics(&target, nullptr), 1);
        // The log lasts over all cases, so it is emptied for the count of one call below to hold.
        log.calls.clear();
        EXPECT_EQ(ctx.UpdateAndNotify(&c.changed, PNT_NOTIFY_BEFORE, OfKind(PNT_TARGET_BITMAP)), 1);
        ASSERT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(log.calls[0].r, c.expected) << "perspective " << c.perspective;
        ctx.SetMetrics(nullptr, nullptr);
    }
}

TEST_F(NotifyTest, WithoutBitmapRectangleIsPassedUnclampedAndCallbackValueReturned)
{
    RECT changed = {-5, -6, 5000, 6000};
    // Differs from 1, the result without a callback, so the two outcomes cannot be confused.
    log.answer = 77;
    EXPECT_EQ(ctx.UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_DC)), 77);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].phase, PNT_NOTIFY_AFTER);
    EXPECT_EQ(log.calls[0].kind, PNT_TARGET_DC);
    EXPECT_EQ(log.calls[0].r, changed);
    EXPECT_EQ(log.calls[0].user, &log);
    // log.answer is still 77 here, so the 1 expected next cannot come from Record.
    ctx.callback = nullptr;
    EXPECT_EQ(ctx.UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_DC)), 1);
}

// Target pixel (x, y) is RGB(2x, 4y, 77); the display starts grey.
class RepaintTest : public NotifyTest {
protected:
    void SetUp() override
    {
        NotifyTest::SetUp();
        // The largest values are 2 * 99 = 198 and 4 * 49 = 196, so no channel wraps and each pixel
        // has a colour of its own. CorePutPixelColor takes the row before the column.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) CorePutPixelColor(&target.bmp, y, x, Source(x, y));
        // The DC is made but not given to the context; each test sets ctx.displayDC itself, which
        // allows a repaint without one to be tried.
        displayDC = CoreCreateBitmapDC(&display.bmp);
        ASSERT_EQ(ctx.SetMetrics(&target.bmp, nullptr), 1);
        // An offset is given in zoomed pixels and stored in target pixels: 20 * 100 / 200 = 10.
        PntTransform t = {200, 20, 0}; // stored offsets 10, 0
        ASSERT_EQ(ctx.SetTransformation(&t), 1);
        ASSERT_EQ(ctx.offsetX, 10);
    }
    void TearDown() override
    {
        CoreDeleteBitmapDC(displayDC);
        NotifyTest::TearDown();
    }
    static COLORREF Source(int x, int y) { return RGB(2 * x, 4 * y, 77); }
    COLORREF Shown(int x, int y) { return CoreGetPixelColor(&display.bmp, y, x); }
    // Its blue is 50 while the pattern's is 77 throughout, so an unpainted pixel cannot pass for a
    // painted one.
    static constexpr COLORREF kGrey = RGB(50, 50, 50);
    // As members, both bitmaps are destroyed only after TearDown, when the context has been reset.
    ScopedBitmap target{100, 50};
    // Larger than the 200 x 100 image at zoom 200, which leaves a grey margin to check, and
    // exactly filled at zoom 300.
    ScopedBitmap display{300, 150, 24, kGrey};
    HDC displayDC = nullptr;
};

TEST_F(RepaintTest, DestinationIsZoomedAndOffset)
{
    // Destination (-20, 0, 180, 100): display pixel (X, Y) shows target
    // pixel ((X + 20) / 2, Y / 2).
    ctx.displayDC = displayDC;
    RECT all = {0, 0, 100, 50};
    ctx.UpdateAndNotify(&all, PNT_NOTIFY_BEFORE, OfKind(PNT_TARGET_BITMAP));
    EXPECT_EQ(Shown(0, 0), Source(10, 0));
    // Integer division: (1 + 20) / 2 = 10 and 1 / 2 = 0, so this pixel belongs to the same doubled
    // target pixel as (0, 0).
    EXPECT_EQ(Shown(1, 1), Source(10, 0));
    EXPECT_EQ(Shown(2, 3), Source(11, 1));
    // The last painted pixel: (179 + 20) / 2 = 99 and 99 / 2 = 49. Column 180 and row 100 are the
    // first ones outside.
    EXPECT_EQ(Shown(179, 99), Source(99, 49));
    EXPECT_EQ(Shown(180, 50), kGrey);
    EXPECT_EQ(Shown(50, 100), kGrey);
}

TEST_F(RepaintTest, OnlyTheChangedPartIsRepaintedInBothPhases)
{
    ctx.displayDC = displayDC;
    RECT changed = {20, 10, 30, 20}; // shown at (20, 20, 40, 40)
    ctx.UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, OfKind(PNT_TARGET_BITMAP));
    EXPECT_EQ(Shown(20, 20), Source(20, 10));
    EXPECT_EQ(Shown(39, 39), Source(29, 19));
    // One point just beyond each side; 40 is already outside because right and bottom are
    // exclusive.
    for (POINT p : {POINT{19, 20}, POINT{40, 20}, POINT{20, 19}, POINT{20, 40}})
        EXPECT_EQ(Shown(p.x, p.y), kGrey) << p.x << "," << p.y;
    // The tool writes its result; the second call shows it.
    CorePutPixelColor(&target.bmp, 15, 25, RGB(255, 0, 0));
    ctx.UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_BITMAP));
    // Display (30, 30) shows target ((30 + 20) / 2, 30 / 2) = (25, 15), the pixel just written.
    EXPECT_EQ(Shown(30, 30), RGB(255, 0, 0));
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].phase, PNT_NOTIFY_BEFORE);
    EXPECT_EQ(log.calls[1].phase, PNT_NOTIFY_AFTER);
    EXPECT_EQ(log.calls[0].r, changed);
    EXPECT_EQ(log.calls[1].r, changed);
    EXPECT_EQ(log.calls[1].kind, PNT_TARGET_BITMAP);
}

// A changed rectangle repainted alone must show what a repaint of the whole
// bitmap shows there: at zoom 50 a part stretched on its own rounded its
// edges apart from the whole and could drop the changed pixels.
TEST_F(RepaintTest, PartialRepaintsShowWhatTheWholeRepaintShowsAtEveryZoom)
{
    ctx.displayDC = displayDC;
    // Takes the whole repaints while `display` takes the partial ones. Neither is cleared between
    // zooms, so both must also keep the same remains, such as the zoom 50 image around the smaller
    // one at zoom 33.
    ScopedBitmap reference(300, 150, 24, kGrey);
    HDC referenceDC = CoreCreateBitmapDC(&reference.bmp);
    for (int zoom : {50, 33, 75, 150, 200, 300}) {
        PntTransform t = {zoom, 0, 0};
        ASSERT_EQ(ctx.SetTransformation(&t), 1);
        RECT all = {0, 0, 100, 50};
        ctx.UpdateAndNotify(&all, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_BITMAP));
        // Change single pixels and repaint only their rectangles.
        int n = 0;
        for (int y = 1; y < 50; y += 7)
            for (int x = 2 + y % 3; x < 100; x += 9) {
                // Seven rows of 11 pixels make 77 per zoom, so n gives each its own green, and red
                // 255 lies above the pattern's maximum of 198.
                CorePutPixelColor(&target.bmp, y, x, RGB(255, n % 256, 0));
                RECT one = {x, y, x + 1, y + 1};
                ctx.UpdateAndNotify(&one, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_BITMAP));
                ++n;
            }
        // The context is pointed at the reference for one whole repaint, then back at the display
        // for the next zoom.
        ctx.displayDC = referenceDC;
        ctx.UpdateAndNotify(&all, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_BITMAP));
        ctx.displayDC = displayDC;
        int differ = 0;
        POINT first = {-1, -1};
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 300; ++x)
                if (CoreGetPixelColor(&display.bmp, y, x) != CoreGetPixelColor(&reference.bmp, y, x) && !differ++)
                    first = {x, y};
        EXPECT_EQ(differ, 0) << "zoom " << zoom << ", first at " << first.x << "," << first.y;
    }
    CoreDeleteBitmapDC(referenceDC);
}

TEST_F(RepaintTest, NoRepaintForDCTargetOrWithoutDisplayDC)
{
    // The first call has a bitmap target but no display DC, the second a display DC but a DC
    // target. Neither paints, yet the callback runs both times.
    RECT all = {0, 0, 100, 50};
    ctx.UpdateAndNotify(&all, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_BITMAP));
    ctx.displayDC = displayDC;
    ctx.UpdateAndNotify(&all, PNT_NOTIFY_AFTER, OfKind(PNT_TARGET_DC));
    EXPECT_EQ(Shown(0, 0), kGrey);
    EXPECT_EQ(Shown(100, 60), kGrey);
    EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(NotifyTest, ClipRectToTargetNormalisesAndTestsOverlap)
{
    ctx.dcExtents = {0, 0, 50, 40};
    HDC host = CreateCompatibleDC(nullptr);
    const PaintTarget onDC = ctx.Target(host);
    ASSERT_TRUE(onDC.OnDC());
    RECT r = {60, 30, 40, 10};
    EXPECT_NE(ctx.ClipRectToTarget(&r, onDC), 0);
    // The edges are swapped into order but not cut to the extents: right stays 60 although the
    // extents end at 50.
    EXPECT_EQ(r, (RECT{40, 10, 60, 30}));
    // Starts exactly at the exclusive right edge, so it touches the extents without overlapping
    // them.
    RECT outside = {50, 0, 70, 10};
    EXPECT_EQ(ctx.ClipRectToTarget(&outside, onDC), 0);
    RECT any = {0, 0, 10, 10};
    EXPECT_EQ(ctx.ClipRectToTarget(&any, ctx.Target(nullptr)), 0); // no bitmap, no DC
    ScopedBitmap target(100, 50, 24, 0, 6); // displayed 50 x 100
    ASSERT_EQ(ctx.SetMetrics(&target, nullptr), 1);
    // The same DC is passed as before, but a bitmap that has been set takes precedence over it.
    const PaintTarget onBitmap = ctx.Target(host);
    ASSERT_TRUE(onBitmap.OnBitmap());
    // Rows 60 to 70 exist only in the displayed 50 x 100 shape; against 100 x 50 this would miss.
    // `right` below is the opposite case, outside only because the displayed width is 50.
    RECT low = {10, 60, 20, 70};
    EXPECT_NE(ctx.ClipRectToTarget(&low, onBitmap), 0);
    RECT right = {50, 0, 60, 10};
    EXPECT_EQ(ctx.ClipRectToTarget(&right, onBitmap), 0);
    PaintTarget unknown = onBitmap;
    // `any` does overlap the bitmap, so the 0 comes from the kind, which is neither bitmap nor DC.
    unknown.kind = 3;
    EXPECT_EQ(ctx.ClipRectToTarget(&any, unknown), 0);
    ctx.SetMetrics(nullptr, nullptr);
    DeleteDC(host);
}

// ---- Colour pick -----------------------------------------------------------

class PickTest : public PaintTest {};

// Target pixel (x, y) is RGB(2x, 4y, 77).
void Pattern(BitmapRecord *b)
{
    for (int y = 0; y < b->storedHeight; ++y)
        for (int x = 0; x < b->storedWidth; ++x) CorePutPixelColor(b, y, x, RGB(2 * x, 4 * y, 77));
}

TEST_F(PickTest, BitmapTargetMapsZoomAndOffsets)
{
    ScopedBitmap target(100, 50);
    Pattern(&target);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), 1);
    COLORREF c = 0;
    EXPECT_EQ(V_PntPickColor(h, nullptr, 99, 49, &c), 1);
    EXPECT_EQ(c, RGB(198, 196, 77));
    // A marker value: the refused picks below must leave it alone.
    c = 12345;
    EXPECT_EQ(V_PntPickColor(h, nullptr, 100, 0, &c), -13);
    EXPECT_EQ(V_PntPickColor(h, nullptr, 0, -1, &c), -13);
    EXPECT_EQ(c, 12345u);
    PntTransform t = {200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &t), 1);
    EXPECT_EQ(V_PntPickColor(h, nullptr, 150, 60, &c), 1);
    // The point is divided by the zoom: 150 / 2 = 75 and 60 / 2 = 30, giving red 150 and green
    // 120.
    EXPECT_EQ(c, RGB(150, 120, 77));
    t = {200, 20, 10}; // stored offsets 10, 5
    ASSERT_EQ(V_PntSetTransformation(h, &t), 1);
    EXPECT_EQ(V_PntPickColor(h, nullptr, 150, 60, &c), 1);
    // The stored offsets are added after unzooming: 75 + 10 = 85 and 30 + 5 = 35, giving red 170
    // and green 140.
    EXPECT_EQ(c, RGB(170, 140, 77));
    EXPECT_EQ(V_PntPickColor(h, nullptr, 150, 60, nullptr), -13);
}

TEST_F(PickTest, PaletteGivesNearestEntry)
{
    ScopedBitmap target(10, 10, 24, RGB(250, 10, 10));
    std::vector<BYTE> buffer(8 + 3 * 4);
    auto *lp = reinterpret_cast<LOGPALETTE *>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {200, 0, 0, 0};
    lp->palPalEntry[2] = {255, 255, 255, 0};
    HPALETTE palette = CoreCreatePalette(lp, ZAR_HERE);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, palette), 1);
    COLORREF c = 0;
    EXPECT_EQ(V_PntPickColor(h, nullptr, 3, 3, &c), 1);
    // By squared distance from (250, 10, 10), the entry (200, 0, 0) is at 2700, black at 62700 and
    // white at 120075.
    EXPECT_EQ(c, RGB(200, 0, 0));
    // The context drops the palette and the bitmap before the palette is deleted.
    V_PntSetMetrics(h, 0, nullptr, nullptr);
    CoreDeleteObject(palette, ZAR_HERE);
}

// The pick reads one pixel; the result must equal copying the whole target
// into a surface on the context palette and reading the pixel there, in
// every format and orientation, and the bounds are those of the target as
// displayed.
TEST_F(PickTest, OnePixelReadEqualsWholeTargetCopy)
{
    std::vector<BYTE> buffer(8 + 4 * 4);
    auto *lp = reinterpret_cast<LOGPALETTE *>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {240, 200, 100, 0};
    HPALETTE two = CoreCreatePalette(lp, ZAR_HERE);
    // The buffer is reused: the first palette was created from two entries, and two more are now
    // added behind them for the second.
    lp->palNumEntries = 4;
    lp->palPalEntry[2] = {100, 100, 100, 0};
    lp->palPalEntry[3] = {0, 128, 255, 0};
    HPALETTE four = CoreCreatePalette(lp, ZAR_HERE);
    // ViewPerspective 5..8 show the record's 40 x 30 as 30 x 40.
    for (int perspective : {1, 5, 6, 7, 8})
        for (int bits : {24, 32, 16, 8, 4, 1})
            for (HPALETTE palette : {HPALETTE(nullptr), two, four}) {
                ScopedBitmap target(40, 30, bits, 0, perspective);
                Pattern(&target);
                ASSERT_EQ(V_PntSetMetrics(h, 0, &target, palette), 1);
                // Taken from the record rather than from 40 and 30, so that the sample points and
                // the bounds follow the perspective.
                const int w = target.bmp.storedWidth, ht = target.bmp.storedHeight;
                Dib whole = {};
                ASSERT_EQ(Dib::Create(&whole, nullptr, w, ht, palette, nullptr), 1);
                HDC dc = CoreCreateBitmapDC(&target);
                // Source and destination sizes are equal, so nothing is scaled and only the
                // conversion to the surface's colours can change a pixel.
                StretchBlt(whole.dc, 0, 0, w, ht, dc, 0, 0, w, ht, SRCCOPY);
                CoreDeleteBitmapDC(dc);
                // Two opposite corners, an inner point, and one point each on the last column and
                // the last row. The inner point (17, 11) fits both 40 x 30 and 30 x 40.
                for (POINT p : {POINT{0, 0}, POINT{w - 1, ht - 1}, POINT{17, 11}, POINT{w - 1, 4}, POINT{3, ht - 1}}) {
                    COLORREF expected = 0, got = 0;
                    // Dib::GetPixel takes the row first, whereas the pick takes x first.
                    Dib::GetPixel(&whole, p.y, p.x, &expected);
                    EXPECT_EQ(V_PntPickColor(h, nullptr, p.x, p.y, &got), 1);
                    EXPECT_EQ(got, expected) << "perspective " << perspective << ", " << bits << " bits, palette "
                                             << (palette == two ? 2 : palette ? 4 : 0) << " at " << p.x << ","
                                             << p.y;
                }
                COLORREF untouched = 12345;
                EXPECT_EQ(V_PntPickColor(h, nullptr, w, 0, &untouched), -13) << "perspective " << perspective;
                EXPECT_EQ(V_PntPickColor(h, nullptr, 0, ht, &untouched), -13) << "perspective " << perspective;
                EXPECT_EQ(untouched, 12345u);
                Dib::Free(&whole);
                V_PntSetMetrics(h, 0, nullptr, nullptr);
            }
    CoreDeleteObject(two, ZAR_HERE);
    CoreDeleteObject(four, ZAR_HERE);
}

TEST_F(PickTest, DCTargetReadsInsideExtentsWithoutZoom)
{
    ScopedBitmap surface(200, 100);
    // At this width red wraps from x = 128 on, but the points read below stop at x = 109, where it
    // is 218.
    Pattern(&surface);
    HDC dc = CoreCreateBitmapDC(&surface);
    RECT extents = {10, 10, 110, 60};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), 1);
    // Set only to be ignored: mapped as for a bitmap, (10, 10) would become 10 / 2 + 20 = 25 each
    // way and read RGB(50, 100, 77).
    PntTransform t = {200, 40, 40};
    ASSERT_EQ(V_PntSetTransformation(h, &t), 1);
    COLORREF c = 0;
    EXPECT_EQ(V_PntPickColor(h, dc, 10, 10, &c), 1);
    EXPECT_EQ(c, RGB(20, 40, 77));
    EXPECT_EQ(V_PntPickColor(h, dc, 109, 59, &c), 1);
    EXPECT_EQ(c, RGB(218, 236, 77));
    c = 999;
    EXPECT_EQ(V_PntPickColor(h, dc, 9, 10, &c), -13);
    // The extents' right edge, 110, is exclusive, so 109 above was the last column that can be
    // read.
    EXPECT_EQ(V_PntPickColor(h, dc, 110, 10, &c), -13);
    // With neither a bitmap nor a DC there is nothing to read, and the pick is refused like a
    // point outside.
    EXPECT_EQ(V_PntPickColor(h, nullptr, 10, 10, &c), -13);
    EXPECT_EQ(c, 999u);
    EXPECT_EQ(V_PntPickColor(h, dc, 10, 10, nullptr), -13);
    CoreDeleteBitmapDC(dc);
}

} // namespace
