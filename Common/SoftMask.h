// SoftMask — an 8-bit selection: how much of each pixel a soft selection
// holds (0 none, 255 all) over a box, nothing outside it. Hosts hold masks
// as PntMask handles (the V_PntMask* exports, VMaskExports.cpp); a context
// keeps its own copy as the soft clip every tool writes through
// (VPaint::Write, the brush's rows, the fill's row writer).
//
// Masks live in the coordinates of the clip region: those of the pixels a
// call writes (the DC's on a DC target, the bitmap's on a bitmap target).
//
// A host's handle is live from its creation to V_PntMaskFree; the registry
// says which are, so a stale or garbage handle is refused before anything
// of it is read.
#ifndef ZAR_SOFT_MASK_H
#define ZAR_SOFT_MASK_H

#include <windows.h>

struct SoftMask {
    LONG left = 0, top = 0;
    int width = 0, height = 0;
    BYTE *bits = nullptr; // width x height, tracked

    // A new empty mask over the box (tracked; bits zero), or null.
    static SoftMask *New(LONG left, LONG top, int width, int height);
    static SoftMask *Copy(const SoftMask &from);
    static void Free(SoftMask *mask);

    BYTE At(LONG x, LONG y) const
    {
        if (x < left || y < top || x >= left + width || y >= top + height) return 0;
        return bits[size_t(y - top) * width + size_t(x - left)];
    }
    // The coverage of the w x h pixels from (x, y), rows of w bytes (tracked,
    // the caller's), or null without memory.
    BYTE *Sample(LONG x, LONG y, int w, int h) const;
    // Weighs n pixels of row y from x by the mask: weights[i] becomes
    // weights[i] x At(x + i, y) / 255, rounded.
    void Weigh(LONG x, LONG y, int n, BYTE *weights) const;
};

// The host's handles.
bool RegisterMask(SoftMask *mask);
// The mask of a live handle, else null.
SoftMask *LiveMask(const void *handle);
// Ends a live handle's registration; false when it was none.
bool UnregisterMask(SoftMask *mask);

#endif
