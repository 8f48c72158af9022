// RectUnion: many rectangles' union through a byte mask (RectUnion.h).
#include "RectUnion.h"

#include <string.h>

#include "Zarview.h"

namespace {

// Makes a CoreAllocMemory block of room items of T (used of them in use)
// hold at least needed; false (the block kept) without memory.
template <typename T> bool Reserve(T *&block, DWORD &room, DWORD needed, DWORD used)
{
    if (needed <= room) return true;
    DWORD grown = room ? room : 256;
    while (grown < needed) {
        // Checked before doubling, so the block stays below 2 GB and grown cannot wrap: for a
        // 16-byte RECT, growth stops once grown passes 67,108,863.
        if (grown > 0x3FFFFFFFu / sizeof(T)) return false;
        grown *= 2;
    }
    // The old block is freed only after the copy, so a failed allocation leaves the caller's data
    // and room as they were.
    T *bigger = static_cast<T *>(CoreAllocMemory(grown, sizeof(T), ZAR_HERE));
    if (!bigger) return false;
    if (block) {
        memcpy(bigger, block, size_t(used) * sizeof(T));
        CoreFreeMemory(block, ZAR_HERE);
    }
    block = bigger;
    room = grown;
    return true;
}

} // namespace

void RectUnion::Clear()
{
    if (rects_) CoreFreeMemory(rects_, ZAR_HERE);
    rects_ = nullptr;
    count_ = room_ = 0;
    failed_ = false;
}

bool RectUnion::Add(const RECT &r)
{
    // Failure is sticky: one lost rectangle would make the union wrong, so Finish then returns
    // null instead of a partial region.
    if (failed_) return false;
    if (r.left >= r.right || r.top >= r.bottom) return true;
    if (!Reserve(rects_, room_, count_ + 1, count_)) {
        failed_ = true;
        return false;
    }
    rects_[count_++] = r;
    return true;
}

HRGN RectUnion::Reference(const RECT *rects, DWORD count)
{
    ViewRegionBuilder *builder = ViewBeginRegion();
    if (!builder) return nullptr;
    bool ok = true;
    // A failed add ends the loop, but the builder is still finished below; the partial region that
    // gives is deleted.
    for (DWORD i = 0; i < count && ok; ++i) ok = ViewAddRegionRect(builder, &rects[i]) == 1;
    HRGN region = ViewFinishRegion(builder);
    if (region && !ok) {
        CoreDeleteObject(region, ZAR_HERE);
        region = nullptr;
    }
    return region;
}

HRGN RectUnion::Finish()
{
    HRGN region = nullptr;
    if (!failed_ && count_ == 0) {
        region = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    } else if (!failed_) {
        // Add drops empty rectangles, so the box here has a width and height of at least 1.
        RECT box = rects_[0];
        for (DWORD i = 1; i < count_; ++i) {
            const RECT &r = rects_[i];
            if (r.left < box.left) box.left = r.left;
            if (r.top < box.top) box.top = r.top;
            if (r.right > box.right) box.right = r.right;
            if (r.bottom > box.bottom) box.bottom = r.bottom;
        }
        const long long area = (long long)(box.right - box.left) * (box.bottom - box.top);
        // kMaskBytes is 33,554,432: a 5000 by 5000 box (25,000,000) goes by mask, a 6000 by 6000
        // one by Reference.
        region = area <= kMaskBytes ? ByMask(box) : Reference(rects_, count_);
    }
    // Runs on success and failure alike, and also resets failed_, so the object can be filled
    // again.
    Clear();
    return region;
}

// Rows of the mask, each run of covered bytes one (y, x0, x1) triple.
HRGN RectUnion::ByMask(const RECT &box)
{
    const LONG w = box.right - box.left, h = box.bottom - box.top;
    // One byte per pixel. The scan below takes 0 as uncovered and nothing here clears the block,
    // so it relies on CoreAllocMemory returning zeroed memory.
    BYTE *mask = static_cast<BYTE *>(CoreAllocMemory(DWORD(h), DWORD(w), ZAR_HERE));
    if (!mask) return nullptr;
    for (DWORD i = 0; i < count_; ++i) {
        const RECT &r = rects_[i];
        BYTE *row = mask + size_t(r.top - box.top) * w + (r.left - box.left);
        for (LONG y = r.top; y < r.bottom; ++y, row += w) memset(row, 1, size_t(r.right - r.left));
    }
    LONG *runs = nullptr;
    DWORD runCount = 0, room = 0;
    bool ok = true;
    for (LONG y = 0; y < h && ok; ++y) {
        const BYTE *row = mask + size_t(y) * w;
        for (LONG x = 0; x < w && ok;) {
            const BYTE *on = static_cast<const BYTE *>(memchr(row + x, 1, size_t(w - x)));
            if (!on) break;
            const LONG x0 = LONG(on - row);
            // No 0 after the start means the run reaches the row's end. With box.left 10, the row
            // 0 1 1 0 1 gives the half-open runs 11 to 13 and 14 to 15.
            const BYTE *off = static_cast<const BYTE *>(memchr(on, 0, size_t(w - x0)));
            const LONG x1 = off ? LONG(off - row) : w;
            // Counted in LONGs, three to a run; on failure runs keeps its old block, which is
            // freed at the end.
            ok = Reserve(runs, room, 3 * runCount + 3, 3 * runCount);
            if (ok) {
                runs[3 * runCount] = box.top + y;
                runs[3 * runCount + 1] = box.left + x0;
                runs[3 * runCount + 2] = box.left + x1;
                ++runCount;
            }
            x = x1;
        }
    }
    CoreFreeMemory(mask, ZAR_HERE);
    // A run takes 12 bytes, so this limit keeps the byte size of all runs, and the count passed as
    // int, within a signed 32-bit value.
    HRGN region = ok && runCount <= 0x7FFFFFFF / 12 ? ViewRegionFromRuns(runs, int(runCount)) : nullptr;
    if (runs) CoreFreeMemory(runs, ZAR_HERE);
    return region;
}
