// Region transform figures: TransformRegion (the library's rebuild of a GDI
// region under a scaling or moving world transform, used by V_PntRegionScale
// and V_PntRegionTranslate) against GDI's own ExtCreateRegion with the same
// transform on the same region data, whose cost grows with the square of the
// rectangle count; and the library's alone on a region too large for the
// peer. The regions are checkerboards: bands of one-cell rectangles.
#include "BenchSupport.h"

#include "Checkerboard.h"

#include "VRegion.h"
#include "Zarcore.h"

namespace {

// The library's own copy of region, for TransformRegion to consume.
HRGN TrackedCopy(HRGN region)
{
    HRGN copy = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    return copy;
}

} // namespace

int main()
{
    const XFORM twice = {2, 0, 0, 2, 0, 0}, moved = {1, 0, 0, 1, 9, -4};

    // 100 bands of 100 rectangles: both sides, interleaved.
    HRGN medium = Checkerboard(100, 50, 1);
    std::vector<BYTE> data(GetRegionData(medium, 0, nullptr));
    GetRegionData(medium, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
    HRGN mine = nullptr, theirs = nullptr;
    auto release = [&] {
        if (mine) CoreDeleteObject(mine, ZAR_HERE);
        if (theirs) DeleteObject(theirs);
        mine = theirs = nullptr;
    };
    const bench::Paired scaled = bench::MeasurePaired(
        [&] {
            release();
            mine = TrackedCopy(medium);
        },
        [&] { TransformRegion(&mine, &twice); },
        [&] { theirs = ExtCreateRegion(&twice, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data())); });
    release();
    DeleteObject(medium);
    bench::Report("region-scale-10000-rects", "ExtCreateRegion", scaled);

    // 800 bands of 500 rectangles: the library's side alone.
    HRGN large = Checkerboard(500, 400, 1);
    auto alone = [&](const XFORM &x) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            HRGN copy = TrackedCopy(large);
            const double start = bench::NowMs();
            TransformRegion(&copy, &x);
            times.push_back(bench::NowMs() - start);
            CoreDeleteObject(copy, ZAR_HERE);
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    bench::Figure("region-scale-400000-rects", alone(twice), "ms");
    bench::Figure("region-move-400000-rects", alone(moved), "ms");
    DeleteObject(large);
    return 0;
}
