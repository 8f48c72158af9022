// Dib — the work surface: lifetime, single pixels, and blits to and from
// device contexts. The bulk operations live beside it by idea: DibFill.cpp
// (fill, gradient), DibBlend.cpp (opacity blends), DibTile.cpp (tiling);
// the shape builders in DibShapes.cpp and the text renderer in DibText.cpp.
// Pixels by rows go through PixelRows.h.
#include "Dib.h"

#include <string.h>

#include "Palette.h"
#include "Zarview.h"

COLORREF Dib::MapColor(COLORREF color) const { return NearestPaletteColor(palette, color); }

void Dib::Free(Dib *surface)
{
    // The DC goes first: the kernel reuses a freed bitmap's section for the
    // next surface only when no DC still draws into it.
    if (surface->dc) CoreDeleteBitmapDC(surface->dc);
    surface->dc = nullptr;
    if (ViewBitmapHasRegion(&surface->bitmap)) ViewFreeBitmapRegion(&surface->bitmap);
    if (surface->IsAllocated()) CoreFreeBitmap(&surface->bitmap);
    surface->palette = nullptr;
    surface->owner = nullptr;
    memset(&surface->bitmap, 0, sizeof(surface->bitmap));
}

int Dib::Create(Dib *surface, VPaint *owner, int width, int height, HPALETTE palette, const BitmapRecord *source)
{
    Free(surface);
    surface->owner = owner;
    if (width <= 0 || height <= 0) return 0;
    surface->palette = palette;
    RGBQUAD table[256] = {};
    WORD count = 0;
    if (palette) {
        if (!GetObjectW(palette, sizeof(count), &count) || count == 0) return 0;
        // The table holds the first 256 entries; larger palettes still map
        // through all of theirs.
        int n = count < 256 ? count : 256;
        for (int i = 0; i < n; ++i) {
            PALETTEENTRY e = {};
            GetPaletteEntries(palette, i, 1, &e);
            table[i] = {e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
    int made;
    if (source) {
        made = CoreCopyBitmap(&surface->bitmap, source, CORE_BITMAP_RECORD_SIZE);
    } else {
        int bits = palette && count <= 2 ? 1 : 24;
        made = CoreCreateBitmap(&surface->bitmap, CORE_BITMAP_RECORD_SIZE, 1, width, height, bits, 1,
                                palette ? table : nullptr, 1, nullptr, 0);
    }
    if (made != 1) return 0;
    surface->dc = CoreCreateBitmapDC(&surface->bitmap);
    if (!surface->dc) {
        CoreFreeBitmap(&surface->bitmap);
        return 0;
    }
    SetStretchBltMode(surface->dc, COLORONCOLOR);
    RealizePalette(surface);
    return 1;
}

int Dib::CopySurface(Dib *destination, const Dib *source)
{
    Free(destination);
    destination->palette = source->palette;
    if (CoreCopyBitmap(&destination->bitmap, &source->bitmap, CORE_BITMAP_RECORD_SIZE) != 1) return 0;
    destination->dc = CoreCreateBitmapDC(&destination->bitmap);
    return destination->dc ? 1 : 0;
}

int Dib::RecreateDC(Dib *surface)
{
    if (surface->dc) CoreDeleteBitmapDC(surface->dc);
    surface->dc = CoreCreateBitmapDC(&surface->bitmap);
    if (!surface->dc) return 0;
    SetStretchBltMode(surface->dc, COLORONCOLOR);
    RealizePaletteIn(surface->dc, surface->palette);
    return 1;
}

int Dib::Width(const Dib *surface)
{
    return CoreDisplayedWidth(&surface->bitmap);
}

int Dib::Height(const Dib *surface)
{
    return CoreDisplayedHeight(&surface->bitmap);
}

int Dib::GetPixel(const Dib *surface, int row, int column, COLORREF *color)
{
    *color = surface->MapColor(CoreGetPixelColor(&surface->bitmap, row, column));
    return 1;
}

int Dib::SetPixel(Dib *surface, int row, int column, COLORREF color)
{
    CorePutPixelColor(&surface->bitmap, row, column, surface->MapColor(color));
    return 1;
}

int Dib::RealizePalette(Dib *surface)
{
    if (!surface->palette) return 0;
    RealizePaletteIn(surface->dc, surface->palette);
    return 1;
}

int Dib::DrawToDC(Dib *surface, HDC destination, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                  HRGN clip)
{
    if (!surface->IsAllocated()) return 0;
    if (!destination || !surface->dc || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 1;
    RealizePalette(surface);
    if (clip) {
        SaveDC(destination);
        SelectClipRgn(destination, clip);
    }
    int mode = SetStretchBltMode(destination, COLORONCOLOR);
    StretchBlt(destination, dx, dy, dw, dh, surface->dc, sx, sy, sw, sh, SRCCOPY);
    SetStretchBltMode(destination, mode);
    // The destination leaves as it came, its own clip region included (a
    // host's DC keeps the clip its host gave it; the Vorlig DC has none).
    if (clip) RestoreDC(destination, -1);
    return 1;
}

int Dib::CopyFromDC(Dib *surface, HDC source, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (!surface->IsAllocated()) return 0;
    if (sw == 0 || sh == 0) {
        sw = dw;
        sh = dh;
    }
    if (!source || !surface->dc || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 1;
    RealizePalette(surface);
    int mode = SetStretchBltMode(source, COLORONCOLOR);
    StretchBlt(surface->dc, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY);
    SetStretchBltMode(source, mode);
    return 1;
}
