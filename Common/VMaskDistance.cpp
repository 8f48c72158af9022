// V_PntMaskGrow and V_PntMaskFeather: the mask's selection (pixels held at
// least half) and the exact Euclidean distances from it (DistanceTransform.h,
// read as bytes), with the erf ramp of Feather.h, split over the worker
// threads for large masks (the results are those of one thread: every
// column and row is worked whole by one task).
#include <math.h>
#include <string.h>
#include <stdint.h>

#include "DistanceTransform.h"
#include "Feather.h"
#include "SoftMask.h"
#include "VMask.h"
#include "Workers.h"

namespace {

// From a million pixels the workers pay: a 1024 x 1024 transform takes
// about 10 ms on one thread, waking the workers 0.15 ms.
const long long kThreadedPixels = 1 << 20;

// The tasks a transform of g splits into (1 on one thread).
int Tasks(const dt::ByteRows &g)
{
    const int use = WorkerUse();
    const long long pixels = (long long)g.width * g.height;
    const bool threaded = use == WORKERS_ALWAYS || (use != WORKERS_OFF && pixels >= kThreadedPixels);
    int n = threaded ? 2 * WorkerCount() : 1;
    if (n > g.height) n = g.height;
    if (n > g.width) n = g.width;
    return n < 1 ? 1 : n;
}

// What one operation holds; released on every path.
struct Work {
    SoftMask *mask = nullptr;
    uint16_t *column = nullptr;
    BYTE *rows = nullptr; // per task: the row's squared distances and the envelope's scratch
    ~Work()
    {
        SoftMask::Free(mask);
        if (column) CoreFreeMemory(column, ZAR_HERE);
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
    const int n = Tasks({work.mask->bits, int(w), int(h)});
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

// Runs the column pass of t, then row(y, squared) for every row with that
// row's squared distances (as dt::Pass::Row), split over the tasks. The rows
// may write the mask's bits: the columns have been read by then. False
// without memory.
template <typename Row> bool Transform(Work &work, const dt::Pass<dt::ByteRows, uint16_t> &t, Row row)
{
    const dt::ByteRows &g = t.mask;
    const DWORD pixels = DWORD(g.width) * DWORD(g.height);
    const int n = Tasks(g);
    work.column = static_cast<uint16_t *>(CoreAllocMemory(pixels, sizeof(uint16_t), ZAR_HERE));
    if (!work.column) return false;
    const size_t perTask = (dt::RowInts(g.width) + size_t(g.width)) * sizeof(int32_t);
    work.rows = static_cast<BYTE *>(CoreAllocMemory(DWORD(n), DWORD(perTask), ZAR_HERE));
    if (!work.rows) return false;
    // Fresh pages are faulted in by bands of rows first: the column pass
    // touches every row at once, and its faults on the same page tables
    // wait for each other (measured: 40 ms for the columns of a 4224-square
    // grid on 16 tasks, 3 ms once the pages are in).
    auto touch = [&](int t) {
        const size_t a = size_t((long long)g.height * t / n) * g.width, b = size_t((long long)g.height * (t + 1) / n) * g.width;
        memset(work.column + a, 0, (b - a) * sizeof(uint16_t));
    };
    RunTasks(n, touch);
    auto columns = [&](int task) {
        t.Columns(0, g.height, int((long long)g.width * task / n), int((long long)g.width * (task + 1) / n), work.column);
    };
    RunTasks(n, columns);
    auto rows = [&](int task) {
        int32_t *ints = reinterpret_cast<int32_t *>(work.rows + size_t(task) * perTask);
        int32_t *squared = ints + dt::RowInts(g.width);
        for (int y = int((long long)g.height * task / n); y < int((long long)g.height * (task + 1) / n); ++y) {
            t.Row(y, work.column + size_t(y) * g.width, ints, squared);
            row(y, static_cast<const int32_t *>(squared));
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
    const int r = grow ? pixels : -pixels;
    // The work is done on a copy, so a failure changes nothing.
    Work work;
    if (!GrownCopy(*m, grow ? r : 0, work)) return PNT_ERR_FAILED;
    BYTE *bits = work.mask->bits;
    const int w = work.mask->width;
    // Shrinking works from the unselected pixels and the box's outside.
    const dt::Pass<dt::ByteRows, uint16_t> t = {{bits, w, work.mask->height}, grow ? dt::kToSet : dt::kToClear, !grow, r};
    const int32_t reach = r * r;
    const BYTE set = grow ? 255 : 0;
    const bool done = Transform(work, t, [&](int y, const int32_t *squared) {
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
    // Four sigmas out (sigma = radius / 2) the ramp is below 1/255 of a
    // level: the distances are wanted to half a pixel beyond.
    const int limit = 2 * radius + 2;
    Work work;
    if (!GrownCopy(*m, 2 * radius, work)) return PNT_ERR_FAILED;
    BYTE *bits = work.mask->bits;
    const int w = work.mask->width, h = work.mask->height;
    const uint32_t entries = uint32_t(limit) * uint32_t(limit) + 2;
    BYTE *profile = static_cast<BYTE *>(CoreAllocMemory(entries, 2, ZAR_HERE));
    if (!profile) return PNT_ERR_FAILED;
    BYTE *inner = profile, *outer = profile + entries;
    feather::Levels(radius / 2.0, limit, inner, outer);
    // Each pixel's distance to the other side: to the selection for the
    // pixels outside it, to what lies outside it (the box's outside
    // counting as outside) for those inside.
    const dt::Pass<dt::ByteRows, uint16_t> t = {{bits, w, h}, dt::kToOther, true, limit};
    const bool done = Transform(work, t, [&](int y, const int32_t *squared) {
        BYTE *row = bits + size_t(y) * w;
        for (int x = 0; x < w; ++x) row[x] = row[x] >= 128 ? inner[squared[x]] : outer[squared[x]];
    });
    CoreFreeMemory(profile, ZAR_HERE);
    if (!done) return PNT_ERR_FAILED;
    Replace(m, work);
    return PNT_SUCCESS;
}
