// Flood figures: V_PntRegionSurface, V_PntFillSurface and
// V_PntFillColorReplace on 24-bit target bitmaps — uniform canvases and
// generated mazes — and, as the peer on the same pixels, GDI's ExtFloodFill
// with FLOODFILLSURFACE where wine's can finish (its cost grows with the
// square of an irregular area, so only on the uniform canvases and the 512
// maze).
//
// The maze is a perfect maze (depth-first, so its corridors are long and
// winding) of one-pixel walls and corridors kCorridor pixels wide: one
// connected, irregular area with many runs per row. Walls are black,
// corridors white; every fill paints red and the target is restored before
// each timed run (untimed). The exports get no display DC (a host without a
// view), so the figures are the search and the paint alone.
#include "BenchSupport.h"

#include <psapi.h>

#include <cstdint>
#include <cstring>

#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

const int kCorridor = 3; // pixels; walls are 1
const int kPitch = kCorridor + 1;
const COLORREF kWall = RGB(0, 0, 0), kOpen = RGB(255, 255, 255), kPaint = RGB(255, 0, 0);

int Fail(const char *what)
{
    std::fprintf(stderr, "bench_flood: %s\n", what);
    return 1;
}

// A maze of cells; each cell records whether its right and lower walls are open.
struct Maze {
    int cells = 0; // per side
    std::vector<uint8_t> open;

    explicit Maze(int size)
    {
        cells = (size - 1) / kPitch;
        open.assign(size_t(cells) * cells, 0);
        std::vector<uint8_t> seen(open.size(), 0);
        std::vector<int> stack = {0};
        seen[0] = 1;
        unsigned rng = 12345;
        while (!stack.empty()) {
            int c = stack.back(), cx = c % cells, cy = c / cells;
            int next[4], n = 0;
            if (cx > 0 && !seen[c - 1]) next[n++] = c - 1;
            if (cx + 1 < cells && !seen[c + 1]) next[n++] = c + 1;
            if (cy > 0 && !seen[c - cells]) next[n++] = c - cells;
            if (cy + 1 < cells && !seen[c + cells]) next[n++] = c + cells;
            if (!n) {
                stack.pop_back();
                continue;
            }
            rng = rng * 1664525u + 1013904223u;
            int d = next[(rng >> 16) % unsigned(n)];
            if (d == c + 1) open[c] |= 1;
            if (d == c - 1) open[d] |= 1;
            if (d == c + cells) open[c] |= 2;
            if (d == c - cells) open[d] |= 2;
            seen[d] = 1;
            stack.push_back(d);
        }
    }

    bool Open(int x, int y) const
    {
        if (x < 1 || y < 1) return false;
        int cx = (x - 1) / kPitch, cy = (y - 1) / kPitch, ix = (x - 1) % kPitch, iy = (y - 1) % kPitch;
        if (cx >= cells || cy >= cells) return false;
        uint8_t o = open[size_t(cy) * cells + cx];
        if (ix < kCorridor && iy < kCorridor) return true;
        if (ix == kCorridor && iy < kCorridor) return o & 1;
        if (iy == kCorridor && ix < kCorridor) return o & 2;
        return false;
    }
};

void PutRgb(BYTE *p, COLORREF c)
{
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
}

// Writes the canvas (uniform when maze is null) into 24-bit rows.
void Render(BYTE *bits, int stride, int size, const Maze *maze)
{
    for (int y = 0; y < size; ++y) {
        BYTE *row = bits + ptrdiff_t(y) * stride;
        for (int x = 0; x < size; ++x) PutRgb(row + 3 * x, !maze || maze->Open(x, y) ? kOpen : kWall);
    }
}

// Median of runs timed calls of op, each after an untimed reset.
template <typename R, typename F> double Timed(int runs, R reset, F op)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        reset();
        double start = bench::NowMs();
        op();
        times.push_back(bench::NowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double PeakMiB(bool workingSet)
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
    return double(workingSet ? pmc.PeakWorkingSetSize : pmc.PeakPagefileUsage) / (1024.0 * 1024.0);
}

struct Case {
    int size;
    bool maze;
    double fill = 0, region = 0, replace = 0, peer = 0;
    char name[64] = {};
};

// Our exports on one canvas: the two fills and/or the region (the 4096 regions
// are measured after the peak memory of the 4096 fills was read).
int RunOurs(Case &c, PaintHandle *h, bool fills, bool region)
{
    BitmapRecord target = {};
    if (CoreCreateBitmap(&target, 168, 1, c.size, c.size, 24, 1, nullptr, 1, nullptr, 0) != 1)
        return Fail("cannot make the target");
    int stride = 0;
    BYTE *bits = CoreGetBits(&target, &stride);
    Maze *maze = c.maze ? new Maze(c.size) : nullptr;
    if (V_PntSetMetrics(h, 0, &target, nullptr) != PNT_SUCCESS) return Fail("cannot attach the target");
    PntFillProps props = {};
    props.size = sizeof props;
    V_PntGetProperty(h, PntGroupFill, &props);
    props.mask = PNT_FILL_MASK_COLOR;
    props.fillColor = kPaint;
    V_PntSetProperty(h, PntGroupFill, &props);

    POINT seed = c.maze ? POINT{1, 1} : POINT{c.size / 2, c.size / 2};
    auto reset = [&] { Render(bits, stride, c.size, maze); };
    int runs = c.size >= 4096 ? 5 : 9;
    bool ok = true;
    if (fills) {
        c.fill = Timed(runs, reset, [&] { ok &= V_PntFillSurface(h, nullptr, &seed) == PNT_SUCCESS; });
        c.replace = Timed(runs, reset, [&] { ok &= V_PntFillColorReplace(h, nullptr, kOpen) == PNT_SUCCESS; });
    }
    if (region) {
        reset();
        c.region = Timed(runs, [] {}, [&] {
            HRGN r = nullptr;
            ok &= V_PntRegionSurface(h, nullptr, &seed, &r) == PNT_SUCCESS;
            if (r) DeleteObject(r); // the host's region, out of the kernel's tracking
        });
    }
    V_PntSetMetrics(h, 0, nullptr, nullptr);
    delete maze;
    CoreFreeBitmap(&target);
    return ok ? 0 : Fail("an export failed");
}

// ExtFloodFill on a DIB section holding the same pixels.
int RunPeer(Case &c)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = c.size;
    bi.bmiHeader.biHeight = -c.size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void *pixels = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dib || !dc) return Fail("cannot make the peer's surface");
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    HBRUSH brush = CreateSolidBrush(kPaint);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    int stride = (c.size * 3 + 3) & ~3;
    Maze *maze = c.maze ? new Maze(c.size) : nullptr;
    POINT seed = c.maze ? POINT{1, 1} : POINT{c.size / 2, c.size / 2};
    auto reset = [&] {
        GdiFlush();
        Render(static_cast<BYTE *>(pixels), stride, c.size, maze);
    };
    int runs = c.maze ? 3 : 5;
    c.peer = Timed(runs, reset, [&] {
        ExtFloodFill(dc, seed.x, seed.y, kOpen, FLOODFILLSURFACE);
        GdiFlush();
    });
    delete maze;
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    DeleteObject(brush);
    DeleteDC(dc);
    DeleteObject(dib);
    return 0;
}

// As bench::Ratio, with enough digits for ratios far below 1.
void SmallRatio(const char *name, const char *peer, double ours, double theirs)
{
    std::printf("%s/%s: %.4f\n", name, peer, theirs > 0 ? ours / theirs : 0.0);
    std::fflush(stdout);
}

void Report(const Case &c)
{
    char name[96];
    std::snprintf(name, sizeof name, "fill-surface-%s", c.name);
    bench::Figure(name, c.fill, "ms");
    std::snprintf(name, sizeof name, "region-surface-%s", c.name);
    bench::Figure(name, c.region, "ms");
    std::snprintf(name, sizeof name, "fill-replace-%s", c.name);
    bench::Figure(name, c.replace, "ms");
    if (c.peer > 0) {
        std::snprintf(name, sizeof name, "ExtFloodFill-%s", c.name);
        bench::Figure(name, c.peer, "ms");
        std::snprintf(name, sizeof name, "fill-surface-%s", c.name);
        SmallRatio(name, "ExtFloodFill", c.fill, c.peer);
    }
}

} // namespace

int main()
{
    PaintHandle *h = nullptr;
    if (V_PntInit(&h) != PNT_SUCCESS) return Fail("cannot make a paint handle");
    Case cases[] = {{4096, false}, {4096, true}, {1024, false}, {512, true}, {1024, true}};
    for (Case &c : cases) std::snprintf(c.name, sizeof c.name, "%d-%s", c.size, c.maze ? "maze" : "uniform");

    // The 4096 fills first, so that the process peak is theirs.
    double before = PeakMiB(true);
    for (int i = 0; i < 2; ++i)
        if (RunOurs(cases[i], h, true, false)) return 1;
    double peak = PeakMiB(true), peakPrivate = PeakMiB(false);
    for (int i = 0; i < 2; ++i)
        if (RunOurs(cases[i], h, false, true)) return 1;
    for (int i = 2; i < 5; ++i)
        if (RunOurs(cases[i], h, true, true)) return 1;
    // The peer where wine's flood can finish.
    for (int i : {0, 2, 3})
        if (RunPeer(cases[i])) return 1;
    V_PntFree(h);

    for (const Case &c : cases) Report(c);
    bench::Ratio("fill-surface-maze-4096", "1024", cases[1].fill, cases[4].fill);
    bench::Figure("fill-surface-4096-peak-memory", peak, "MiB");
    bench::Figure("fill-surface-4096-peak-growth", peak - before, "MiB");
    bench::Figure("fill-surface-4096-peak-private-memory", peakPrivate, "MiB");
    bench::Figure("process-peak-before-4096", before, "MiB");
    return 0;
}
