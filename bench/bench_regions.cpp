// Region figures through the exports: V_PntRegionPolygon with 100,000
// random self-crossing points (GDI's CreatePolygonRgn, as the peer, only on
// 1,000 points: its cost grows about as n^2.7 on such polygons), and
// V_PntRegionScale and V_PntRegionTranslate on checkerboard regions of
// 10,000 and 400,000 rectangles, with GDI's own transform of the region
// data (ExtCreateRegion with the XFORM) as the peer on 10,000; and
// TransformRegion itself on the checkerboard of 400,000 rectangles, scaled
// by 2 and moved (transform-region-400k-x2, -move: one warm-up, then the
// median of the calls; the region's copy is made untimed).
#include "BenchSupport.h"

#include "VRegion.h"

#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

using bench::Fail;

std::vector<POINT> RandomPoints(int count, int box)
{
    std::vector<POINT> points(static_cast<size_t>(count));
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (POINT &p : points) p = {LONG(next() % unsigned(box)), LONG(next() % unsigned(box))};
    return points;
}

// columns x rows cells of one pixel times cell, every other one set: bands
// of `columns` rectangles.
HRGN Checkerboard(int columns, int rows, int cell)
{
    std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + sizeof(RECT) * size_t(columns > rows ? columns : rows));
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    auto *rects = reinterpret_cast<RECT *>(data->Buffer);
    auto make = [&](int n, bool vertical) {
        data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(n), 0, {}};
        for (int i = 0; i < n; ++i)
            rects[i] = vertical ? RECT{2 * i * cell, 0, (2 * i + 1) * cell, 2 * rows * cell}
                                : RECT{0, 2 * i * cell, 2 * columns * cell, (2 * i + 1) * cell};
        return ExtCreateRegion(nullptr, DWORD(buffer.size()), data);
    };
    HRGN v = make(columns, true), hz = make(rows, false);
    CombineRgn(v, v, hz, RGN_XOR);
    DeleteObject(hz);
    return v;
}

HRGN Copy(HRGN region)
{
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    return copy;
}

int BenchPolygon(PaintHandle *h)
{
    bool ok = true;
    auto polygon = [&](const std::vector<POINT> &points) {
        HRGN r = nullptr;
        ok &= V_PntRegionPolygon(h, nullptr, points.data(), int(points.size()), &r) == PNT_SUCCESS;
        if (r) DeleteObject(r);
    };
    std::vector<POINT> many = RandomPoints(100000, 1000);
    bench::Figure("region-polygon-100000-random", bench::MedianMs([&] { polygon(many); }, 3, 1), "ms");
    std::vector<POINT> few = RandomPoints(1000, 1000);
    bench::PairedRatio("region-polygon-1000-random", "CreatePolygonRgn-1000-random", [&] { polygon(few); }, [&] {
        DeleteObject(CreatePolygonRgn(few.data(), int(few.size()), WINDING));
    }, 3);
    return ok ? 0 : Fail("V_PntRegionPolygon failed");
}

int BenchTransforms(PaintHandle *h)
{
    bool ok = true;
    auto scale = [&](HRGN source) {
        HRGN r = Copy(source);
        ok &= V_PntRegionScale(h, 200, 200, PNT_SCALE_ANCHOR_LEFT | PNT_SCALE_ANCHOR_TOP, &r) == PNT_SUCCESS;
        DeleteObject(r);
    };
    auto translate = [&](HRGN source) {
        HRGN r = Copy(source);
        ok &= V_PntRegionTranslate(h, 9, -4, &r) == PNT_SUCCESS;
        DeleteObject(r);
    };
    HRGN medium = Checkerboard(100, 50, 1), large = Checkerboard(500, 400, 1);
    const XFORM x2 = {2, 0, 0, 2, 0, 0};
    std::vector<BYTE> data(GetRegionData(medium, 0, nullptr));
    GetRegionData(medium, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
    bench::PairedRatio("region-scale-10000-rects", "ExtCreateRegion-10000-rects", [&] { scale(medium); }, [&] {
        DeleteObject(ExtCreateRegion(&x2, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data())));
    }, 3);
    bench::Figure("region-scale-400000-rects", bench::MedianMs([&] { scale(large); }, 3, 1), "ms");
    bench::Figure("region-translate-400000-rects", bench::MedianMs([&] { translate(large); }, 3, 1), "ms");

    const XFORM move = {1, 0, 0, 1, 9, -4};
    for (const XFORM *x : {&x2, &move}) {
        std::vector<double> times;
        for (int i = 0; i < 6; ++i) {
            HRGN r = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE); // the library's own, as TransformRegion expects
            CombineRgn(r, large, nullptr, RGN_COPY);
            const double t0 = bench::NowMs();
            ok &= TransformRegion(&r, x) == 1;
            if (i > 0) times.push_back(bench::NowMs() - t0);
            CoreDeleteObject(r, ZAR_HERE);
        }
        std::sort(times.begin(), times.end());
        bench::Figure(x == &x2 ? "transform-region-400k-x2" : "transform-region-400k-move", times[times.size() / 2],
                      "ms");
    }
    DeleteObject(medium);
    DeleteObject(large);
    return ok ? 0 : Fail("a region transform failed");
}

} // namespace

int main()
{
    PaintHandle *h = nullptr;
    if (V_PntInit(&h) != PNT_SUCCESS) return Fail("cannot make a paint handle");
    BitmapRecord target = {};
    if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, 1000, 1000, 24, 1, nullptr, 1, nullptr, 0) != 1)
        return Fail("cannot make the target");
    if (V_PntSetMetrics(h, 0, &target, nullptr) != PNT_SUCCESS) return Fail("cannot attach the target");
    int status = BenchPolygon(h) | BenchTransforms(h);
    V_PntFree(h);
    CoreFreeBitmap(&target);
    return status;
}
