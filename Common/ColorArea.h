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

#include "BitRuns.h"
#include "Palette.h"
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

// One colour search: what it reads and how it judges colours.
struct ColorSearch {
    int kind = COLOR_AREA_SURFACE;
    VPaint *ctx = nullptr;       // the context: its palette maps every colour, and
                                 // its own DC's target bitmap is read by rows
    HDC dc = nullptr;            // where the pixels are read
    RECT area = {0, 0, 0, 0};    // the searched area of dc
    POINT seed = {0, 0};         // seeded kinds, in dc coordinates
    COLORREF color = 0;         // border colour, or the colour of COLOR_AREA_COLOR
    DWORD upperTolerance = 0;
    DWORD lowerTolerance = 0;
    PaletteMap *palette = nullptr; // the call's cache of the context palette,
                                   // shared with its writer; null: a search's own
    bool threads = false;          // large areas may be searched on worker
                                   // threads (Workers.h), same selection
    int gap = 0;                 // seeded kinds: openings this wide or narrower
                                 // stop the area (GapClose.h); 0: none
    const BitmapRecord *source = nullptr; // a reference picture read in place of
                                          // dc (ReferenceFits), or null
    DWORD alphaTolerance = 0;    // premultiplied pictures (PremultipliedSearch)
};

// Whether the search reads a premultiplied picture, and so compares straight
// colours and alpha (Zarpaint.h, "Premultiplied targets"): the context's
// premultiplied target read through its own DC, or a 32-bit reference
// picture of such a context.
bool PremultipliedSearch(const ColorSearch &search);

// Runs the search. Returns 1 with at least one pixel selected, 0 when none
// is (seed outside the area, nothing found), or PNT_ERR_FAILED when the
// search cannot be made (no memory, an area larger than a 32-bit process
// can mark).
int FindColorArea(const ColorSearch &search, ColorArea *out);

// How the seeded searches select: the flood, giving way to the labelling
// of row runs in large areas (auto); the plain span flood, the reference the
// tests hold the others to; the labelling alone. For tests and benchmarks.
enum { COLOR_SEARCH_AUTO = 0, COLOR_SEARCH_SPANS = 1, COLOR_SEARCH_LABELS = 2 };
void SetColorSearchPath(int path);

// The selected pixels as a new tracked GDI region, or null when none is
// selected or the region cannot be built (memory, GDI).
HRGN ColorAreaRegion(const ColorArea &area);

#endif
