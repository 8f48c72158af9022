// Cost at the extremes, through the exports as a host calls them: each case
// pairs the extreme call with the same call where it is cheap, interleaved
// (bench::PairedRatio), so the ratio says how far the cost follows the part
// that is shown or painted rather than the zoom or the distance:
//   fill-gradient-radial-1px-4096 / fill-gradient-horizontal-1px-4096
//       a one-pixel area of a 4096 x 4096 target filled with a radial and
//       with a horizontal gradient (the gradient spans the whole target);
//   repaint-dab-200-zoom-3000 / repaint-dab-200-zoom-320
//       one 200-pixel dab on a 2048 x 2048 target repainted into a 640 x 480
//       display DC at zoom 3000, and at zoom 320, where it just covers the
//       whole DC (so both repaint what the DC shows, all of it);
//   brush-set-tip-200-zoom-3200 / brush-set-tip-200-zoom-100
//       a full brush property set (tip 200) on a bitmap target;
//   lineto-far-zoom-1 / lineto-near-zoom-1
//       a LineTo from inside a 1024 x 1024 target to host x -32000 at zoom
//       1 % (3.2 million target pixels away), and to the target's edge;
//   fill-dc-640x480-zoom-<z> / fill-dc-640x480-zoom-100
//       a colour fill of a whole 640 x 480 host DC without target bitmap.
// An argument runs only the cases whose name contains it.
#include "BenchSupport.h"

#include <cstring>

#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

using bench::Fail;

// A paint handle, with a white 24-bit target bitmap when size > 0.
struct Host {
    PaintHandle *h = nullptr;
    BitmapRecord target = {};
    bool ok = false;
    explicit Host(int size)
    {
        if (V_PntInit(&h) != 1) return;
        if (size > 0) {
            if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, size, size, 24, 1, nullptr, 1, nullptr, 0) != 1) return;
            CoreFillBitmap(&target, RGB(255, 255, 255));
            if (V_PntSetMetrics(h, 0, &target, nullptr) != 1) return;
        }
        ok = true;
    }
    ~Host()
    {
        if (h) V_PntFree(h);
        if (target.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&target);
    }
    bool Zoom(int zoom, int x = 0, int y = 0)
    {
        PntTransform t = {zoom, x, y};
        return V_PntSetTransformation(h, &t) == 1;
    }
    bool Brush(int tipSize, int spacing)
    {
        PntBrushProps p = {};
        V_PntGetProperty(h, PntGroupBrush, &p);
        p.mask = 0;
        p.color = RGB(20, 60, 160);
        p.tipSize = tipSize;
        p.hardness = 2;
        p.spacing = spacing;
        return V_PntSetProperty(h, PntGroupBrush, &p) == 1;
    }
};

bool Selected(int argc, char **argv, const char *name)
{
    return argc < 2 || std::strstr(name, argv[1]) != nullptr;
}

// One black pixel at (100, 100) of a white 4096 x 4096 target, filled with
// a gradient that spans the whole target; the pixel keeps a colour of its
// own, so every fill finds the same one-pixel area.
int GradientOnePixel()
{
    Host radial(4096), horizontal(4096);
    if (!radial.ok || !horizontal.ok) return Fail("no target");
    PntFillProps f = {};
    f.size = sizeof(f);
    f.fillStyle = PNT_FILL_STYLE_GRADIENT;
    f.gradientStartColor = RGB(200, 0, 0);
    f.gradientEndColor = RGB(0, 0, 200);
    f.gradientSteps = 256;
    CorePutPixelColor(&radial.target, 100, 100, 0);
    CorePutPixelColor(&horizontal.target, 100, 100, 0);
    f.gradientStyle = 3008;
    if (V_PntSetProperty(radial.h, PntGroupFill, &f) != 1) return Fail("fill props");
    f.gradientStyle = 3000;
    if (V_PntSetProperty(horizontal.h, PntGroupFill, &f) != 1) return Fail("fill props");
    POINT seed = {100, 100};
    int bad = 0;
    bench::PairedRatio(
        "fill-gradient-radial-1px-4096", "fill-gradient-horizontal-1px-4096",
        [&] { bad |= V_PntFillSurface(radial.h, nullptr, &seed) != 1; },
        [&] { bad |= V_PntFillSurface(horizontal.h, nullptr, &seed) != 1; }, 7);
    return bad ? Fail("gradient fill failed") : 0;
}

// One dab of a 200-pixel tip in the middle of the display, repainted into
// the display DC.
int RepaintDab()
{
    bench::Display display(640, 480);
    Host zoomed(2048), plain(2048);
    if (!zoomed.ok || !plain.ok || !display.bitmap) return Fail("no target");
    // At 3000 % the display shows about 21 x 16 target pixels around (1000, 1000).
    if (!zoomed.Zoom(3000, 30000, 30000) || !plain.Zoom(320, 3200, 3200)) return Fail("zoom");
    if (!zoomed.Brush(200, 1) || !plain.Brush(200, 1)) return Fail("brush props");
    int bad = 0;
    bench::PairedRatio(
        "repaint-dab-200-zoom-3000", "repaint-dab-200-zoom-320",
        [&] { bad |= V_PntBrushMoveTo(zoomed.h, display.dc, 320, 240) != 1; },
        [&] { bad |= V_PntBrushMoveTo(plain.h, display.dc, 320, 240) != 1; }, 5);
    return bad ? Fail("dab failed") : 0;
}

// A full brush property set with a 200-pixel tip on a bitmap target.
int BrushSet()
{
    Host zoomed(512), plain(512);
    if (!zoomed.ok || !plain.ok) return Fail("no target");
    if (!zoomed.Zoom(3200) || !plain.Zoom(100)) return Fail("zoom");
    int bad = 0;
    bench::PairedRatio(
        "brush-set-tip-200-zoom-3200", "brush-set-tip-200-zoom-100", [&] { bad |= !zoomed.Brush(200, 1); },
        [&] { bad |= !plain.Brush(200, 1); }, 5);
    return bad ? Fail("brush set failed") : 0;
}

// At zoom 1 % host x -32000 is target x -3,200,000; the peer draws the part
// of the same line that lies on the target.
int LineFar()
{
    Host away(1024), onto(1024);
    if (!away.ok || !onto.ok) return Fail("no target");
    if (!away.Zoom(1) || !onto.Zoom(1)) return Fail("zoom");
    if (!away.Brush(5, 1) || !onto.Brush(5, 1)) return Fail("brush props");
    int bad = 0;
    bench::PairedRatio(
        "lineto-far-zoom-1", "lineto-near-zoom-1",
        [&] {
            bad |= V_PntBrushMoveTo(away.h, nullptr, 5, 5) != 1;
            bad |= V_PntBrushLineTo(away.h, nullptr, -32000, 5) != 1;
        },
        [&] {
            bad |= V_PntBrushMoveTo(onto.h, nullptr, 5, 5) != 1;
            bad |= V_PntBrushLineTo(onto.h, nullptr, 0, 5) != 1;
        },
        3);
    return bad ? Fail("line failed") : 0;
}

// A colour fill of the whole of a uniform 640 x 480 host DC (no target
// bitmap); the colours alternate so that every fill finds the whole DC.
int FillDC(int zoom, const char *name)
{
    bench::Display display(640, 480);
    Host zoomed(0), plain(0);
    if (!zoomed.ok || !plain.ok || !display.bitmap) return Fail("no handle");
    RECT extents = {0, 0, 640, 480};
    if (V_PntSetDCExtents(zoomed.h, &extents) != 1 || V_PntSetDCExtents(plain.h, &extents) != 1)
        return Fail("extents");
    if (!zoomed.Zoom(zoom) || !plain.Zoom(100)) return Fail("zoom");
    PntFillProps f = {};
    f.size = sizeof(f);
    f.fillStyle = PNT_FILL_STYLE_COLOR;
    int turn = 0, bad = 0;
    auto fill = [&](PaintHandle *h) {
        f.fillColor = (turn++ & 1) ? RGB(255, 255, 255) : RGB(10, 120, 30);
        bad |= V_PntSetProperty(h, PntGroupFill, &f) != 1;
        POINT seed = {320, 240};
        bad |= V_PntFillSurface(h, display.dc, &seed) != 1;
    };
    bench::PairedRatio(name, "fill-dc-640x480-zoom-100", [&] { fill(zoomed.h); }, [&] { fill(plain.h); }, 5);
    return bad ? Fail("DC fill failed") : 0;
}

} // namespace

int main(int argc, char **argv)
{
    int status = 0;
    if (Selected(argc, argv, "fill-gradient-radial-1px-4096")) status |= GradientOnePixel();
    if (Selected(argc, argv, "repaint-dab-200-zoom-3000")) status |= RepaintDab();
    if (Selected(argc, argv, "brush-set-tip-200-zoom-3200")) status |= BrushSet();
    if (Selected(argc, argv, "lineto-far-zoom-1")) status |= LineFar();
    if (Selected(argc, argv, "fill-dc-640x480-zoom-5")) status |= FillDC(5, "fill-dc-640x480-zoom-5");
    if (Selected(argc, argv, "fill-dc-640x480-zoom-1")) status |= FillDC(1, "fill-dc-640x480-zoom-1");
    if (Selected(argc, argv, "fill-dc-640x480-zoom-10000")) status |= FillDC(10000, "fill-dc-640x480-zoom-10000");
    return status;
}
