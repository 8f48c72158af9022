// The rectangles of a GDI region, read once: GDI keeps a region as bands of
// rectangles sorted by top, then left, that cover exactly the points
// PtInRegion accepts, so a loop over them visits each pixel of the region
// once.
#ifndef ZAR_REGION_RECTS_H
#define ZAR_REGION_RECTS_H

#include <windows.h>

#include "Zarcore.h"

// The rectangles of a region read into memory once: for a caller that must
// know they can be read before it starts (a write that has told the host).
class RegionRectList {
public:
    RegionRectList() = default;
    RegionRectList(const RegionRectList &) = delete;
    RegionRectList &operator=(const RegionRectList &) = delete;
    ~RegionRectList() { Clear(); }
    void Clear()
    {
        if (data_) CoreFreeMemory(data_, ZAR_HERE);
        data_ = nullptr;
    }
    bool Empty() const { return data_ == nullptr; }
    // The rectangles of region, in place of any read before. False (and
    // empty) when the region's data cannot be read or buffered.
    bool Read(HRGN region)
    {
        Clear();
        const DWORD size = region ? GetRegionData(region, 0, nullptr) : 0;
        if (size < sizeof(RGNDATAHEADER)) return false;
        data_ = static_cast<RGNDATA *>(CoreAllocMemory(1, size, ZAR_HERE));
        if (data_ && GetRegionData(region, size, data_) == size) return true;
        if (data_) CoreFreeMemory(data_, ZAR_HERE);
        data_ = nullptr;
        return false;
    }
    DWORD Count() const { return data_ ? data_->rdh.nCount : 0; }
    const RECT *Rects() const { return data_ ? reinterpret_cast<const RECT *>(data_->Buffer) : nullptr; }

private:
    RGNDATA *data_ = nullptr;
};

// Calls visit(rect) for every rectangle of region, in GDI's banded order.
// False when the region's data cannot be read or buffered (nothing
// visited); an empty region visits nothing and is true.
template <typename F> bool ForEachRegionRect(HRGN region, F visit)
{
    RegionRectList list;
    if (!list.Read(region)) return false;
    for (DWORD i = 0; i < list.Count(); ++i) visit(list.Rects()[i]);
    return true;
}

#endif
