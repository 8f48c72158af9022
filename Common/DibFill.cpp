// Dib fills: one colour over the whole surface, and gradients through the
// effects library.
#include <immintrin.h>
#include <string.h>

#include "CpuFeatures.h"
#include "Dib.h"
#include "Palette.h"
#include "PixelBlock.h"
#include "PixelRows.h"
#include "RegionRects.h"
#include "Zarglow.h"

namespace {

const bool kAvx2 = CpuHasAvx2();

// One pixel of `size` bytes (1..4) repeated over `bytes` bytes (whole
// pixels) at p with 32-byte stores: 96 bytes are whole pixels of every size.
__attribute__((target("avx2"))) void RepeatAvx2(BYTE *p, size_t bytes, const BYTE *pixel, int size)
{
    BYTE pattern[96];
    for (int i = 0; i < 96; ++i) pattern[i] = pixel[i % size];
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pattern));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pattern + 32));
    const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pattern + 64));
    size_t i = 0;
    for (; i + 96 <= bytes; i += 96) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + i), b0);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + i + 32), b1);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + i + 64), b2);
    }
    _mm256_zeroupper();
    memcpy(p + i, pattern, bytes - i);
}

} // namespace

int Dib::FillColor(Dib *surface, int red, int green, int blue)
{
    if (!surface->IsAllocated()) return 0;
    COLORREF color = surface->MapColor(COLORREF(red + 256 * green + 65536 * blue));
    const int w = Width(surface), h = Height(surface);
    PixelRows rows;
    if (rows.Open(&surface->bitmap) && rows.bits >= 8 && w > 0 && h > 0) {
        // The kernel encodes the colour once; its bytes are then repeated.
        CorePutPixelColor(&surface->bitmap, 0, 0, color);
        BYTE pixel[4];
        const int size = rows.bits / 8;
        memcpy(pixel, rows.Row(0), size);
        const PixelBlock block(pixel, size);
        if (size_t(w) * size * h >= kStreamFillBytes) {
            for (int y = 0; y < h; ++y) block.Stream(rows.Row(y), w);
            _mm_sfence();
        } else if (rows.stride == w * size || rows.stride == -w * size) {
            // Rows without padding are one run: no per-row tail.
            BYTE *first = rows.Row(rows.stride > 0 ? 0 : h - 1);
            if (kAvx2) RepeatAvx2(first, size_t(w) * h * size, pixel, size);
            else block.Repeat(first, w * h);
        } else {
            for (int y = 0; y < h; ++y) block.Repeat(rows.Row(y), w);
        }
        return 1;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) CorePutPixelColor(&surface->bitmap, y, x, color);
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
int Dib::FillRegion(Dib *surface, HRGN region, COLORREF color)
{
    if (!surface->IsAllocated() || !region || !surface->dc) return 0;
    PixelRows rows;
    HRGN clip = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    const bool clipped = !clip || GetClipRgn(surface->dc, clip) != 0;
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    const bool byRows = !clipped && !surface->palette && (color >> 24) == 0 && rows.Open(&surface->bitmap) &&
                        rows.bits == 24;
    if (byRows) {
        const int w = Width(surface), h = Height(surface);
        const BYTE pixel[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
        const PixelBlock block(pixel, 3);
        if (ForEachRegionRect(region, [&](const RECT &r) {
                const int left = r.left > 0 ? r.left : 0, right = r.right < w ? r.right : w;
                const int top = r.top > 0 ? r.top : 0, bottom = r.bottom < h ? r.bottom : h;
                for (int y = top; left < right && y < bottom; ++y)
                    block.Repeat(rows.Row(y) + 3 * left, right - left);
            }))
            return 1;
    }
    HBRUSH brush = CoreCreateSolidBrush(color, ZAR_HERE);
    if (!brush) return 0;
    FillRgn(surface->dc, region, brush);
    CoreDeleteObject(brush, ZAR_HERE);
    return 1;
}
