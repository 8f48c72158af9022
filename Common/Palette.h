// The context palette's colour facts, said once: the nearest entry of a
// colour, realizing a palette in a DC, and a per-call cache of the mapping.
//
// Mapping rule: with a palette, a colour becomes the palette's entry nearest
// to it (GetNearestPaletteIndex), whose four bytes (red, green, blue, flags)
// are taken as the colour; without a palette it is unchanged.
#ifndef ZAR_PALETTE_H
#define ZAR_PALETTE_H

#include <windows.h>

// Nearest entry of palette to colour, by the rule above.
COLORREF NearestPaletteColor(HPALETTE palette, COLORREF color);
// Selects palette into dc as foreground, realizes it, and selects the
// previous palette back as background.
void RealizePaletteIn(HDC dc, HPALETTE palette);
// Entry count of a palette (0 for none).
int PaletteEntryCount(HPALETTE palette);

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
    COLORREF Map(COLORREF color)
    {
        if (!palette_) return color;
        DWORD key = (color & 0xFFFFFF) | 0x80000000u;
        if (entries_) {
            Entry &e = entries_[Hash(color)];
            if (e.key == key) return e.value;
            e.key = key;
            e.value = Lookup(color & 0xFFFFFF);
            return e.value;
        }
        return Lookup(color & 0xFFFFFF);
    }

private:
    struct Entry {
        DWORD key; // colour | 0x80000000 once filled
        COLORREF value;
    };
    enum { kEntries = 1 << 16 };
    static unsigned Hash(COLORREF c) { return ((c & 0xFFFFFF) * 2654435761u) >> 16; }
    COLORREF Lookup(COLORREF color) const;

    HPALETTE palette_ = nullptr;
    Entry *entries_ = nullptr;
};

#endif
