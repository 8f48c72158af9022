// Helpers shared by the Zartone sources: the toolkit's common helpers and
// pixel access that reads 24- and 32-bit rows directly and any other format
// through the kernel.
#ifndef ZAR_TONE_INTERNAL_H
#define ZAR_TONE_INTERNAL_H

#include "Zartone.h"
#include "../ToolkitInternal.h"

namespace tone {

using namespace tk;

// Pixel access to one bitmap as B, G, R bytes. step is 3 or 4 for the
// formats read in place, 0 for those that go through the kernel.
struct Pixels {
    BitmapRecord *bitmap = nullptr;
    BYTE *bits = nullptr;
    int stride = 0;
    int step = 0;

    bool Open(const BitmapRecord *b)
    {
        bitmap = const_cast<BitmapRecord *>(b);
        bits = CoreGetBits(b, &stride);
        step = b->bitsPerPixel == 24 ? 3 : b->bitsPerPixel == 32 ? 4 : 0;
        return bits != nullptr;
    }
    BYTE *At(int row, int column) const { return bits + (ptrdiff_t)row * stride + column * step; }
    void Get(int row, int column, BYTE *bgr) const
    {
        if (step) {
            const BYTE *p = At(row, column);
            bgr[0] = p[0];
            bgr[1] = p[1];
            bgr[2] = p[2];
        } else {
            COLORREF c = CoreGetPixelColor(bitmap, row, column);
            bgr[0] = GetBValue(c);
            bgr[1] = GetGValue(c);
            bgr[2] = GetRValue(c);
        }
    }
    void Put(int row, int column, const BYTE *bgr) const
    {
        if (step) {
            BYTE *p = At(row, column);
            p[0] = bgr[0];
            p[1] = bgr[1];
            p[2] = bgr[2];
        } else {
            CorePutPixelColor(bitmap, row, column, RGB(bgr[2], bgr[1], bgr[0]));
        }
    }
};

} // namespace tone

#endif
