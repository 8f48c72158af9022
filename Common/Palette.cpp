// Palette lookups and the per-call cache of Palette.h.
#include "Palette.h"

#include <string.h>

#include "Zarcore.h"

COLORREF NearestPaletteColor(HPALETTE palette, COLORREF color)
{
    if (!palette) return color;
    UINT index = GetNearestPaletteIndex(palette, color);
    PALETTEENTRY entry = {};
    if (index == CLR_INVALID || !GetPaletteEntries(palette, index, 1, &entry)) return color;
    DWORD value;
    // COLORREF keeps red in its low byte, so the entry's bytes fit as they lie: red 10, green 20,
    // blue 30, flags 0 give 0x001E140A. Nonzero flags end up in the top byte.
    memcpy(&value, &entry, sizeof(value)); // red, green, blue, flags
    return value;
}

void RealizePaletteIn(HDC dc, HPALETTE palette)
{
    if (!dc || !palette) return;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    SelectPalette(dc, previous, TRUE);
}

int PaletteEntryCount(HPALETTE palette)
{
    // GetObjectW stores a palette's entry count as a 2-byte WORD, hence the type.
    WORD count = 0;
    if (!palette || !GetObjectW(palette, sizeof(count), &count)) return 0;
    return count;
}

PaletteMap::~PaletteMap()
{
    if (entries_) CoreFreeMemory(entries_, ZAR_HERE);
}

bool PaletteMap::Init(HPALETTE palette)
{
    palette_ = palette;
    if (!palette) return true;
    // Hash keeps the top 16 bits of a 32-bit product, so its range 0..65535 matches kEntries
    // exactly.
    entries_ = static_cast<Entry *>(CoreAllocMemory(kEntries, sizeof(Entry), ZAR_HERE));
    return entries_ != nullptr;
}

COLORREF PaletteMap::Lookup(COLORREF color) const { return NearestPaletteColor(palette_, color); }
