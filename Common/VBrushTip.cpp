// VBrush tips: the masks that dabs blend through. In every mask black paints
// fully, white not at all, and grey in proportion to its darkness.
//
// Round tip (v × v, v = tipSize, R = v / 2): concentric filled circles, the
// largest first, ring n (radius R + 1 - n) painted grey ramp[R - n], where
//     ramp[i] = trunc(255 × e^(i·k/R) / e^k),   k = hardness,
// so a soft tip goes from 255·e^(-k) at the centre to white at the rim; a
// solid tip is black throughout. The tip carries the region of its non-white
// pixels, is smoothed inside it by the effects library, then loses a random
// share of its pixels to white (density); roundTipZoomed is the tip
// stretched to the host DC's size, made when a DC dab first needs it.
//
// Bitmap tip: imageMask is black where the tip image differs from its
// transparent colour, white elsewhere, with the same random knock-out.
#include <cmath>

#include "VBrush.h"
#include "Zartone.h"
#include "Zarview.h"

LONG NoiseGenerator::s1 = 0;
LONG NoiseGenerator::s2 = 100;

// L'Ecuyer's combined generator; each product taken modulo its prime by
// Schrage's method so that nothing overflows 32 bits.
double NoiseGenerator::Next()
{
    LONG k = s1 / 53668;
    s1 = 40014 * (s1 - k * 53668) - k * 12211;
    if (s1 < 0) s1 += 2147483563;
    k = s2 / 52774;
    s2 = 40692 * (s2 - k * 52774) - k * 3791;
    if (s2 < 0) s2 += 2147483399;
    LONG z = s1 - s2;
    if (z < 1) z += 2147483562;
    return z * 4.656613e-10;
}

// Draws one value per pixel, row by row, and whitens the pixels whose value
// is at most 1 - density / 100. Values are drawn even where nothing can be
// knocked out, so the generator always advances by the pixel count.
static void KnockOut(BitmapRecord *bitmap, int density)
{
    const double f = 1.0 - density / 100.0;
    const int rows = CoreDisplayedHeight(bitmap), columns = CoreDisplayedWidth(bitmap);
    int stride = 0;
    BYTE *bits = (f > 0 && bitmap->bitsPerPixel == 24) ? CoreGetBits(bitmap, &stride) : nullptr;
    for (int i = 0; i < rows; ++i) {
        BYTE *row = bits ? bits + ptrdiff_t(i) * stride : nullptr;
        for (int j = 0; j < columns; ++j) {
            if (NoiseGenerator::Next() > f) continue;
            if (row) row[3 * j] = row[3 * j + 1] = row[3 * j + 2] = 0xFF;
            else CorePutPixelColor(bitmap, i, j, 0xFFFFFF);
        }
    }
}

// ramp[0..R] for hardness k. A negative k keeps the ramp as it is. Written
// as e^(k·(i - R)/R) where e^k itself would overflow (the same value, which
// the quotient form would turn into NaN).
static void BuildRamp(BYTE *ramp, int R, int k, int solid)
{
    if (k < 0) return;
    const double ek = std::exp(double(k));
    for (int i = 0; i <= R; ++i) {
        double m = 0;
        if (!solid) m = std::isinf(ek) ? std::exp(double(k) * (i - R) / R) : std::exp(double(i) * k / R) / ek;
        ramp[i] = BYTE(int(255 * m));
    }
}

// Largest ring first; each painted with an inside-frame pen and a solid
// brush of its grey, both made for that ring and deleted after it.
static void DrawRings(HDC dc, const BYTE *ramp, int R)
{
    for (int n = 0; n <= R; ++n) {
        const COLORREF grey = ramp[R - n] * 0x010101u;
        HPEN pen = CoreCreatePen(PS_INSIDEFRAME, 1, grey, ZAR_HERE);
        HBRUSH brush = CoreCreateSolidBrush(grey, ZAR_HERE);
        HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
        HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
        Ellipse(dc, n - 1, n - 1, 2 * R + 1 - n, 2 * R + 1 - n);
        if (oldBrush) SelectObject(dc, oldBrush);
        if (oldPen) SelectObject(dc, oldPen);
        if (brush) CoreDeleteObject(brush, ZAR_HERE);
        if (pen) CoreDeleteObject(pen, ZAR_HERE);
    }
}

// Gives the tip bitmap the region of its non-white pixels: the full
// rectangle XOR the white pixels.
static void SetNonWhiteRegion(BitmapRecord *tip, int w, int h)
{
    HRGN nonWhite = CoreCreateRectRgn(0, 0, w, h, ZAR_HERE);
    HRGN full = CoreCreateRectRgn(0, 0, w, h, ZAR_HERE);
    HRGN white = nullptr;
    ViewSetBitmapRegionColor(tip, 0xFFFFFF, VIEW_REGION_SET);
    ViewGetBitmapRegionHandle(tip, nullptr, &white);
    if (white) CoreTrackObject(CORE_KIND_REGION, white, ZAR_HERE);
    // Without white pixels the whole rectangle paints.
    if (nonWhite && full && white) CombineRgn(nonWhite, full, white, RGN_XOR);
    ViewSetBitmapRegionHandle(tip, nullptr, nonWhite, 1);
    if (white) CoreDeleteObject(white, ZAR_HERE);
    if (full) CoreDeleteObject(full, ZAR_HERE);
    if (nonWhite) CoreDeleteObject(nonWhite, ZAR_HERE);
}

// The round tip's host-DC surfaces let go of (rebuilt by the next DC dab).
static void FreeZoomedTip(VBrush *b)
{
    Dib::Free(&b->roundTipZoomed);
    Dib::Free(&b->colorPlateZoomed);
    Dib::Free(&b->roundWorkZoomed);
}

void VBrush::BuildRoundTip()
{
    // The host-DC surfaces follow at the next DC dab; until then the old
    // ones would only hold memory (hundreds of megabytes at a high zoom).
    FreeZoomedTip(this);
    zoomedTipStale = true;
    if (!roundTip.IsAllocated()) return;
    const int w = Dib::Width(&roundTip);
    if (w == 1) {
        // A one-pixel tip always paints fully.
        Dib::FillColor(&roundTip, 0, 0, 0);
        ViewSetBitmapRegionHandle(&roundTip.bitmap, nullptr, nullptr, 1);
    } else {
        const int R = w / 2;
        Dib::FillColor(&roundTip, 255, 255, 255);
        BuildRamp(ramp, R, hardness, solid);
        DrawRings(roundTip.dc, ramp, R);
        SetNonWhiteRegion(&roundTip.bitmap, Dib::Width(&roundTip), Dib::Height(&roundTip));
        ToneTipFilter(&roundTip.bitmap, w / 4);
        KnockOut(&roundTip.bitmap, density);
    }
}

// The host-DC copy of the tip, stretched to the zoomed size (it carries no
// region), its colour plate and its work surface. A zoomed size of 0 (a
// small tip at a low zoom) leaves them empty, and DC dabs paint nothing, as
// they do before the first property set; a surface that cannot be made at
// its size is a failure, and the stroke reports it.
int VBrush::BuildZoomedTip()
{
    if (!zoomedTipStale) return 1;
    const int z = zoomedTipSize, v = Dib::Width(&roundTip);
    if (z > 0 && roundTip.IsAllocated()) {
        HPALETTE palette = owner ? owner->palette : nullptr;
        if (!Dib::Create(&roundTipZoomed, owner, z, z, palette, nullptr) ||
            !Dib::Create(&colorPlateZoomed, owner, z, z, palette, nullptr) ||
            !Dib::Create(&roundWorkZoomed, owner, z, z, palette, nullptr)) {
            FreeZoomedTip(this);
            return 0;
        }
        Dib::CopyFromDC(&roundTipZoomed, roundTip.dc, 0, 0, z, z, 0, 0, v, v);
        CoreFillBitmap(&colorPlateZoomed.bitmap, color);
    }
    zoomedTipStale = false;
    return 1;
}

void VBrush::BuildImageMask()
{
    if (!(tipImage.flags & CORE_BITMAP_ALLOCATED)) return;
    if (imageMask.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&imageMask);
    const int w = CoreDisplayedWidth(&tipImage), h = CoreDisplayedHeight(&tipImage);
    if (CoreCreateBitmap(&imageMask, CORE_BITMAP_RECORD_SIZE, 1, w, h, 24, 1, nullptr, 1, nullptr, 0) != 1) return;
    CoreFillBitmap(&imageMask, 0xFFFFFF);

    // The pixels that paint: those whose colour differs from the transparent one.
    HRGN painting = nullptr;
    ViewSetBitmapRegionColor(&tipImage, transparentColor, VIEW_REGION_NOT_COLOR);
    ViewGetBitmapRegionHandle(&tipImage, nullptr, &painting);
    if (painting) CoreTrackObject(CORE_KIND_REGION, painting, ZAR_HERE);
    ViewSetBitmapRegionHandle(&tipImage, nullptr, nullptr, 1);
    if (painting) {
        // The fill touches only the pixels inside the attached region.
        ViewSetBitmapRegionHandle(&imageMask, nullptr, painting, 1);
        CoreFillBitmap(&imageMask, 0);
        ViewSetBitmapRegionHandle(&imageMask, nullptr, nullptr, 1);
        CoreDeleteObject(painting, ZAR_HERE);
    }
    KnockOut(&imageMask, density);
}
