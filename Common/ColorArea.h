// ColorArea — the pixels a colour search selected (the area around a seed,
// up to a border colour, or every pixel of a colour), kept one bit per pixel
// until the region tool turns them into a GDI region or the fill tool paints
// through them.
//
// Invariant: bits holds height rows of rowWords 32-bit words; bit x % 32 of
// word x / 32 of row y is set when pixel (left + x, top + y) of the searched
// device context is selected; bits at and past width are clear. box is the
// bounding box of the set bits in device-context coordinates, empty when no
// bit is set.
#ifndef ZAR_COLORAREA_H
#define ZAR_COLORAREA_H

#include <stdint.h>

#include "VRegion.h"

enum { COLOR_AREA_SURFACE = 0, COLOR_AREA_BORDER = 1, COLOR_AREA_COLOR = 2 };

struct ColorArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int rowWords = 0;
    uint32_t *bits = nullptr; // owned, tracked
    RECT box = {0, 0, 0, 0};

    ColorArea() = default;
    ~ColorArea() { Release(); }
    ColorArea(const ColorArea &) = delete;
    ColorArea &operator=(const ColorArea &) = delete;

    void Release();
    bool Empty() const { return box.right <= box.left; }
    const uint32_t *Row(int y) const { return bits + size_t(y) * rowWords; }
};

// Runs the search of kind COLOR_AREA_* over area of dc (seed for the two
// seeded kinds, colour for border and colour kinds), with the tolerances and
// the palette of tolerances->owner. Returns 1 with at least one pixel
// selected, 0 when none is (seed outside the area, nothing found), or
// PNT_ERR_FAILED when the search cannot be made (no memory, an area larger
// than a 32-bit process can mark).
int FindColorArea(int kind, const RECT *area, const VRegion *tolerances, HDC dc, POINT seed, COLORREF colour,
                  ColorArea *out);

// The selected pixels as a new tracked GDI region, or null when none is
// selected or the region cannot be built (memory, GDI).
HRGN ColorAreaRegion(const ColorArea &area);

// Calls run(x0, x1) for every maximal run [x0, x1) of set bits of row that
// lies within [from, to), in increasing x; runs are cut at from and to.
template <typename F> inline void ForEachRun(const uint32_t *row, int from, int to, F run)
{
    int x = from;
    while (x < to) {
        int i = x >> 5;
        uint32_t w = row[i] & (~0u << (x & 31));
        while (!w) {
            if ((++i << 5) >= to) return;
            w = row[i];
        }
        int a = (i << 5) + __builtin_ctz(w);
        if (a >= to) return;
        w = ~row[i] & (~0u << (a & 31));
        while (!w) {
            if ((++i << 5) >= to) break;
            w = ~row[i];
        }
        int b = w ? (i << 5) + __builtin_ctz(w) : to;
        if (b > to) b = to;
        run(a, b);
        x = b;
    }
}

// The colour mapping of a palette (nearest entry, its four bytes taken as the
// colour), remembered per distinct colour: images hold far fewer colours than
// pixels, and each lookup is two GDI calls. Without a palette Map is the
// identity.
class PaletteMap {
public:
    PaletteMap() = default;
    ~PaletteMap();
    PaletteMap(const PaletteMap &) = delete;
    PaletteMap &operator=(const PaletteMap &) = delete;

    // False when the cache cannot be allocated (the map then still works,
    // uncached).
    bool Init(HPALETTE palette);
    bool Active() const { return palette_ != nullptr; }
    COLORREF Map(COLORREF colour)
    {
        if (!palette_) return colour;
        DWORD key = (colour & 0xFFFFFF) | 0x80000000u;
        if (entries_) {
            Entry &e = entries_[Hash(colour)];
            if (e.key == key) return e.value;
            e.key = key;
            e.value = Lookup(colour & 0xFFFFFF);
            return e.value;
        }
        return Lookup(colour & 0xFFFFFF);
    }

private:
    struct Entry {
        DWORD key; // colour | 0x80000000 once filled
        COLORREF value;
    };
    enum { kEntries = 1 << 16 };
    static unsigned Hash(COLORREF c) { return ((c & 0xFFFFFF) * 2654435761u) >> 16; }
    COLORREF Lookup(COLORREF colour) const;

    HPALETTE palette_ = nullptr;
    Entry *entries_ = nullptr;
};

// Entry count of a palette (0 for none).
int PaletteEntryCount(HPALETTE palette);

#endif
