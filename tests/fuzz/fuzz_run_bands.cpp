// The region builder's first step (RunBands.h): random rows of runs, in any
// order and through both ways in (whole rows and single runs), over a
// 64 x 64 grid. The rectangles put out must cover exactly the pixels of the
// runs, no more rectangles than non-empty runs came in, none empty; a sink
// that refuses a rectangle, or memory that runs out, stops the output there
// and is reported, never overrun.
#include <vector>

#include "FuzzInput.h"
#include "RunBands.h"

long fuzzAllocationsLeft = -1;

namespace {

const int kSide = 64;

struct Grid {
    std::vector<int> cover = std::vector<int>(kSide * kSide, 0);
    long long puts = 0, refuseAfter = -1;
    bool refused = false;
    bool Put(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        FUZZ_CHECK(!refused, "a rectangle after the sink refused one");
        FUZZ_CHECK(l < r && t < b, "empty rectangle (%d, %d, %d, %d)", l, t, r, b);
        FUZZ_CHECK(l >= 0 && r <= kSide && t >= 0 && b <= kSide, "rectangle (%d, %d, %d, %d) off the grid", l, t, r, b);
        if (refuseAfter >= 0 && puts >= refuseAfter) {
            refused = true;
            return false;
        }
        ++puts;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) ++cover[size_t(y * kSide + x)];
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Grid grid;
    const uint8_t mode = in.U8();
    if (mode & 1) grid.refuseAfter = in.In(0, 16);
    const long allocations = mode & 2 ? long(in.In(0, 6)) : -1;
    std::vector<int> want(kSide * kSide, 0); // how often each pixel was added
    long long runsIn = 0;
    fuzzAllocationsLeft = allocations;
    {
        view::RunBands<int32_t, FuzzBuffer, Grid> bands(grid);
        int32_t y = 0;
        for (int step = 0; step < 200 && in.More(); ++step) {
            const uint8_t what = in.U8();
            // Mostly the next row down, as the scans give them; sometimes a jump.
            y = what & 0x80 ? int32_t(in.In(0, kSide - 1)) : (y + (what & 0x40 ? 0 : 1)) % kSide;
            int32_t runs[2 * 8];
            const int count = what & 7;
            for (int i = 0; i < count; ++i) {
                runs[2 * i] = int32_t(in.In(0, kSide));
                runs[2 * i + 1] = int32_t(in.In(0, kSide));
            }
            if (what & 0x20) {
                for (int i = 0; i < count; ++i) bands.AddRun(y, runs[2 * i], runs[2 * i + 1]);
            } else {
                bands.AddRow(y, runs, count, 2);
            }
            for (int i = 0; i < count; ++i) {
                if (runs[2 * i] >= runs[2 * i + 1]) continue;
                ++runsIn;
                for (int x = runs[2 * i]; x < runs[2 * i + 1]; ++x) ++want[size_t(y * kSide + x)];
            }
            if ((what & 0x18) == 0x18) bands.CloseRow();
        }
        bands.CloseRow();
        bands.FlushBand();
        const bool stopped = grid.refused || allocations >= 0;
        if (!stopped) FUZZ_CHECK(bands.Ready(), "failed with memory to spare and a willing sink");
        if (grid.refused) FUZZ_CHECK(!bands.Ready(), "a refused rectangle not reported");
        fuzzAllocationsLeft = -1;
        if (!bands.Ready()) return 0;
    }
    FUZZ_CHECK(grid.puts <= runsIn, "%lld rectangles from %lld runs", grid.puts, runsIn);
    // Rows may repeat (the region is their union): a pixel is covered or not.
    for (int i = 0; i < kSide * kSide; ++i)
        FUZZ_CHECK((grid.cover[size_t(i)] > 0) == (want[size_t(i)] > 0), "pixel (%d, %d): %d rectangles, %d runs",
                   i % kSide, i / kSide, grid.cover[size_t(i)], want[size_t(i)]);
    return 0;
}
