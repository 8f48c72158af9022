// Dib — the work surface.
//
// Every surface is a kernel bitmap whose rows the kernel hands out top-down
// in displayed orientation (CoreGetBits: row 0 and the stride). The bulk
// operations (fill, blends, tiling) work on those rows directly and give
// exactly the pixels that the kernel's single-pixel calls would give:
//   - 24 and 32 bits are B,G,R(,x) bytes; the kernel writes x = 0;
//   - 16 bits are 5-5-5, read as (v << 3) | (v >> 2), written truncated;
//   - 1, 4 and 8 bits index the record's colour table (read as its R,G,B).
// Writes into indexed surfaces (1-bit surfaces made on a two-colour palette)
// still go through CorePutPixelColor, which owns the nearest-entry rule.
//
// Colour mapping through a palette costs two GDI calls, so bulk operations
// map through a per-call cache: each distinct colour is looked up once.
#include "Dib.h"

#include <emmintrin.h>
#include <string.h>

#include "VPaint.h"
#include "Zarglow.h"
#include "Zarview.h"

namespace {

bool IsSwapped(const BitmapRecord *b) { return b->viewPerspective >= 5 && b->viewPerspective <= 8; }

COLORREF Rgb(BYTE r, BYTE g, BYTE b) { return RGB(r, g, b); }

bool SameRgb(COLORREF a, COLORREF b) { return ((a ^ b) & 0x00FFFFFF) == 0; }

// Palette mapping with a small direct-mapped cache; without a palette the
// colour passes unchanged. The result equals Dib::MapColor for every colour.
class ColourCache {
public:
    explicit ColourCache(HPALETTE palette) : palette_(palette) {}
    ~ColourCache()
    {
        if (slots_) CoreFreeMemory(slots_, ZAR_HERE);
    }
    ColourCache(const ColourCache &) = delete;
    ColourCache &operator=(const ColourCache &) = delete;

    bool Active() const { return palette_ != nullptr; }

    COLORREF Map(COLORREF c)
    {
        if (!palette_) return c;
        if (!slots_ && !failed_) Allocate();
        if (!slots_) return NearestPaletteColor(palette_, c);
        unsigned h = (c * 2654435761u) >> (32 - kBits);
        Slot &s = slots_[h];
        if (s.used && s.key == c) return s.value;
        s.key = c;
        s.value = NearestPaletteColor(palette_, c);
        s.used = 1;
        return s.value;
    }

private:
    enum { kBits = 12, kSlots = 1 << kBits };
    struct Slot {
        COLORREF key;
        COLORREF value;
        DWORD used;
    };
    void Allocate()
    {
        slots_ = static_cast<Slot *>(CoreAllocMemory(kSlots, sizeof(Slot), ZAR_HERE));
        failed_ = slots_ == nullptr;
    }
    HPALETTE palette_;
    Slot *slots_ = nullptr;
    bool failed_ = false;
};

// Row view of a kernel bitmap in displayed orientation.
struct Rows {
    BYTE *row0 = nullptr;
    int stride = 0;
    int bits = 0;
    const RGBQUAD *table = nullptr;
    int tableCount = 0;

    bool Open(const BitmapRecord *b)
    {
        if (!(b->flags & CORE_BITMAP_ALLOCATED)) return false;
        row0 = CoreGetBits(b, &stride);
        bits = b->bitsPerPixel;
        table = b->colorTable;
        tableCount = b->colorCount;
        return row0 != nullptr;
    }
    BYTE *Row(int y) const { return row0 + (ptrdiff_t)y * stride; }
    // Formats whose pixels these routines write directly.
    bool Writable() const { return bits == 24 || bits == 32 || bits == 16; }
    bool Readable() const
    {
        return bits == 24 || bits == 32 || bits == 16 || ((bits == 1 || bits == 4 || bits == 8) && table);
    }

    COLORREF TableColour(int index) const
    {
        if (index >= tableCount) return 0;
        const RGBQUAD &q = table[index];
        return Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // The colour CoreGetPixelColor gives for column x of row p.
    COLORREF Read(const BYTE *p, int x) const
    {
        switch (bits) {
        case 32: p += x * 4; return Rgb(p[2], p[1], p[0]);
        case 24: p += x * 3; return Rgb(p[2], p[1], p[0]);
        case 16: {
            WORD v = reinterpret_cast<const WORD *>(p)[x];
            int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return Rgb(BYTE((r << 3) | (r >> 2)), BYTE((g << 3) | (g >> 2)), BYTE((b << 3) | (b >> 2)));
        }
        case 8: return TableColour(p[x]);
        case 4: return TableColour((p[x / 2] >> ((x & 1) ? 0 : 4)) & 15);
        case 1: return TableColour((p[x / 8] >> (7 - (x & 7))) & 1);
        }
        return CLR_INVALID;
    }
    // What CorePutPixelColor stores for colour (Writable formats only).
    void Write(BYTE *p, int x, COLORREF c) const
    {
        switch (bits) {
        case 32:
            p += x * 4;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 0;
            return;
        case 24:
            p += x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            return;
        case 16:
            reinterpret_cast<WORD *>(p)[x] =
                WORD(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
            return;
        }
    }
};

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

// ---- Blend --------------------------------------------------------------

// n = (d * (256 - a) + s * a) >> 8 on every byte, for 1 <= a <= 254. Both
// terms are non-negative and their sum stays below 65536, so 16-bit lanes
// hold it exactly; this equals ((s - d) * a + d * 256) >> 8.
void BlendBytes(BYTE *d, const BYTE *s, size_t n, int a)
{
    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(256 - a));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), vb),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), va));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), vb),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), va));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i) d[i] = BYTE((d[i] * (256 - a) + s[i] * a) >> 8);
}

// One channel of the blend rule, low 8 bits kept.
inline int BlendChannel(int d, int s, int a) { return (((s - d) * a + d * 256) >> 8) & 0xFF; }

// The blend rule on two mapped colours; false when the pixel stays.
inline bool BlendColour(COLORREF d, COLORREF s, int a, COLORREF *out)
{
    if (SameRgb(d, s) || a == 0) return false;
    if (a == 255) {
        *out = s;
        return true;
    }
    *out = RGB(BlendChannel(GetRValue(d), GetRValue(s), a), BlendChannel(GetGValue(d), GetGValue(s), a),
               BlendChannel(GetBValue(d), GetBValue(s), a));
    return true;
}

// Blends the spans of one call. Chooses the row path once per call.
class Blender {
public:
    Blender(Dib *d, const Dib *s, int a) : d_(d), s_(s), a_(a), mapD_(d->palette), mapS_(s->palette)
    {
        bool rows = dr_.Open(&d->bitmap) && sr_.Open(&s->bitmap);
        byteWise_ = rows && !mapD_.Active() && !mapS_.Active() && dr_.bits == 24 && sr_.bits == 24 &&
                    a >= 1 && a <= 254;
        copy_ = rows && !mapD_.Active() && !mapS_.Active() && dr_.bits == 24 && sr_.bits == 24 && a == 255;
        rowWise_ = rows && dr_.Writable() && sr_.Readable();
        readRows_ = rows && dr_.Readable() && sr_.Readable();
    }

    // Pixels [x0, x1) of row y.
    void Span(int y, int x0, int x1)
    {
        if (x0 >= x1 || a_ == 0) return;
        if (byteWise_) {
            BlendBytes(dr_.Row(y) + x0 * 3, sr_.Row(y) + x0 * 3, size_t(x1 - x0) * 3, a_);
        } else if (copy_) {
            memcpy(dr_.Row(y) + x0 * 3, sr_.Row(y) + x0 * 3, size_t(x1 - x0) * 3);
        } else if (rowWise_) {
            BYTE *dp = dr_.Row(y);
            const BYTE *sp = sr_.Row(y);
            for (int x = x0; x < x1; ++x) {
                COLORREF n;
                if (BlendColour(mapD_.Map(dr_.Read(dp, x)), mapS_.Map(sr_.Read(sp, x)), a_, &n))
                    dr_.Write(dp, x, mapD_.Map(n));
            }
        } else if (readRows_) {
            const BYTE *dp = dr_.Row(y);
            const BYTE *sp = sr_.Row(y);
            for (int x = x0; x < x1; ++x) {
                COLORREF n;
                if (BlendColour(mapD_.Map(dr_.Read(dp, x)), mapS_.Map(sr_.Read(sp, x)), a_, &n))
                    CorePutPixelColor(&d_->bitmap, y, x, mapD_.Map(n));
            }
        } else {
            for (int x = x0; x < x1; ++x) {
                COLORREF n;
                COLORREF dc = mapD_.Map(CoreGetPixelColor(&d_->bitmap, y, x));
                COLORREF sc = mapS_.Map(CoreGetPixelColor(&s_->bitmap, y, x));
                if (BlendColour(dc, sc, a_, &n)) CorePutPixelColor(&d_->bitmap, y, x, mapD_.Map(n));
            }
        }
    }

private:
    Dib *d_;
    const Dib *s_;
    int a_;
    ColourCache mapD_, mapS_;
    Rows dr_, sr_;
    bool byteWise_ = false, copy_ = false, rowWise_ = false, readRows_ = false;
};

bool SameSize(const Dib *d, const Dib *s)
{
    return Dib::Width(d) == Dib::Width(s) && Dib::Height(d) == Dib::Height(s);
}

// ---- Tiling -------------------------------------------------------------

// Tiles `tile` over the surface starting at (-ox, -oy): every pixel right of
// and below that point takes tile pixel ((y + oy) mod th, (x + ox) mod tw),
// as the 1:1 blits of the tile grid would leave it. Returns false when the
// formats need GDI's own conversion (the caller then blits).
bool TileRows(Dib *surface, const BitmapRecord *tile, int ox, int oy)
{
    Rows dst, src;
    if (!dst.Open(&surface->bitmap) || !src.Open(tile)) return false;
    if (dst.bits != 24 || !(src.bits == 24 || src.bits == 32 || ((src.bits <= 8) && src.Readable())))
        return false;
    const int w = Dib::Width(surface), h = Dib::Height(surface);
    const int tw = IsSwapped(tile) ? tile->height : tile->width;
    const int th = IsSwapped(tile) ? tile->width : tile->height;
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
    const int tw = IsSwapped(tile) ? tile->height : tile->width;
    const int th = IsSwapped(tile) ? tile->width : tile->height;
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

// Calls visit with every rectangle of region cut to (0, 0, w, h), skipping
// those left empty; false (nothing visited) when the region's data cannot
// be read.
template <typename Visit> bool ForEachRect(HRGN region, int w, int h, Visit visit)
{
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return false;
    auto *data = static_cast<RGNDATA *>(CoreAllocMemory(1, size, ZAR_HERE));
    if (!data) return false;
    const bool read = GetRegionData(region, size, data) == size;
    if (read) {
        const RECT *r = reinterpret_cast<const RECT *>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) {
            RECT c = {r[i].left > 0 ? r[i].left : 0, r[i].top > 0 ? r[i].top : 0, r[i].right < w ? r[i].right : w,
                      r[i].bottom < h ? r[i].bottom : h};
            if (c.left < c.right && c.top < c.bottom) visit(c);
        }
    }
    CoreFreeMemory(data, ZAR_HERE);
    return read;
}

} // namespace

COLORREF Dib::MapColor(COLORREF colour) const { return NearestPaletteColor(palette, colour); }

void Dib::Free(Dib *surface)
{
    if (ViewBitmapHasRegion(&surface->bitmap)) ViewFreeBitmapRegion(&surface->bitmap);
    if (surface->IsAllocated()) CoreFreeBitmap(&surface->bitmap);
    if (surface->dc) CoreDeleteBitmapDC(surface->dc);
    surface->dc = nullptr;
    surface->palette = nullptr;
    surface->owner = nullptr;
    memset(&surface->bitmap, 0, sizeof(surface->bitmap));
}

int Dib::Create(Dib *surface, VPaint *owner, int width, int height, HPALETTE palette, const BitmapRecord *source)
{
    Free(surface);
    surface->owner = owner;
    if (width <= 0 || height <= 0) return 0;
    surface->palette = palette;
    RGBQUAD table[256] = {};
    WORD count = 0;
    if (palette) {
        if (!GetObjectW(palette, sizeof(count), &count) || count == 0) return 0;
        // The table holds the first 256 entries; larger palettes still map
        // through all of theirs.
        int n = count < 256 ? count : 256;
        for (int i = 0; i < n; ++i) {
            PALETTEENTRY e = {};
            GetPaletteEntries(palette, i, 1, &e);
            table[i] = {e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
    int made;
    if (source) {
        made = CoreCopyBitmap(&surface->bitmap, source, CORE_BITMAP_RECORD_SIZE);
    } else {
        int bits = palette && count <= 2 ? 1 : 24;
        made = CoreCreateBitmap(&surface->bitmap, CORE_BITMAP_RECORD_SIZE, 1, width, height, bits, 1,
                                palette ? table : nullptr, 1, nullptr, 0);
    }
    if (made != 1) return 0;
    surface->dc = CoreCreateBitmapDC(&surface->bitmap);
    if (!surface->dc) {
        CoreFreeBitmap(&surface->bitmap);
        return 0;
    }
    SetStretchBltMode(surface->dc, COLORONCOLOR);
    RealizePalette(surface);
    return 1;
}

int Dib::CopySurface(Dib *destination, const Dib *source)
{
    Free(destination);
    destination->palette = source->palette;
    if (CoreCopyBitmap(&destination->bitmap, &source->bitmap, CORE_BITMAP_RECORD_SIZE) != 1) return 0;
    destination->dc = CoreCreateBitmapDC(&destination->bitmap);
    return destination->dc ? 1 : 0;
}

int Dib::RecreateDC(Dib *surface)
{
    if (surface->dc) CoreDeleteBitmapDC(surface->dc);
    surface->dc = CoreCreateBitmapDC(&surface->bitmap);
    if (!surface->dc) return 0;
    SetStretchBltMode(surface->dc, COLORONCOLOR);
    RealizePaletteIn(surface->dc, surface->palette);
    return 1;
}

int Dib::Width(const Dib *surface)
{
    return IsSwapped(&surface->bitmap) ? surface->bitmap.height : surface->bitmap.width;
}

int Dib::Height(const Dib *surface)
{
    return IsSwapped(&surface->bitmap) ? surface->bitmap.width : surface->bitmap.height;
}

int Dib::GetPixel(const Dib *surface, int row, int column, COLORREF *colour)
{
    *colour = surface->MapColor(CoreGetPixelColor(&surface->bitmap, row, column));
    return 1;
}

int Dib::SetPixel(Dib *surface, int row, int column, COLORREF colour)
{
    CorePutPixelColor(&surface->bitmap, row, column, surface->MapColor(colour));
    return 1;
}

int Dib::RealizePalette(Dib *surface)
{
    if (!surface->palette) return 0;
    RealizePaletteIn(surface->dc, surface->palette);
    return 1;
}

int Dib::DrawToDC(Dib *surface, HDC destination, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                  HRGN clip)
{
    if (!surface->IsAllocated()) return 0;
    if (!destination || !surface->dc || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 1;
    RealizePalette(surface);
    if (clip) {
        SaveDC(destination);
        SelectClipRgn(destination, clip);
    }
    int mode = SetStretchBltMode(destination, COLORONCOLOR);
    StretchBlt(destination, dx, dy, dw, dh, surface->dc, sx, sy, sw, sh, SRCCOPY);
    SetStretchBltMode(destination, mode);
    if (clip) {
        RestoreDC(destination, -1);
        // The host's DC is left without any clip region, whatever it had.
        SelectClipRgn(destination, nullptr);
    }
    return 1;
}

int Dib::CopyFromDC(Dib *surface, HDC source, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (!surface->IsAllocated()) return 0;
    if (sw == 0 || sh == 0) {
        sw = dw;
        sh = dh;
    }
    if (!source || !surface->dc || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 1;
    RealizePalette(surface);
    int mode = SetStretchBltMode(source, COLORONCOLOR);
    StretchBlt(surface->dc, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY);
    SetStretchBltMode(source, mode);
    return 1;
}

int Dib::FillColor(Dib *surface, int red, int green, int blue)
{
    if (!surface->IsAllocated()) return 0;
    COLORREF colour = surface->MapColor(COLORREF(red + 256 * green + 65536 * blue));
    const int w = Width(surface), h = Height(surface);
    Rows rows;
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

// Blend rule per pixel, d from this surface and s from the source, both read
// through their palettes: equal RGB stays; a = 255 takes s; a = 0 keeps d;
// otherwise n = ((s - d) * a + d * 256) >> 8 per channel (low 8 bits). The
// new colour is mapped through this surface's palette.
int Dib::BlendFrom(Dib *destination, const Dib *source, int opacity)
{
    if (!destination->IsAllocated() || !SameSize(destination, source)) return 0;
    const int w = Width(destination), h = Height(destination);
    Blender blend(destination, source, opacity);
    for (int y = 0; y < h; ++y) blend.Span(y, 0, w);
    return 1;
}

// As BlendFrom, limited to the pixels inside region. A region's rectangles
// cover exactly the points PtInRegion accepts, so the spans are those
// rectangles, clipped to the surface.
int Dib::BlendFromInRegion(Dib *destination, const Dib *source, int opacity, HRGN region)
{
    if (!destination->IsAllocated() || !SameSize(destination, source)) return 0;
    if (!region) return 1;
    Blender blend(destination, source, opacity);
    ForEachRect(region, Width(destination), Height(destination), [&](const RECT &r) {
        for (int y = r.top; y < r.bottom; ++y) blend.Span(y, r.left, r.right);
    });
    return 1;
}

// On a 24-bit surface without a palette GDI's solid brush is the colour's
// own three bytes, so the region's rectangles are filled by rows; any other
// surface, a colour that is not plain RGB (a palette index) or a DC with a
// clip region goes to FillRgn itself.
int Dib::FillRegion(Dib *surface, HRGN region, COLORREF colour)
{
    if (!surface->IsAllocated() || !region || !surface->dc) return 0;
    Rows rows;
    HRGN clip = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    const bool clipped = !clip || GetClipRgn(surface->dc, clip) != 0;
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    const bool byRows = !clipped && !surface->palette && (colour >> 24) == 0 && rows.Open(&surface->bitmap) &&
                        rows.bits == 24;
    if (byRows) {
        const BYTE pixel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
        if (ForEachRect(region, Width(surface), Height(surface), [&](const RECT &r) {
                for (int y = r.top; y < r.bottom; ++y) RepeatPixel(rows.Row(y) + 3 * r.left, pixel, 3, r.right - r.left);
            }))
            return 1;
    }
    HBRUSH brush = CoreCreateSolidBrush(colour, ZAR_HERE);
    if (!brush) return 0;
    FillRgn(surface->dc, region, brush);
    CoreDeleteObject(brush, ZAR_HERE);
    return 1;
}
