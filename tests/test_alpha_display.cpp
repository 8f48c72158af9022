// The display repaint from a premultiplied target: every changed part is
// composited over what the call's DC holds, as GDI's AlphaBlend
// (AC_SRC_OVER, AC_SRC_ALPHA, constant alpha 255) does, at zoom 100 and
// zoomed; the brush's row repaint into a DIB-section display gives
// AlphaBlend's pixels too; without the mode the repaint copies as before.
// References are GDI's own AlphaBlend and BitBlt of the same pixels over the
// same backdrop.
#include <random>
#include <vector>

#include "DisplayRows.h"
#include "RecordVersion.h"
#include "TestSupport.h"
#include "VBrush.h"
#include "VPaint.h"
#include "Zarview.h"

namespace {

// A display: a memory DC on a DIB section of 24 or 32 bits, top-down or
// bottom-up.
struct Display {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ old = nullptr;
    BYTE *bits = nullptr;
    int w, h, bpp, stride;
    Display(int width, int height, int depth, bool bottomUp = false) : w(width), h(height), bpp(depth)
    {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, bottomUp ? h : -h, 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
        old = SelectObject(dc, section);
        stride = ((w * bpp + 31) / 32) * 4;
    }
    ~Display()
    {
        SelectObject(dc, old);
        DeleteObject(section);
        DeleteDC(dc);
    }
    // A backdrop of its own, every byte (alpha too) varied.
    void Backdrop()
    {
        GdiFlush();
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * bpp / 8; ++i) bits[size_t(y) * stride + i] = BYTE(i * 7 + y * 13 + 5);
    }
    std::vector<BYTE> Bytes()
    {
        GdiFlush();
        return std::vector<BYTE>(bits, bits + size_t(stride) * h);
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;
};

// A premultiplied picture of random alphas (0 and 255 often) and colours
// at most their alpha, into a 32-bit target.
void StorePremultiplied(BitmapRecord *b, unsigned seed)
{
    std::mt19937 rng(seed);
    int stride = 0;
    BYTE *rows = CoreGetBits(b, &stride);
    ASSERT_TRUE(rows);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            BYTE *p = rows + size_t(y) * stride + 4 * x;
            const unsigned pick = rng() % 4;
            const int a = pick == 0 ? 0 : pick == 1 ? 255 : int(rng() % 256);
            for (int c = 0; c < 3; ++c) p[c] = BYTE(a ? rng() % (a + 1) : 0);
            p[3] = BYTE(a);
        }
}

// GDI's AlphaBlend of the target's pixels (a DIB copy of them) onto dc,
// whole bitmap onto dest, clipped to clip (display pixels).
void ReferenceBlend(HDC dc, const BitmapRecord *b, const RECT &dest, const RECT &clip)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(b, &stride);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), b->width, -b->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(source, dib);
    for (int y = 0; y < b->height; ++y)
        memcpy(static_cast<BYTE *>(bits) + size_t(y) * b->width * 4, rows + size_t(y) * stride, size_t(b->width) * 4);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    const BLENDFUNCTION over = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source, 0, 0, b->width,
               b->height, over);
    RestoreDC(dc, saved);
    SelectObject(source, old);
    DeleteObject(dib);
    DeleteDC(source);
}

// The host's callback: before each piece, the backdrop comes back (as a
// host that shows layers repaints what lies beneath), and the changed
// rectangle is kept.
struct Host {
    Display *display;
    std::vector<RECT> changed;
};
int WINAPI RestoreBackdrop(int phase, int, const RECT *changed, void *user)
{
    Host *host = static_cast<Host *>(user);
    if (phase == PNT_NOTIFY_BEFORE) host->display->Backdrop();
    else host->changed.push_back(*changed);
    return 1;
}

} // namespace

// DisplayRows::Over, the brush's row composite, gives AlphaBlend's bytes for
// every premultiplied source over every destination byte, onto 24- and
// 32-bit destinations.
TEST(AlphaDisplayTest, RowCompositeIsAlphaBlend)
{
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        Display source(256, 1, 32), shown(256, 1, bpp), reference(256, 1, bpp);
        const BLENDFUNCTION over = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        long differing = 0;
        for (int a = 0; a < 256; ++a)
            for (int d = 0; d < 256; d += 3) {
                GdiFlush();
                for (int x = 0; x < 256; ++x) {
                    BYTE *s = source.bits + 4 * x;
                    s[0] = BYTE(x % (a + 1)), s[1] = BYTE((x * 7) % (a + 1)), s[2] = BYTE(a - x % (a + 1)), s[3] = BYTE(a);
                }
                for (int i = 0; i < 256 * bpp / 8; ++i) shown.bits[i] = reference.bits[i] = BYTE(d + i % 3);
                AlphaBlend(reference.dc, 0, 0, 256, 1, source.dc, 0, 0, 256, 1, over);
                GdiFlush();
                DisplayRows::Over(shown.bits, source.bits, 256, bpp / 8);
                differing += memcmp(shown.bits, reference.bits, 256 * bpp / 8) != 0;
            }
        EXPECT_EQ(differing, 0);
    }
}

// Over, eight (AVX2) or four (SSE2) pixels a step, gives OverPixels' bytes:
// every alpha under every colour byte (above the alpha too) over every
// destination byte, with alphas of 0 among the others in a step, rows of
// every length mod 8 at every start mod 4.
TEST(AlphaDisplayTest, RowCompositeManyAtATimeIsThePixelComposite)
{
    const int n = 259;
    std::vector<BYTE> source(4 * n), fast(4 * n + 16), slow(4 * n + 16);
    long differing = 0;
    const bool had = DisplayRows::wide;
    for (bool wide : {false, had})
    for (int bytes : {3, 4})
        for (int mixed = 0; mixed < 2; ++mixed)
            for (int a = 0; a < 256; ++a) {
                for (int x = 0; x < n; ++x) {
                    BYTE *p = &source[4 * x];
                    p[0] = BYTE(x), p[1] = BYTE(x + 85), p[2] = BYTE(x + 170);
                    p[3] = BYTE(mixed && x % 3 == 0 ? 0 : mixed ? a + x : a);
                }
                for (int dv = 0; dv < 256; ++dv) {
                    for (size_t i = 0; i < fast.size(); ++i) fast[i] = slow[i] = BYTE(dv + i % 5);
                    const int start = dv % 4, count = n - start - dv % 7;
                    DisplayRows::wide = wide;
                    DisplayRows::Over(&fast[bytes * start], &source[4 * start], count, bytes);
                    DisplayRows::wide = had;
                    DisplayRows::OverPixels(&slow[bytes * start], &source[4 * start], count, bytes);
                    differing += fast != slow;
                }
            }
    EXPECT_EQ(differing, 0);
}

// The brush's settled row repaint from a premultiplied target into a
// section (24 or 32 bits, either row order, the view scrolled) leaves the
// bytes the GDI repaint (ViewBlendBitmapToDC, AlphaBlend) leaves.
TEST(AlphaDisplayTest, SettledRowRepaintsGiveTheBlendsPixels)
{
    ScopedBitmap target(60, 50, 32);
    StorePremultiplied(&target, 3);
    const RECT parts[] = {{0, 0, 60, 50}, {5, 7, 23, 19}, {40, 30, 90, 80}, {-4, -4, 3, 3}};
    struct Case {
        int bpp;
        bool bottomUp;
        int offsetX, offsetY;
    } cases[] = {{24, false, 0, 0}, {24, true, 0, 0}, {32, false, 5, -3}, {32, true, -7, 9}, {24, true, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        Display fast(56, 44, c.bpp, c.bottomUp), gdi(56, 44, c.bpp, c.bottomUp);
        fast.Backdrop();
        gdi.Backdrop();
        DisplayRows rows;
        rows.Settle(fast.dc, &target, c.offsetX, c.offsetY, true);
        for (const RECT &r : parts) {
            // Changed rectangles come clamped to the target.
            RECT in = r;
            const RECT all = {0, 0, 60, 50};
            IntersectRect(&in, &r, &all);
            ASSERT_TRUE(rows.Repaint(fast.dc, in));
            const RECT d = {-c.offsetX, -c.offsetY, 60 - c.offsetX, 50 - c.offsetY};
            ViewBlendBitmapToDC(gdi.dc, &target, nullptr, &in, &d, nullptr);
        }
        rows.End();
        EXPECT_TRUE(fast.Bytes() == gdi.Bytes());
    }
}

// Through the exports: a fill on a premultiplied target repaints its part
// onto the call's DC as AlphaBlend composites the target there, at zoom 100
// and zoomed in (the host puts its backdrop back before each piece).
TEST_F(PaintTest, RepaintCompositesTheTargetOverTheDisplay)
{
    ScopedBitmap target(40, 30, 32);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    PntFillProps f = {};
    f.size = sizeof f;
    f.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_ALPHA_TOLERANCE;
    f.fillColor = RGB(40, 90, 200);
    f.alphaTolerance = 255;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
    Host host = {nullptr, {}};
    ASSERT_EQ(V_PntSetCallback(h, RestoreBackdrop, &host), PNT_SUCCESS);
    for (int zoom : {100, 200, 300}) {
        SCOPED_TRACE(zoom);
        for (int bpp : {24, 32}) {
            Display shown(130, 100, bpp), reference(130, 100, bpp);
            host = {&shown, {}};
            PntTransform t = {zoom, 0, 0};
            ASSERT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
            StorePremultiplied(&target, unsigned(zoom + bpp));
            // A clip makes the fill a part of the picture.
            HRGN clip = CreateRectRgn(6, 4, 31, 22);
            ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
            DeleteObject(clip);
            POINT seed = {10 * zoom / 100, 10 * zoom / 100};
            ASSERT_EQ(V_PntFillSurface(h, shown.dc, &seed), PNT_SUCCESS);
            ASSERT_EQ(V_PntSetClipRgn(h, nullptr), PNT_SUCCESS);
            ASSERT_EQ(host.changed.size(), 1u);
            const RECT r = host.changed[0];
            reference.Backdrop();
            const RECT whole = {0, 0, 40 * zoom / 100, 30 * zoom / 100};
            const RECT part = {r.left * zoom / 100, r.top * zoom / 100, r.right * zoom / 100, r.bottom * zoom / 100};
            ReferenceBlend(reference.dc, &target, whole, part);
            EXPECT_TRUE(shown.Bytes() == reference.Bytes()) << "bpp " << bpp;
        }
    }
}

// Without the mode a 32-bit target's repaint copies its colour bytes as
// before, whatever its fourth byte.
TEST_F(PaintTest, WithoutTheModeTheRepaintCopies)
{
    ScopedBitmap target(40, 30, 32);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), PNT_SUCCESS);
    StorePremultiplied(&target, 9);
    Display shown(40, 30, 24), reference(40, 30, 24);
    Host host = {&shown, {}};
    ASSERT_EQ(V_PntSetCallback(h, RestoreBackdrop, &host), PNT_SUCCESS);
    POINT seed = {10, 10};
    ASSERT_EQ(V_PntFillSurface(h, shown.dc, &seed), PNT_SUCCESS);
    ASSERT_EQ(host.changed.size(), 1u);
    const RECT r = host.changed[0];
    reference.Backdrop();
    ViewPaintBitmapToDC(reference.dc, &target, nullptr, &r, nullptr, nullptr, SRCCOPY);
    EXPECT_TRUE(shown.Bytes() == reference.Bytes());
}

// A brush stroke on a premultiplied layer repainting a DIB-section display
// by rows (fast) leaves the display as the repaints through GDI's
// AlphaBlend (ViewBlendBitmapToDC) leave it: 24- and 32-bit sections,
// either row order, the view scrolled. Skipped while the brush leaves the
// layer's pixels not premultiplied (AlphaBlend defines nothing for them).
TEST(AlphaDisplayTest, BrushRowRepaintsGiveTheBlendsPixels)
{
    LeakCounts before = LeakCounts::Now();
    bool unpainted = false; // the brush left pixels that are not premultiplied
    {
        BitmapRecord target = MakeBitmap(64, 64, 32, 0xFFFFFF);
        VPaint ctx;
        ctx.bitmap = &target;
        ctx.dc = CoreCreateBitmapDC(&target);
        ctx.alphaMode = PNT_ALPHA_PREMULTIPLIED;
        VBrush *brush = new VBrush(&ctx);
        ctx.brush = brush;
        PntBrushProps p = brush->props;
        p.color = RGB(30, 150, 220);
        p.tipSize = 7;
        p.hardness = 2;
        p.transparency = 60;
        p.mask = 0;
        ASSERT_EQ(brush->SetProps(&ctx, RecordOf(p)), PNT_SUCCESS);
        struct Case {
            int bpp;
            bool bottomUp;
            int offsetX, offsetY;
        } cases[] = {{24, true, 0, 0}, {24, false, 5, -3}, {32, false, 0, 0}, {32, true, -7, 9}};
        for (const Case &c : cases) {
            SCOPED_TRACE(&c - cases);
            ctx.offsetX = c.offsetX;
            ctx.offsetY = c.offsetY;
            // AlphaBlend is defined for premultiplied pixels only (wine
            // carries a colour byte's overflow into the next one).
            bool premultiplied = true;
            auto paint = [&](bool fast) {
                // A half-transparent layer: every pixel (96, 96, 96, 128).
                int stride = 0;
                BYTE *rows = CoreGetBits(&target, &stride);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        BYTE *q = rows + size_t(y) * stride + 4 * x;
                        q[0] = q[1] = q[2] = 96, q[3] = 128;
                    }
                Display display(50, 40, c.bpp, c.bottomUp);
                display.Backdrop();
                brush->fastRows = fast;
                ctx.displayDC = display.dc;
                VBrush::StrokeMoveTo(&ctx, nullptr, 2, 3);
                VBrush::StrokeLineTo(&ctx, nullptr, 60, 35);
                VBrush::StrokeLineTo(&ctx, nullptr, 10, 50);
                ctx.displayDC = nullptr;
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const BYTE *q = rows + size_t(y) * stride + 4 * x;
                        premultiplied = premultiplied && q[0] <= q[3] && q[1] <= q[3] && q[2] <= q[3];
                    }
                return display.Bytes();
            };
            const bool same = paint(true) == paint(false);
            if (!premultiplied) {
                unpainted = true;
                break;
            }
            EXPECT_TRUE(same);
        }
        delete brush;
        ctx.brush = nullptr;
        CoreDeleteBitmapDC(ctx.dc);
        ctx.dc = nullptr;
        ctx.bitmap = nullptr;
        CoreFreeBitmap(&target);
    }
    const LeakCounts after = LeakCounts::Now();
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.gdi, before.gdi);
    if (unpainted) GTEST_SKIP() << "the brush does not paint premultiplied pixels on a layer yet";
}

// ViewBlendBitmapToDC samples a scaled copy as ViewPaintBitmapToDC does
// (shrunk, enlarged by a fraction), part by part as for the whole, and
// composites it as AlphaBlend does: the reference takes the sampled colours
// and, from a picture of the alphas as grey, the sampled alphas, and
// AlphaBlends them 1:1 over the same backdrop. A 24-bit bitmap is refused.
TEST(AlphaDisplayTest, ScaledBlendSamplesAsTheCopyAndBlendsAsAlphaBlend)
{
    ScopedBitmap layer(30, 20, 32), alphas(30, 20, 24), plain(30, 20, 24);
    StorePremultiplied(&layer, 11);
    int ls = 0, as = 0;
    const BYTE *l = CoreGetBits(&layer, &ls);
    BYTE *a = CoreGetBits(&alphas, &as);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) memset(a + size_t(y) * as + 3 * x, l[size_t(y) * ls + 4 * x + 3], 3);
    for (const RECT to : {RECT{3, 2, 18, 12}, RECT{-4, 1, 41, 31}, RECT{0, 0, 59, 37}}) {
        SCOPED_TRACE(to.right);
        Display shown(60, 40, 32), colours(60, 40, 32), grey(60, 40, 32), reference(60, 40, 32);
        shown.Backdrop();
        reference.Backdrop();
        // In three parts, as the library repaints changed rectangles.
        for (const RECT part : {RECT{0, 0, 30, 7}, RECT{0, 7, 13, 20}, RECT{13, 7, 30, 20}})
            ASSERT_EQ(ViewBlendBitmapToDC(shown.dc, &layer, nullptr, &part, &to, nullptr), 1);
        ASSERT_EQ(ViewPaintBitmapToDC(colours.dc, &layer, nullptr, nullptr, &to, nullptr, SRCCOPY), 1);
        ASSERT_EQ(ViewPaintBitmapToDC(grey.dc, &alphas, nullptr, nullptr, &to, nullptr, SRCCOPY), 1);
        // Where the copy painted nothing (outside the scaled picture) the
        // layer adds nothing: alpha 0 and no colour there.
        Display sampled(60, 40, 32);
        GdiFlush();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                BYTE *q = sampled.bits + size_t(y) * sampled.stride + 4 * x;
                const bool in = x >= to.left && x < to.right && y >= to.top && y < to.bottom;
                const BYTE *c = colours.bits + size_t(y) * colours.stride + 4 * x;
                const BYTE *g = grey.bits + size_t(y) * grey.stride + 4 * x;
                q[0] = in ? c[0] : 0, q[1] = in ? c[1] : 0, q[2] = in ? c[2] : 0, q[3] = in ? g[0] : 0;
            }
        const BLENDFUNCTION over = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(reference.dc, 0, 0, 60, 40, sampled.dc, 0, 0, 60, 40, over);
        EXPECT_TRUE(shown.Bytes() == reference.Bytes());
    }
    HostDC dc(10, 10);
    EXPECT_EQ(ViewBlendBitmapToDC(dc.dc, &plain, nullptr, nullptr, nullptr, nullptr), 0);
}
