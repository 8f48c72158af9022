// ViewPaintBitmapToDC: the part of a bitmap inside the source clip, painted
// where it falls in the whole scaled copy. Only that part is painted,
// straight from the bitmap's rows (resampled by the library's own rule when
// scaled; SetDIBitsToDevice when not; StretchDIBits for other raster
// operations and DCs), so repainting a small changed rectangle of a large
// bitmap costs little; a resampled part is cut to the DC's clip box first,
// so at any zoom it costs what the DC can show. The destination DC is left
// as it was found: a destination clip is applied inside SaveDC / RestoreDC
// and the stretch mode is put back. ViewBlendBitmapToDC takes the same
// part, sampled by the same rule, into a premultiplied DIB section and
// composites it over the DC with AlphaBlend.
#include "ViewInternal.h"

using namespace view;

namespace {

bool Intersect(RECT *r, const RECT &with)
{
    if (with.left > r->left) r->left = with.left;
    if (with.top > r->top) r->top = with.top;
    if (with.right < r->right) r->right = with.right;
    if (with.bottom < r->bottom) r->bottom = with.bottom;
    return r->left < r->right && r->top < r->bottom;
}

// Source coordinate c (between s0 and s1) mapped onto d0..d1, rounded to
// the nearest pixel; pieces that share an edge in the source share it in
// the destination. Unscaled, MulDiv(x, n, n) is x: the call is skipped,
// as it costs as much as the rest of the mapping.
LONG MapEdge(LONG c, LONG s0, LONG s1, LONG d0, LONG d1)
{
    if (d1 - d0 == s1 - s0) return d0 + (c - s0);
    return d0 + MulDiv(c - s0, d1 - d0, s1 - s0);
}

// BITMAPINFO of rows of a bitmap: top-down, its own format and colour
// table, rows of stride bytes (always the DWORD-aligned width for DIBs).
struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];

    bool Describe(const BitmapRecord *b, int stride, int rows)
    {
        int width = CoreDisplayedWidth(b), bpp = b->bitsPerPixel;
        if (stride != ((width * bpp + 31) / 32) * 4) return false;
        header = {sizeof(BITMAPINFOHEADER), width, -rows, 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
        if (bpp <= 8) {
            int n = b->colorCount < (1 << bpp) ? b->colorCount : (1 << bpp);
            if (!b->colorTable || n <= 0 || !Readable(b->colorTable, UINT_PTR(n) * sizeof(RGBQUAD))) return false;
            CoreCopyMemory(colors, b->colorTable, n * sizeof(RGBQUAD));
            header.biClrUsed = n;
        }
        return true;
    }
    const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(this); }
};

// A copy that neither scales nor mirrors, with SRCCOPY, onto a DC whose
// logical units are its pixels (MM_TEXT, no world transform, left-to-right
// layout): there SetDIBitsToDevice gives exactly StretchDIBits' pixels, and
// in wine at two thirds of its cost, which is most of repainting a dab.
bool Unscaled(HDC dc, const RECT &to, const RECT &from, DWORD rop)
{
    return rop == SRCCOPY && to.right - to.left == from.right - from.left &&
           to.bottom - to.top == from.bottom - from.top && GetMapMode(dc) == MM_TEXT &&
           GetGraphicsMode(dc) == GM_COMPATIBLE && GetLayout(dc) == 0;
}

// COLORONCOLOR on the DC while it lives, the DC's own mode put back after.
struct ColorOnColor {
    HDC dc;
    int old;
    explicit ColorOnColor(HDC d) : dc(d), old(SetStretchBltMode(d, COLORONCOLOR)) {}
    ~ColorOnColor()
    {
        if (old) SetStretchBltMode(dc, old);
    }
};

// Straight from the bitmap's rows: no DC or DIB section is made per call,
// which would cost far more than blitting a small changed part. A bitmap
// whose rows no BITMAPINFO describes goes through a DC on it instead.
bool BlitRows(HDC dc, const BitmapRecord *bitmap, const RECT &to, const RECT &from, DWORD rop)
{
    // The DIB handed over starts at the first source row and holds exactly
    // the source rows: wine measures a partial source rectangle of a
    // top-down DIB from the bottom, the documentation from the top, and
    // with the whole height both agree.
    DibHeader header;
    int stride = 0;
    const BYTE *bits = CoreGetBits(bitmap, &stride);
    int rows = from.bottom - from.top;
    if (bits && header.Describe(bitmap, stride, rows)) {
        const BYTE *first = bits + (ptrdiff_t)from.top * stride;
        // Nothing is stretched here, so the stretch mode does not matter.
        if (Unscaled(dc, to, from, rop))
            return SetDIBitsToDevice(dc, to.left, to.top, from.right - from.left, rows, from.left, 0, 0, rows, first,
                                     header.Info(), DIB_RGB_COLORS) > 0;
        ColorOnColor mode(dc);
        int lines = StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, from.left, 0,
                                  from.right - from.left, rows, first, header.Info(),
                                  DIB_RGB_COLORS, rop);
        return lines > 0;
    }
    HDC source = CoreCreateBitmapDC(bitmap);
    if (!source) return false;
    ColorOnColor mode(dc);
    BOOL done = StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, source, from.left, from.top,
                           from.right - from.left, from.bottom - from.top, rop);
    CoreDeleteBitmapDC(source);
    return done != FALSE;
}

// A scaled copy samples, for every destination pixel, the source pixel
// under its centre: source = s0 + floor((2i + 1) · sw / (2 · dw)) for the
// i-th destination pixel. The library repaints one changed rectangle at a
// time; stretching only that part with GDI would round its edges on their
// own and sample differently from a repaint of the whole bitmap (at zoom 50
// a changed pixel could even vanish). Sampling by this one rule, the part
// repainted is exactly the part of the whole repaint that the change
// touches, at any zoom.
struct Sampler {
    LONG s0, d0;
    long long sw, dw;
    LONG Source(LONG d) const { return LONG(s0 + (2LL * (d - d0) + 1) * sw / (2 * dw)); }
    // First destination pixel whose source is at or after c.
    LONG FirstAtOrAfter(LONG c) const
    {
        long long num = 2 * dw * (c - s0) - sw, den = 2 * sw;
        long long i = num <= 0 ? 0 : (num + den - 1) / den;
        return LONG(d0 + i);
    }
};

// Colour of displayed pixel (x, y) of the bitmap's rows, as 0x00RRGGBB;
// with alpha, a 32-bit pixel whole (0xAARRGGBB).
inline DWORD SourcePixel(const BitmapRecord *b, const BYTE *bits, int stride, int x, int y, bool alpha = false)
{
    if (alpha) return *reinterpret_cast<const DWORD *>(bits + size_t(y) * stride + size_t(x) * 4);
    if (b->bitsPerPixel == 24 || b->bitsPerPixel == 32) {
        const BYTE *p = bits + size_t(y) * stride + size_t(x) * (b->bitsPerPixel / 8);
        return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
    }
    COLORREF c = CoreGetPixelColor(b, y, x);
    return DWORD(GetBValue(c)) | DWORD(GetGValue(c)) << 8 | DWORD(GetRValue(c)) << 16;
}

// The destination pixels whose source lies in part, sampled as the whole
// from -> to copy samples them, cut to what the DC can show: [x0, x1) x
// [y0, y1), or false when nothing shows. *fails: the DC's clip box could
// not be read.
struct SampledPart {
    Sampler h, v;
    LONG x0, y0, x1, y1;
    bool Find(HDC dc, const RECT &to, const RECT &from, const RECT &part, bool *fails)
    {
        *fails = false;
        h = {from.left, to.left, from.right - from.left, to.right - to.left};
        v = {from.top, to.top, from.bottom - from.top, to.bottom - to.top};
        x0 = h.FirstAtOrAfter(part.left), x1 = h.FirstAtOrAfter(part.right);
        y0 = v.FirstAtOrAfter(part.top), y1 = v.FirstAtOrAfter(part.bottom);
        if (x1 > to.right) x1 = to.right;
        if (y1 > to.bottom) y1 = to.bottom;
        // Only what the DC can show is sampled: at a high zoom the part's
        // destination is far larger than the DC (a 200-pixel dab at zoom 3000
        // is 6000 x 6000 pixels), and resampling it all cost 0.23 s a dab.
        RECT shown;
        switch (GetClipBox(dc, &shown)) {
        case ERROR: *fails = true; return false;
        case NULLREGION: return false;
        default:
            if (x0 < shown.left) x0 = shown.left;
            if (y0 < shown.top) y0 = shown.top;
            if (x1 > shown.right) x1 = shown.right;
            if (y1 > shown.bottom) y1 = shown.bottom;
        }
        return x0 < x1 && y0 < y1; // else the change falls between destination pixels, or off the DC
    }
    // The sampled pixels into out (rows of x1 - x0).
    bool Sample(const BitmapRecord *bitmap, DWORD *out, bool alpha) const
    {
        int stride = 0;
        const BYTE *bits = CoreGetBits(bitmap, &stride);
        const int w = x1 - x0, rows = y1 - y0;
        Buffer<LONG> columns{size_t(w)};
        if (!bits || !columns.Data()) return false;
        for (int i = 0; i < w; ++i) columns[i] = h.Source(x0 + i);
        for (int j = 0; j < rows; ++j) {
            LONG sy = v.Source(y0 + j);
            DWORD *row = out + size_t(j) * w;
            for (int i = 0; i < w; ++i) row[i] = SourcePixel(bitmap, bits, stride, columns[i], sy, alpha);
        }
        return true;
    }
};

// Paints the destination pixels whose source lies in part, sampled as the
// whole from -> to copy samples them. False when it cannot (the caller then
// stretches with GDI).
bool PaintResampled(HDC dc, const BitmapRecord *bitmap, const RECT &to, const RECT &from, const RECT &part)
{
    if (to.right <= to.left || to.bottom <= to.top) return false; // mirrored: GDI's business
    SampledPart s;
    bool fails = false;
    if (!s.Find(dc, to, from, part, &fails)) return !fails;
    const int w = s.x1 - s.x0, rows = s.y1 - s.y0;
    Buffer<DWORD> pixels{size_t(w) * rows};
    if (!pixels.Data() || !s.Sample(bitmap, pixels.Data(), false)) return false;
    BITMAPINFOHEADER header = {sizeof(header), w, -rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return SetDIBitsToDevice(dc, s.x0, s.y0, w, rows, 0, 0, 0, rows, pixels.Data(),
                             reinterpret_cast<const BITMAPINFO *>(&header), DIB_RGB_COLORS) > 0;
}

// Composites the sampled part over the DC from a premultiplied DIB section
// of its own (AlphaBlend takes a DC, not rows), onto to when it is not in
// the DC's pixels (then GDI stretches the part itself).
bool BlendPart(HDC dc, const BitmapRecord *bitmap, const RECT &to, const RECT &from, const RECT &part, bool resample)
{
    SampledPart s;
    if (resample) {
        bool fails = false;
        if (!s.Find(dc, to, from, part, &fails)) return !fails;
    } else {
        // Every source pixel of the part once, GDI placing them.
        s.h = {part.left, part.left, 1, 1};
        s.v = {part.top, part.top, 1, 1};
        s.x0 = part.left, s.y0 = part.top, s.x1 = part.right, s.y1 = part.bottom;
    }
    const int w = s.x1 - s.x0, rows = s.y1 - s.y0;
    BITMAPINFOHEADER header = {sizeof(header), w, -rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO *>(&header), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
    HDC source = dib ? CreateCompatibleDC(nullptr) : nullptr;
    bool done = false;
    if (source && s.Sample(bitmap, static_cast<DWORD *>(bits), true)) {
        HGDIOBJ old = SelectObject(source, dib);
        const BLENDFUNCTION over = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        done = resample ? AlphaBlend(dc, s.x0, s.y0, w, rows, source, 0, 0, w, rows, over)
                        : AlphaBlend(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, source, 0, 0, w,
                                     rows, over);
        SelectObject(source, old);
    }
    if (source) DeleteDC(source);
    if (dib) DeleteObject(dib);
    return done;
}

} // namespace

namespace {

// The two exports' common frame: the part of the source inside the clip,
// where it lands, and the destination clip around painting it.
int PaintPart(HDC dc, const BitmapRecord *bitmap, const RECT *src, const RECT *srcClip, const RECT *dst,
              const RECT *dstClip, DWORD rop, bool blend)
{
    if (!dc || !HasImage(bitmap)) return 0;
    if ((src && !Readable(src, sizeof(RECT))) || (srcClip && !Readable(srcClip, sizeof(RECT))) ||
        (dst && !Readable(dst, sizeof(RECT))) || (dstClip && !Readable(dstClip, sizeof(RECT))))
        return 0;
    if (blend && bitmap->bitsPerPixel != 32) return 0;
    RECT whole = {0, 0, CoreDisplayedWidth(bitmap), CoreDisplayedHeight(bitmap)};
    RECT from = src ? *src : whole;
    RECT to = dst ? *dst : from;
    if (from.left >= from.right || from.top >= from.bottom || to.left == to.right || to.top == to.bottom)
        return 0;

    RECT part = from;
    if (!Intersect(&part, whole) || (srcClip && !Intersect(&part, *srcClip))) return 0;
    // Scaled copies sample by one rule whatever part is repainted; the
    // rounded edges below are for unscaled copies and GDI's own stretch.
    bool scaled = to.right - to.left != from.right - from.left || to.bottom - to.top != from.bottom - from.top;
    bool resample = scaled && Unscaled(dc, part, part, rop);
    RECT target = {MapEdge(part.left, from.left, from.right, to.left, to.right),
                   MapEdge(part.top, from.top, from.bottom, to.top, to.bottom),
                   MapEdge(part.right, from.left, from.right, to.left, to.right),
                   MapEdge(part.bottom, from.top, from.bottom, to.top, to.bottom)};
    if (!resample && (target.left == target.right || target.top == target.bottom)) return 0;

    int saved = 0;
    if (dstClip) {
        if (!(saved = SaveDC(dc))) return 0;
        IntersectClipRect(dc, dstClip->left, dstClip->top, dstClip->right, dstClip->bottom);
    }
    bool done = false;
    if (blend) {
        // Mirrored, GDI stretches the part itself.
        const bool sampled = resample && to.right > to.left && to.bottom > to.top;
        if (sampled || (target.left != target.right && target.top != target.bottom))
            done = sampled ? BlendPart(dc, bitmap, to, from, part, true) : BlendPart(dc, bitmap, target, from, part, false);
    } else {
        done = resample && PaintResampled(dc, bitmap, to, from, part);
        if (!done && (target.left != target.right && target.top != target.bottom))
            done = BlitRows(dc, bitmap, target, part, rop);
    }
    if (saved) RestoreDC(dc, saved);
    return done ? 1 : 0;
}

} // namespace

int WINAPI ViewPaintBitmapToDC(HDC dc, const BitmapRecord *bitmap, const RECT *src, const RECT *srcClip,
                               const RECT *dst, const RECT *dstClip, DWORD rop)
{
    return PaintPart(dc, bitmap, src, srcClip, dst, dstClip, rop, false);
}

int WINAPI ViewBlendBitmapToDC(HDC dc, const BitmapRecord *bitmap, const RECT *src, const RECT *srcClip,
                               const RECT *dst, const RECT *dstClip)
{
    return PaintPart(dc, bitmap, src, srcClip, dst, dstClip, SRCCOPY, true);
}
