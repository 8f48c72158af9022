// Helpers shared by the display and image-effects libraries: argument
// probes, the displayed size of a bitmap, a tracked scratch buffer and the
// rectangles of a region. Header only; each DLL compiles its own copy.
#ifndef ZAR_TOOLKIT_INTERNAL_H
#define ZAR_TOOLKIT_INTERNAL_H

#include "Zarcore.h"

namespace tk {

inline bool Readable(const void *p, UINT_PTR bytes) { return p && !IsBadReadPtr(p, bytes); }
inline bool Writable(void *p, UINT_PTR bytes) { return p && !IsBadWritePtr(p, bytes); }

// A record the caller may read, holding a live image of the kernel (never a
// stale or forged record, whose rows may be unmapped or another's).
inline bool HasImage(const BitmapRecord *b)
{
    // The kernel's answer covers readable, allocated and a positive size.
    return CoreIsLiveBitmap(b) != 0;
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

// r cut to the bitmap's (0, 0, width, height).
inline void ClampToSize(RECT &r, int width, int height)
{
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > width) r.right = width;
    if (r.bottom > height) r.bottom = height;
}

// The rectangles of a region in GDI's banded order (sorted by top, then
// left), kept in storage. False when the region is invalid or memory ran out.
inline bool ReadRegionRects(HRGN region, Buffer<BYTE> &storage, const RECT **rects, DWORD *count)
{
    *rects = nullptr;
    *count = 0;
    DWORD size = region ? GetRegionData(region, 0, nullptr) : 0;
    if (size < sizeof(RGNDATAHEADER) || !storage.Reset(size)) return false;
    auto *data = reinterpret_cast<RGNDATA *>(storage.Data());
    if (GetRegionData(region, size, data) != size) return false;
    *rects = reinterpret_cast<const RECT *>(data->Buffer);
    *count = data->rdh.nCount;
    return true;
}

} // namespace tk

#endif
