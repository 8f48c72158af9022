// ViewSetBitmapRegionColor: the region of the pixels that have (mode 1) or do
// not have (mode 6) one colour. Each displayed row is scanned once into
// horizontal runs, which the region builder turns into the region.
#include "ViewInternal.h"

using namespace view;

namespace {

// Scans one row into x0, x1 pairs of the pixels whose test equals want.
template <typename Test> int ScanRow(int width, Test test, bool want, LONG *runs)
{
    int n = 0;
    int x = 0;
    while (x < width) {
        while (x < width && test(x) != want) ++x;
        if (x >= width) break;
        int start = x;
        while (x < width && test(x) == want) ++x;
        runs[2 * n] = start;
        runs[2 * n + 1] = x;
        ++n;
    }
    return n;
}

// Does a pixel value (colour-table index, or 5-5-5 word) show the colour?
// Indexed formats test each table entry once.
struct IndexMatch {
    bool table[256] = {};
    IndexMatch(const BitmapRecord *b, COLORREF color)
    {
        int n = b->colorTable && b->colorCount > 0 ? b->colorCount : 0;
        if (n > 256) n = 256;
        for (int i = 0; i < n; ++i) {
            const RGBQUAD &q = b->colorTable[i];
            table[i] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == color;
        }
    }
};

int ScanBitmapRow(const BitmapRecord *b, const BYTE *row, int rowIndex, int width, COLORREF color,
                  const IndexMatch &index, bool want, LONG *runs)
{
    BYTE r = GetRValue(color), g = GetGValue(color), bl = GetBValue(color);
    switch (b->bitsPerPixel) {
    case 24:
        return ScanRow(width, [&](int x) {
            const BYTE *p = row + 3 * x;
            return p[0] == bl && p[1] == g && p[2] == r;
        }, want, runs);
    case 32:
        return ScanRow(width, [&](int x) {
            const BYTE *p = row + 4 * x;
            return p[0] == bl && p[1] == g && p[2] == r;
        }, want, runs);
    case 8:
        return ScanRow(width, [&](int x) { return index.table[row[x]]; }, want, runs);
    case 4:
        return ScanRow(width, [&](int x) { return index.table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; }, want,
                       runs);
    case 1:
        return ScanRow(width, [&](int x) { return index.table[(row[x >> 3] >> (7 - (x & 7))) & 1]; }, want,
                       runs);
    case 16: {  // 5-5-5, each channel widened as the kernel reads it: (v << 3) | (v >> 2)
        auto widen = [](int v) { return (v << 3) | (v >> 2); };
        return ScanRow(width, [&](int x) {
            WORD v = reinterpret_cast<const WORD *>(row)[x];
            return widen((v >> 10) & 31) == r && widen((v >> 5) & 31) == g && widen(v & 31) == bl;
        }, want, runs);
    }
    default:
        return ScanRow(width, [&](int x) { return (CoreGetPixelColor(b, rowIndex, x) & 0xFFFFFF) == color; },
                       want, runs);
    }
}

} // namespace

int WINAPI ViewSetBitmapRegionColor(BitmapRecord *bitmap, COLORREF color, int mode)
{
    if (mode != VIEW_REGION_SET && mode != VIEW_REGION_NOT_COLOR) return 0;
    if (!Writable(bitmap, sizeof(BitmapRecord)) || !HasImage(bitmap)) return 0;
    int stride = 0;
    const BYTE *bits = CoreGetBits(bitmap, &stride);
    if (!bits) return 0;
    int width = CoreDisplayedWidth(bitmap), height = CoreDisplayedHeight(bitmap);
    color &= 0xFFFFFF;
    Buffer<LONG> runs(size_t(width) + 2);
    if (!runs.Data()) return 0;
    IndexMatch index(bitmap, color);
    bool want = mode == VIEW_REGION_SET;
    RegionBuilder builder;
    for (int y = 0; y < height; ++y) {
        int n = ScanBitmapRow(bitmap, bits + (ptrdiff_t)y * stride, y, width, color, index, want, runs.Data());
        builder.AddRow(y, runs.Data(), n, 2);
    }
    // No matching pixel is an empty region, not a missing one: a bitmap
    // without a region lets everything through.
    HRGN region = builder.Finish();
    if (!region) return 0;  // GDI failed: keep the old region
    if (bitmap->region) CoreDeleteObject(bitmap->region, ZAR_HERE);
    bitmap->region = region;
    return 1;
}
