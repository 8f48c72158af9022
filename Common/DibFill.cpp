// Dib fills: one colour over the whole surface, and gradients through the
// effects library.
#include <emmintrin.h>
#include <string.h>

#include "Dib.h"
#include "Palette.h"
#include "PixelRows.h"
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
