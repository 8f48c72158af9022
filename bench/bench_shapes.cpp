// Shape figures: on a 2048 x 2048 24-bit target with a display DC attached,
// as a host draws them, one 200-pixel shape of each kind with a 5-pixel
// solid border, a colour interior and opacity 200. The peer is a host doing
// the same with GDI alone: the box copied out of the target, the same shape
// drawn into the copy as a path (StrokeAndFillPath with the same geometric
// pen and a solid brush), AlphaBlend of the box back at the same opacity,
// and the box blitted to the display as our repaint does. Ours and the
// peer's alternate (ours, peer, ours, peer ...); each pair gives one ratio.
// Output:
//   shape-<kind>-200: <shapes/s> shapes/s
//   shape-<kind>-200/gdi-path: <median ratio> (min <r>, max <r>)
//   shape-ellipse-200-dashed/gdi-path: ...   border style 4 against a GDI
//                                           pen with the same user dashes
//   shape-polygon-10000: <ms> ms            a 10,000-point star, border style 1
//   shape-bezier-30001: <ms> ms             a 30,001-point wave, solid border
//   shape-bezier-30001/gdi-stroke: ...      against GDI stroking the same
//                                           curve with the same pen (no blend)
// Ours runs in the floating-point mode every export pins (FloatControl.h),
// as a host's call does; the peer in the host's own. Each pair's line comes
// with both sides' median rates:
//   shape-<kind>-200-gdi-path: <shapes/s> shapes/s
// With --detail it also splits one ellipse into its steps (measuring widen,
// the two work surfaces made and freed, builder, blend, the two repaints and
// the write back), each timed alone.
#include "BenchSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "Dib.h"
#include "FloatControl.h"
#include "VShape.h"
#include "Zarview.h"

namespace {

const int kSize = 2048;
const int kOpacity = 200;
const int kBorder = 5;
const COLORREF kInterior = RGB(230, 190, 60);
const COLORREF kBorderColor = RGB(30, 40, 120);

using bench::Fail;

enum Kind { kLine, kRectangle, kRoundRect, kEllipse, kPolygon, kBezier };
const char *const kNames[] = {"line", "rectangle", "roundrect", "ellipse", "polygon", "bezier"};

// The geometry of a 200-pixel shape with its box corner at (x, y).
struct Shape {
    Kind kind;
    RECT rect;
    std::vector<POINT> points;
};

Shape MakeShape(Kind kind, int x, int y)
{
    Shape s = {kind, {x, y, x + 200, y + 200}, {}};
    if (kind == kLine) s.rect = {x, y, x + 200, y + 120};
    if (kind == kPolygon) {
        // A five-pointed star, closed by repeating its first point.
        for (int i = 0; i <= 5; ++i) {
            const double a = -1.5707963 + (i % 5) * 4 * 3.14159265 / 5;
            s.points.push_back({x + 100 + LONG(100 * std::cos(a)), y + 100 + LONG(100 * std::sin(a))});
        }
    }
    if (kind == kBezier)
        s.points = {{x, y + 200}, {x + 20, y}, {x + 100, y}, {x + 100, y + 100}, {x + 100, y + 200},
                    {x + 180, y + 200}, {x + 200, y}};
    return s;
}

// A paint context on a white target bitmap with the shape tool set up.
struct Canvas {
    VPaint ctx;
    BitmapRecord target = {};
    bool ok = false;
    Canvas(int borderStyle)
    {
        if (!ctx.Init()) return;
        if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, kSize, kSize, 24, 1, nullptr, 1, nullptr, 0) != 1) return;
        CoreFillBitmap(&target, RGB(255, 255, 255));
        if (ctx.SetMetrics(&target, nullptr) != 1) return;
        PntShapeProps p = ctx.shape->props;
        p.mask = 0;
        p.interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
        p.interiorColor = kInterior;
        p.borderStyle = borderStyle;
        p.borderWidth = kBorder;
        p.borderColor = kBorderColor;
        p.cornerWidth = p.cornerHeight = 40;
        p.transparency = 255 - kOpacity;
        ok = ctx.SetProperty(PntGroupShape, &p) == 1;
    }
    ~Canvas()
    {
        ctx.Reset();
        CoreFreeBitmap(&target);
    }
    int Draw(HDC display, const Shape &s)
    {
        PinnedFloatControl pinned;
        ctx.displayDC = display;
        RECT r = s.rect;
        int result = 0;
        switch (s.kind) {
        case kLine: result = ctx.DrawShapeLine(display, r.left, r.top, r.right, r.bottom); break;
        case kRectangle: result = ctx.DrawShapeRectangle(display, &r); break;
        case kRoundRect: result = ctx.DrawShapeRoundRect(display, &r); break;
        case kEllipse: result = ctx.DrawShapeEllipse(display, &r); break;
        case kPolygon: result = ctx.DrawShapePolygon(display, s.points.data(), int(s.points.size())); break;
        case kBezier: result = ctx.DrawShapePolyBezier(display, s.points.data(), int(s.points.size())); break;
        }
        ctx.displayDC = nullptr;
        return result;
    }
};

// The peer: the same shape drawn by a host with GDI alone.
struct GdiPath {
    HDC targetDC = nullptr, boxDC = nullptr;
    HBITMAP boxBitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr, oldPen = nullptr, oldBrush = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    GdiPath(const BitmapRecord *target, const DWORD *dashes, DWORD dashCount)
    {
        targetDC = CoreCreateBitmapDC(target);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 256, -256, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        boxDC = CreateCompatibleDC(nullptr);
        boxBitmap = CreateDIBSection(boxDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        oldBitmap = SelectObject(boxDC, boxBitmap);
        LOGBRUSH lb = {BS_SOLID, kBorderColor, 0};
        DWORD style = PS_GEOMETRIC | PS_INSIDEFRAME | PS_ENDCAP_SQUARE | (dashCount ? PS_USERSTYLE : PS_SOLID);
        pen = ExtCreatePen(style, kBorder, &lb, dashCount, dashCount ? dashes : nullptr);
        brush = CreateSolidBrush(kInterior);
        oldPen = SelectObject(boxDC, pen);
        oldBrush = SelectObject(boxDC, brush);
    }
    ~GdiPath()
    {
        SelectObject(boxDC, oldBrush);
        SelectObject(boxDC, oldPen);
        SelectObject(boxDC, oldBitmap);
        DeleteObject(brush);
        DeleteObject(pen);
        DeleteObject(boxBitmap);
        DeleteDC(boxDC);
        CoreDeleteBitmapDC(targetDC);
    }
    void Draw(HDC display, const Shape &s)
    {
        const int m = kBorder, left = s.rect.left - m, top = s.rect.top - m, w = 200 + 2 * m + 1, h = 200 + 2 * m + 1;
        BitBlt(boxDC, 0, 0, w, h, targetDC, left, top, SRCCOPY);
        const RECT r = {s.rect.left - left, s.rect.top - top, s.rect.right - left, s.rect.bottom - top};
        std::vector<POINT> p = s.points;
        for (POINT &q : p) q = {q.x - left, q.y - top};
        BeginPath(boxDC);
        switch (s.kind) {
        case kLine:
            MoveToEx(boxDC, r.left, r.top, nullptr);
            LineTo(boxDC, r.right, r.bottom);
            break;
        case kRectangle: Rectangle(boxDC, r.left, r.top, r.right, r.bottom); break;
        case kRoundRect: RoundRect(boxDC, r.left, r.top, r.right, r.bottom, 40, 40); break;
        case kEllipse: Ellipse(boxDC, r.left, r.top, r.right, r.bottom); break;
        case kPolygon: Polygon(boxDC, p.data(), int(p.size())); break;
        case kBezier: PolyBezier(boxDC, p.data(), DWORD(p.size())); break;
        }
        EndPath(boxDC);
        if (s.kind == kLine || s.kind == kBezier) StrokePath(boxDC);
        else StrokeAndFillPath(boxDC);
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(kOpacity), 0};
        AlphaBlend(targetDC, left, top, w, h, boxDC, 0, 0, w, h, blend);
        BitBlt(display, left, top, w, h, targetDC, left, top, SRCCOPY);
        GdiFlush();
    }
};

// Box corners spread over the target, so that no two shapes in a row land
// on the same pixels.
struct Places {
    int i = 0;
    POINT Next()
    {
        i = (i + 1) % 49;
        return {100 + (i % 7) * 260, 100 + (i / 7) * 260};
    }
};

void PrintPair(const std::string &name, const bench::PairRatios &r)
{
    bench::Figure(name.c_str(), 1000.0 / r.oursMs, "shapes/s");
    bench::Figure((name + "-gdi-path").c_str(), 1000.0 / r.peerMs, "shapes/s");
    bench::PairRatio(name.c_str(), "gdi-path", r);
}

int BenchKinds(bench::Display &display)
{
    Canvas canvas(PNT_SHAPE_BORDER_SOLID);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    GdiPath gdi(&canvas.target, nullptr, 0);
    for (int k = kLine; k <= kBezier; ++k) {
        Places ours, theirs;
        bool failed = false;
        const bench::PairRatios r = bench::Interleaved(
            [&] {
                POINT c = ours.Next();
                failed |= canvas.Draw(display.dc, MakeShape(Kind(k), c.x, c.y)) != 1;
            },
            [&] {
                POINT c = theirs.Next();
                gdi.Draw(display.dc, MakeShape(Kind(k), c.x, c.y));
            },
            15, 8);
        if (failed) return Fail("a shape was not drawn");
        PrintPair(std::string("shape-") + kNames[k] + "-200", r);
    }
    return 0;
}

int BenchDashed(bench::Display &display)
{
    Canvas canvas(PNT_SHAPE_BORDER_DASHDOTDOT);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    // Style 4 at width 5: dash 10, gap 10, dot 1, gap 10, dot 1, gap 10.
    const DWORD dashes[] = {10, 10, 1, 10, 1, 10};
    GdiPath gdi(&canvas.target, dashes, 6);
    Places ours, theirs;
    bool failed = false;
    const bench::PairRatios r = bench::Interleaved(
        [&] {
            POINT c = ours.Next();
            failed |= canvas.Draw(display.dc, MakeShape(kEllipse, c.x, c.y)) != 1;
        },
        [&] {
            POINT c = theirs.Next();
            gdi.Draw(display.dc, MakeShape(kEllipse, c.x, c.y));
        },
        15, 8);
    if (failed) return Fail("a dashed ellipse was not drawn");
    PrintPair("shape-ellipse-200-dashed", r);
    return 0;
}

int BenchLongPolygon(bench::Display &display)
{
    Canvas canvas(PNT_SHAPE_BORDER_DASH);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    // A 10,000-point star around the target's centre: radii alternating
    // between 900 and 400 pixels.
    std::vector<POINT> star;
    for (int i = 0; i < 10000; ++i) {
        const double a = i * 2 * 3.14159265358979 / 10000, radius = i % 2 ? 400 : 900;
        star.push_back({1024 + LONG(radius * std::cos(a)), 1024 + LONG(radius * std::sin(a))});
    }
    int result = 1;
    const double ms = bench::MedianMs(
        [&] {
            PinnedFloatControl pinned;
            canvas.ctx.displayDC = display.dc;
            result &= canvas.ctx.DrawShapePolygon(display.dc, star.data(), int(star.size())) == 1;
            canvas.ctx.displayDC = nullptr;
        },
        3, 1);
    if (!result) return Fail("the long polygon was not drawn");
    bench::Figure("shape-polygon-10000", ms, "ms");
    return 0;
}

// A wave of 10,000 arches, 100 to a row, over the target: a 30,001-point
// poly-Bezier. The peer strokes the same path with the same pen straight on
// the target's DC (no box copy, no blend: less work than ours).
int BenchLongBezier(bench::Display &display)
{
    Canvas canvas(PNT_SHAPE_BORDER_SOLID);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    std::vector<POINT> wave = {{24, 24}};
    for (int k = 0; k < 10000; ++k) {
        const LONG x = 24 + (k % 100) * 20, y = 24 + (k / 100) * 20;
        if (k % 100 == 0 && k > 0) { // down to the next row's start
            wave.push_back({wave.back().x, y - 10});
            wave.push_back({x, y - 10});
            wave.push_back({x, y});
            continue;
        }
        wave.push_back({x + 5, y - 8});
        wave.push_back({x + 15, y + 8});
        wave.push_back({x + 20, y});
    }
    HDC targetDC = CoreCreateBitmapDC(&canvas.target);
    LOGBRUSH lb = {BS_SOLID, kBorderColor, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_INSIDEFRAME | PS_SOLID, kBorder, &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(targetDC, pen);
    bool failed = false;
    const bench::PairRatios r = bench::Interleaved(
        [&] {
            PinnedFloatControl pinned;
            canvas.ctx.displayDC = display.dc;
            failed |= canvas.ctx.DrawShapePolyBezier(display.dc, wave.data(), int(wave.size())) != 1;
            canvas.ctx.displayDC = nullptr;
        },
        [&] {
            BeginPath(targetDC);
            PolyBezier(targetDC, wave.data(), DWORD(wave.size()));
            EndPath(targetDC);
            StrokePath(targetDC);
            BitBlt(display.dc, 0, 0, kSize, kSize, targetDC, 0, 0, SRCCOPY);
            GdiFlush();
        },
        2, 1); // wine strokes the whole curve at once in about 30 s: two pairs
    SelectObject(targetDC, old);
    DeleteObject(pen);
    CoreDeleteBitmapDC(targetDC);
    if (failed) return Fail("the long Bezier was not drawn");
    bench::Figure("shape-bezier-30001", r.oursMs, "ms");
    bench::PairRatio("shape-bezier-30001", "gdi-stroke", r);
    return 0;
}

// One ellipse taken apart into the steps of the operation, each timed alone
// on the same kind of surfaces the operation uses.
int BenchEllipseSteps(bench::Display &display)
{
    PinnedFloatControl pinned;
    Canvas canvas(PNT_SHAPE_BORDER_SOLID);
    if (!canvas.ok) return Fail("cannot set up the paint context");
    VPaint &ctx = canvas.ctx;
    const RECT r = {900, 900, 1100, 1100};
    HDC dc = ctx.dc;
    RECT box = {};
    const double widen = bench::MedianMs([&] {
        int saved = SaveDC(dc);
        HPEN pen = CoreCreatePen(PS_SOLID, kBorder, 0, ZAR_HERE);
        SelectObject(dc, pen);
        BeginPath(dc);
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.right, r.top);
        LineTo(dc, r.right, r.bottom);
        LineTo(dc, r.left, r.bottom);
        LineTo(dc, r.left, r.top);
        EndPath(dc);
        WidenPath(dc);
        HRGN region = CorePathToRegion(dc, ZAR_HERE);
        GetRgnBox(region, &box);
        CoreDeleteObject(region, ZAR_HERE);
        RestoreDC(dc, saved);
        CoreDeleteObject(pen, ZAR_HERE);
    });
    const int w = box.right - box.left, h = box.bottom - box.top;
    const PntShapeProps props = ctx.shape->EffectiveProps();
    // The two surfaces of a call, made, filled from the target and freed
    // (the kernel gives each bitmap a section of its own).
    const double surfaces = bench::MedianMs([&] {
        Dib a = {}, b = {};
        Dib::Create(&a, &ctx, w, h, nullptr, nullptr);
        Dib::Create(&b, &ctx, w, h, nullptr, nullptr);
        Dib::CopyFromDC(&b, dc, 0, 0, w, h, box.left, box.top, w, h);
        Dib::Free(&a);
        Dib::Free(&b);
    });
    Dib shape = {}, result = {};
    Dib::Create(&shape, &ctx, w, h, nullptr, nullptr);
    Dib::Create(&result, &ctx, w, h, nullptr, nullptr);
    Dib::CopyFromDC(&result, dc, 0, 0, w, h, box.left, box.top, w, h);
    HRGN region = nullptr;
    const double build = bench::MedianMs([&] {
        if (region) CoreDeleteObject(region, ZAR_HERE);
        region = Dib::DrawEllipseShape(&shape, &props, r.left - box.left, r.top - box.top, r.right - box.left,
                                       r.bottom - box.top);
    });
    const double blend =
        bench::MedianMs([&] { Dib::BlendFromInRegion(&result, &shape, ctx.shape->opacity, region); });
    ctx.displayDC = display.dc;
    const PaintTarget onBitmap = ctx.Target(display.dc);
    const double repaint = bench::MedianMs([&] {
        RECT out = box;
        ctx.UpdateAndNotify(&out, PNT_NOTIFY_BEFORE, onBitmap);
        ctx.UpdateAndNotify(&out, PNT_NOTIFY_AFTER, onBitmap);
    });
    ctx.displayDC = nullptr;
    const double write =
        bench::MedianMs([&] { Dib::DrawToDC(&result, dc, 0, 0, w, h, box.left, box.top, w, h, nullptr); });
    const double whole = bench::MedianMs([&] { canvas.Draw(display.dc, MakeShape(kEllipse, 900, 900)); });
    if (region) CoreDeleteObject(region, ZAR_HERE);
    Dib::Free(&shape);
    Dib::Free(&result);
    bench::Figure("shape-ellipse-200/step-measure-widen", widen, "ms");
    bench::Figure("shape-ellipse-200/step-two-surfaces", surfaces, "ms");
    bench::Figure("shape-ellipse-200/step-builder", build, "ms");
    bench::Figure("shape-ellipse-200/step-blend", blend, "ms");
    bench::Figure("shape-ellipse-200/step-two-repaints", repaint, "ms");
    bench::Figure("shape-ellipse-200/step-write-back", write, "ms");
    bench::Figure("shape-ellipse-200/whole", whole, "ms");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool detail = argc > 1 && std::strcmp(argv[1], "--detail") == 0;
    bench::Display display(kSize, kSize);
    if (!display.bitmap) return Fail("cannot make the display");
    int status = BenchKinds(display);
    status |= BenchDashed(display);
    status |= BenchLongPolygon(display);
    status |= BenchLongBezier(display);
    if (detail) status |= BenchEllipseSteps(display);
    return status;
}
