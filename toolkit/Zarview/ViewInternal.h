// Helpers shared by the Zarview sources: argument probes, the displayed size
// of a bitmap, a tracked scratch buffer, reading a region's rectangles, and
// the run builder behind ViewRegionFromRuns.
#ifndef ZAR_VIEW_INTERNAL_H
#define ZAR_VIEW_INTERNAL_H

#include "Zarview.h"

namespace view {

inline bool Readable(const void *p, UINT_PTR bytes) { return p && !IsBadReadPtr(p, bytes); }
inline bool Writable(void *p, UINT_PTR bytes) { return p && !IsBadWritePtr(p, bytes); }

inline bool SwapsAxes(const BitmapRecord *b) { return b->viewPerspective >= 5 && b->viewPerspective <= 8; }
inline int DisplayedWidth(const BitmapRecord *b) { return SwapsAxes(b) ? b->height : b->width; }
inline int DisplayedHeight(const BitmapRecord *b) { return SwapsAxes(b) ? b->width : b->height; }

// A record the caller may read, holding an image.
inline bool HasImage(const BitmapRecord *b)
{
    return Readable(b, sizeof(BitmapRecord)) && (b->flags & CORE_BITMAP_ALLOCATED) && b->pixels &&
           DisplayedWidth(b) > 0 && DisplayedHeight(b) > 0;
}

// Zeroed scratch memory of count elements, registered with the kernel while
// it lives. Data() is null when the allocation failed.
template <typename T> class Buffer {
public:
    Buffer() = default;
    explicit Buffer(size_t count) { Reset(count); }
    ~Buffer() { Release(); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    bool Reset(size_t count)
    {
        Release();
        if (count) data_ = static_cast<T *>(CoreAllocMemory(DWORD(count), sizeof(T), ZAR_HERE));
        size_ = data_ ? count : 0;
        return data_ != nullptr;
    }
    // Grows to at least count elements, keeping the contents.
    bool Grow(size_t count)
    {
        if (count <= size_) return true;
        size_t want = size_ * 2 > count ? size_ * 2 : count;
        T *bigger = static_cast<T *>(CoreAllocMemory(DWORD(want), sizeof(T), ZAR_HERE));
        if (!bigger) return false;
        if (data_) CoreCopyMemory(bigger, data_, DWORD(size_ * sizeof(T)));
        Release();
        data_ = bigger;
        size_ = want;
        return true;
    }
    T *Data() const { return data_; }
    size_t Size() const { return size_; }
    T &operator[](size_t i) const { return data_[i]; }

private:
    void Release()
    {
        if (data_) CoreFreeMemory(data_, ZAR_HERE);
        data_ = nullptr;
        size_ = 0;
    }
    T *data_ = nullptr;
    size_t size_ = 0;
};

// The rectangles of a region in GDI's banded order (sorted by top, then
// left). False when the region is invalid or memory ran out.
bool ReadRegionRects(HRGN region, Buffer<BYTE> &storage, const RECT **rects, DWORD *count);

// New empty tracked region, or null.
inline HRGN NewRegion() { return CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE); }

// Builds a region from horizontal runs fed row by row. Rows that repeat the
// previous row's runs on the next line extend one band instead of adding
// rectangles. Rectangles are cut into small leaves (each one ExtCreateRegion
// of at most LeafRects rectangles, whose cost grows with the square of its
// size on wine) and the leaves are OR-ed as a balanced tree, like a binary
// counter, so only about log2(leaves) handles are alive at once and each
// rectangle is copied about log2(leaves) times.
class RunRegionBuilder {
public:
    enum { LeafRects = 16, MaxLevels = 40 };
    RunRegionBuilder();
    ~RunRegionBuilder();
    RunRegionBuilder(const RunRegionBuilder &) = delete;
    RunRegionBuilder &operator=(const RunRegionBuilder &) = delete;

    // Runs of row y: x0 = runs[i * stride], x1 = runs[i * stride + 1]
    // (exclusive); empty runs are skipped. Rows may come in any order, the
    // result is the union; ascending rows make the bands merge.
    void AddRow(LONG y, const LONG *runs, int count, int stride);
    // The region of every run so far (null when there were none or GDI
    // failed); the builder is empty afterwards.
    HRGN Finish();

private:
    void FlushBand();
    void EmitLeaf();
    void Push(HRGN region, int level);

    Buffer<LONG> band_;  // x0, x1 pairs of the pending band
    int bandRuns_ = 0;
    LONG bandTop_ = 0, bandBottom_ = 0;
    Buffer<BYTE> leaf_;  // RGNDATA header and LeafRects rectangles
    DWORD leafCount_ = 0;
    HRGN stack_[MaxLevels];
    int levels_[MaxLevels];
    int depth_ = 0;
    bool failed_ = false;
};

} // namespace view

#endif
