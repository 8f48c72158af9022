// ViewCombineThroughRegion: the source's pixels copied into the destination
// inside the destination's region, one rectangle row at a time. Bitmaps of
// one format copy bytes; 24 and 32 bits convert channel by channel; any
// other pairing goes through the kernel's colour read and write.
#include "ViewInternal.h"

#include <cstring>

using namespace view;

namespace {

// Equal tables mean an index stands for the same colour in both bitmaps, so raw indices can be
// copied. Above 8 bits no table is compared. The caller has already matched the bit depths.
bool SameTables(const BitmapRecord *a, const BitmapRecord *b)
{
    if (a->bitsPerPixel > 8) return true;
    if (a->colorCount != b->colorCount) return false;
    // With a table pointer null, the two match only when both are null; memcmp never sees a null.
    if (!a->colorTable || !b->colorTable) return a->colorTable == b->colorTable;
    return std::memcmp(a->colorTable, b->colorTable, size_t(a->colorCount) * sizeof(RGBQUAD)) == 0;
}

struct Copier {
    BitmapRecord *dst;
    const BitmapRecord *src;
    BYTE *dbits;
    const BYTE *sbits;
    int dstride, sstride;
    enum { Bytes, Bits, Channels, Colors } kind;

    // Copies columns x0..x1-1 of row y.
    void Span(int y, int x0, int x1) const
    {
        BYTE *d = dbits + (ptrdiff_t)y * dstride;
        const BYTE *s = sbits + (ptrdiff_t)y * sstride;
        int bpp = dst->bitsPerPixel;
        switch (kind) {
        case Bytes: {
            int size = bpp / 8;
            std::memcpy(d + x0 * size, s + x0 * size, size_t(x1 - x0) * size);
            break;
        }
        case Bits:
            for (int x = x0; x < x1; ++x) {
                int bit = x * bpp;
                // The leftmost pixel sits in the high bits. At 4 bits, x = 3 gives bit 12: byte 1,
                // shift 0, mask 0x0F. The mask keeps the neighbouring pixels that share the byte.
                int shift = 8 - bpp - (bit & 7);
                BYTE mask = BYTE(((1 << bpp) - 1) << shift);
                d[bit >> 3] = BYTE((d[bit >> 3] & ~mask) | (s[bit >> 3] & mask));
            }
            break;
        case Channels: {
            // Only three bytes per pixel are written, so a 32-bit destination keeps its fourth
            // byte.
            int ds = bpp / 8, ss = src->bitsPerPixel / 8;
            for (int x = x0; x < x1; ++x) {
                d[x * ds] = s[x * ss];
                d[x * ds + 1] = s[x * ss + 1];
                d[x * ds + 2] = s[x * ss + 2];
            }
            break;
        }
        case Colors:
            for (int x = x0; x < x1; ++x) CorePutPixelColor(dst, y, x, CoreGetPixelColor(src, y, x));
            break;
        }
    }
};

} // namespace

int WINAPI ViewCombineThroughRegion(BitmapRecord *dst, const BitmapRecord *src, int flags)
{
    (void)flags;
    if (!Writable(dst, sizeof(BitmapRecord)) || !HasImage(dst) || !HasImage(src)) return 0;
    // Colors stays the choice unless a faster kind fits below, for example for two 8-bit bitmaps
    // whose tables differ.
    Copier c{dst, src, nullptr, nullptr, 0, 0, Copier::Colors};
    c.dbits = CoreGetBits(dst, &c.dstride);
    c.sbits = CoreGetBits(src, &c.sstride);
    if (!c.dbits || !c.sbits) return 0;
    int db = dst->bitsPerPixel, sb = src->bitsPerPixel;
    if (db == sb && SameTables(dst, src))
        c.kind = db >= 8 ? Copier::Bytes : Copier::Bits;
    else if ((db == 24 || db == 32) && (sb == 24 || sb == 32))
        c.kind = Copier::Channels;
    // Both bitmaps are addressed from the same (0, 0), so only their common width and height can
    // be copied.
    int width = CoreDisplayedWidth(dst) < CoreDisplayedWidth(src) ? CoreDisplayedWidth(dst) : CoreDisplayedWidth(src);
    int height = CoreDisplayedHeight(dst) < CoreDisplayedHeight(src) ? CoreDisplayedHeight(dst) : CoreDisplayedHeight(src);

    // No region lets every pixel through, whereas an empty one yields no rectangles and copies
    // nothing, still returning 1.
    if (!dst->region) {
        for (int y = 0; y < height; ++y) c.Span(y, 0, width);
        return 1;
    }
    Buffer<BYTE> storage;
    const RECT *rects;
    DWORD count;
    if (!ReadRegionRects(dst->region, storage, &rects, &count)) return 0;
    for (DWORD i = 0; i < count; ++i) {
        RECT r = rects[i];
        ClampToSize(r, width, height);
        // A rectangle beyond the common area must not reach Span, where a negative x1 - x0 would
        // become a huge memcpy size. Rows need no such test, as their loop simply does not run.
        if (r.left >= r.right) continue;
        for (int y = r.top; y < r.bottom; ++y) c.Span(y, r.left, r.right);
    }
    return 1;
}
