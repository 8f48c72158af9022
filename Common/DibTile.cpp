// Dib tiling: a bitmap repeated over the surface on a grid given by a
// phase, by rows where the formats allow and through 1:1 blits otherwise,
// and the same through the surface's attached region.
#include <string.h>

#include "Dib.h"
#include "PixelRows.h"
#include "Zarview.h"

namespace {

// ---- Tiling -------------------------------------------------------------

// Tiles `tile` over the surface starting at (-ox, -oy): every pixel right of
// and below that point takes tile pixel ((y + oy) mod th, (x + ox) mod tw),
// as the 1:1 blits of the tile grid would leave it. Returns false when the
// formats need GDI's own conversion (the caller then blits).
bool TileRows(Dib *surface, const BitmapRecord *tile, int ox, int oy)
{
    PixelRows dst, src;
    if (!dst.Open(&surface->bitmap) || !src.Open(tile)) return false;
    if (dst.bits != 24 || !(src.bits == 24 || src.bits == 32 || ((src.bits <= 8) && src.Readable())))
        return false;
    const int w = Dib::Width(surface), h = Dib::Height(surface);
    const int tw = CoreDisplayedWidth(tile), th = CoreDisplayedHeight(tile);
    if (tw <= 0 || th <= 0) return true;
    const long long x0 = -(long long)ox, y0 = -(long long)oy;
    if (x0 >= w || y0 >= h) return true;
    const int xStart = x0 > 0 ? int(x0) : 0, yStart = y0 > 0 ? int(y0) : 0;
    const int phaseX = int(((long long)xStart + ox) % tw);
    for (int y = yStart; y < h; ++y) {
        const int ty = int(((long long)y + oy) % th);
        BYTE *out = dst.Row(y) + xStart * 3;
        const BYTE *in = src.Row(ty);
        int tx = phaseX;
        if (src.bits == 24) {
            // Whole runs of the tile row at a time.
            for (int x = xStart; x < w;) {
                int run = tw - tx < w - x ? tw - tx : w - x;
                memcpy(out, in + tx * 3, size_t(run) * 3);
                out += run * 3;
                x += run;
                tx = 0;
            }
        } else {
            for (int x = xStart; x < w; ++x) {
                COLORREF c = src.Read(in, tx);
                out[0] = GetBValue(c);
                out[1] = GetGValue(c);
                out[2] = GetRValue(c);
                out += 3;
                if (++tx == tw) tx = 0;
            }
        }
    }
    return true;
}

// The same tiling through 1:1 StretchBlt calls on the tile grid.
void TileBlits(Dib *surface, const BitmapRecord *tile, int ox, int oy, HDC tileDC)
{
    const int w = Dib::Width(surface), h = Dib::Height(surface);
    const int tw = CoreDisplayedWidth(tile), th = CoreDisplayedHeight(tile);
    if (tw <= 0 || th <= 0) return;
    // Start at the last grid line left of (above) the surface; the tiles
    // before it would be clipped away entirely.
    long long yFirst = -(long long)oy, xFirst = -(long long)ox;
    if (yFirst < 0) yFirst += (-yFirst) / th * th;
    if (xFirst < 0) xFirst += (-xFirst) / tw * tw;
    for (long long y = yFirst; y < h; y += th) {
        for (long long x = xFirst; x < w; x += tw) {
            Dib::RealizePalette(surface);
            int mode = SetStretchBltMode(tileDC, COLORONCOLOR);
            StretchBlt(surface->dc, int(x), int(y), tw, th, tileDC, 0, 0, tw, th, SRCCOPY);
            SetStretchBltMode(tileDC, mode);
        }
    }
}

} // namespace

int Dib::TileBitmap(Dib *surface, const BitmapRecord *tile, int ox, int oy)
{
    if (!surface->IsAllocated()) return 0;
    HDC tileDC = CoreCreateBitmapDC(tile);
    if (tileDC && surface->dc) {
        // GDI's blits flush through the DCs; the row path reads the pixels
        // directly, which CoreGetBits has flushed for it.
        if (!TileRows(surface, tile, ox, oy)) TileBlits(surface, tile, ox, oy, tileDC);
    }
    if (tileDC) CoreDeleteBitmapDC(tileDC);
    return 1;
}

int Dib::TileBitmapMasked(Dib *surface, const BitmapRecord *tile, int ox, int oy)
{
    if (!surface->IsAllocated()) return 0;
    Dib pattern = {};
    Create(&pattern, surface->owner, Width(surface), Height(surface), nullptr, nullptr);
    TileBitmap(&pattern, tile, ox, oy);
    int combined = ViewCombineThroughRegion(&surface->bitmap, &pattern.bitmap, 0);
    Free(&pattern);
    return combined == 1 ? 1 : 0;
}
