// Brush figures: strokes of 2000 dabs (spacing 1, density 100, hardness 2,
// opacity 128) along a row of a 2048 x 2048 24-bit target, as a host paints
// them, with a 24-bit display DC (the repaint of both notifications of every
// dab counted) and without one, for tips 1, 5, 21, 51, 101 and 201. Each
// against, interleaved stroke by stroke:
//   gdi-tip  the fair GDI host: a prebuilt 32-bit premultiplied soft round
//            tip of the same size and opacity, one AlphaBlend (AC_SRC_ALPHA)
//            per dab into the target's DC, and with a display one BitBlt of
//            the dab's box to it per dab;
//   floor    one read and one write of every byte of each dab's box.
// The "display" is a DIB section's memory DC, which the library repaints
// by copying rows. A window's DC is the other thing a host hands over, and
// it goes through GDI: for tips 1 and 21 the same strokes also repaint a
// real window, a visible 1024 x 768 popup at the screen's corner (wine's
// null driver keeps such a window's pixels in memory, so its DC draws as
// on a desktop and reads back), on a 1024 x 1024 target whose strokes lie
// inside it, against the GDI host repainting the same window per dab.
// Output:
//   brush-<tip>-display: <dabs/s>       brush-<tip>-nodisplay: <dabs/s>
//   brush-<tip>-display/gdi-tip         brush-<tip>-nodisplay/gdi-tip
//   brush-<tip>-nodisplay/floor         brush-<tip>-nodisplay-per-pixel: <ns>
//   brush-<tip>-window: <dabs/s>        brush-<tip>-window/gdi-tip-window
// And a layer: the same 21-pixel strokes on a 32-bit premultiplied target
// (transparent at the start, PNT_ALPHA_PREMULTIPLIED) repainting the same
// display, whose repaint composites over it, against the 24-bit target's:
//   brush-21-display-argb: <dabs/s>     brush-21-display-argb/brush-21-display
// and what the display adds on each (the layer's composite, the plain
// target's copy), against the same strokes without a display:
//   brush-21-display-argb/brush-21-nodisplay-argb
//   brush-21-display/brush-21-nodisplay
#include "BenchSupport.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "VBrush.h"

namespace {

const int kDabs = 2000;
const int kOpacity = 128;

using bench::Fail;

// A paint context with a white target bitmap and the brush set up.
struct Canvas {
    VPaint ctx;
    BitmapRecord target = {};
    bool ok = false;
    Canvas(int size, int tipSize, bool layer = false)
    {
        if (!ctx.Init()) return;
        if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, size, size, layer ? 32 : 24, 1, nullptr, 1, nullptr,
                             0) != 1)
            return;
        CoreFillBitmap(&target, RGB(255, 255, 255));
        if (layer) {
            // Transparent: every byte 0.
            int stride = 0;
            BYTE *bits = CoreGetBits(&target, &stride);
            if (!bits) return;
            std::memset(bits, 0, size_t(stride) * size);
            ctx.alphaMode = PNT_ALPHA_PREMULTIPLIED;
        }
        if (ctx.SetMetrics(&target, nullptr) != 1) return;
        PntBrushProps p = ctx.brush->props;
        p.mask = 0;
        p.color = RGB(20, 60, 160);
        p.tipSize = tipSize;
        p.hardness = 2;
        p.spacing = 1;
        p.density = 100;
        p.transparency = 255 - kOpacity;
        ok = ctx.SetProperty(PntGroupBrush, &p) == 1;
    }
    ~Canvas()
    {
        ctx.Reset();
        CoreFreeBitmap(&target);
    }
    // 2000 dabs along row y: a MoveTo, then LineTo calls back and forth
    // between the margins (a single one on the large target).
    void Stroke(HDC display, int y)
    {
        const int left = 24, right = CoreDisplayedWidth(&target) - 25;
        ctx.displayDC = display;
        VBrush::StrokeMoveTo(&ctx, display, left, y);
        int x = left, remaining = kDabs - 1;
        while (remaining > 0) {
            const int step = remaining < right - left ? remaining : right - left;
            x = x == left ? left + step : right - step;
            VBrush::StrokeLineTo(&ctx, display, x, y);
            remaining -= step;
        }
        ctx.displayDC = nullptr;
    }
};

// The fair GDI host's dabs: a soft round tip, premultiplied, blended with
// its own alpha.
struct GdiTip {
    HDC targetDC = nullptr, tipDC = nullptr;
    HBITMAP tip = nullptr;
    HGDIOBJ old = nullptr;
    int size;
    GdiTip(const BitmapRecord *target, int tipSize) : size(tipSize)
    {
        targetDC = CoreCreateBitmapDC(target);
        tipDC = CreateCompatibleDC(targetDC);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        tip = CreateDIBSection(tipDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(tipDC, tip);
        // Weight e^(2 (r/R - 1)) - e^-2 ... falling to 0 at the rim, times
        // the opacity: the shape of a hardness-2 tip.
        auto *px = static_cast<BYTE *>(bits);
        const double R = size / 2.0 + 0.5;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
                const double r = std::sqrt(dx * dx + dy * dy) / R;
                const double w = size == 1 ? 1.0 : r >= 1 ? 0.0 : 1.0 - std::exp(2.0 * (r - 1.0)) + std::exp(-2.0) * r;
                const int a = int(kOpacity * (w < 0 ? 0 : w > 1 ? 1 : w));
                BYTE *p = px + 4 * (size_t(y) * size + x);
                p[0] = BYTE(160 * a / 255), p[1] = BYTE(60 * a / 255), p[2] = BYTE(20 * a / 255), p[3] = BYTE(a);
            }
    }
    ~GdiTip()
    {
        SelectObject(tipDC, old);
        DeleteObject(tip);
        DeleteDC(tipDC);
        CoreDeleteBitmapDC(targetDC);
    }
    void Stroke(HDC display, int width, int y)
    {
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const int x0 = (width - kDabs) / 2, half = size / 2;
        for (int i = 0; i < kDabs; ++i) {
            const int x = x0 + i - half, top = y - half;
            AlphaBlend(targetDC, x, top, size, size, tipDC, 0, 0, size, size, blend);
            if (display) BitBlt(display, x, top, size, size, targetDC, x, top, SRCCOPY);
        }
        GdiFlush();
    }
};

// The floor: every dab's box read and written once, 16 bytes at a time.
void BoxPasses(const BitmapRecord *target, int size, int y)
{
    static volatile int zero = 0;
    const __m128i flip = _mm_set1_epi8(char(zero));
    int stride = 0;
    BYTE *bits = CoreGetBits(target, &stride);
    const int width = CoreDisplayedWidth(target), x0 = (width - kDabs) / 2, half = size / 2;
    const size_t bytes = size_t(size) * 3;
    for (int i = 0; i < kDabs; ++i)
        for (int r = 0; r < size; ++r) {
            BYTE *row = bits + ptrdiff_t(y - half + r) * stride + 3 * (x0 + i - half);
            size_t k = 0;
            for (; k + 16 <= bytes; k += 16) {
                __m128i *p = reinterpret_cast<__m128i *>(row + k);
                _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), flip));
            }
            for (; k < bytes; ++k) row[k] ^= BYTE(zero);
        }
}

// A visible popup window and its DC, white.
struct Window {
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    Window(int width, int height)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZarBenchWindow";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, width,
                               height, nullptr, nullptr, wc.hInstance, nullptr);
        if (hwnd) dc = GetDC(hwnd);
        if (dc) PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Window()
    {
        if (dc) ReleaseDC(hwnd, dc);
        if (hwnd) DestroyWindow(hwnd);
    }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
};

// Strokes repainting a real window's DC, ours and the GDI host's.
int BenchWindow(int tipSize)
{
    const int size = 1024;
    Canvas canvas(size, tipSize);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    Window window(1024, 768);
    if (!window.dc) return Fail("cannot make the window");
    RECT shown = {};
    if (GetClipBox(window.dc, &shown) == NULLREGION || shown.bottom < size - 300 + tipSize)
        return Fail("the window does not show the strokes' rows");
    GdiTip gdi(&canvas.target, tipSize);
    int y = 300;
    auto nextRow = [&] { y = y >= size - 300 ? 300 : y + 7; return y; };
    const bench::PairRatios r = bench::Interleaved([&] { canvas.Stroke(window.dc, nextRow()); },
                                                   [&] { gdi.Stroke(window.dc, size, nextRow()); }, 9, 1);
    char name[64];
    std::snprintf(name, sizeof name, "brush-%d-window", tipSize);
    bench::Figure(name, kDabs * 1000.0 / r.oursMs, "dabs/s");
    bench::PairRatio(name, "gdi-tip-window", r);
    return 0;
}

// tipSize is the diameter painted; the property is one less for 201 (an
// even size paints one larger, and 200 is the largest accepted).
int BenchTip(int tipSize)
{
    const int size = 2048;
    const int property = tipSize > 200 ? 200 : tipSize;
    Canvas canvas(size, property);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    bench::Display display(size, size);
    if (!display.bitmap) return Fail("cannot make the display");
    GdiTip gdi(&canvas.target, tipSize);
    int y = 300;
    auto nextRow = [&] { y = y >= size - 300 ? 300 : y + 7; return y; };
    const int pairs = tipSize >= 101 ? 5 : 9;
    char name[64];
    for (bool withDisplay : {true, false}) {
        HDC dc = withDisplay ? display.dc : nullptr;
        const bench::PairRatios r = bench::Interleaved([&] { canvas.Stroke(dc, nextRow()); },
                                                       [&] { gdi.Stroke(dc, size, nextRow()); }, pairs, 1);
        const char *kind = withDisplay ? "display" : "nodisplay";
        std::snprintf(name, sizeof name, "brush-%d-%s", tipSize, kind);
        bench::Figure(name, kDabs * 1000.0 / r.oursMs, "dabs/s");
        bench::PairRatio(name, "gdi-tip", r);
        if (withDisplay) continue;
        std::snprintf(name, sizeof name, "brush-%d-nodisplay-per-pixel", tipSize);
        bench::Figure(name, r.oursMs * 1e6 / kDabs / (double(tipSize) * tipSize), "ns");
        std::snprintf(name, sizeof name, "gdi-tip-%d-nodisplay-per-pixel", tipSize);
        bench::Figure(name, r.peerMs * 1e6 / kDabs / (double(tipSize) * tipSize), "ns");
        const bench::PairRatios f = bench::Interleaved([&] { canvas.Stroke(nullptr, nextRow()); },
                                                       [&] { BoxPasses(&canvas.target, tipSize, nextRow()); },
                                                       pairs, 1);
        std::snprintf(name, sizeof name, "brush-%d-nodisplay", tipSize);
        bench::PairRatio(name, "floor", f);
    }
    return 0;
}

// The layer's strokes with a display against the 24-bit target's.
int BenchLayer(int tipSize)
{
    const int size = 2048;
    Canvas layer(size, tipSize, true), plain(size, tipSize);
    if (!layer.ok || !plain.ok) return Fail("cannot set up the paint contexts");
    bench::Display display(size, size);
    if (!display.bitmap) return Fail("cannot make the display");
    int y = 300;
    auto nextRow = [&] { y = y >= size - 300 ? 300 : y + 7; return y; };
    const bench::PairRatios r = bench::Interleaved([&] { layer.Stroke(display.dc, nextRow()); },
                                                   [&] { plain.Stroke(display.dc, nextRow()); }, 9, 1);
    char name[64], peer[64];
    std::snprintf(name, sizeof name, "brush-%d-display-argb", tipSize);
    std::snprintf(peer, sizeof peer, "brush-%d-display", tipSize);
    bench::Figure(name, kDabs * 1000.0 / r.oursMs, "dabs/s");
    bench::PairRatio(name, peer, r);
    for (Canvas *c : {&layer, &plain}) {
        const bench::PairRatios d = bench::Interleaved([&] { c->Stroke(display.dc, nextRow()); },
                                                       [&] { c->Stroke(nullptr, nextRow()); }, 9, 1);
        std::snprintf(name, sizeof name, "brush-%d-display%s", tipSize, c == &layer ? "-argb" : "");
        std::snprintf(peer, sizeof peer, "brush-%d-nodisplay%s", tipSize, c == &layer ? "-argb" : "");
        bench::PairRatio(name, peer, d);
    }
    return 0;
}

} // namespace

// Tip sizes may be named on the command line (to look at one); all by
// default. "window" alone runs only the window figures, "layer" only the
// layer's.
int main(int argc, char **argv)
{
    int status = 0;
    const bool windowOnly = argc > 1 && std::strcmp(argv[1], "window") == 0;
    if (argc > 1 && std::strcmp(argv[1], "layer") == 0) return BenchLayer(21);
    if (argc > 1 && !windowOnly)
        for (int i = 1; i < argc; ++i) status |= BenchTip(std::atoi(argv[i]));
    else if (!windowOnly)
        for (int tipSize : {1, 5, 21, 51, 101, 201}) status |= BenchTip(tipSize);
    if (argc == 1 || windowOnly)
        for (int tipSize : {1, 21}) status |= BenchWindow(tipSize);
    if (argc == 1) status |= BenchLayer(21);
    return status;
}
