// Brush figures: strokes of 2000 dabs (spacing 1, density 100, hardness 2,
// opacity 128) on a 2048 x 2048 24-bit target with a display DC attached, as
// a host paints them; the peer draws the same number of dabs with plain GDI
// (an Ellipse of the tip's size into a memory DC, then AlphaBlend at the
// same opacity onto the target). Output:
//   brush-<tipSize>: <dabs/s> dabs/s
//   brush-<tipSize>/gdi-dabs: <our time / GDI's time>
// With --detail it also shows a stroke without display DC and one on a small
// target, to tell the dab's own cost from the repaint's and from the
// target's size.
#include "BenchSupport.h"

#include <cstring>

#include "VBrush.h"

namespace {

const int kDabs = 2000;
const int kOpacity = 128;

int Fail(const char *what)
{
    std::fprintf(stderr, "bench_brush: %s\n", what);
    return 1;
}

// A paint context with a white target bitmap and the brush set up.
struct Canvas {
    VPaint ctx;
    BitmapRecord target = {};
    bool ok = false;
    Canvas(int size, int tipSize)
    {
        if (!ctx.Init()) return;
        if (CoreCreateBitmap(&target, 168, 1, size, size, 24, 1, nullptr, 1, nullptr, 0) != 1) return;
        CoreFillBitmap(&target, RGB(255, 255, 255));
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

// The peer: the same dabs drawn by a host with GDI alone.
struct GdiDabs {
    HDC targetDC = nullptr, tipDC = nullptr;
    HBITMAP tipBitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr, oldPen = nullptr, oldBrush = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    int size;
    GdiDabs(const BitmapRecord *target, int tipSize) : size(tipSize)
    {
        targetDC = CoreCreateBitmapDC(target);
        tipDC = CreateCompatibleDC(targetDC);
        tipBitmap = CreateCompatibleBitmap(targetDC, size, size);
        oldBitmap = SelectObject(tipDC, tipBitmap);
        PatBlt(tipDC, 0, 0, size, size, WHITENESS);
        pen = CreatePen(PS_SOLID, 1, RGB(20, 60, 160));
        brush = CreateSolidBrush(RGB(20, 60, 160));
        oldPen = SelectObject(tipDC, pen);
        oldBrush = SelectObject(tipDC, brush);
    }
    ~GdiDabs()
    {
        SelectObject(tipDC, oldBrush);
        SelectObject(tipDC, oldPen);
        SelectObject(tipDC, oldBitmap);
        DeleteObject(brush);
        DeleteObject(pen);
        DeleteObject(tipBitmap);
        DeleteDC(tipDC);
        CoreDeleteBitmapDC(targetDC);
    }
    void Stroke(int width, int y)
    {
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(kOpacity), 0};
        const int x0 = (width - kDabs) / 2, half = size / 2;
        for (int i = 0; i < kDabs; ++i) {
            Ellipse(tipDC, 0, 0, size, size);
            AlphaBlend(targetDC, x0 + i - half, y - half, size, size, tipDC, 0, 0, size, size, blend);
        }
        GdiFlush();
    }
};

// tipSize is the diameter painted; the property is one less for 201 (an
// even size paints one larger, and 200 is the largest accepted).
int BenchTip(int tipSize, bool detail)
{
    const int size = 2048;
    const int property = tipSize > 200 ? 200 : tipSize;
    Canvas canvas(size, property);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    bench::Display display(size, size);
    if (!display.bitmap) return Fail("cannot make the display");
    int y = 300;
    auto nextRow = [&] { y = y >= size - 300 ? 300 : y + 7; return y; };
    const int runs = tipSize >= 101 ? 5 : 9;
    const double ours = bench::MedianMs([&] { canvas.Stroke(display.dc, nextRow()); }, runs, 1);
    GdiDabs gdi(&canvas.target, tipSize);
    const double peer = bench::MedianMs([&] { gdi.Stroke(size, nextRow()); }, runs, 1);

    char name[64];
    std::snprintf(name, sizeof(name), "brush-%d", tipSize);
    bench::Figure(name, kDabs * 1000.0 / ours, "dabs/s");
    bench::Ratio(name, "gdi-dabs", ours, peer);
    if (detail) {
        const double bare = bench::MedianMs([&] { canvas.Stroke(nullptr, nextRow()); }, runs, 1);
        std::snprintf(name, sizeof(name), "brush-%d/no-display", tipSize);
        bench::Figure(name, kDabs * 1000.0 / bare, "dabs/s");
        const int smallSize = 512;
        Canvas small(smallSize, property);
        bench::Display smallDisplay(smallSize, smallSize);
        if (small.ok && smallDisplay.bitmap) {
            const double t = bench::MedianMs([&] { small.Stroke(smallDisplay.dc, smallSize / 2); }, runs, 1);
            std::snprintf(name, sizeof(name), "brush-%d/target-%d", tipSize, smallSize);
            bench::Figure(name, kDabs * 1000.0 / t, "dabs/s");
        }
        std::snprintf(name, sizeof(name), "gdi-dabs-%d", tipSize);
        bench::Figure(name, kDabs * 1000.0 / peer, "dabs/s");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool detail = argc > 1 && std::strcmp(argv[1], "--detail") == 0;
    int status = 0;
    for (int tipSize : {1, 21, 101, 201}) status |= BenchTip(tipSize, detail);
    return status;
}
