// Shape borders on long outlines: a dotted 4000-pixel ellipse and dashed
// 10,000-point stars, traced by the builders (bounded batches, regions
// merged as a tree), against the plain form of the same steps in the same
// process: the whole dashed outline as one path, and the edge regions OR-ed
// one by one into one growing region, each edge with its own pen and brush.
// Both give the same region; the figures are our time over the peer's.
#include <math.h>

#include "BenchSupport.h"
#include "DibShapeParts.h"
#include "StarPolygon.h"

namespace {

PntShapeProps Dashed(int style, int width)
{
    PntShapeProps p = {};
    p.size = sizeof(p);
    p.interiorStyle = 0;
    p.borderStyle = style;
    p.borderWidth = width;
    p.borderPenStyle = 0x100;
    return p;
}

HPEN BorderPen(const PntShapeProps &p, DWORD bits)
{
    const LOGBRUSH solid = {BS_SOLID, 0, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_INSIDEFRAME | bits, p.borderWidth, &solid, 0, nullptr);
}

// The peer of the ellipse: one path for all four quarters and every dot.
HRGN EllipseOnePath(Dib *surface, const PntShapeProps &p, const RECT &box)
{
    HDC dc = surface->dc;
    const int saved = SaveDC(dc);
    SetPolyFillMode(dc, WINDING);
    HPEN pen = BorderPen(p, p.borderPenStyle);
    SelectObject(dc, pen);
    HBRUSH brush = CreateSolidBrush(p.borderColor);
    Line line;
    int pattern[8];
    line.SetPattern(pattern, DWORD(BuildDashPattern(pattern, p.borderWidth, DWORD(p.borderStyle))));
    POINT e[13];
    EllipseBezierPoints(box.left, box.top, box.right, box.bottom, e);
    BeginPath(dc);
    for (int q = 0; q < 4; ++q) {
        line.MoveTo(e[3 * q].x, e[3 * q].y, dc);
        line.BezierTo(e[3 * q + 1], e[3 * q + 2], e[3 * q + 3], dc);
    }
    EndPath(dc);
    WidenPath(dc);
    HRGN region = PathToRegion(dc);
    FillRgn(dc, region, brush);
    RestoreDC(dc, saved);
    DeleteObject(pen);
    DeleteObject(brush);
    return region;
}

// The peer of the polygon: every edge with its own pen, brush, path and
// fill, OR-ed into the first edge's region one after the other.
HRGN EdgesOneByOne(Dib *surface, const PntShapeProps &p, const std::vector<POINT> &points)
{
    HDC dc = surface->dc;
    HRGN all = nullptr;
    int pattern[8];
    const int entries = BuildDashPattern(pattern, p.borderWidth, DWORD(p.borderStyle));
    for (size_t i = 0; i < points.size(); ++i) {
        HBRUSH brush = CreateSolidBrush(p.borderColor);
        const int saved = SaveDC(dc);
        HPEN pen = BorderPen(p, p.borderPenStyle);
        SelectObject(dc, pen);
        Line line;
        line.SetPattern(pattern, DWORD(entries));
        const POINT a = points[i], b = points[(i + 1) % points.size()];
        BeginPath(dc);
        line.MoveTo(a.x, a.y, dc);
        line.LineTo(b.x, b.y, dc);
        EndPath(dc);
        WidenPath(dc);
        HRGN edge = PathToRegion(dc);
        if (edge) FillRgn(dc, edge, brush);
        RestoreDC(dc, saved);
        DeleteObject(pen);
        DeleteObject(brush);
        if (!edge) continue;
        if (!all) all = edge;
        else {
            CombineRgn(all, all, edge, RGN_OR);
            DeleteObject(edge);
        }
    }
    return all;
}

// Median of per-pair ratios (ours, peer, ours, peer, ...), min and max beside.
template <typename Ours, typename Peer> void Pairs(const char *name, int pairs, Ours ours, Peer peer)
{
    std::vector<double> ratios, times;
    for (int i = 0; i < pairs + 1; ++i) {
        double t0 = bench::NowMs();
        ours();
        double t1 = bench::NowMs();
        peer();
        double t2 = bench::NowMs();
        if (i == 0) continue; // warm-up pair
        ratios.push_back((t1 - t0) / (t2 - t1));
        times.push_back(t1 - t0);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(times.begin(), times.end());
    bench::Figure(name, times[times.size() / 2], "ms");
    std::printf("%s/one-path-or-one-by-one: %.3f (min %.3f, max %.3f)\n", name, ratios[ratios.size() / 2],
                ratios.front(), ratios.back());
    std::fflush(stdout);
}

} // namespace

// GDI painting the same 200-pixel ellipse straight from its path: what the
// builder costs beyond it is the price of knowing the exact pixel set.
void StrokeAndFillEllipse(Dib *surface, const RECT &box)
{
    HDC dc = surface->dc;
    const int saved = SaveDC(dc);
    const LOGBRUSH solid = {BS_SOLID, 0, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_INSIDEFRAME, 5, &solid, 0, nullptr);
    HBRUSH brush = CreateSolidBrush(0xFFFFFF);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    POINT e[13];
    EllipseBezierPoints(box.left, box.top, box.right, box.bottom, e);
    BeginPath(dc);
    PolyBezier(dc, e, 13);
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);
    RestoreDC(dc, saved);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Surfaces the size of the shape's box, as the draw operations make them.
int main()
{
    {
        Dib small = {};
        Dib::Create(&small, nullptr, 206, 206, nullptr, nullptr);
        PntShapeProps solid = Dashed(0, 5);
        solid.interiorStyle = 1;
        solid.interiorColor = 0xFFFFFF;
        const RECT box = {3, 3, 203, 203};
        std::vector<double> ratios;
        for (int i = 0; i < 41; ++i) {
            double t0 = bench::NowMs();
            CoreDeleteObject(Dib::DrawEllipseShape(&small, &solid, 3, 3, 203, 203), ZAR_HERE);
            double t1 = bench::NowMs();
            StrokeAndFillEllipse(&small, box);
            double t2 = bench::NowMs();
            if (i) ratios.push_back((t1 - t0) / (t2 - t1));
        }
        std::sort(ratios.begin(), ratios.end());
        bench::Figure("builder-ellipse-200-solid5",
                      bench::MedianMs([&] { CoreDeleteObject(Dib::DrawEllipseShape(&small, &solid, 3, 3, 203, 203), ZAR_HERE); }),
                      "ms");
        std::printf("builder-ellipse-200-solid5/stroke-and-fill-path: %.3f (min %.3f, max %.3f)\n",
                    ratios[ratios.size() / 2], ratios.front(), ratios.back());
        Dib::Free(&small);
    }

    Dib surface = {};
    Dib::Create(&surface, nullptr, 4001, 4001, nullptr, nullptr);
    const PntShapeProps dots = Dashed(2, 1);
    const RECT box = {0, 0, 4000, 4000};
    Pairs("border-ellipse-4000-dots", 5,
          [&] { CoreDeleteObject(Dib::DrawEllipseShape(&surface, &dots, 0, 0, 4000, 4000), ZAR_HERE); },
          [&] { DeleteObject(EllipseOnePath(&surface, dots, box)); });

    // Four times the outline: ours grows with it, the one path faster.
    const RECT big = {0, 0, 16000, 16000};
    Pairs("border-ellipse-16000-dots", 1,
          [&] { CoreDeleteObject(Dib::DrawEllipseShape(&surface, &dots, 0, 0, 16000, 16000), ZAR_HERE); },
          [&] { DeleteObject(EllipseOnePath(&surface, dots, big)); });

    const PntShapeProps dashes = Dashed(1, 1);
    struct Outline {
        const char *name;
        int outer, inner, pairs;
    } stars[] = {
        {"border-polygon-10000-r200", 200, 190, 3},  // edges of about 10 pixels
        {"border-polygon-10000-r1000", 1000, 900, 1}, // edges of about 100 pixels
    };
    for (const Outline &s : stars) {
        Dib::Create(&surface, nullptr, 2 * s.outer + 1, 2 * s.outer + 1, nullptr, nullptr);
        const std::vector<POINT> star = Star(10000, s.outer, s.outer, s.outer, s.inner);
        Pairs(s.name, s.pairs,
              [&] { CoreDeleteObject(Dib::DrawPolygonShape(&surface, &dashes, star.data(), 10000), ZAR_HERE); },
              [&] { DeleteObject(EdgesOneByOne(&surface, dashes, star)); });
    }
    Dib::Free(&surface);
    return 0;
}
