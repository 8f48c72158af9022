// Pen stroke figures: a stroke of about 2000 dabs at size 21 (hardness 2,
// opacity 128, one dab a pixel) along a row of a 2048 x 2048 24-bit target
// with a 24-bit display DC, as a tablet host sends it: a sample every 2
// pixels and 1 ms at sub-pixel positions, pressure swinging 0.5..1 through
// a pressure size curve, the weighted stabiliser on (reach 20). Against,
// interleaved stroke by stroke:
//   plain  the same row through today's MoveTo / LineTo (2000 dabs of the
//          round tip, whole pixels, no dynamics), per dab.
// Output:
//   pen-21-dynamics-display: <dabs/s>    plain-21-display: <dabs/s>
//   pen-21-dynamics/plain: <time per dab, ours / plain>
#include "BenchSupport.h"

#include <cmath>
#include <vector>

#include "VBrush.h"

namespace {

using bench::Fail;

const int kSize = 2048, kTip = 21;

struct Canvas {
    VPaint ctx;
    BitmapRecord target = {};
    bool ok = false;
    Canvas()
    {
        if (!ctx.Init()) return;
        if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, kSize, kSize, 24, 1, nullptr, 1, nullptr, 0) != 1)
            return;
        CoreFillBitmap(&target, RGB(255, 255, 255));
        if (ctx.SetMetrics(&target, nullptr) != 1) return;
        PntBrushProps p = ctx.brush->props;
        p.mask = 0;
        p.color = RGB(20, 60, 160);
        p.tipSize = kTip;
        p.hardness = 2;
        p.spacing = 1;
        p.transparency = 127;
        p.penStabiliser = PNT_PEN_STABILISER_WEIGHTED;
        p.penStabiliserAmount = 20;
        // Pressure 0 .. 1 to 0.4 .. 1 of the tip.
        p.penSizeCurve = PNT_PEN_INPUT_PRESSURE | 2 << 8;
        p.penSizePoints01 = 0 | 102 << 8 | 255 << 16 | 255u << 24;
        ok = ctx.SetProperty(PntGroupBrush, &p) == 1;
    }
    ~Canvas()
    {
        ctx.Reset();
        CoreFreeBitmap(&target);
    }
};

std::vector<PntPenSample> PenRow(int y)
{
    std::vector<PntPenSample> s;
    const int n = 1000;
    for (int i = 0; i <= n; ++i) {
        PntPenSample p = {};
        p.x = float(24 + 2 * i + 0.37);
        p.y = float(y + 0.21 + 0.002 * i);
        p.pressure = float(0.75 + 0.25 * std::sin(i / 40.0));
        p.time = DWORD(i);
        p.flags = PNT_PEN_PRESSURE | (i == 0 ? PNT_PEN_FIRST : i == n ? PNT_PEN_LAST : 0);
        s.push_back(p);
    }
    return s;
}

int WINAPI CountDabs(int phase, int, const RECT *, void *user)
{
    if (phase == PNT_NOTIFY_BEFORE) ++*static_cast<int *>(user);
    return 1;
}

} // namespace

int main()
{
    Canvas canvas;
    if (!canvas.ok) return Fail("cannot set up the paint context");
    bench::Display display(kSize, kSize);
    if (!display.bitmap) return Fail("cannot make the display");
    VPaint &ctx = canvas.ctx;
    int y = 300;
    auto nextRow = [&] { return y = y >= kSize - 300 ? 300 : y + 7; };
    auto pen = [&] {
        const std::vector<PntPenSample> s = PenRow(nextRow());
        ctx.displayDC = display.dc;
        VBrush::StrokePen(&ctx, display.dc, s.data(), int(s.size()));
        ctx.displayDC = nullptr;
    };
    auto plain = [&] {
        const int row = nextRow();
        ctx.displayDC = display.dc;
        VBrush::StrokeMoveTo(&ctx, display.dc, 24, row);
        VBrush::StrokeLineTo(&ctx, display.dc, 24 + 1999, row);
        ctx.displayDC = nullptr;
    };
    // The pen stroke's dabs, counted once through the callback.
    int dabs = 0;
    ctx.callback = CountDabs;
    ctx.userData = &dabs;
    pen();
    ctx.callback = nullptr;
    ctx.userData = nullptr;
    if (dabs == 0) return Fail("the pen stroke placed no dab");
    const bench::PairRatios r = bench::Interleaved(pen, plain, 9, 1);
    bench::Figure("pen-21-dynamics-display", dabs * 1000.0 / r.oursMs, "dabs/s");
    bench::Figure("plain-21-display", 2000 * 1000.0 / r.peerMs, "dabs/s");
    // Per dab: the plain stroke has 2000.
    const double scale = 2000.0 / dabs;
    bench::PairRatios perDab = r;
    perDab.median *= scale, perDab.low *= scale, perDab.high *= scale;
    bench::PairRatio("pen-21-dynamics", "plain", perDab);
    return 0;
}
