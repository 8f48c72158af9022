// Pen stroke figures: a stroke of about 2000 dabs at size 21 (hardness 2,
// opacity 128, one dab a pixel) along a row of a 2048 x 2048 24-bit target
// with a 24-bit display DC, as a tablet host sends it: a sample every 2
// pixels and 1 ms at sub-pixel positions, pressure swinging 0.5..1 through
// a pressure size curve, the weighted stabiliser on (reach 20). Against,
// interleaved stroke by stroke:
//   plain  the same row through today's MoveTo / LineTo (2000 dabs of the
//          round tip, whole pixels, no dynamics), per dab.
// Then the same pen stroke into the target alone (no display), the work the
// native libmypaint peer (bench/mypaint) compares with; it runs this program
// with --serve and interleaves its strokes with ours.
// Output:
//   pen-21-dynamics-display: <dabs/s>    plain-21-display: <dabs/s>
//   pen-21-dynamics/plain: <time per dab, ours / plain>
//   pen-21-dynamics: <dabs/s>
#include "BenchSupport.h"

#include <cmath>
#include <cstring>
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

// The stroke's dabs, counted through the callback.
int StrokeDabs(VPaint &ctx, const std::vector<PntPenSample> &s)
{
    int dabs = 0;
    ctx.callback = CountDabs;
    ctx.userData = &dabs;
    VBrush::StrokePen(&ctx, nullptr, s.data(), int(s.size()));
    ctx.callback = nullptr;
    ctx.userData = nullptr;
    return dabs;
}

// The libmypaint peer's requests, one answer line each: "dabs" (one
// stroke's dab count) or "pen" (one stroke into the target alone, its ms;
// -1 failed), until "quit".
int Serve()
{
    Canvas canvas;
    if (!canvas.ok) return Fail("cannot set up the paint context");
    int y = 300;
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        char name[32] = {};
        if (std::sscanf(line, "%31s", name) < 1 || std::strcmp(name, "quit") == 0) break;
        const std::vector<PntPenSample> s = PenRow(y = y >= kSize - 300 ? 300 : y + 7);
        if (std::strcmp(name, "dabs") == 0) {
            std::printf("%d\n", StrokeDabs(canvas.ctx, s));
        } else {
            const double start = bench::NowMs();
            const int result = VBrush::StrokePen(&canvas.ctx, nullptr, s.data(), int(s.size()));
            const double ms = bench::NowMs() - start;
            std::printf("%.6f\n", result == 1 ? ms : -1.0);
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return Serve();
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
    const int dabs = StrokeDabs(ctx, PenRow(nextRow()));
    if (dabs == 0) return Fail("the pen stroke placed no dab");
    const bench::PairRatios r = bench::Interleaved(pen, plain, 9, 1);
    bench::Figure("pen-21-dynamics-display", dabs * 1000.0 / r.oursMs, "dabs/s");
    bench::Figure("plain-21-display", 2000 * 1000.0 / r.peerMs, "dabs/s");
    // Per dab: the plain stroke has 2000.
    const double scale = 2000.0 / dabs;
    bench::PairRatios perDab = r;
    perDab.median *= scale, perDab.low *= scale, perDab.high *= scale;
    bench::PairRatio("pen-21-dynamics", "plain", perDab);
    // Into the target alone.
    const double bare = bench::MedianMs([&] {
        const std::vector<PntPenSample> s = PenRow(nextRow());
        VBrush::StrokePen(&ctx, nullptr, s.data(), int(s.size()));
    });
    bench::Figure("pen-21-dynamics", dabs * 1000.0 / bare, "dabs/s");
    return 0;
}
