// ToneAdjustRegion: the bitmap's region R becomes the outline ring
// (R grown by a disk) - R. The disk holds the offsets (dx, dy) with
// dx² + dy² <= r² + r, a round pen of radius r + 1/2 on the pixel grid (r = 1
// gives the full 3 × 3 square). It is built from horizontal segments: R is
// widened step by step (each step ORs copies moved one pixel left and right)
// and each width is OR-ed into the result at the rows dy, -dy whose segment
// has that half-width; about 4r region operations in all.
#include "ToneInternal.h"

#include <cmath>

using namespace tone;

namespace {

// dst |= src moved by (dx, dy); scratch is overwritten.
bool OrMoved(HRGN dst, HRGN src, HRGN scratch, int dx, int dy)
{
    if (CombineRgn(scratch, src, nullptr, RGN_COPY) == ERROR) return false;
    OffsetRgn(scratch, dx, dy);
    return CombineRgn(dst, dst, scratch, RGN_OR) != ERROR;
}

// grown = R ⊕ disk(r), clipped to the bitmap.
bool GrowRound(HRGN region, int r, int width, int height, HRGN grown, HRGN wide, HRGN scratch, HRGN step)
{
    if (CombineRgn(wide, region, nullptr, RGN_COPY) == ERROR) return false;
    int half = 0;
    for (int dy = r; dy >= 0; --dy) {
        int need = int(std::floor(std::sqrt(double(r) * r + r - double(dy) * dy)));
        while (half < need) {
            if (CombineRgn(step, wide, nullptr, RGN_COPY) == ERROR) return false;
            if (!OrMoved(wide, step, scratch, -1, 0) || !OrMoved(wide, step, scratch, 1, 0)) return false;
            ++half;
        }
        if (!OrMoved(grown, wide, scratch, 0, dy)) return false;
        if (dy && !OrMoved(grown, wide, scratch, 0, -dy)) return false;
    }
    SetRectRgn(scratch, 0, 0, width, height);
    return CombineRgn(grown, grown, scratch, RGN_AND) != ERROR;
}

} // namespace

int WINAPI ToneAdjustRegion(BitmapRecord *bitmap, int amount, int reserved1, int reserved2)
{
    (void)reserved1;
    (void)reserved2;
    if (!Writable(bitmap, sizeof(BitmapRecord)) || !HasImage(bitmap) || !bitmap->region) return 0;
    if (amount <= 0) {
        SetRectRgn(bitmap->region, 0, 0, 0, 0);
        return 1;
    }
    // Once the growth spans the box holding both R and the bitmap, every
    // pixel of the bitmap is reached anyway. R may lie partly or wholly
    // outside the bitmap, so the bitmap alone does not bound it.
    int width = CoreDisplayedWidth(bitmap), height = CoreDisplayedHeight(bitmap);
    RECT box = {0, 0, 0, 0};
    GetRgnBox(bitmap->region, &box);
    long long spanX = (long long)(box.right > width ? box.right : width) - (box.left < 0 ? box.left : 0);
    long long spanY = (long long)(box.bottom > height ? box.bottom : height) - (box.top < 0 ? box.top : 0);
    if (amount > spanX + spanY) amount = int(spanX + spanY);
    HRGN grown = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    HRGN wide = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    HRGN scratch = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    HRGN step = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    bool ok = grown && wide && scratch && step &&
              GrowRound(bitmap->region, amount, width, height, grown, wide, scratch, step) &&
              CombineRgn(grown, grown, bitmap->region, RGN_DIFF) != ERROR &&
              CombineRgn(bitmap->region, grown, nullptr, RGN_COPY) != ERROR;
    HRGN temporaries[] = {grown, wide, scratch, step};
    for (HRGN h : temporaries)
        if (h) CoreDeleteObject(h, ZAR_HERE);
    return ok ? 1 : 0;
}
