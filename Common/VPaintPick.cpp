// The colour pick. The colour is read through a work surface made with the
// context palette, so it comes back as the palette's nearest entry when one
// is set. The surface holds just the one pixel: a 1:1 copy gives each pixel
// the same value whatever the size of the area copied, so this equals
// copying the whole target and reading the pixel from the copy.
#include "VPaint.h"

#include "Dib.h"
#include "Palette.h"
#include "PixelRows.h"
#include "StraightColor.h"
#include "Probe.h"

// Reads the surface's only pixel; a surface that could not be made reads as
// a failure, and nothing is stored.
static int ReadSurfacePixel(Dib *surface, bool made, COLORREF *color)
{
    int result = PNT_ERR_FAILED;
    if (made) {
        Dib::GetPixel(surface, 0, 0, color);
        result = PNT_SUCCESS;
    }
    Dib::Free(surface);
    return result;
}

// Bitmap target: (x, y) are display pixels, mapped through zoom and offsets;
// hdc is not used. DC-only target: (x, y) are hdc pixels inside the DC
// extents. A point outside the target, a DC-only pick without hdc, or an
// unwritable colour pointer give -13 and store nothing.
int VPaint::PickColor(HDC hdc, int x, int y, COLORREF *color)
{
    if (!IsWritable(color, sizeof(COLORREF))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = Target(hdc);
    if (!t.Exists()) return PNT_ERR_INVALID_PARAMETER;
    // A DC-only pick reads the host's own pixel: no mapping there.
    const POINT p = t.OnBitmap() ? t.Map(x, y) : POINT{x, y};
    if (!t.Contains(p)) return PNT_ERR_INVALID_PARAMETER;
    Dib surface = {};
    bool made = Dib::Create(&surface, this, 1, 1, palette, nullptr) == 1;
    if (made) Dib::CopyFromDC(&surface, t.dc, 0, 0, 1, 1, p.x, p.y, 0, 0);
    return ReadSurfacePixel(&surface, made, color);
}

// The straight colour and the alpha. Only a premultiplied target has an
// alpha of its own, read from its row (the work surface has no alpha) and
// its straight colour mapped as PickColor maps; every other target answers
// as PickColor, opaque.
int VPaint::PickColorAlpha(HDC hdc, int x, int y, COLORREF *color, BYTE *alpha)
{
    if (alpha && !IsWritable(alpha, 1)) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = Target(hdc);
    PixelRows rows;
    if (!t.premultiplied || !rows.Open(bitmap)) {
        const int result = PickColor(hdc, x, y, color);
        if (result == PNT_SUCCESS && alpha) *alpha = 255;
        return result;
    }
    if (!IsWritable(color, sizeof(COLORREF))) return PNT_ERR_INVALID_PARAMETER;
    const POINT p = t.Map(x, y);
    if (!t.Contains(p)) return PNT_ERR_INVALID_PARAMETER;
    const BYTE *pixel = rows.Row(p.y) + size_t(p.x) * 4;
    const COLORREF straight = StraightColorAt(pixel);
    *color = palette ? NearestPaletteColor(palette, straight) : straight;
    if (alpha) *alpha = pixel[3];
    return PNT_SUCCESS;
}
