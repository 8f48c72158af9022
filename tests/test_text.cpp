// Text rendering through V_PntApplyText: placement inside the rectangle,
// face and outline colours, rotation and scales, the DC target at a zoom,
// line breaks, texture phase, clipping, notifications and bad input. Glyph
// shapes depend on the font engine, so the cases check what the layout
// fixes (where pixels change, which colours they take) and relations
// between two drawings, never exact glyphs.
#include <functional>
#include <string>
#include <vector>

#include "CoreTesting.h"
#include "Dib.h"
#include "TestSupport.h"
#include "VText.h"

namespace {

const COLORREF kGrey = RGB(128, 128, 128);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

std::vector<COLORREF> Pixels(const BitmapRecord *b)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) out.push_back(CoreGetPixelColor(b, y, x));
    return out;
}

// Box of the pixels that differ from colour (empty when none do).
RECT ChangedBox(const BitmapRecord *b, COLORREF color)
{
    RECT box = {b->width, b->height, 0, 0};
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            if (CoreGetPixelColor(b, y, x) != color) {
                if (x < box.left) box.left = x;
                if (y < box.top) box.top = y;
                if (x + 1 > box.right) box.right = x + 1;
                if (y + 1 > box.bottom) box.bottom = y + 1;
            }
    if (box.right == 0) box = {0, 0, 0, 0};
    return box;
}

bool Inside(const RECT &inner, const RECT &outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Calls f(x, y, colour) for every pixel that differs from background.
void ForChanged(const BitmapRecord *b, COLORREF background, const std::function<void(int, int, COLORREF)> &f)
{
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            COLORREF c = CoreGetPixelColor(b, y, x);
            if (c != background) f(x, y, c);
        }
}

class TextTest : public ToolTest<PntTextProps, PntGroupText> {
protected:
    void SetUp() override
    {
        users_ = CoreTrackedCount(CORE_KIND_USER);
        ToolTest::SetUp();
        font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                           L"DejaVu Sans");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        PaintTest::TearDown();
        DeleteObject(font);
        EXPECT_EQ(CoreTrackedCount(CORE_KIND_USER), users_) << "windows or window DCs left behind";
    }
    // Text and font set, every other field as given by change.
    void Use(const wchar_t *text, const std::function<void(PntTextProps &)> &change = nullptr)
    {
        PntTextProps p = Props();
        p.text = text;
        p.font = font;
        if (change) change(p);
        Set(p);
    }
    int Apply(RECT r, HDC hdc = nullptr) { return V_PntApplyText(h, hdc, &r); }
    // A new handle in place of h: one that has laid nothing out and made no
    // layout control yet.
    void Renew()
    {
        ASSERT_EQ(V_PntFree(h), PNT_SUCCESS);
        ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
        ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notes), PNT_SUCCESS);
    }
    // Pixels of a fresh grey w x h bitmap after drawing into rect.
    std::vector<COLORREF> Drawn(RECT rect, int w = 200, int hgt = 100)
    {
        ScopedBitmap bmp(w, hgt, 24, kGrey);
        Target(&bmp);
        EXPECT_EQ(Apply(rect), PNT_SUCCESS);
        std::vector<COLORREF> out = Pixels(&bmp.bmp);
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        return out;
    }
    RECT DrawnBox(RECT rect, int w = 200, int hgt = 100)
    {
        ScopedBitmap bmp(w, hgt, 24, kGrey);
        Target(&bmp);
        EXPECT_EQ(Apply(rect), PNT_SUCCESS);
        RECT box = ChangedBox(&bmp.bmp, kGrey);
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        return box;
    }
    HFONT font = nullptr;
    int users_ = 0;
};

TEST_F(TextTest, DefaultStylesCentredWhiteFacesBlackOutlineReportedTwice)
{
    Use(L"Hi");
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    const RECT rect = {50, 30, 150, 70};
    EXPECT_EQ(Apply(rect), PNT_SUCCESS);
    ExpectNotes(PNT_TARGET_BITMAP, rect);

    RECT box = ChangedBox(&bmp.bmp, kGrey);
    ASSERT_FALSE(IsRectEmpty(&box));
    EXPECT_TRUE(Inside(box, rect)) << box;
    // Centred both ways: equal margins up to a few pixels (glyph bearings
    // and the descent below the baseline).
    EXPECT_LE(abs((box.left - rect.left) - (rect.right - box.right)), 3) << box;
    EXPECT_LE(abs((box.top - rect.top) - (rect.bottom - box.bottom)), 8) << box;
    int white = 0, black = 0, other = 0;
    ForChanged(&bmp.bmp, kGrey, [&](int, int, COLORREF c) { (c == kWhite ? white : c == kBlack ? black : other)++; });
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(other, 0);
}

// Properties that leave nothing to draw: the call succeeds, nothing is
// painted and the host is not told.
TEST_F(TextTest, NothingToDrawSucceedsSilently)
{
    struct Case {
        const char *name;
        int faceStyle, outlineStyle;
        DWORD alignment;
    } cases[] = {
        {"faces and outline none", 0, 0, 0x12},
        {"outline style 2", 1, 2, 0x12},
        {"outline style -1", 1, -1, 0x12},
        {"horizontal bits 3", 1, 1, 0x13},
        {"no horizontal bit", 1, 1, 0x10},
        {"vertical bits 0x18", 1, 1, 0x1A},
        {"no vertical bit", 1, 1, 0x02},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Use(L"Hi", [&](PntTextProps &p) {
            p.faceStyle = c.faceStyle;
            p.outlineStyle = c.outlineStyle;
            p.alignment = c.alignment;
        });
        notes.clear();
        EXPECT_EQ(Drawn({50, 30, 150, 70}), std::vector<COLORREF>(200 * 100, kGrey));
        EXPECT_TRUE(notes.empty());
    }
}

TEST_F(TextTest, UnpaintedFacesWithoutOutlineComeOutBlack)
{
    Use(L"Hi", [](PntTextProps &p) {
        p.faceStyle = 3;
        p.outlineStyle = PNT_TEXT_OUTLINE_NONE;
    });
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    EXPECT_EQ(Apply({50, 30, 150, 70}), PNT_SUCCESS);
    int changed = 0, notBlack = 0;
    ForChanged(&bmp.bmp, kGrey, [&](int, int, COLORREF c) {
        ++changed;
        if (c != kBlack) ++notBlack;
    });
    EXPECT_GT(changed, 0);
    EXPECT_EQ(notBlack, 0);
    EXPECT_EQ(notes.size(), 2u);
}

TEST_F(TextTest, FacesFromBitmapTiledOutlineInItsColor)
{
    ScopedBitmap red(1, 1, 24, RGB(255, 0, 0));
    Use(L"Hi", [&](PntTextProps &p) {
        p.faceStyle = PNT_TEXT_FACE_BITMAP;
        p.faceBitmap = &red;
        p.outlineColor = RGB(0, 0, 255);
    });
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    EXPECT_EQ(Apply({50, 30, 150, 70}), PNT_SUCCESS);
    int reds = 0, blues = 0, other = 0;
    ForChanged(&bmp.bmp, kGrey, [&](int, int, COLORREF c) {
        (c == RGB(255, 0, 0) ? reds : c == RGB(0, 0, 255) ? blues : other)++;
    });
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
    EXPECT_EQ(other, 0);
}

TEST_F(TextTest, AngleTurnsTheGlyphsOnlyWhenCentredBothWays)
{
    const RECT rect = {20, 10, 180, 90};
    auto drawn = [&](DWORD alignment, int angle) {
        Use(L"Text", [&](PntTextProps &p) {
            p.alignment = alignment;
            p.angle = angle;
        });
        return Drawn(rect);
    };
    EXPECT_NE(drawn(0x12, 30), drawn(0x12, 0));
    EXPECT_EQ(drawn(0x11, 30), drawn(0x11, 0));
}

TEST_F(TextTest, ScalesWidenNarrowAndFlattenTheFaces)
{
    const RECT rect = {0, 0, 400, 100};
    auto box = [&](int widthScale, int heightScale) {
        Use(L"Wide", [&](PntTextProps &p) {
            p.outlineStyle = PNT_TEXT_OUTLINE_NONE;
            p.widthScale = widthScale;
            p.heightScale = heightScale;
        });
        return DrawnBox(rect, 400, 100);
    };
    RECT normal = box(100, 100), wide = box(200, 100), narrow = box(0, 100), flat = box(100, 0);
    ASSERT_FALSE(IsRectEmpty(&normal));
    EXPECT_GT(wide.right - wide.left, normal.right - normal.left);
    EXPECT_LT(narrow.right - narrow.left, normal.right - normal.left);
    // Height -1: glyphs a pixel or so tall, if any pixel is left at all.
    EXPECT_LT(flat.bottom - flat.top, (normal.bottom - normal.top) / 2);
}

// At zoom 200 on a host DC the rectangle (0, 0, 200, 100) is rendered at
// 100 x 50 and stretched: every display pixel shows the pixel that the same
// text rendered unzoomed into (0, 0, 100, 50) has at half its coordinates.
TEST_F(TextTest, DcTargetAtZoom200RendersHalfSizeAndStretches)
{
    Use(L"Zoom");
    RECT extents = {0, 0, 300, 200};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    auto drawn = [&](int zoom, RECT rect) {
        ScopedBitmap host(300, 200, 24, kGrey);
        HDC dc = CoreCreateBitmapDC(&host.bmp);
        EXPECT_NE(dc, nullptr);
        PntTransform t = {zoom, 0, 0};
        EXPECT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
        notes.clear();
        EXPECT_EQ(Apply(rect, dc), PNT_SUCCESS);
        GdiFlush();
        CoreDeleteBitmapDC(dc);
        return Pixels(&host.bmp);
    };
    const std::vector<COLORREF> plain = drawn(100, {0, 0, 100, 50});
    const std::vector<COLORREF> zoomed = drawn(200, {0, 0, 200, 100});
    ExpectNotes(PNT_TARGET_DC, {0, 0, 200, 100});
    int changed = 0, wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            COLORREF want = x < 200 && y < 100 ? plain[(y / 2) * 300 + x / 2] : kGrey;
            if (zoomed[y * 300 + x] != want) ++wrong;
            if (want != kGrey) ++changed;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(wrong, 0);
    // Off the zoom grid the corner and the size go back to display scale
    // each on its own: (11, 7) maps to (6, 4) and returns as (12, 8); the
    // size 100 x 50 as 200 x 100.
    drawn(200, {11, 7, 211, 107});
    ExpectNotes(PNT_TARGET_DC, {12, 8, 212, 108});
}

// The DC extents are display pixels: the rectangle meets them at display
// scale, as a shape's box does. At zoom 1 a rectangle inside the extents
// (target pixels 100 times its size) is drawn; at zoom 10000 one outside
// them (target pixels inside the extents' numbers) is refused untold.
TEST_F(TextTest, DcExtentsAreMetAtDisplayScale)
{
    Use(L"Zoom");
    RECT extents = {0, 0, 128, 96};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    HostDC host(128, 96, kGrey);
    PntTransform t = {1, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
    EXPECT_EQ(Apply({10, 10, 60, 40}, host.dc), PNT_SUCCESS);
    ExpectNotes(PNT_TARGET_DC, {10, 10, 60, 40});
    notes.clear();
    t.zoom = 10000;
    ASSERT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
    EXPECT_EQ(Apply({5000, 5000, 9000, 9000}, host.dc), PNT_ERR_INVALID_PARAMETER);
    EXPECT_TRUE(notes.empty());
    for (int y = 0; y < 96; y += 5)
        for (int x = 0; x < 128; x += 5)
            if (x < 10 || x >= 60 || y < 10 || y >= 40) ASSERT_EQ(host.At(x, y), kGrey) << x << "," << y;
}

TEST_F(TextTest, CarriageReturnLineFeedBreaksTheLine)
{
    const RECT rect = {0, 0, 400, 100};
    auto box = [&](const wchar_t *text) {
        Use(text, [](PntTextProps &p) { p.alignment = PNT_TEXT_ALIGN_LEFT | PNT_TEXT_ALIGN_TOP; });
        return DrawnBox(rect, 400, 100);
    };
    RECT one = box(L"abcd"), two = box(L"ab\r\ncd"), first = box(L"ab");
    EXPECT_GT(two.bottom - two.top, one.bottom - one.top + 8);
    EXPECT_LT(two.right - two.left, one.right - one.left);
    // The two control characters draw nothing: the first line is "ab" alone.
    EXPECT_EQ(two.left, first.left);
    EXPECT_LE(two.right, first.right + 2);
}

TEST_F(TextTest, EmptyTextAndFullTransparencyReportButChangeNothing)
{
    struct Case {
        const char *name;
        const wchar_t *text;
        DWORD transparency;
    } cases[] = {{"empty text", L"", 0}, {"transparency 255", L"Hi", 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.text, [&](PntTextProps &p) { p.transparency = c.transparency; });
        notes.clear();
        EXPECT_EQ(Drawn({50, 30, 150, 70}), std::vector<COLORREF>(200 * 100, kGrey));
        ExpectNotes(PNT_TARGET_BITMAP, {50, 30, 150, 70});
    }
}

// Texture pixels sit on the target's grid: target column x shows texture
// column x mod 3, wherever the rectangle starts, also when the view offsets
// put the rectangle's corner left of the target's origin.
TEST_F(TextTest, TextureLiesOnTheTargetGrid)
{
    ScopedBitmap texture(3, 1, 24, 0);
    const COLORREF columns[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int x = 0; x < 3; ++x) CorePutPixelColor(&texture.bmp, 0, x, columns[x]);
    Use(L"Hi", [&](PntTextProps &p) { p.textureBitmap = &texture; });
    struct Case {
        const char *name;
        int left;
        bool onDC;
        int offsetX;
    } cases[] = {
        {"bitmap, corner 50", 50, false, 0},
        {"bitmap, corner 51", 51, false, 0},
        {"DC, anchor -4", 0, true, -4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedBitmap bmp(200, 100, 24, kGrey);
        HDC dc = nullptr;
        PntTransform t = {100, c.offsetX, 0};
        ASSERT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
        if (c.onDC) {
            dc = CoreCreateBitmapDC(&bmp.bmp);
            RECT extents = {0, 0, 200, 100};
            V_PntSetDCExtents(h, &extents);
        } else {
            Target(&bmp);
        }
        EXPECT_EQ(Apply({c.left, 30, c.left + 100, 70}, dc), PNT_SUCCESS);
        GdiFlush();
        int changed = 0, wrong = 0;
        ForChanged(&bmp.bmp, kGrey, [&](int x, int, COLORREF color) {
            ++changed;
            int column = ((x + c.offsetX) % 3 + 3) % 3;
            if (color != columns[column]) ++wrong;
        });
        EXPECT_GT(changed, 0);
        EXPECT_EQ(wrong, 0);
        if (dc) CoreDeleteBitmapDC(dc);
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        V_PntSetTransformation(h, nullptr);
    }
}

TEST_F(TextTest, ClipRegionLimitsPixelsNotTheNotification)
{
    Use(L"Hi");
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    HRGN clip = CreateRectRgn(50, 30, 100, 70);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    DeleteObject(clip);
    EXPECT_EQ(Apply({50, 30, 150, 70}), PNT_SUCCESS);
    ExpectNotes(PNT_TARGET_BITMAP, {50, 30, 150, 70});
    RECT box = ChangedBox(&bmp.bmp, kGrey);
    ASSERT_FALSE(IsRectEmpty(&box));
    EXPECT_TRUE(Inside(box, {50, 30, 100, 70})) << box;
}

TEST_F(TextTest, BadInputDrawsNothing)
{
    void *noAccess = VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_NOACCESS);
    ASSERT_NE(noAccess, nullptr);
    struct Case {
        const char *name;
        RECT *rect; // null: the case's own rectangle
        RECT own;
        bool text, font, target;
        int expected;
    } cases[] = {
        {"null rectangle", nullptr, {}, true, true, true, PNT_ERR_INVALID_PARAMETER},
        {"unreadable rectangle", static_cast<RECT *>(noAccess), {}, true, true, true, PNT_ERR_INVALID_PARAMETER},
        {"empty rectangle", nullptr, {10, 10, 10, 50}, true, true, true, PNT_ERR_INVALID_PARAMETER},
        {"no text", nullptr, {50, 30, 150, 70}, false, true, true, PNT_ERR_INVALID_PARAMETER},
        {"no font", nullptr, {50, 30, 150, 70}, true, false, true, PNT_ERR_INVALID_PARAMETER},
        {"off the target", nullptr, {300, 300, 400, 400}, true, true, true, PNT_ERR_INVALID_PARAMETER},
        {"beyond GDI's space", nullptr, {0, 0, 1 << 28, 40}, true, true, true, PNT_ERR_INVALID_PARAMETER},
        {"no target", nullptr, {50, 30, 150, 70}, true, true, false, PNT_ERR_PAINT_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PntTextProps p = Props();
        p.text = c.text ? L"Hi" : nullptr;
        p.font = c.font ? font : nullptr;
        Set(p);
        ScopedBitmap bmp(200, 100, 24, kGrey);
        if (c.target) Target(&bmp);
        notes.clear();
        RECT own = c.own;
        bool useNull = !c.rect && c.own.right == 0 && c.own.bottom == 0;
        RECT *arg = c.rect ? c.rect : useNull ? nullptr : &own;
        EXPECT_EQ(V_PntApplyText(h, nullptr, arg), c.expected);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(Pixels(&bmp.bmp), std::vector<COLORREF>(200 * 100, kGrey));
        V_PntSetMetrics(h, 0, nullptr, nullptr);
    }
    VirtualFree(noAccess, 0, MEM_RELEASE);
}

// What the renderer cannot make — a font from a handle the host deleted, a
// surface of 60000 x 60000 pixels — fails the call (-600) with nothing
// drawn, nothing reported and nothing behind.
TEST_F(TextTest, WhatCannotBeMadeFailsAndDrawsNothing)
{
    struct Case {
        const char *name;
        bool deleteFont;
        RECT rect;
    } cases[] = {
        {"font deleted by the host", true, {50, 30, 150, 70}},
        {"surface too large to make", false, {0, 0, 60000, 60000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HFONT own = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"DejaVu Sans");
        PntTextProps p = Props();
        p.text = L"Hi";
        p.font = own;
        Set(p);
        if (c.deleteFont) DeleteObject(own);
        notes.clear();
        ScopedBitmap bmp(200, 100, 24, kGrey);
        Target(&bmp);
        EXPECT_EQ(Apply(c.rect), PNT_ERR_PAINT_FAILED);
        EXPECT_EQ(Pixels(&bmp.bmp), std::vector<COLORREF>(200 * 100, kGrey));
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        EXPECT_TRUE(notes.empty());
        if (!c.deleteFont) DeleteObject(own);
    }
}

// Refuses every window this thread would create while it lives, as a
// process without a window station or display driver is refused: a CBT
// hook's nonzero answer to HCBT_CREATEWND makes CreateWindowEx fail.
class NoWindows {
public:
    NoWindows() { hook_ = SetWindowsHookExW(WH_CBT, Refuse, nullptr, GetCurrentThreadId()); }
    ~NoWindows()
    {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    bool Active() const { return hook_ != nullptr; }
    static int refused;

private:
    static LRESULT CALLBACK Refuse(int code, WPARAM w, LPARAM l)
    {
        if (code == HCBT_CREATEWND) {
            ++refused;
            return 1;
        }
        return CallNextHookEx(nullptr, code, w, l);
    }
    HHOOK hook_ = nullptr;
};
int NoWindows::refused = 0;

// Without its layout window (no window station, a desktop heap used up, no
// display driver) a handle that has not made its layout control yet cannot
// lay a text out: the call fails with -600, nothing drawn or told, on either
// target; with the window back it draws, and from then on it lays new texts
// out with the control it keeps, needing no window.
TEST_F(TextTest, TextWithoutALayoutWindowFailsAndDrawsNothing)
{
    ScopedBitmap bmp(200, 100, 24, kGrey), host(200, 100, 24, kGrey);
    HDC hostDC = CoreCreateBitmapDC(&host.bmp);
    const RECT extents = {0, 0, 200, 100};
    const std::vector<COLORREF> grey(200 * 100, kGrey);
    for (bool onBitmap : {true, false}) {
        SCOPED_TRACE(onBitmap ? "bitmap target" : "host DC");
        Renew();
        V_PntSetDCExtents(h, &extents);
        Use(L"Hi");
        if (onBitmap) Target(&bmp);
        notes.clear();
        {
            NoWindows none;
            ASSERT_TRUE(none.Active());
            NoWindows::refused = 0;
            EXPECT_EQ(Apply({50, 30, 150, 70}, hostDC), PNT_ERR_PAINT_FAILED);
            EXPECT_GE(NoWindows::refused, 1) << "no window was asked for";
        }
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(Pixels(&bmp.bmp), grey);
        EXPECT_EQ(Pixels(&host.bmp), grey);
        EXPECT_EQ(Apply({50, 30, 150, 70}, hostDC), PNT_SUCCESS);
        EXPECT_EQ(notes.size(), 2u);
        EXPECT_NE(Pixels(onBitmap ? &bmp.bmp : &host.bmp), grey);
        for (BitmapRecord *b : {&bmp.bmp, &host.bmp})
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x) CorePutPixelColor(b, y, x, kGrey);
        {
            NoWindows none;
            NoWindows::refused = 0;
            Use(L"Ho, in more words");
            EXPECT_EQ(Apply({40, 30, 160, 70}, hostDC), PNT_SUCCESS);
            EXPECT_EQ(NoWindows::refused, 0);
        }
        EXPECT_NE(Pixels(onBitmap ? &bmp.bmp : &host.bmp), grey);
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        for (BitmapRecord *b : {&bmp.bmp, &host.bmp})
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x) CorePutPixelColor(b, y, x, kGrey);
    }
    CoreDeleteBitmapDC(hostDC);
}

// A text laid out again as it was last is taken from the tool's memo of that
// layout; anything the layout reads that changed (text, font, scales,
// quality, the rectangle's width or height, either alignment) lays it out
// anew, with the control the handle keeps (resized, or made anew for
// another alignment). Each call of a sequence of repeats and changes, on
// one handle, must paint what a new handle's new control lays out.
TEST_F(TextTest, RememberedLayoutsAndTheKeptControlPaintAsANewControl)
{
    std::wstring paragraph;
    for (int i = 0; i < 1300; ++i) paragraph += (i % 9 == 8) ? L' ' : wchar_t(L'a' + i * 7 % 26);
    std::wstring edited = paragraph;
    edited[650] = L'W'; // on a line that shows, centred
    HFONT serif = CreateFontW(-19, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                              L"Liberation Serif");
    ASSERT_NE(serif, nullptr);
    struct Step {
        const char *what;
        const wchar_t *text;
        HFONT font;
        DWORD alignment;
        int widthScale, heightScale, antialias;
        RECT rect;
    };
    const wchar_t *shortText = L"Two words\r\nand a second line, wrapped";
    const RECT r = {10, 5, 190, 95};
    const Step steps[] = {
        {"first", shortText, font, 0x12, 100, 100, 0, r},
        {"again", shortText, font, 0x12, 100, 100, 0, r},
        {"moved", shortText, font, 0x12, 100, 100, 0, {0, 0, 180, 90}},
        {"narrower", shortText, font, 0x12, 100, 100, 0, {0, 0, 120, 90}},
        {"lower", shortText, font, 0x12, 100, 100, 0, {0, 0, 120, 60}},
        {"left", shortText, font, 0x11, 100, 100, 0, {0, 0, 120, 60}},
        {"bottom", shortText, font, 0x21, 100, 100, 0, {0, 0, 120, 60}},
        {"serif", shortText, serif, 0x21, 100, 100, 0, {0, 0, 120, 60}},
        {"wider glyphs", shortText, serif, 0x21, 140, 100, 0, {0, 0, 120, 60}},
        {"taller glyphs", shortText, serif, 0x21, 140, 130, 0, {0, 0, 120, 60}},
        {"antialiased", shortText, serif, 0x21, 140, 130, 1, {0, 0, 120, 60}},
        {"long", paragraph.c_str(), font, 0x12, 100, 100, 0, r},
        {"long again", paragraph.c_str(), font, 0x12, 100, 100, 0, r},
        {"one letter changed", edited.c_str(), font, 0x12, 100, 100, 0, r},
        {"back", paragraph.c_str(), font, 0x12, 100, 100, 0, r},
        {"back again", paragraph.c_str(), font, 0x12, 100, 100, 0, r},
        {"long, narrow, bottom", paragraph.c_str(), font, 0x21, 100, 100, 0, {0, 0, 70, 100}},
        {"long, right, top", paragraph.c_str(), font, 0x0C, 100, 100, 0, {0, 0, 150, 100}},
        {"tabs", L"a\tbb\tccc\r\n\tx\t\ty", font, 0x09, 100, 100, 0, {0, 0, 200, 100}},
        {"tabs, narrow", L"a\tbb\tccc\r\n\tx\t\ty", font, 0x09, 100, 100, 0, {0, 0, 40, 100}},
        {"short again", shortText, font, 0x12, 100, 100, 0, r},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        Use(step.text, [&](PntTextProps &p) {
            p.font = step.font;
            p.alignment = step.alignment;
            p.widthScale = step.widthScale;
            p.heightScale = step.heightScale;
        });
        PntTextProps v2 = Props();
        v2.mask = PNT_TEXT_MASK_ANTIALIAS;
        v2.antialias = step.antialias;
        Set(v2);
        const std::vector<COLORREF> remembered = Drawn(step.rect);
        // A new handle has laid nothing out: the control lays it out.
        PntTextProps all = Props();
        all.mask = ~DWORD(0);
        PaintHandle *fresh = nullptr;
        ASSERT_EQ(V_PntInit(&fresh), PNT_SUCCESS);
        ScopedBitmap bmp(200, 100, 24, kGrey);
        RECT rect = step.rect;
        EXPECT_EQ(V_PntSetMetrics(fresh, 0, &bmp.bmp, nullptr), PNT_SUCCESS);
        EXPECT_EQ(V_PntSetProperty(fresh, PntGroupText, &all), PNT_SUCCESS);
        EXPECT_EQ(V_PntApplyText(fresh, nullptr, &rect), PNT_SUCCESS);
        V_PntFree(fresh);
        const std::vector<COLORREF> control = Pixels(&bmp.bmp);
        EXPECT_EQ(remembered, control);
        EXPECT_NE(control, std::vector<COLORREF>(200 * 100, kGrey));
    }
    DeleteObject(serif);
}

#ifdef ZAR_CHECKING // the kernel's failure switch
// Every allocation of the call is made to fail in turn (surfaces, memory,
// the window, fonts, regions): each time the call either draws the text and
// tells the host twice, or fails with -600 with nothing drawn or told; never
// 1 for nothing.
TEST_F(TextTest, EveryResourceThatCannotBeMadeFailsTheCall)
{
    ScopedBitmap bmp(200, 100, 24, kGrey);
    const std::vector<COLORREF> grey(200 * 100, kGrey);
    for (int k = 1;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
        // A new handle each time, so that no call finds a layout or a
        // layout control made by an earlier one.
        Renew();
        Use(L"Hi");
        Target(&bmp);
        notes.clear();
        CoreTestingFailAllocation(k);
        const int r = Apply({50, 30, 150, 70});
        const int reached = CoreTestingAllocations();
        CoreTestingFailAllocation(0);
        const std::vector<COLORREF> now = Pixels(&bmp.bmp);
        if (r == PNT_SUCCESS) {
            EXPECT_EQ(notes.size(), 2u);
            EXPECT_NE(now, grey) << "1 with nothing drawn";
        } else {
            EXPECT_EQ(r, PNT_ERR_PAINT_FAILED);
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(now, grey);
        }
        if (reached < k) break;
        ASSERT_LT(k, 400);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) CorePutPixelColor(&bmp.bmp, y, x, kGrey);
    }
}
#endif

TEST_F(TextTest, ReversedRectangleIsNormalisedInPlace)
{
    Use(L"Hi");
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    RECT r = {150, 70, 50, 30};
    EXPECT_EQ(V_PntApplyText(h, nullptr, &r), PNT_SUCCESS);
    EXPECT_EQ(r, (RECT{50, 30, 150, 70}));
    ExpectNotes(PNT_TARGET_BITMAP, {50, 30, 150, 70});
}

TEST_F(TextTest, HostTextFreedAfterSetIsNotRead)
{
    const RECT rect = {50, 30, 150, 70};
    Use(L"Hi");
    std::vector<COLORREF> expected = Drawn(rect);
    wchar_t *buffer = new wchar_t[3]{L'H', L'i', 0};
    Use(buffer);
    buffer[0] = L'X';
    delete[] buffer;
    EXPECT_EQ(Drawn(rect), expected);
}

// EM_POSFROMCHAR answers 16-bit coordinates: lines further down than 65535
// pixels must not come back at a wrapped place. Tall lines (height scale
// 1500 %) pass that depth within a few hundred characters, which the control
// holds at once. Bottom aligned, the text's height counts the last line that
// is placed, so 300 and 400 lines (each its own letter) show the same lines;
// read wrapped, the last line's y would differ and so would the picture.
TEST_F(TextTest, LinesBeyondSixteenBitsAreNotDrawnWrapped)
{
    const RECT rect = {0, 0, 200, 400};
    auto drawn = [&](int lines) {
        static std::wstring text;
        text.clear();
        for (int i = 0; i < lines; ++i) text += std::wstring(1, wchar_t(L'a' + i % 26)) + L"\r\n";
        Use(text.c_str(), [](PntTextProps &p) {
            p.alignment = PNT_TEXT_ALIGN_LEFT | PNT_TEXT_ALIGN_BOTTOM;
            p.heightScale = 1500;
            p.outlineStyle = PNT_TEXT_OUTLINE_NONE;
        });
        return Drawn(rect, 200, 400);
    };
    std::vector<COLORREF> three = drawn(300);
    EXPECT_NE(three, std::vector<COLORREF>(200 * 400, kGrey));
    EXPECT_EQ(three, drawn(400));
}

// A text longer than the control is given at once is laid out in pieces:
// 1500 short lines must come out at one pitch, none lost or doubled where a
// piece ends.
TEST_F(TextTest, LongTextKeepsEveryLineAtOnePitch)
{
    std::wstring text;
    for (int i = 0; i < 1500; ++i) text += L"x\r\n";
    Use(text.c_str(), [](PntTextProps &p) { p.alignment = PNT_TEXT_ALIGN_LEFT | PNT_TEXT_ALIGN_TOP; });
    ScopedBitmap bmp(30, 32000, 24, kGrey);
    Target(&bmp);
    EXPECT_EQ(Apply({0, 0, 30, 32000}), PNT_SUCCESS);
    std::vector<int> starts; // first row of each band of rows holding changed pixels
    bool inBand = false;
    for (int y = 0; y < 32000; ++y) {
        bool changed = false;
        for (int x = 0; x < 30 && !changed; ++x) changed = CoreGetPixelColor(&bmp.bmp, y, x) != kGrey;
        if (changed && !inBand) starts.push_back(y);
        inBand = changed;
    }
    ASSERT_EQ(starts.size(), 1500u);
    const int pitch = starts[1] - starts[0];
    int off = 0;
    for (size_t i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] != pitch) ++off;
    EXPECT_EQ(off, 0);
}

// Renders p on a w x h surface, and again with the renderer's reference
// switch on: both must leave the same surface and region.
void ExpectReferenceAgrees(const PntTextProps &p, int w, int h, bool &reference)
{
    Dib fast = {}, slow = {};
    ASSERT_EQ(Dib::Create(&fast, nullptr, w, h, nullptr, nullptr), 1);
    ASSERT_EQ(Dib::Create(&slow, nullptr, w, h, nullptr, nullptr), 1);
    HRGN a = Dib::RenderText(&fast, &p);
    reference = true;
    HRGN b = Dib::RenderText(&slow, &p);
    reference = false;
    EXPECT_TRUE(a && b);
    if (a && b) EXPECT_TRUE(SameRegion(a, b));
    EXPECT_EQ(Pixels(&fast.bitmap), Pixels(&slow.bitmap));
    if (a) CoreDeleteObject(a, ZAR_HERE);
    if (b) CoreDeleteObject(b, ZAR_HERE);
    Dib::Free(&fast);
    Dib::Free(&slow);
}

// The renderer draws runs of characters with one call; its reference draws
// every character alone. Both must leave the same surface and region, for
// kerning pairs, ligature candidates, accents, italics and every alignment.
TEST_F(TextTest, RunsOfCharactersDrawLikeOneByOne)
{
    struct Case {
        const wchar_t *face;
        int height;
        bool italic;
        DWORD alignment;
    } cases[] = {
        {L"DejaVu Sans", 17, false, 0x09}, {L"Liberation Serif", 23, true, 0x12},
        {L"DejaVu Sans", 13, false, 0x24}, {L"Liberation Sans", 31, false, 0x12},
    };
    const wchar_t *text = L"The quick brown fox; AVAWAY To Ty fi ffl Wölfe naïve café — “quotes” 1234567890\r\n"
                          L"!?@#%&*() kerning, over two lines and more";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.face, c.face + wcslen(c.face)) << " " << c.height);
        HFONT f = CreateFontW(-c.height, 0, 0, 0, FW_NORMAL, c.italic, 0, 0, DEFAULT_CHARSET, 0, 0,
                              ANTIALIASED_QUALITY, 0, c.face);
        PntTextProps p = Props();
        p.text = text;
        p.font = f;
        p.alignment = c.alignment;
        p.angle = 10;
        ExpectReferenceAgrees(p, 300, 160, Dib::textOneByOne);
        DeleteObject(f);
    }
}

// The renderer paints plain faces and outlines on a 24-bit surface through
// pixel masks; its reference builds the faces and outline regions with
// GDI's region operations and paints them with brushes. Both must leave the
// same surface and region for every pair of styles, outline widths from
// none to the widest the masks take, turned and upright text, and glyphs
// that touch or cross the surface's edges.
TEST_F(TextTest, MaskedPaintsEqualGdiRegionsAndBrushes)
{
    struct Size {
        int w, h;
        DWORD alignment;
    };
    std::vector<Size> sizes = {{300, 120, 0x12}, {37, 15, 0x12}, {64, 40, 0x09}, {1, 1, 0x24}, {90, 9, 0x21}};
    // Glyphs ending at every phase against the right and the left edge, and
    // turned ones crossing them.
    for (int w = 30; w < 36; ++w) {
        sizes.push_back({w, 30, 0x0C});
        sizes.push_back({w, 30, 0x09});
        sizes.push_back({w, 30, 0x12});
    }
    // Narrower than a character: one line, cut by the right edge.
    for (int w = 2; w < 14; ++w) sizes.push_back({w, 30, 0x09});
    const wchar_t *text = L"The quick brown fox; AVAWAY To Ty fi ffl W\u00f6lfe\r\n!?@#%&*() over two lines";
    HFONT big = CreateFontW(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                            L"DejaVu Sans");
    ASSERT_NE(big, nullptr);
    int compared = 0;
    for (const Size &size : sizes)
        for (HFONT f : {font, big})
            for (int faceStyle : {PNT_TEXT_FACE_COLOR, PNT_TEXT_FACE_NONE})
                for (int outlineStyle : {PNT_TEXT_OUTLINE_COLOR, PNT_TEXT_OUTLINE_NONE})
                    for (int width : {-1, 0, 1, 2, 3, 7, 16})
                        for (int angle : {0, 30}) {
                            if (outlineStyle == PNT_TEXT_OUTLINE_NONE && width != 1) continue;
                            if (size.h == 30 && (f != font || width < 1 || width > 2)) continue;
                            if (faceStyle == PNT_TEXT_FACE_NONE && outlineStyle == PNT_TEXT_OUTLINE_NONE) continue;
                            SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " face " << faceStyle
                                                            << " outline " << outlineStyle << " width " << width
                                                            << " angle " << angle << (f == big ? " big" : ""));
                            PntTextProps p = Props();
                            p.text = text;
                            p.font = f;
                            p.alignment = size.alignment;
                            p.faceStyle = faceStyle;
                            p.faceColor = RGB(200, 30, 90);
                            p.outlineStyle = outlineStyle;
                            p.outlineWidth = width;
                            p.outlineColor = RGB(20, 220, 140);
                            p.angle = angle;
                            ExpectReferenceAgrees(p, size.w, size.h, Dib::textRegionsByGdi);
                            ++compared;
                        }
    EXPECT_GT(compared, 300);
    DeleteObject(big);
}

// A host that frees its handle from the first notification stops the call:
// nothing is written and nothing more is reported. (The context is driven
// directly, and the callback sets the flag that the freeing export sets.)
struct StopAtFirst {
    VPaint *ctx;
    int calls;
    static int WINAPI Callback(int, int, const RECT *, void *user)
    {
        auto *self = static_cast<StopAtFirst *>(user);
        ++self->calls;
        self->ctx->releasePending = true;
        return 1;
    }
};

TEST_F(TextTest, HandleFreedFromTheCallbackStopsTheCall)
{
    ScopedBitmap bmp(200, 100, 24, kGrey);
    VPaint ctx;
    ASSERT_TRUE(ctx.Init());
    ASSERT_EQ(ctx.SetMetrics(&bmp.bmp, nullptr), PNT_SUCCESS);
    PntTextProps p = ctx.text->EffectiveProps();
    p.mask = PNT_TEXT_MASK_TEXT | PNT_TEXT_MASK_FONT;
    p.text = L"Hi";
    p.font = font;
    ASSERT_EQ(ctx.text->SetProps(&ctx, RecordOf(p)), PNT_SUCCESS);
    StopAtFirst stop = {&ctx, 0};
    ctx.callback = StopAtFirst::Callback;
    ctx.userData = &stop;
    RECT r = {50, 30, 150, 70};
    EXPECT_EQ(VText::ApplyText(&ctx, nullptr, &r), PNT_FAILURE);
    EXPECT_EQ(stop.calls, 1);
    EXPECT_EQ(Pixels(&bmp.bmp), std::vector<COLORREF>(200 * 100, kGrey));
    ctx.Reset();
}

// A text far longer than its rectangle is laid out and read only as far as
// it can show: 100,000 characters into 1 x 1 (a control narrower than a
// character does not wrap: one line of them) and 3,000 tabs into 20 x 20
// (the control lays tabs out slowly), in every vertical alignment, each
// within a second of the thread's time.
TEST_F(TextTest, LongTextIntoASmallRectangleIsBounded)
{
    std::wstring letters, tabs(3000, L'\t');
    for (int i = 0; i < 100000; ++i) letters += (i % 7 == 6) ? L' ' : wchar_t(L'a' + i % 26);
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    for (DWORD vertical : {PNT_TEXT_ALIGN_TOP, PNT_TEXT_ALIGN_VCENTER, PNT_TEXT_ALIGN_BOTTOM}) {
        for (int k = 0; k < 2; ++k) {
            Use(k ? tabs.c_str() : letters.c_str(),
                [&](PntTextProps &p) { p.alignment = PNT_TEXT_ALIGN_HCENTER | vertical; });
            const double start = ThreadCpuMs();
            EXPECT_EQ(Apply(k ? RECT{0, 0, 20, 20} : RECT{0, 0, 1, 1}), PNT_SUCCESS);
            EXPECT_LT(ThreadCpuMs() - start, 1000.0) << (k ? "tabs" : "letters") << " " << vertical;
        }
    }
}

// Top aligned, the lines below the rectangle cannot show: a text of 1,500
// lines paints what its first 12 lines paint.
TEST_F(TextTest, LinesBelowTheRectangleChangeNothing)
{
    std::wstring all, first;
    for (int i = 0; i < 1500; ++i) all += std::wstring(1, wchar_t(L'a' + i % 26)) + L"x\r\n";
    for (int i = 0; i < 12; ++i) first += std::wstring(1, wchar_t(L'a' + i % 26)) + L"x\r\n";
    auto drawn = [&](const std::wstring &text) {
        Use(text.c_str(), [](PntTextProps &p) { p.alignment = PNT_TEXT_ALIGN_LEFT | PNT_TEXT_ALIGN_TOP; });
        return Drawn({0, 0, 60, 100}, 200, 100);
    };
    const std::vector<COLORREF> few = drawn(first);
    EXPECT_NE(few, std::vector<COLORREF>(200 * 100, kGrey));
    EXPECT_EQ(drawn(all), few);
}

TEST_F(TextTest, LongTextCompletes)
{
    std::wstring text;
    for (int i = 0; i < 100000; ++i) text += (i % 7 == 6) ? L' ' : wchar_t(L'a' + i % 26);
    Use(text.c_str());
    ScopedBitmap bmp(200, 100, 24, kGrey);
    Target(&bmp);
    EXPECT_EQ(Apply({0, 0, 200, 100}), PNT_SUCCESS);
    EXPECT_EQ(notes.size(), 2u);
}

} // namespace
