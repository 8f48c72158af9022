// Single-pixel access at every depth, and row access for bulk work.
#include "CoreInternal.h"

namespace core {

// Picks the table entry with the smallest squared RGB distance. On a tie the lowest index wins,
// and an empty table gives 0.
int NearestIndex(const BitmapRecord *b, COLORREF color)
{
    int r = GetRValue(color), g = GetGValue(color), bl = GetBValue(color);
    int best = 0, bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < b->colorCount; ++i) {
        const RGBQUAD &q = b->colorTable[i];
        int dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - bl;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

static COLORREF TableColor(const BitmapRecord *b, int index)
{
    // A pixel's bits can exceed a short table; such an index reads as black instead of past the
    // table's end.
    if (index >= b->colorCount) return 0;
    const RGBQUAD &q = b->colorTable[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Does no bounds check: row and column must already lie inside the stored image.
COLORREF ReadPixel(const BitmapRecord *b, int row, int column)
{
    const BYTE *p = Row(b, row);
    switch (b->bitsPerPixel) {
    case 32:
    case 24: {
        const BYTE *q = p + column * (b->bitsPerPixel / 8);
        return RGB(q[2], q[1], q[0]);
    }
    case 16: {
        WORD v = reinterpret_cast<const WORD *>(p)[column];
        int r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
        // Copying the top bits into the low ones spreads 0..31 over 0..255: 31 gives 248 | 7 =
        // 255, 16 gives 128 | 4 = 132.
        return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (bl << 3) | (bl >> 2));
    }
    case 8:
        return TableColor(b, p[column]);
    case 4:
        return TableColor(b, (p[column / 2] >> ((column & 1) ? 0 : 4)) & 15);
    case 1:
        // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted by 5.
        return TableColor(b, (p[column / 8] >> (7 - (column & 7))) & 1);
    }
    return CLR_INVALID;
}

void WritePixel(BitmapRecord *b, int row, int column, COLORREF color)
{
    BYTE *p = Row(b, row);
    switch (b->bitsPerPixel) {
    case 32:
    case 24: {
        BYTE *q = p + column * (b->bitsPerPixel / 8);
        q[0] = GetBValue(color);
        q[1] = GetGValue(color);
        q[2] = GetRValue(color);
        if (b->bitsPerPixel == 32) q[3] = 0;
        return;
    }
    case 16:
        // Dropping the low three bits exactly undoes ReadPixel's widening, so a colour read from a
        // 16-bit image writes back unchanged.
        reinterpret_cast<WORD *>(p)[column] =
            WORD(((GetRValue(color) >> 3) << 10) | ((GetGValue(color) >> 3) << 5) | (GetBValue(color) >> 3));
        return;
    case 8:
        p[column] = BYTE(NearestIndex(b, color));
        return;
    case 4: {
        int shift = (column & 1) ? 0 : 4;
        BYTE &q = p[column / 2];
        // Clears only this pixel's nibble, so the neighbour sharing the byte keeps its index.
        q = BYTE((q & ~(15 << shift)) | (NearestIndex(b, color) << shift));
        return;
    }
    case 1: {
        int bit = 7 - (column & 7);
        BYTE &q = p[column / 8];
        q = BYTE((q & ~(1 << bit)) | (NearestIndex(b, color) << bit));
        return;
    }
    }
}

} // namespace core

static bool Inside(const BitmapRecord *b, int row, int column)
{
    // HasImage comes first, so the fields are read only once it passes. The stored sizes already
    // allow for swapped axes.
    return core::HasImage(b) && row >= 0 && column >= 0 && row < b->storedHeight && column < b->storedWidth;
}

COLORREF WINAPI CoreGetPixelColor(const BitmapRecord *record, int row, int column)
{
    if (!Inside(record, row, column)) return CLR_INVALID;
    GdiFlush();
    return core::ReadPixel(record, row, column);
}

int WINAPI CorePutPixelColor(BitmapRecord *record, int row, int column, COLORREF color)
{
    if (!Inside(record, row, column)) return 0;
    // GDI batches drawing; without the flush, an earlier queued call could land on top of this
    // pixel.
    GdiFlush();
    core::WritePixel(record, row, column, color);
    return 1;
}

// The flush covers only drawing issued before this call. CoreSizeBitmap replaces the storage, so
// fetch the pointer and stride again after it.
BYTE *WINAPI CoreGetBits(const BitmapRecord *record, int *stride)
{
    if (!core::HasImage(record)) return nullptr;
    GdiFlush();
    if (stride) *stride = record->stride;
    return record->pixels;
}
