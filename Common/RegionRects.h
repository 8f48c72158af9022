// The rectangles of a GDI region, read once: GDI keeps a region as bands of
// rectangles sorted by top, then left, that cover exactly the points
// PtInRegion accepts, so a loop over them visits each pixel of the region
// once.
#ifndef ZAR_REGION_RECTS_H
#define ZAR_REGION_RECTS_H

#include <windows.h>

#include "Zarcore.h"

// Calls visit(rect) for every rectangle of region, in GDI's banded order.
// False when the region's data cannot be read or buffered (nothing
// visited); an empty region visits nothing and is true.
template <typename F> bool ForEachRegionRect(HRGN region, F visit)
{
    const DWORD size = region ? GetRegionData(region, 0, nullptr) : 0;
    if (size < sizeof(RGNDATAHEADER)) return false;
    auto *data = static_cast<RGNDATA *>(CoreAllocMemory(1, size, ZAR_HERE));
    if (!data) return false;
    const bool read = GetRegionData(region, size, data) == size;
    if (read) {
        const RECT *r = reinterpret_cast<const RECT *>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) visit(r[i]);
    }
    CoreFreeMemory(data, ZAR_HERE);
    return read;
}

#endif
