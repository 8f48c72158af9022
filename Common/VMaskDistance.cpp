// V_PntMaskGrow and V_PntMaskFeather: the mask's selection (pixels held at
// least half) and the exact Euclidean distances from it (MaskDistance.h),
// split over the worker threads for large masks (the results are those of
// one thread: every column and row is worked whole by one task).
#include <math.h>
#include <string.h>
#include <stdint.h>

#include "MaskDistance.h"
#include "SoftMask.h"
#include "VMask.h"
#include "Workers.h"

namespace {

// From a million pixels the workers pay: a 1024 x 1024 transform takes
// about 10 ms on one thread, waking the workers 0.15 ms.
const long long kThreadedPixels = 1 << 20;

// The tasks a transform of g splits into (1 on one thread).
int Tasks(const distance::Grid &g)
{
    const int use = WorkerUse();
    const long long pixels = (long long)g.w * g.h;
    const bool threaded = use == WORKERS_ALWAYS || (use != WORKERS_OFF && pixels >= kThreadedPixels);
    int n = threaded ? 2 * WorkerCount() : 1;
    if (n > g.h) n = g.h;
    if (n > g.w) n = g.w;
    return n < 1 ? 1 : n;
}

// What one operation holds; released on every path.
struct Work {
    SoftMask *mask = nullptr;
    uint16_t *column[2] = {nullptr, nullptr};
    BYTE *rows = nullptr; // per task: the row's squared distances (two) and the envelope's scratch
    ~Work()
    {
        SoftMask::Free(mask);
        for (uint16_t *c : column)
            if (c) CoreFreeMemory(c, ZAR_HERE);
        if (rows) CoreFreeMemory(rows, ZAR_HERE);
    }
};

// The mask's pixels in a box grown by margin on every side (zero outside
// the old box), as work.mask; false without memory or past the size limit.
bool GrownCopy(const SoftMask &m, int margin, Work &work)
{
    const long long w = (long long)m.width + 2 * margin, h = (long long)m.height + 2 * margin;
    if (w * h > (1LL << 28)) return false;
    work.mask = SoftMask::New(m.left - margin, m.top - margin, int(w), int(h));
    if (!work.mask) return false;
    // By bands of rows, on the workers for a large mask (the pages fault in
    // apart, see Transform).
    const distance::Grid g = {work.mask->bits, int(w), int(h), false, false};
    const int n = Tasks(g);
    auto copy = [&](int t) {
        for (int y = int(h * t / n); y < int(h * (t + 1) / n); ++y) {
            BYTE *row = work.mask->bits + size_t(y) * work.mask->width;
            const int from = y - margin;
            if (from < 0 || from >= m.height) memset(row, 0, size_t(w));
            else {
                memset(row, 0, size_t(margin));
                memcpy(row + margin, m.bits + size_t(from) * m.width, size_t(m.width));
                memset(row + margin + m.width, 0, size_t(margin));
            }
        }
    };
    RunTasks(n, copy);
    return true;
}

// Runs the column passes of the grids (one or two over the same bits), then
// row(y, squared[0], squared[1]) for every row with that row's squared
// distances (exact up to reach^2, above it beyond), split over n tasks. The rows may write the mask's bits: the
// columns have been read by then. False without memory.
// count 2: the grids of feathering, whose columns one pass makes together
// into one buffer (ColumnPassBoth).
template <typename Row> bool Transform(Work &work, const distance::Grid *grids, int count, int reach, Row row)
{
    const int buffers = count == 2 ? 1 : count;
    const distance::Grid &g = grids[0];
    const DWORD pixels = DWORD(g.w) * DWORD(g.h);
    const int n = Tasks(g);
    for (int i = 0; i < buffers; ++i) {
        work.column[i] = static_cast<uint16_t *>(CoreAllocMemory(pixels, sizeof(uint16_t), ZAR_HERE));
        if (!work.column[i]) return false;
    }
    if (count == 2) work.column[1] = nullptr;
    const size_t perTask = size_t(2) * (g.w + 2) * 4 + size_t(4) * (g.w + 2) * 8 + size_t(g.w + 2) * 2;
    work.rows = static_cast<BYTE *>(CoreAllocMemory(DWORD(n), DWORD(perTask), ZAR_HERE));
    if (!work.rows) return false;
    // Fresh pages are faulted in by bands of rows first: the column passes
    // touch every row at once, and their faults on the same page tables
    // wait for each other (measured: 40 ms for the columns of a 4224-square
    // grid on 16 tasks, 3 ms once the pages are in).
    auto touch = [&](int t) {
        const size_t a = size_t((long long)g.h * t / n) * g.w, b = size_t((long long)g.h * (t + 1) / n) * g.w;
        for (int i = 0; i < buffers; ++i) memset(work.column[i] + a, 0, (b - a) * sizeof(uint16_t));
    };
    RunTasks(n, touch);
    auto columns = [&](int t) {
        const int x0 = int((long long)g.w * t / n), x1 = int((long long)g.w * (t + 1) / n);
        if (count == 2) distance::ColumnPassBoth(g.bits, g.w, g.h, x0, x1, work.column[0]);
        else distance::ColumnPass(g, x0, x1, work.column[0]);
    };
    RunTasks(n, columns);
    auto rows = [&](int t) {
        BYTE *mine = work.rows + size_t(t) * perTask;
        uint32_t *squared[2] = {reinterpret_cast<uint32_t *>(mine), reinterpret_cast<uint32_t *>(mine) + (g.w + 2)};
        int64_t *scratch = reinterpret_cast<int64_t *>(mine + size_t(2) * (g.w + 2) * 4);
        for (int y = int((long long)g.h * t / n); y < int((long long)g.h * (t + 1) / n); ++y) {
            for (int i = 0; i < count; ++i) distance::RowPass(grids[i], work.column[0], y, reach, squared[i], scratch);
            row(y, squared[0], squared[1]);
        }
    };
    RunTasks(n, rows);
    return true;
}

// The new pixels and box move into the host's mask.
void Replace(SoftMask *m, Work &work)
{
    CoreFreeMemory(m->bits, ZAR_HERE);
    *m = *work.mask;
    work.mask->bits = nullptr;
}

} // namespace

int MaskGrow(PntMask *handle, int pixels)
{
    SoftMask *m = LiveMask(handle);
    if (!m || pixels < -4096 || pixels > 4096) return PNT_ERR_INVALID_PARAMETER;
    if (pixels == 0 || m->width == 0 || m->height == 0) return PNT_SUCCESS;
    const bool grow = pixels > 0;
    const long long r = grow ? pixels : -(long long)pixels;
    // The work is done on a copy, so a failure changes nothing.
    Work work;
    if (!GrownCopy(*m, grow ? int(r) : 0, work)) return PNT_ERR_FAILED;
    BYTE *bits = work.mask->bits;
    const int w = work.mask->width;
    const distance::Grid g = {bits, w, work.mask->height, !grow, !grow};
    const uint32_t reach = uint32_t(r * r);
    const BYTE set = grow ? 255 : 0;
    const bool done = Transform(work, &g, 1, int(r), [&](int y, const uint32_t *squared, const uint32_t *) {
        BYTE *row = bits + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            if (squared[x] <= reach) row[x] = set;
    });
    if (!done) return PNT_ERR_FAILED;
    Replace(m, work);
    return PNT_SUCCESS;
}

int MaskFeather(PntMask *handle, int radius)
{
    SoftMask *m = LiveMask(handle);
    if (!m || radius < 1 || radius > 4096) return PNT_ERR_INVALID_PARAMETER;
    if (m->width == 0 || m->height == 0) return PNT_SUCCESS;
    // Four sigmas out the profile is below 1/255 of a level.
    const double sigma = radius / 2.0;
    Work work;
    if (!GrownCopy(*m, 2 * radius, work)) return PNT_ERR_FAILED;
    BYTE *bits = work.mask->bits;
    const int w = work.mask->width, h = work.mask->height;
    // The profile by squared distance, while the distances stay within the
    // four sigmas where it changes; beyond it is 0 or 255.
    const double limit = 4 * sigma + 1;
    const uint32_t entries = uint32_t(limit * limit) + 2;
    BYTE *profile = static_cast<BYTE *>(CoreAllocMemory(entries, 2, ZAR_HERE));
    if (!profile) return PNT_ERR_FAILED;
    BYTE *inner = profile, *outer = profile + entries;
    for (uint32_t s = 0; s < entries; ++s) {
        const double d = sqrt(double(s)) - 0.5; // the edge lies half a pixel before the nearest other pixel
        inner[s] = BYTE(floor(255 * 0.5 * erfc(-d / (sigma * sqrt(2.0))) + 0.5));
        outer[s] = BYTE(floor(255 * 0.5 * erfc(d / (sigma * sqrt(2.0))) + 0.5));
    }
    // Distances to the selection (for the pixels outside it) and to what lies
    // outside it (for those inside, the box's outside counting as outside).
    const distance::Grid grids[2] = {{bits, w, h, false, false}, {bits, w, h, true, true}};
    const bool done = Transform(work, grids, 2, int(limit) + 1, [&](int y, const uint32_t *toInside, const uint32_t *toOutside) {
        BYTE *row = bits + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const bool inside = row[x] >= 128;
            const uint32_t s = inside ? toOutside[x] : toInside[x];
            row[x] = s < entries ? (inside ? inner[s] : outer[s]) : inside ? 255 : 0;
        }
    });
    CoreFreeMemory(profile, ZAR_HERE);
    if (!done) return PNT_ERR_FAILED;
    Replace(m, work);
    return PNT_SUCCESS;
}
