// Dib fills: one colour over the whole surface, and gradients through the
// effects library.
#include <emmintrin.h>
#include <string.h>

#include "Dib.h"
#include "Palette.h"
#include "PixelRows.h"
#include "RegionRects.h"
#include "Zarglow.h"

namespace {

// ---- Fill ---------------------------------------------------------------

// Repeats one pixel of `size` bytes (1..4) over `count` pixels at p. A
// 48-byte block holds a whole number of pixels of every size.
void RepeatPixel(BYTE *p, const BYTE *pixel, int size, int count)
{
    alignas(16) BYTE block[48];
    for (int i = 0; i < 48; ++i) block[i] = pixel[i % size];
    const __m128i b0 = _mm_load_si128(reinterpret_cast<const __m128i *>(block));
    const __m128i b1 = _mm_load_si128(reinterpret_cast<const __m128i *>(block + 16));
    const __m128i b2 = _mm_load_si128(reinterpret_cast<const __m128i *>(block + 32));
    size_t bytes = (size_t)count * size, i = 0;
    for (; i + 48 <= bytes; i += 48) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), b0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 16), b1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 32), b2);
    }
    memcpy(p + i, block, bytes - i);
}

} // namespace

int Dib::FillColor(Dib *surface, int red, int green, int blue)
{
    if (!surface->IsAllocated()) return 0;
    COLORREF colour = surface->MapColor(COLORREF(red + 256 * green + 65536 * blue));
    const int w = Width(surface), h = Height(surface);
    PixelRows rows;
    if (rows.Open(&surface->bitmap) && rows.bits >= 8 && w > 0 && h > 0) {
        // The kernel encodes the colour once; its bytes are then repeated.
        CorePutPixelColor(&surface->bitmap, 0, 0, colour);
        BYTE pixel[4];
        const int size = rows.bits / 8;
        memcpy(pixel, rows.Row(0), size);
        for (int y = 0; y < h; ++y) RepeatPixel(rows.Row(y), pixel, size, w);
        return 1;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) CorePutPixelColor(&surface->bitmap, y, x, colour);
    return 1;
}

int Dib::GradientFill(Dib *surface, const RECT *rect, DWORD style, COLORREF start, COLORREF end, DWORD steps)
{
    if (!surface->IsAllocated()) return 0;
    if (surface->palette) RealizePaletteIn(surface->dc, surface->palette);
    GlowGradientFill(surface->dc, rect, style, start, end, steps);
    return 1;
}

// On a 24-bit surface without a palette GDI's solid brush is the colour's
// own three bytes, so the region's rectangles (cut to the surface) are
// filled by rows; any other surface, a colour that is not plain RGB (a
// palette index) or a DC with a clip region goes to FillRgn itself.
int Dib::FillRegion(Dib *surface, HRGN region, COLORREF colour)
{
    if (!surface->IsAllocated() || !region || !surface->dc) return 0;
    PixelRows rows;
    HRGN clip = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    const bool clipped = !clip || GetClipRgn(surface->dc, clip) != 0;
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    const bool byRows = !clipped && !surface->palette && (colour >> 24) == 0 && rows.Open(&surface->bitmap) &&
                        rows.bits == 24;
    if (byRows) {
        const int w = Width(surface), h = Height(surface);
        const BYTE pixel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
        if (ForEachRegionRect(region, [&](const RECT &r) {
                const int left = r.left > 0 ? r.left : 0, right = r.right < w ? r.right : w;
                const int top = r.top > 0 ? r.top : 0, bottom = r.bottom < h ? r.bottom : h;
                for (int y = top; left < right && y < bottom; ++y)
                    RepeatPixel(rows.Row(y) + 3 * left, pixel, 3, right - left);
            }))
            return 1;
    }
    HBRUSH brush = CoreCreateSolidBrush(colour, ZAR_HERE);
    if (!brush) return 0;
    FillRgn(surface->dc, region, brush);
    CoreDeleteObject(brush, ZAR_HERE);
    return 1;
}
