// Flood figures on the canvases of Canvases.h (uniform, binary-tree maze,
// grey noise; tolerance 20, painting red), through the exports on a 24-bit
// target bitmap with no display DC (a host without a view: the search and
// the paint alone). Every timed call runs on a freshly drawn canvas (drawn
// untimed), after one warm-up call.
//
// Run plainly it prints:
//   region-surface-4096-maze: <ms>                V_PntRegionSurface
//   region-surface-4096-maze-search / -build: <ms>   its two halves apart
//                                                 (the colour search, and
//                                                 the GDI region from its runs)
//   region-surface-4096-maze-peak/region-data     the process's peak resident
//                                                 memory over the call, over
//                                                 the size of the region's data
//   fill-surface-4096-uniform/pass                the fill over one read+write
//                                                 pass of the canvas (interleaved),
//                                                 and -one-thread/pass with the
//                                                 fill's worker threads off
//   fill-replace-<canvas>-<size>: <ms>            V_PntFillColorReplace
//   search-surface-4096-<canvas>-argb/search-surface-4096-<canvas>
//                                                 the colour search of the
//                                                 surface fill on the same
//                                                 canvas as an opaque
//                                                 premultiplied 32-bit layer,
//                                                 against the 24-bit target's
//                                                 (interleaved)
// With --serve it is the wine side of the OpenCV peer (bench/opencv): it
// reads requests from stdin, one a line,
//   fill <canvas> <size>      -> "<ms>"   one timed V_PntFillSurface
//   fill1 <canvas> <size>     -> "<ms>"   the same fill on one thread (the
//                                         library's code linked in, its
//                                         worker threads off)
//   replace <canvas> <size>   -> "<ms>"   one timed V_PntFillColorReplace
//   check <canvas> <size>     -> "<hash>" the canvas after one fill
//   quit
// and answers one line each, so the native program can interleave its own
// runs with ours, pair by pair.
#include "BenchSupport.h"

#include <psapi.h>


#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "Canvases.h"
#include "ColorArea.h"
#include "PaintHandle.h"
#include "VFill.h"
#include "VPaint.h"
#include "Workers.h"
#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

const DWORD kTolerance = RGB(canvas::kTolerance, canvas::kTolerance, canvas::kTolerance);

using bench::Fail;

// The colour V_PntFillColorReplace replaces on each canvas: the seed's.
COLORREF ReplacedColor(canvas::Kind k)
{
    return k == canvas::kNoise ? RGB(130, 130, 130) : RGB(255, 255, 255);
}

// A paint handle with one target bitmap holding a canvas, its fill and
// region tools set to the canvases' tolerance and paint.
struct Target {
    PaintHandle *h = nullptr;
    BitmapRecord bitmap = {};
    BYTE *bits = nullptr;
    int stride = 0, size = 0;
    canvas::Kind kind = canvas::kUniform;
    POINT seed = {0, 0};

    bool Open(canvas::Kind k, int s)
    {
        if (h && k == kind && s == size) return true;
        Close();
        kind = k;
        size = s;
        if (V_PntInit(&h) != PNT_SUCCESS) return false;
        if (CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, s, s, 24, 1, nullptr, 1, nullptr, 0) != 1) return false;
        bits = CoreGetBits(&bitmap, &stride);
        if (!bits || V_PntSetMetrics(h, 0, &bitmap, nullptr) != PNT_SUCCESS) return false;
        PntFillProps fill = {};
        fill.size = sizeof fill;
        V_PntGetProperty(h, PntGroupFill, &fill);
        fill.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_UPPER_TOLERANCE | PNT_FILL_MASK_LOWER_TOLERANCE;
        fill.fillColor = RGB(canvas::kPaint[2], canvas::kPaint[1], canvas::kPaint[0]);
        fill.upperTolerance = fill.lowerTolerance = kTolerance;
        PntRegionProps region = {};
        region.size = sizeof region;
        V_PntGetProperty(h, PntGroupRegion, &region);
        region.mask = PNT_REGION_MASK_UPPER_TOLERANCE | PNT_REGION_MASK_LOWER_TOLERANCE;
        region.upperTolerance = region.lowerTolerance = kTolerance;
        if (V_PntSetProperty(h, PntGroupFill, &fill) != PNT_SUCCESS ||
            V_PntSetProperty(h, PntGroupRegion, &region) != PNT_SUCCESS)
            return false;
        int x, y;
        canvas::Seed(k, s, &x, &y);
        seed = {x, y};
        return true;
    }
    void Close()
    {
        if (h) {
            V_PntSetMetrics(h, 0, nullptr, nullptr);
            V_PntFree(h);
        }
        if (bitmap.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&bitmap);
        h = nullptr;
        bitmap = {};
        bits = nullptr;
    }
    ~Target() { Close(); }
    void Draw() { canvas::Render(kind, size, bits, stride); }

    // One call of each operation on a fresh canvas; the milliseconds of the
    // call alone (a negative value when it failed).
    double Fill()
    {
        Draw();
        const double t0 = bench::NowMs();
        const int r = V_PntFillSurface(h, nullptr, &seed);
        const double t = bench::NowMs() - t0;
        return r == PNT_SUCCESS ? t : -1;
    }
    double FillOnOneThread()
    {
        Draw();
        SetWorkerUse(WORKERS_OFF);
        const double t0 = bench::NowMs();
        const int r = VFill::FillSurface(h->context, nullptr, &seed);
        const double t = bench::NowMs() - t0;
        SetWorkerUse(WORKERS_AUTO);
        return r == PNT_SUCCESS ? t : -1;
    }
    double Replace()
    {
        Draw();
        const double t0 = bench::NowMs();
        const int r = V_PntFillColorReplace(h, nullptr, ReplacedColor(kind));
        const double t = bench::NowMs() - t0;
        return r == PNT_SUCCESS ? t : -1;
    }
};

// ---- The wine side of the OpenCV peer ------------------------------------

int Serve()
{
    Target t;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        char op[16] = {}, name[16] = {};
        int size = 0;
        canvas::Kind kind;
        if (std::sscanf(line, "%15s %15s %d", op, name, &size) < 1 || std::strcmp(op, "quit") == 0) break;
        double answer = -1;
        if (canvas::Parse(name, &kind) && size > 0 && t.Open(kind, size)) {
            if (std::strcmp(op, "fill") == 0) answer = t.Fill();
            else if (std::strcmp(op, "fill1") == 0) answer = t.FillOnOneThread();
            else if (std::strcmp(op, "replace") == 0) answer = t.Replace();
            else if (std::strcmp(op, "check") == 0 && t.Fill() >= 0)
                answer = double(canvas::Hash(t.bits, t.size, t.stride));
        }
        std::printf("%.6f\n", answer);
        std::fflush(stdout);
    }
    return 0;
}

// ---- Figures of our own ---------------------------------------------------

// The process's resident memory and its peak, in MiB. Measured first in the
// process, after the canvas is drawn, the peak over a call less the memory
// before it is the call's own peak. (Wine reads both from the kernel's
// VmRSS and VmHWM; its PeakPagefileUsage does not see memory the heap had
// reserved before, so it misses most of a call.)
double ResidentMiB(bool peak)
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
    return double(peak ? pmc.PeakWorkingSetSize : pmc.WorkingSetSize) / (1024.0 * 1024.0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// V_PntRegionSurface on the 4096 maze, first in the process so that the
// peak memory over its first call is its own; then its two halves apart,
// through the same internal steps the export runs.
int BenchRegion()
{
    Target t;
    if (!t.Open(canvas::kMaze, 4096)) return Fail("cannot set up the 4096 maze");
    t.Draw();
    bool ok = true;
    double dataBytes = 0;
    auto region = [&] {
        HRGN r = nullptr;
        const double t0 = bench::NowMs();
        ok &= V_PntRegionSurface(t.h, nullptr, &t.seed, &r) == PNT_SUCCESS;
        const double ms = bench::NowMs() - t0;
        if (r) {
            dataBytes = double(GetRegionData(r, 0, nullptr));
            DeleteObject(r); // the host's region, out of the kernel's tracking
        }
        return ms;
    };
    const double before = ResidentMiB(false);
    std::vector<double> times = {region()}; // the warm-up, and the peak's call
    const double peak = ResidentMiB(true) - before;
    times.clear();
    for (int i = 0; i < 5; ++i) times.push_back(region());
    bench::Figure("region-surface-4096-maze", Median(times), "ms");

    // The halves: the colour search, and the region from its selection.
    VPaint *ctx = t.h->context;
    ColorSearch q;
    q.kind = COLOR_AREA_SURFACE;
    q.ctx = ctx;
    q.dc = ctx->dc;
    q.area = {0, 0, t.size, t.size};
    q.seed = t.seed;
    q.upperTolerance = q.lowerTolerance = kTolerance;
    std::vector<double> search, build;
    for (int i = 0; i < 6; ++i) {
        ColorArea found;
        const double t0 = bench::NowMs();
        ok &= FindColorArea(q, &found) == 1;
        const double t1 = bench::NowMs();
        HRGN r = ColorAreaRegion(found);
        const double t2 = bench::NowMs();
        ok &= r != nullptr;
        if (r) CoreDeleteObject(r, ZAR_HERE);
        if (i == 0) continue; // warm-up
        search.push_back(t1 - t0);
        build.push_back(t2 - t1);
    }
    bench::Figure("region-surface-4096-maze-search", Median(search), "ms");
    bench::Figure("region-surface-4096-maze-build", Median(build), "ms");
    bench::Figure("region-surface-4096-maze-peak", peak, "MiB");
    bench::Figure("region-surface-4096-maze-region-data", dataBytes / (1024.0 * 1024.0), "MiB");
    bench::Ratio("region-surface-4096-maze-peak", "region-data", peak, dataBytes / (1024.0 * 1024.0));
    return ok ? 0 : Fail("the region failed");
}

// One read and one write of every byte of the canvas's rows, 16 at a time:
// the floor of any fill that looks at every pixel and paints it.
void ReadWritePass(BYTE *bits, int stride, int size)
{
    static volatile int zero = 0;
    const __m128i flip = _mm_set1_epi8(char(zero));
    const size_t bytes = size_t(size) * 3;
    for (int y = 0; y < size; ++y) {
        BYTE *row = bits + ptrdiff_t(y) * stride;
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            __m128i *p = reinterpret_cast<__m128i *>(row + i);
            _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), flip));
        }
        for (; i < bytes; ++i) row[i] ^= BYTE(zero);
    }
}

// A fill of the whole uniform canvas against one read+write pass over it,
// interleaved.
template <typename FillOnce> bench::PairRatios AgainstPass(Target &t, bool &ok, FillOnce fill)
{
    return bench::InterleavedTimes(
        [&] {
            const double ms = fill();
            ok &= ms >= 0;
            return ms;
        },
        [&] {
            t.Draw();
            const double t0 = bench::NowMs();
            ReadWritePass(t.bits, t.stride, t.size);
            return bench::NowMs() - t0;
        },
        7);
}

int BenchPass()
{
    Target t;
    if (!t.Open(canvas::kUniform, 4096)) return Fail("cannot set up the 4096 canvas");
    bool ok = true;
    const bench::PairRatios r = AgainstPass(t, ok, [&] { return t.Fill(); });
    bench::Figure("fill-surface-4096-uniform", r.oursMs, "ms");
    bench::Figure("read-write-pass-4096", r.peerMs, "ms");
    bench::PairRatio("fill-surface-4096-uniform", "pass", r);
    const bench::PairRatios one = AgainstPass(t, ok, [&] { return t.FillOnOneThread(); });
    bench::PairRatio("fill-surface-4096-uniform-one-thread", "pass", one);
    return ok ? 0 : Fail("the fill failed");
}

int BenchReplace()
{
    bool ok = true;
    for (int size : canvas::kSizes)
        for (canvas::Kind k : canvas::kKinds) {
            Target t;
            if (!t.Open(k, size)) return Fail("cannot set up a canvas");
            std::vector<double> times;
            for (int i = 0; i < (size >= 4096 ? 4 : 8); ++i) times.push_back(t.Replace());
            ok &= times.front() >= 0;
            times.erase(times.begin()); // warm-up
            char name[64];
            std::snprintf(name, sizeof name, "fill-replace-%s-%d", canvas::Name(k), size);
            bench::Figure(name, Median(times), "ms");
        }
    return ok ? 0 : Fail("a colour replace failed");
}

// The surface search on a premultiplied layer holding the canvas (alpha
// 255: the same selection) against the 24-bit target's.
int BenchLayerSearch()
{
    bool ok = true;
    for (canvas::Kind k : {canvas::kUniform, canvas::kMaze}) {
        Target t;
        if (!t.Open(k, 4096)) return Fail("cannot set up a canvas");
        t.Draw();
        PaintHandle *layer = nullptr;
        BitmapRecord bitmap = {};
        int stride = 0;
        BYTE *bits = nullptr;
        if (V_PntInit(&layer) != PNT_SUCCESS ||
            CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, t.size, t.size, 32, 1, nullptr, 1, nullptr, 0) != 1 ||
            !(bits = CoreGetBits(&bitmap, &stride)) || V_PntSetMetrics(layer, 0, &bitmap, nullptr) != PNT_SUCCESS ||
            V_PntSetTargetAlpha(layer, PNT_ALPHA_PREMULTIPLIED) != PNT_SUCCESS)
            return Fail("cannot set up the layer");
        for (int y = 0; y < t.size; ++y)
            for (int x = 0; x < t.size; ++x) {
                const BYTE *from = t.bits + ptrdiff_t(y) * t.stride + 3 * x;
                BYTE *to = bits + ptrdiff_t(y) * stride + 4 * x;
                to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
            }
        auto search = [&](VPaint *ctx) {
            ColorSearch q;
            q.kind = COLOR_AREA_SURFACE;
            q.ctx = ctx;
            q.dc = ctx->dc;
            q.area = {0, 0, t.size, t.size};
            q.seed = t.seed;
            q.upperTolerance = q.lowerTolerance = kTolerance;
            q.threads = true;
            ColorArea found;
            const double t0 = bench::NowMs();
            ok &= FindColorArea(q, &found) == 1;
            return bench::NowMs() - t0;
        };
        const bench::PairRatios r = bench::InterleavedTimes([&] { return search(layer->context); },
                                                            [&] { return search(t.h->context); }, 7);
        char name[64], peer[64];
        std::snprintf(name, sizeof name, "search-surface-4096-%s-argb", canvas::Name(k));
        std::snprintf(peer, sizeof peer, "search-surface-4096-%s", canvas::Name(k));
        bench::Figure(name, r.oursMs, "ms");
        bench::Figure(peer, r.peerMs, "ms");
        bench::PairRatio(name, peer, r);
        V_PntSetMetrics(layer, 0, nullptr, nullptr);
        V_PntFree(layer);
        CoreFreeBitmap(&bitmap);
    }
    return ok ? 0 : Fail("a search failed");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return Serve();
    if (argc > 1 && std::strcmp(argv[1], "layer") == 0) return BenchLayerSearch();
    int status = BenchRegion();
    status |= BenchPass();
    status |= BenchReplace();
    status |= BenchLayerSearch();
    return status;
}
