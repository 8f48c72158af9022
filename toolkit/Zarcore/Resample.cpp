// Geometric operations on a bitmap's pixels: resampling to a new size and
// rotation in place. Both sample the nearest source pixel, so colours stay
// exact (no new colours appear in indexed images or masks).
#include <cmath>

#include "CoreInternal.h"
#include "../ToolkitInternal.h"

int WINAPI CoreSizeBitmap(BitmapRecord *record, int width, int height, int)
{
    if (!core::HasImage(record) || width <= 0 || height <= 0) return 0;
    GdiFlush();
    bool swapped = CORE_SWAPS_AXES(record->viewPerspective);
    int dw = swapped ? height : width, dh = swapped ? width : height;
    int sw = record->storedWidth, sh = record->storedHeight;
    BitmapRecord resized = *record;
    if (!core::AllocateStorage(&resized, dw, dh, ZAR_HERE)) return 0;
    // Output pixel x samples the source pixel under its centre: (2x+1)·sw / (2·dw).
    tk::Buffer<int> columns(static_cast<size_t>(dw));
    if (!columns.Data()) {
        core::ReleaseStorage(&resized);
        return 0;
    }
    for (int x = 0; x < dw; ++x) columns[x] = int((2LL * x + 1) * sw / (2LL * dw));
    int bytes = record->bitsPerPixel / 8;
    for (int y = 0; y < dh; ++y) {
        int sy = int((2LL * y + 1) * sh / (2LL * dh));
        const BYTE *s = core::Row(record, sy);
        BYTE *d = core::Row(&resized, y);
        if (bytes >= 1) {
            for (int x = 0; x < dw; ++x) memcpy(d + x * bytes, s + columns[x] * bytes, bytes);
        } else {
            for (int x = 0; x < dw; ++x) core::WritePixel(&resized, y, x, core::ReadPixel(record, sy, columns[x]));
        }
    }
    if (record->region) {
        // The attached region scales with the image.
        DWORD size = GetRegionData(record->region, 0, nullptr);
        tk::Buffer<BYTE> buffer(size ? size : 1);
        auto *data = reinterpret_cast<RGNDATA *>(buffer.Data());
        if (!data) {
            core::ReleaseStorage(&resized);
            return 0;
        }
        XFORM xf = {float(dw) / sw, 0, 0, float(dh) / sh, 0, 0};
        HRGN scaled = nullptr;
        if (size && GetRegionData(record->region, size, data)) scaled = CoreExtCreateRegion(&xf, size, data, ZAR_HERE);
        CoreDeleteObject(record->region, ZAR_HERE);
        resized.region = scaled;
    }
    core::ReleaseStorage(record);
    resized.width = width;
    resized.height = height;
    *record = resized;
    return 1;
}

int WINAPI CoreRotateBitmap(BitmapRecord *record, int angle, int, COLORREF fillColor)
{
    if (!core::HasImage(record)) return 0;
    if (angle % 36000 == 0) return 1;
    GdiFlush();
    int w = record->storedWidth, h = record->storedHeight;
    BitmapRecord source = *record;
    if (!core::AllocateStorage(&source, w, h, ZAR_HERE)) return 0;
    memcpy(source.pixels, record->pixels, size_t(record->stride) * h);
    // Destination pixel centres mapped back by the inverse rotation (y down,
    // so a positive angle turns the picture clockwise).
    double a = angle / 100.0 * 3.14159265358979323846 / 180.0;
    double c = std::cos(a), s = std::sin(a);
    double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - cx, dy = y - cy;
            int sx = int(std::floor(dx * c + dy * s + cx + 0.5));
            int sy = int(std::floor(-dx * s + dy * c + cy + 0.5));
            COLORREF color =
                (sx >= 0 && sy >= 0 && sx < w && sy < h) ? core::ReadPixel(&source, sy, sx) : fillColor;
            core::WritePixel(record, y, x, color);
        }
    core::ReleaseStorage(&source);
    return 1;
}
