// PixelRows — the one codec of kernel pixels by rows. A kernel bitmap hands
// out its rows top-down in displayed orientation (CoreGetBits: row 0 and
// the stride); these read and write them exactly as the kernel's
// single-pixel calls would:
//   - 24 and 32 bits are B,G,R(,x) bytes; the kernel writes x = 0;
//   - 16 bits are 5-5-5, read as (v << 3) | (v >> 2), written truncated;
//   - 1, 4 and 8 bits index the record's colour table (read as its R,G,B).
// Writes into indexed bitmaps go through CorePutPixelColor, which owns the
// nearest-entry rule.
#ifndef ZAR_PIXEL_ROWS_H
#define ZAR_PIXEL_ROWS_H

#include <stddef.h>

#include "Zarcore.h"

// Row view of a kernel bitmap in displayed orientation.
struct PixelRows {
    BYTE *row0 = nullptr;
    int stride = 0;
    int bits = 0;
    const RGBQUAD *table = nullptr;
    int tableCount = 0;

    bool Open(const BitmapRecord *b)
    {
        if (!(b->flags & CORE_BITMAP_ALLOCATED)) return false;
        row0 = CoreGetBits(b, &stride);
        bits = b->bitsPerPixel;
        table = b->colorTable;
        tableCount = b->colorCount;
        return row0 != nullptr;
    }
    BYTE *Row(int y) const { return row0 + (ptrdiff_t)y * stride; }
    // Formats whose pixels these routines write directly.
    bool Writable() const { return bits == 24 || bits == 32 || bits == 16; }
    bool Readable() const
    {
        return bits == 24 || bits == 32 || bits == 16 || ((bits == 1 || bits == 4 || bits == 8) && table);
    }

    // Colour-table index of column x of an indexed row p (1, 4 or 8 bits).
    int Index(const BYTE *p, int x) const
    {
        switch (bits) {
        case 8: return p[x];
        case 4: return (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        default: return (p[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    COLORREF TableColor(int index) const
    {
        if (!table || index >= tableCount) return 0;
        const RGBQUAD &q = table[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // The colour CoreGetPixelColor gives for column x of row p.
    COLORREF Read(const BYTE *p, int x) const
    {
        switch (bits) {
        case 32: p += x * 4; return RGB(p[2], p[1], p[0]);
        case 24: p += x * 3; return RGB(p[2], p[1], p[0]);
        case 16: {
            WORD v = reinterpret_cast<const WORD *>(p)[x];
            int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return RGB(BYTE((r << 3) | (r >> 2)), BYTE((g << 3) | (g >> 2)), BYTE((b << 3) | (b >> 2)));
        }
        case 8:
        case 4:
        case 1: return TableColor(Index(p, x));
        }
        return CLR_INVALID;
    }
    // What CorePutPixelColor stores for colour (Writable formats only).
    void Write(BYTE *p, int x, COLORREF c) const
    {
        switch (bits) {
        case 32:
            p += x * 4;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 0;
            return;
        case 24:
            p += x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            return;
        case 16:
            reinterpret_cast<WORD *>(p)[x] =
                WORD(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
            return;
        }
    }
};

#endif
