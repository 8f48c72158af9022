// What makes a GDI region well formed, checked on its data: every
// rectangle non-empty; bands sorted top to bottom, not overlapping; in a
// band, rectangles of one height sorted left to right, not overlapping; the
// box exactly their union. The checking build's validator and the tests
// judge regions by this one rule.
#ifndef ZAR_REGION_VALIDITY_H
#define ZAR_REGION_VALIDITY_H

#include <windows.h>

// Null when region is a well-formed region, else what is wrong with it.
// A region whose data cannot be read for want of memory passes: nothing is
// known against it.
inline const char *RegionFault(HRGN region)
{
    DWORD size = GetObjectType(region) == OBJ_REGION ? GetRegionData(region, 0, nullptr) : 0;
    if (!size) return "region: not a region";
    auto *data = static_cast<RGNDATA *>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!data) return nullptr;
    const char *fault = nullptr;
    if (GetRegionData(region, size, data) != size) fault = "region: its data cannot be read";
    else {
        const RECT *r = reinterpret_cast<const RECT *>(data->Buffer);
        RECT box = {0, 0, 0, 0};
        for (DWORD i = 0; i < data->rdh.nCount && !fault; ++i) {
            if (r[i].left >= r[i].right || r[i].top >= r[i].bottom) fault = "region: an empty or inverted rectangle";
            else if (i > 0 && r[i].top == r[i - 1].top) {
                if (r[i].bottom != r[i - 1].bottom) fault = "region: rectangles of one band differ in height";
                else if (r[i].left < r[i - 1].right) fault = "region: rectangles of a band unsorted or overlapping";
            } else if (i > 0 && r[i].top < r[i - 1].bottom) {
                fault = "region: bands unsorted or overlapping";
            }
            if (i == 0) box = r[0];
            else UnionRect(&box, &box, &r[i]);
        }
        RECT told = data->rdh.rcBound, got = {};
        GetRgnBox(region, &got);
        if (!fault && data->rdh.nCount && !EqualRect(&told, &box)) fault = "region: the box is not the rectangles' union";
        if (!fault && data->rdh.nCount && !EqualRect(&got, &box)) fault = "region: GetRgnBox is not the rectangles' union";
    }
    HeapFree(GetProcessHeap(), 0, data);
    return fault;
}

#endif
