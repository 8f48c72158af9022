// Smooth edges: antialiased shapes and soft masks.
//
// Shapes on a 2048 x 2048 24-bit target with a display DC attached, as a
// host draws them: a 200-pixel ellipse and a five-pointed star polygon with
// a 5-pixel solid border, a colour interior and opacity 200, antialiased.
// The peers: the same shape aliased (ours, interleaved in this process),
// and cairo (bench/cairo/shape_peer.cpp, native, which drives this program
// with --serve and interleaves its own draws with ours).
// Masks: grow and feather by 64 pixels on a 4096 x 4096 mask (a large
// ellipse), each on a fresh copy; the cost does not grow with the radius,
// so r8 is printed beside r64.
// Output:
//   shape-<kind>-200-aa: <ms> ms
//   shape-<kind>-200-aa/aliased: <median ratio> (min <r>, max <r>)
//   mask-grow-4096-r64: <ms> ms     mask-grow-4096-r8: <ms> ms
//   mask-feather-4096-r64: <ms> ms  mask-feather-4096-r8: <ms> ms
#include "BenchSupport.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "VMask.h"
#include "VShape.h"

namespace {

const int kSize = 2048;

struct Canvas {
    VPaint ctx;
    BitmapRecord target = {};
    bench::Display display{kSize, kSize};
    bool ok = false;
    explicit Canvas(int antialias)
    {
        if (!ctx.Init()) return;
        if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, kSize, kSize, 24, 1, nullptr, 1, nullptr, 0) != 1) return;
        CoreFillBitmap(&target, RGB(255, 255, 255));
        if (ctx.SetMetrics(&target, nullptr) != 1) return;
        PntShapeProps p = ctx.shape->props;
        p.mask = 0;
        p.interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
        p.interiorColor = RGB(230, 190, 60);
        p.borderWidth = 5;
        p.borderColor = RGB(30, 40, 120);
        p.transparency = 255 - 200;
        p.antialias = antialias;
        ok = ctx.SetProperty(PntGroupShape, &p) == 1;
    }
    ~Canvas()
    {
        ctx.Reset();
        CoreFreeBitmap(&target);
    }
    // One shape at a place that moves over the canvas.
    int Draw(bool polygon, int i)
    {
        const int x = 100 + (i * 211) % (kSize - 400), y = 100 + (i * 137) % (kSize - 400);
        ctx.displayDC = display.dc;
        int result;
        if (polygon) {
            POINT star[6];
            for (int k = 0; k <= 5; ++k) {
                const double a = -1.5707963 + (k % 5) * 4 * 3.14159265 / 5;
                star[k] = {x + 100 + LONG(100 * std::cos(a)), y + 100 + LONG(100 * std::sin(a))};
            }
            result = ctx.DrawShapePolygon(display.dc, star, 6);
        } else {
            RECT r = {x, y, x + 200, y + 200};
            result = ctx.DrawShapeEllipse(display.dc, &r);
        }
        ctx.displayDC = nullptr;
        return result;
    }
};

// The cairo peer's requests: one shape, its time in ms (-1 failed).
int Serve()
{
    Canvas smooth(1);
    if (!smooth.ok) return bench::Fail("canvas");
    char line[64];
    int i = 0;
    while (std::fgets(line, sizeof line, stdin)) {
        char name[32] = {};
        if (std::sscanf(line, "%31s", name) < 1 || std::strcmp(name, "quit") == 0) break;
        const bool polygon = std::strcmp(name, "polygon") == 0;
        const double start = bench::NowMs();
        const int result = smooth.Draw(polygon, i++);
        const double ms = bench::NowMs() - start;
        std::printf("%.6f\n", result == 1 ? ms : -1.0);
        std::fflush(stdout);
    }
    return 0;
}

int BenchShapes()
{
    Canvas smooth(1), hard(0);
    if (!smooth.ok || !hard.ok) return bench::Fail("canvas");
    for (int polygon = 0; polygon < 2; ++polygon) {
        const std::string name = std::string("shape-") + (polygon ? "polygon" : "ellipse") + "-200-aa";
        int i = 0, j = 0, failed = 0;
        const bench::PairRatios r = bench::Interleaved([&] { failed |= smooth.Draw(polygon, i++) != 1; },
                                                       [&] { failed |= hard.Draw(polygon, j++) != 1; }, 21, 4);
        if (failed) return bench::Fail("shape");
        bench::Figure(name.c_str(), r.oursMs, "ms");
        bench::PairRatio(name.c_str(), "aliased", r);
    }
    return 0;
}

int BenchMasks()
{
    const int n = 4096;
    HRGN big = CreateEllipticRgn(200, 300, n - 100, n - 400);
    PntMask *source = nullptr;
    if (MaskFromRegion(big, &source) != 1) return bench::Fail("mask");
    DeleteObject(big);
    for (int op = 0; op < 2; ++op)
        for (int r : {64, 8}) {
            std::vector<double> times;
            for (int k = 0; k < 7; ++k) {
                PntMask *m = nullptr;
                HRGN again = nullptr;
                if (MaskToRegion(source, 1, &again) != 1 || MaskFromRegion(again, &m) != 1) return bench::Fail("copy");
                DeleteObject(again);
                const double t0 = bench::NowMs();
                const int result = op ? MaskFeather(m, r) : MaskGrow(m, r);
                times.push_back(bench::NowMs() - t0);
                MaskFree(m);
                if (result != 1) return bench::Fail("mask operation");
            }
            std::sort(times.begin(), times.end());
            std::printf("mask-%s-4096-r%d: %.2f ms\n", op ? "feather" : "grow", r, times[times.size() / 2]);
        }
    MaskFree(source);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return Serve();
    const bool only = argc > 1; // --shapes or --masks: that half alone
    int status = 0;
    if (!only || std::strcmp(argv[1], "--shapes") == 0) status |= BenchShapes();
    if (!only || std::strcmp(argv[1], "--masks") == 0) status |= BenchMasks();
    return status;
}
