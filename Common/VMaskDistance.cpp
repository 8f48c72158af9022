// V_PntMaskGrow and V_PntMaskFeather: the mask's selection (pixels held at
// least half) and the exact Euclidean distances from it (MaskDistance.h),
// split over the worker threads for large masks (the results are those of
// one thread: every column and row is worked whole by one task).
#include <math.h>

#include "MaskDistance.h"
#include "SoftMask.h"
#include "VMask.h"
#include "Workers.h"

namespace {

// From a million pixels the workers pay: a 1024 x 1024 transform takes
// about 4 ms on one thread, waking the workers 0.15 ms.
const long long kThreadedPixels = 1 << 20;

// What one transform holds; released on every path.
struct Distances {
    int32_t *column = nullptr;
    int64_t *scratch = nullptr;
    uint32_t *squared = nullptr;
    ~Distances()
    {
        if (column) CoreFreeMemory(column, ZAR_HERE);
        if (scratch) CoreFreeMemory(scratch, ZAR_HERE);
        if (squared) CoreFreeMemory(squared, ZAR_HERE);
    }
};

// d.squared = the squared distances of grid g; false without memory.
bool Transform(const distance::Grid &g, Distances &d)
{
    const DWORD pixels = DWORD(g.w) * DWORD(g.h);
    const int use = WorkerUse();
    const bool threaded = use == WORKERS_ALWAYS || (use != WORKERS_OFF && (long long)pixels >= kThreadedPixels);
    int n = threaded ? 2 * WorkerCount() : 1;
    if (n > g.h) n = g.h;
    if (n > g.w) n = g.w;
    if (n < 1) n = 1;
    if (!d.column) d.column = static_cast<int32_t *>(CoreAllocMemory(pixels, sizeof(int32_t), ZAR_HERE));
    if (!d.squared) d.squared = static_cast<uint32_t *>(CoreAllocMemory(pixels, sizeof(uint32_t), ZAR_HERE));
    if (!d.scratch) d.scratch = static_cast<int64_t *>(CoreAllocMemory(DWORD(n) * 3, DWORD(g.w + 2) * 8, ZAR_HERE));
    if (!d.column || !d.squared || !d.scratch) return false;
    auto columns = [&](int i) { distance::ColumnPass(g, int((long long)g.w * i / n), int((long long)g.w * (i + 1) / n), d.column); };
    RunTasks(n, columns);
    auto rows = [&](int i) {
        distance::RowPass(g, d.column, int((long long)g.h * i / n), int((long long)g.h * (i + 1) / n), d.squared,
                          d.scratch + size_t(i) * 3 * (g.w + 2));
    };
    RunTasks(n, rows);
    return true;
}

// The mask's pixels moved into a box grown by margin on every side (zero
// outside the old box); false without memory or past the mask size limit.
bool Grown(SoftMask *m, int margin)
{
    if (margin == 0) return true;
    const long long w = (long long)m->width + 2 * margin, h = (long long)m->height + 2 * margin;
    if (w * h > (1LL << 28)) return false;
    SoftMask *n = SoftMask::New(m->left - margin, m->top - margin, int(w), int(h));
    if (!n) return false;
    for (int y = 0; y < m->height; ++y)
        CoreCopyMemory(n->bits + size_t(y + margin) * n->width + margin, m->bits + size_t(y) * m->width, DWORD(m->width));
    CoreFreeMemory(m->bits, ZAR_HERE);
    *m = *n;
    n->bits = nullptr;
    SoftMask::Free(n);
    return true;
}

} // namespace

int MaskGrow(PntMask *handle, int pixels)
{
    SoftMask *m = LiveMask(handle);
    if (!m || pixels < -4096 || pixels > 4096) return PNT_ERR_INVALID_PARAMETER;
    if (pixels == 0 || m->width == 0 || m->height == 0) return PNT_SUCCESS;
    const bool grow = pixels > 0;
    const long long r = grow ? pixels : -(long long)pixels;
    // The box grows in a copy, so a failure changes nothing.
    SoftMask *work = SoftMask::Copy(*m);
    if (!work || !Grown(work, grow ? int(r) : 0)) {
        SoftMask::Free(work);
        return PNT_ERR_FAILED;
    }
    const distance::Grid g = {work->bits, work->width, work->height, !grow, !grow};
    Distances d;
    if (!Transform(g, d)) {
        SoftMask::Free(work);
        return PNT_ERR_FAILED;
    }
    const uint32_t reach = uint32_t(r * r);
    const size_t count = size_t(work->width) * work->height;
    for (size_t i = 0; i < count; ++i)
        if (d.squared[i] <= reach) work->bits[i] = grow ? 255 : 0;
    CoreFreeMemory(m->bits, ZAR_HERE);
    *m = *work;
    work->bits = nullptr;
    SoftMask::Free(work);
    return PNT_SUCCESS;
}

int MaskFeather(PntMask *handle, int radius)
{
    SoftMask *m = LiveMask(handle);
    if (!m || radius < 1 || radius > 4096) return PNT_ERR_INVALID_PARAMETER;
    if (m->width == 0 || m->height == 0) return PNT_SUCCESS;
    // Four sigmas out the profile is below 1/255 of a level.
    const double sigma = radius / 2.0;
    SoftMask *work = SoftMask::Copy(*m);
    if (!work || !Grown(work, 2 * radius)) {
        SoftMask::Free(work);
        return PNT_ERR_FAILED;
    }
    // Distances to the selection (for the pixels outside it) and to what lies
    // outside it (for those inside, the box's outside counting as outside).
    const distance::Grid toInside = {work->bits, work->width, work->height, false, false};
    const distance::Grid toOutside = {work->bits, work->width, work->height, true, true};
    Distances in, out;
    if (!Transform(toInside, in) || !Transform(toOutside, out)) {
        SoftMask::Free(work);
        return PNT_ERR_FAILED;
    }
    // The profile by squared distance, while the distances stay within the
    // four sigmas where it changes; beyond it is 0 or 255.
    const double limit = 4 * sigma + 1;
    const uint32_t entries = uint32_t(limit * limit) + 2;
    BYTE *inner = static_cast<BYTE *>(CoreAllocMemory(entries, 2, ZAR_HERE));
    if (!inner) {
        SoftMask::Free(work);
        return PNT_ERR_FAILED;
    }
    BYTE *outer = inner + entries;
    for (uint32_t s = 0; s < entries; ++s) {
        const double d = sqrt(double(s)) - 0.5; // the edge lies half a pixel before the nearest other pixel
        inner[s] = BYTE(floor(255 * 0.5 * erfc(-d / (sigma * sqrt(2.0))) + 0.5));
        outer[s] = BYTE(floor(255 * 0.5 * erfc(d / (sigma * sqrt(2.0))) + 0.5));
    }
    const size_t count = size_t(work->width) * work->height;
    for (size_t i = 0; i < count; ++i) {
        const bool inside = work->bits[i] >= 128;
        const uint32_t s = inside ? out.squared[i] : in.squared[i];
        work->bits[i] = s < entries ? (inside ? inner[s] : outer[s]) : inside ? 255 : 0;
    }
    CoreFreeMemory(inner, ZAR_HERE);
    CoreFreeMemory(m->bits, ZAR_HERE);
    *m = *work;
    work->bits = nullptr;
    SoftMask::Free(work);
    return PNT_SUCCESS;
}
