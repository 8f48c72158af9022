// Fill operations: V_PntFillSurface, V_PntFillBorder and
// V_PntFillColorReplace, all through the engine VFill::Fill.
//
// The engine finds the area with the colour searches of the region tool (with
// the fill's tolerances, and one palette cache for search and write), paints
// the pattern for the area's bounding box only — solid colour, gradient or
// tiled bitmap anchored at the target's origin, optionally the tiled texture
// over it — blends it over the target's pixels with the fill's opacity and
// writes the result back inside the area and the clip region, telling the
// host before and after.
//
// Two ways to write the result, giving the same pixels:
//  - through surfaces: the area becomes a GDI region, the box of the device
//    context is copied into a result surface, the pattern blended into it,
//    and the surface drawn back through region and clip;
//  - straight into the rows of a 24-bit target bitmap, when the device
//    context is the context's own DC on it and every surface would be 24-bit
//    too (no palette, or one of more than two colours): a 24-bit result
//    surface drawn 1:1 would write exactly the blended bytes, pixel by pixel.
//    This saves the copy of the box and the GDI region, which for a maze-like
//    area holds a million rectangles. The one difference: target pixels that
//    the host itself changes from its phase-0 callback are blended over here,
//    where the surfaces would put back the copy taken before it.
//    A premultiplied 32-bit target (Zarpaint.h, "Premultiplied targets") is
//    written the same way, four bytes a pixel, by the same rules on all four
//    (Premultiplied.h).
#include <emmintrin.h>
#include <stdlib.h>
#include <string.h>

#include "ColorArea.h"
#include "Dib.h"
#include "PixelBlock.h"
#include "PixelRows.h"
#include "Premultiplied.h"
#include "Probe.h"
#include "RegionRects.h"
#include "VFill.h"
#include "VFillLineArt.h"
#include "Workers.h"
#include "WorkPiece.h"

namespace {

// A style the engine can paint. A bitmap fill without a bitmap (never set,
// cleared, or its copy failed) has nothing to tile and fails like an unknown
// style: nothing drawn, no notification.
bool StyleUsable(const VFill &f)
{
    switch (f.fillStyle) {
    case PNT_FILL_STYLE_COLOR:
    case PNT_FILL_STYLE_GRADIENT: return true;
    case PNT_FILL_STYLE_BITMAP: return HasImage(f.fillBitmap);
    default: return false;
    }
}

// The pattern for a box of pw x ph target pixels, its top-left corner at
// target position (u, t). False when the surface cannot be made or painted.
bool PaintPattern(const VFill &f, Dib *pattern, int pw, int ph, int u, int t, const RECT &clipBox)
{
    VPaint *ctx = f.owner;
    if (!Dib::Create(pattern, ctx, pw, ph, ctx->palette, nullptr)) return false;
    switch (f.fillStyle) {
    case PNT_FILL_STYLE_COLOR:
        Dib::FillColor(pattern, GetRValue(f.fillColor), GetGValue(f.fillColor), GetBValue(f.fillColor));
        break;
    case PNT_FILL_STYLE_GRADIENT: {
        // The ramp spans the clip box (or the whole area), from the found
        // area's top-left corner.
        RECT ramp = {0, 0, abs(clipBox.right - clipBox.left), abs(clipBox.bottom - clipBox.top)};
        Dib::GradientFill(pattern, &ramp, DWORD(f.gradientStyle), f.gradientStartColor, f.gradientEndColor,
                          DWORD(f.gradientSteps));
        break;
    }
    case PNT_FILL_STYLE_BITMAP:
        Dib::TileBitmap(pattern, &f.fillBitmap, TilePhase(u, CoreDisplayedWidth(&f.fillBitmap)),
                        TilePhase(t, CoreDisplayedHeight(&f.fillBitmap)));
        break;
    }
    if (HasImage(f.textureBitmap) &&
        !Dib::TileBitmapMasked(pattern, &f.textureBitmap, TilePhase(u, CoreDisplayedWidth(&f.textureBitmap)),
                               TilePhase(t, CoreDisplayedHeight(&f.textureBitmap))))
        return false;
    return true;
}

// On a DC target the pattern is made at display resolution, W x H, though
// its tiles and gradient are laid out in target pixels: display column i of
// the box shows target column (2i + 1) * pw / (2W) of its pw target columns
// (rows alike), the rule by which the kernel resamples a bitmap. So a
// display pixel shows exactly what it showed when the pattern was painted
// at target resolution and then resampled to the display, without that
// pattern, which at zoom 5 % was 400 times the display's size.
//
// The display pixels read a small source painted at target resolution:
//  - tiles (the texture, when set, replaces the whole pattern) repeat, so
//    the source is one period at the pattern's phase, read at column mod
//    its width;
//  - the gradient spans the clip box's size from the box's corner, so the
//    source is that part, read where the column falls inside it (beyond it
//    the pattern keeps its zeroed pixels, as the target-resolution one did);
//  - a colour is the same everywhere: the pattern is filled with it.
struct DisplayGrid {
    int W, H, pw, ph;
    int Column(int i) const { return ResampledSource(i, W, pw); }
    int Row(int j) const { return ResampledSource(j, H, ph); }
};

// dst pixel (i, j) = src pixel (columns[i], rows[j]); a column or row of -1
// leaves the pixel as it is. Both surfaces hold the same pixel format.
bool SampleInto(Dib *dst, const Dib &src, const int *columns, const int *rows)
{
    PixelRows d, s;
    if (!d.Open(&dst->bitmap) || !s.Open(&src.bitmap) || d.bits != s.bits) return false;
    const int w = Dib::Width(dst), h = Dib::Height(dst), bytes = d.bits / 8;
    for (int j = 0; j < h; ++j) {
        if (rows[j] < 0) continue;
        BYTE *out = d.Row(j);
        const BYTE *in = s.Row(rows[j]);
        for (int i = 0; i < w; ++i) {
            const int c = columns[i];
            if (c < 0) continue;
            if (bytes) {
                memcpy(out + i * bytes, in + c * bytes, bytes);
            } else { // 1 bit per pixel
                const BYTE bit = BYTE(0x80 >> (i & 7));
                if (s.Index(in, c)) out[i >> 3] |= bit;
                else out[i >> 3] &= BYTE(~bit);
            }
        }
    }
    return true;
}

bool PaintDisplayPattern(const VFill &f, Dib *pattern, const DisplayGrid &g, int u, int t, const RECT &clipBox)
{
    VPaint *ctx = f.owner;
    if (!Dib::Create(pattern, ctx, g.W, g.H, ctx->palette, nullptr)) return false;
    const bool textured = HasImage(f.textureBitmap);
    if (f.fillStyle == PNT_FILL_STYLE_COLOR && !textured) {
        Dib::FillColor(pattern, GetRValue(f.fillColor), GetGValue(f.fillColor), GetBValue(f.fillColor));
        return true;
    }
    // The source: one period of the tiles, or the gradient's part; never
    // more than the box needs.
    int period = 0, periodRows = 0;
    bool repeats = true;
    if (textured) {
        period = CoreDisplayedWidth(&f.textureBitmap), periodRows = CoreDisplayedHeight(&f.textureBitmap);
    } else if (f.fillStyle == PNT_FILL_STYLE_BITMAP) {
        period = CoreDisplayedWidth(&f.fillBitmap), periodRows = CoreDisplayedHeight(&f.fillBitmap);
    } else {
        period = abs(clipBox.right - clipBox.left), periodRows = abs(clipBox.bottom - clipBox.top);
        repeats = false;
        if (period == 0 || periodRows == 0) return true; // no ramp: the pattern stays as made
    }
    const int sw = period < g.pw ? period : g.pw, sh = periodRows < g.ph ? periodRows : g.ph;
    Dib source = {};
    bool painted = PaintPattern(f, &source, sw, sh, u, t, clipBox);
    int *map = painted ? static_cast<int *>(CoreAllocMemory(DWORD(g.W) + DWORD(g.H), sizeof(int), ZAR_HERE))
                       : nullptr;
    if (map) {
        int *columns = map, *rows = map + g.W;
        for (int i = 0; i < g.W; ++i) {
            const int c = g.Column(i);
            columns[i] = repeats ? c % period : c < sw ? c : -1;
        }
        for (int j = 0; j < g.H; ++j) {
            const int r = g.Row(j);
            rows[j] = repeats ? r % periodRows : r < sh ? r : -1;
        }
        painted = SampleInto(pattern, source, columns, rows);
        CoreFreeMemory(map, ZAR_HERE);
    }
    Dib::Free(&source);
    return map && painted;
}

// Whether the result may be written straight into the target's rows (see
// the file's head).
bool WritesTargetRows(const VPaint *ctx, HDC dc, int targetKind)
{
    const BitmapRecord *b = ctx->bitmap;
    if (targetKind != PNT_TARGET_BITMAP || !dc || dc != ctx->dc || !IsReadable(b, sizeof(BitmapRecord)))
        return false;
    if (!(b->flags & CORE_BITMAP_ALLOCATED) || !(b->bitsPerPixel == 24 || ctx->Premultiplied())) return false;
    return !ctx->palette || PaletteEntryCount(ctx->palette) > 2;
}

const BYTE kBlack[3] = {0, 0, 0};

// Boxes of at least this many pixels are painted by worker threads
// (measured: smaller ones cost more to hand out than they save).
const long long kThreadedFillPixels = 1536 * 1024;

// For 8 pixel bits, the 24-byte mask of their 24-bit pixels; for 4, the
// 16-byte mask of their 32-bit pixels.
struct PixelMasks {
    BYTE bytes[256][24];
    alignas(16) BYTE quads[16][16];
    PixelMasks()
    {
        for (int m = 0; m < 256; ++m)
            for (int i = 0; i < 24; ++i) bytes[m][i] = (m >> (i / 3)) & 1 ? 0xFF : 0;
        for (int m = 0; m < 16; ++m)
            for (int i = 0; i < 16; ++i) quads[m][i] = (m >> (i / 4)) & 1 ? 0xFF : 0;
    }
};
const PixelMasks kPixelMasks;

// Writes blended pixels into 24-bit target rows, or after SetLayer into a
// premultiplied target's 32-bit rows. The pattern is one colour or the rows
// of the pattern surface, whose (0, 0) lies at the box's corner.
class RowWriter {
public:
    RowWriter(BYTE *rows, int stride, PaletteMap *map, int opacity)
        : rows_(rows), stride_(stride), map_(map), a_(opacity)
    {
    }
    // Non-temporal stores for an area far larger than the caches; the
    // writer's owner ends with Finish.
    void StreamLargeRuns(bool on) { stream_ = on; }
    void Finish() const
    {
        if (stream_) _mm_sfence();
    }
    // The rows are a premultiplied target's; erase: the fill removes.
    void SetLayer(bool erase)
    {
        layer_ = true;
        erase_ = erase;
    }
    void SetColor(COLORREF s)
    {
        color_ = s;
        if (layer_) {
            const LayerSource src = LayerSource::Of(s, erase_);
            block_ = PixelBlock(src.px, 4);
            int quad;
            memcpy(&quad, src.px, 4);
            colorBytes_[0] = _mm_set1_epi32(quad);
            return;
        }
        const BYTE pixel[3] = {GetBValue(s), GetGValue(s), GetRValue(s)};
        block_ = PixelBlock(pixel, 3);
        alignas(16) BYTE bytes[48];
        for (int i = 0; i < 48; ++i) bytes[i] = pixel[i % 3];
        for (int k = 0; k < 3; ++k) colorBytes_[k] = _mm_load_si128(reinterpret_cast<const __m128i *>(bytes + 16 * k));
    }
    void SetPattern(const BYTE *rows, int stride, int bytesPerPixel, int left, int top)
    {
        pattern_ = rows;
        pstride_ = stride;
        pbytes_ = bytesPerPixel;
        pleft_ = left;
        ptop_ = top;
    }

    // One colour written as it is (no pattern, no palette, full opacity).
    bool Plain() const { return !pattern_ && !map_->Active() && a_ == 255; }

    // Plain only: the pixels of target row y at x + k for the bits k of bits,
    // 16 at a time through a byte mask where the row holds 16 more pixels
    // before `limit` (a pixel outside the area keeps its bytes, written back).
    void Word(int y, int x, uint32_t bits, int limit)
    {
        if (layer_) {
            LayerWord(y, x, bits, limit);
            return;
        }
        BYTE *row = rows_ + ptrdiff_t(y) * stride_;
        for (int half = 0; half < 32; half += 16) {
            const unsigned m = (bits >> half) & 0xFFFF;
            if (!m) continue;
            BYTE *p = row + 3 * (x + half);
            if (x + half + 16 <= limit) {
                // The 48 mask bytes of the 16 pixels straight from the two
                // 24-byte masks of their halves (never through memory
                // written here, which the loads could not forward from).
                const BYTE *lo = kPixelMasks.bytes[m & 0xFF], *hi = kPixelMasks.bytes[m >> 8];
                const __m128i mask[3] = {
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(lo)),
                    _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(lo + 16)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i *>(hi))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(hi + 8))};
                for (int k = 0; k < 3; ++k) {
                    __m128i *q = reinterpret_cast<__m128i *>(p + 16 * k);
                    const __m128i kept = _mm_andnot_si128(mask[k], _mm_loadu_si128(q));
                    _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(mask[k], colorBytes_[k]), kept));
                }
                continue;
            }
            for (unsigned b = m; b; b &= b - 1) {
                BYTE *px = p + 3 * __builtin_ctz(b);
                px[0] = GetBValue(color_), px[1] = GetGValue(color_), px[2] = GetRValue(color_);
            }
        }
    }

    // Pixels [x0, x1) of target row y.
    void Span(int y, int x0, int x1)
    {
        if (layer_) {
            LayerSpan(y, x0, x1);
            return;
        }
        BYTE *p = rows_ + ptrdiff_t(y) * stride_ + x0 * 3;
        if (!pattern_ && !map_->Active() && a_ == 255) {
            // Runs of 16 pixels and more with 16-byte stores; shorter ones
            // (a maze's corridors) byte by byte, cheaper than a call.
            if (x1 - x0 >= 16) {
                if (stream_) block_.Stream(p, x1 - x0);
                else block_.Repeat(p, x1 - x0);
                return;
            }
            BYTE r = GetRValue(color_), g = GetGValue(color_), b = GetBValue(color_);
            for (int x = x0; x < x1; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
            return;
        }
        const BYTE *q = pattern_ ? pattern_ + ptrdiff_t(y - ptop_) * pstride_ + (x0 - pleft_) * pbytes_ : nullptr;
        for (int x = x0; x < x1; ++x, p += 3) {
            COLORREF d = map_->Map(RGB(p[2], p[1], p[0]));
            COLORREF s = color_;
            if (q) {
                s = map_->Map(RGB(q[2], q[1], q[0]));
                q += pbytes_;
            }
            COLORREF n;
            if (!BlendColor(d, s, a_, &n)) continue;
            n = map_->Map(n);
            p[0] = GetBValue(n);
            p[1] = GetGValue(n);
            p[2] = GetRValue(n);
        }
    }

    bool SharedReads() const { return !map_->Active(); }
    // One pixel at a time, for the line-art steps (FillArt::Write): the
    // fill's colour and the target's at (x, y), as Span reads them, and
    // colour s blended over the target at the opacity times level / 255.
    COLORREF Source(int x, int y)
    {
        if (!pattern_) return color_;
        const BYTE *q = pattern_ + ptrdiff_t(y - ptop_) * pstride_ + (x - pleft_) * pbytes_;
        return map_->Map(RGB(q[2], q[1], q[0]));
    }
    COLORREF Target(int x, int y)
    {
        const BYTE *p = rows_ + ptrdiff_t(y) * stride_ + x * (layer_ ? 4 : 3);
        return map_->Map(RGB(p[2], p[1], p[0]));
    }
    // At full level this is Span's blend; below it, the level and opacity
    // are kept exact: n = d + (s - d) * level * opacity / 255^2, rounded.
    void Put(int x, int y, COLORREF s, int level)
    {
        if (layer_) {
            LayerPut(x, y, s, level);
            return;
        }
        BYTE *p = rows_ + ptrdiff_t(y) * stride_ + x * 3;
        if (level != 255 && !map_->Active()) {
            // The same rounding by bytes: (d (K - a) + s a + K / 2) / K.
            const unsigned a = unsigned(level * a_), kFull = 255 * 255, keep = kFull - a;
            p[0] = BYTE((p[0] * keep + GetBValue(s) * a + kFull / 2) / kFull);
            p[1] = BYTE((p[1] * keep + GetGValue(s) * a + kFull / 2) / kFull);
            p[2] = BYTE((p[2] * keep + GetRValue(s) * a + kFull / 2) / kFull);
            return;
        }
        const COLORREF d = map_->Map(RGB(p[2], p[1], p[0]));
        COLORREF n;
        if (level == 255) {
            if (!BlendColor(d, s, a_, &n)) return;
        } else {
            const int a = level * a_, kFull = 255 * 255;
            auto mix = [&](int dc, int sc) { return (dc * (kFull - a) + sc * a + kFull / 2) / kFull; };
            n = RGB(mix(GetRValue(d), GetRValue(s)), mix(GetGValue(d), GetGValue(s)), mix(GetBValue(d), GetBValue(s)));
        }
        n = map_->Map(n);
        p[0] = GetBValue(n);
        p[1] = GetGValue(n);
        p[2] = GetRValue(n);
    }

private:
    // The layer's forms of Word, Span and Put: the same pixels chosen, the
    // same rules on four bytes, the colour at alpha 255 (0, 0, 0, 0 erasing).
    void LayerWord(int y, int x, uint32_t bits, int limit)
    {
        BYTE *row = rows_ + ptrdiff_t(y) * stride_;
        for (int quarter = 0; quarter < 32; quarter += 4) {
            const unsigned m = (bits >> quarter) & 0xF;
            if (!m) continue;
            BYTE *p = row + 4 * (x + quarter);
            if (x + quarter + 4 <= limit) {
                __m128i *q = reinterpret_cast<__m128i *>(p);
                const __m128i mk = _mm_load_si128(reinterpret_cast<const __m128i *>(kPixelMasks.quads[m]));
                _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(mk, colorBytes_[0]), _mm_andnot_si128(mk, _mm_loadu_si128(q))));
                continue;
            }
            for (unsigned b = m; b; b &= b - 1) memcpy(p + 4 * __builtin_ctz(b), &colorBytes_[0], 4);
        }
    }
    void LayerSpan(int y, int x0, int x1)
    {
        BYTE *p = rows_ + ptrdiff_t(y) * stride_ + x0 * 4;
        if (Plain()) {
            if (stream_) block_.Stream(p, x1 - x0);
            else block_.Repeat(p, x1 - x0);
            return;
        }
        const BYTE *q = pattern_ ? pattern_ + ptrdiff_t(y - ptop_) * pstride_ + (x0 - pleft_) * pbytes_ : nullptr;
        BlendLayerSpan(p, q, pbytes_, color_, x1 - x0, a_, erase_);
    }
    void LayerPut(int x, int y, COLORREF s, int level)
    {
        BYTE *p = rows_ + ptrdiff_t(y) * stride_ + x * 4;
        const LayerSource src = LayerSource::Of(s, erase_);
        if (level == 255) {
            BlendLayerPixel(p, src.px, a_);
            return;
        }
        const unsigned a = unsigned(level * a_), kFull = 255 * 255, keep = kFull - a;
        for (int c = 0; c < 4; ++c) p[c] = BYTE((p[c] * keep + src.px[c] * a + kFull / 2) / kFull);
    }

    BYTE *rows_;
    int stride_;
    PaletteMap *map_;
    int a_;
    bool layer_ = false, erase_ = false;
    COLORREF color_ = 0;
    PixelBlock block_ = PixelBlock(kBlack, 3);
    __m128i colorBytes_[3] = {};
    bool stream_ = false;
    const BYTE *pattern_ = nullptr;
    int pstride_ = 0, pbytes_ = 3, pleft_ = 0, ptop_ = 0;
};

// Calls writer.Span for every selected pixel run inside the clip region's
// rectangles (everywhere without a clip region).
// One colour as it is goes word by word instead: whole words of selected
// pixels join into spans, the others are written through their bits, so a
// maze's or a noise's short runs cost no search and call each.
// Only rows [from, to) of the target are written.
void WriteSelected(const ColorArea &found, const RegionRectList *clip, RowWriter &writer, LONG from, LONG to)
{
    const bool plain = writer.Plain();
    const int limit = found.left + found.width;
    auto rows = [&](LONG l, LONG t, LONG r, LONG b) {
        const RECT &box = found.box;
        if (l < box.left) l = box.left;
        if (t < box.top) t = box.top;
        if (r > box.right) r = box.right;
        if (b > box.bottom) b = box.bottom;
        if (t < from) t = from;
        if (b > to) b = to;
        for (LONG y = t; l < r && y < b; ++y) {
            const uint32_t *row = found.Row(y - found.top);
            const int from = l - found.left, to = r - found.left;
            if (!plain) {
                ForEachRun(row, from, to, [&](int x0, int x1) { writer.Span(y, found.left + x0, found.left + x1); });
                continue;
            }
            int spanStart = -1, spanEnd = -1; // whole words pending as one span
            for (int i = from >> 5; i <= (to - 1) >> 5; ++i) {
                const int x = i << 5;
                uint32_t m = row[i];
                if (from > x) m &= ~0u << (from - x);
                if (to - x < 32) m &= (1u << (to - x)) - 1;
                if (m == ~0u && spanEnd == x) {
                    spanEnd = x + 32;
                    continue;
                }
                if (spanStart >= 0) writer.Span(y, found.left + spanStart, found.left + spanEnd);
                spanStart = spanEnd = -1;
                if (m == ~0u) {
                    spanStart = x, spanEnd = x + 32;
                } else if (m) {
                    writer.Word(y, found.left + x, m, limit);
                }
            }
            if (spanStart >= 0) writer.Span(y, found.left + spanStart, found.left + spanEnd);
        }
    };
    if (!clip) {
        rows(found.box.left, found.box.top, found.box.right, found.box.bottom);
        return;
    }
    for (DWORD i = 0; i < clip->Count(); ++i) {
        const RECT &r = clip->Rects()[i];
        rows(r.left, r.top, r.right, r.bottom);
    }
}

// WriteSelected over bands of rows, on worker threads when the box is large
// and the writer reads no palette cache (which it writes as it reads). Each
// band ends its own streamed stores.
void WriteBands(const ColorArea &found, const RegionRectList *clip, RowWriter &writer)
{
    const RECT &box = found.box;
    const long long pixels = (long long)(box.right - box.left) * (box.bottom - box.top);
    const int use = WorkerUse();
    const bool threaded = writer.Plain() && use != WORKERS_OFF && (use == WORKERS_ALWAYS || pixels >= kThreadedFillPixels);
    const int rows = box.bottom - box.top;
    int n = threaded ? 2 * WorkerCount() : 1;
    if (n > rows) n = rows;
    if (n < 1) n = 1;
    const int step = (rows + n - 1) / n;
    n = (rows + step - 1) / step; // no band left empty
    auto band = [&](int b) {
        const LONG from = box.top + LONG(b) * step, to = b + 1 < n ? from + step : box.bottom;
        WriteSelected(found, clip, writer, from, to);
        writer.Finish();
    };
    RunTasks(n, band);
}

struct FillPlan {
    const VFill *fill;
    VPaint *ctx;
    HDC dc;
    int targetKind;
    HRGN clip;      // copy of the context's clip region, or null
    RECT clipBox;   // its box, or the whole area
    RECT box;       // bounding box of the found area
    int W, H;       // box size on the device context
    int pw, ph;     // the box's size at target resolution (at least 1)
    int u, t;       // the box's corner in target coordinates
    PaletteMap *palette; // the call's one cache of the context palette
};

// The fast path: the result written straight into the target's rows, the
// pixels FillSurfaces (its reference) gives; the fill tests compare them.
// With line-art steps (art) it also writes the rim and the feather.
int FillRows(const FillPlan &p, const ColorArea &found, const PaintTarget &t, const FillArt &art, Crew *crew)
{
    const VFill &f = *p.fill;
    PaletteMap &map = *p.palette;
    Dib pattern = {};
    bool oneColor = f.fillStyle == PNT_FILL_STYLE_COLOR && !HasImage(f.textureBitmap);

    // Everything the write depends on is settled before the host is told, as
    // the result surface would be: the host's phase-0 callback may change the
    // fill or give the context another target, and neither may reach this
    // result (a result for this target written into another one's rows would
    // run past them). A pattern that cannot be made, target rows or clip
    // rectangles that cannot be read fail the fill here, untold.
    BitmapRecord *target = p.ctx->bitmap;
    int stride = 0, pstride = 0;
    BYTE *rows = CoreGetBits(target, &stride);
    const bool patterned = oneColor || PaintPattern(f, &pattern, p.pw, p.ph, p.u, p.t, p.clipBox);
    const BYTE *prow = oneColor || !patterned ? nullptr : CoreGetBits(&pattern.bitmap, &pstride);
    RegionRectList clipRects;
    if (!rows || !patterned || (!oneColor && !prow) || (p.clip && !clipRects.Read(p.clip))) {
        Dib::Free(&pattern);
        return PNT_FAILURE;
    }
    // Erasing a target without alpha changes nothing; the host is told.
    const bool layer = t.premultiplied, erase = f.composite == PNT_COMPOSITE_ERASE;
    bool blends = f.opacity != 0 && (layer || !erase);
    RowWriter writer(rows, stride, &map, f.opacity);
    if (layer) writer.SetLayer(erase);
    if (oneColor) {
        // The colour as the pattern surface would hold it and read it back.
        COLORREF held = map.Map(f.fillColor) & 0xFFFFFF;
        writer.SetColor(map.Map(held));
    } else {
        writer.SetPattern(prow, pstride, pattern.bitmap.bitsPerPixel / 8, p.box.left, p.box.top);
    }

    RECT update = {p.box.left, p.box.top, p.box.left + p.W, p.box.top + p.H};
    p.ctx->UpdateAndNotify(&update, PNT_NOTIFY_BEFORE, t);
    const bool stopped = p.ctx->Stopped();
    // Written only while the context still paints through the DC and into the
    // rows the result was made for (a DC made anew since leaves the old one,
    // as the surfaces would, with nothing to draw through). CoreGetBits also
    // flushes what the host drew meanwhile.
    int strideNow = 0;
    if (!stopped && blends && p.ctx->dc == p.dc && p.ctx->bitmap == target && CoreGetBits(target, &strideNow) == rows &&
        strideNow == stride && CoreDisplayedWidth(target) >= p.box.right && CoreDisplayedHeight(target) >= p.box.bottom) {
        writer.StreamLargeRuns(size_t(p.W) * p.H * (layer ? 4 : 3) >= kStreamFillBytes);
        if (!art.WritesArea()) WriteBands(found, p.clip ? &clipRects : nullptr, writer);
        writer.Finish();
        if (art.Paints()) art.Write(writer, crew);
    }
    if (!stopped) p.ctx->UpdateAndNotify(&update, PNT_NOTIFY_AFTER, t);
    Dib::Free(&pattern);
    return stopped ? PNT_FAILURE : PNT_SUCCESS;
}

// The result through a work piece and VPaint::Write: the pattern at the
// box's size on the DC (the target's own pixels on a bitmap, display pixels
// on a DC), the found area as its region, which bounds the write. A surface
// that cannot be made fails the fill before the host is told. The reference
// of FillRows.
int FillSurfaces(const FillPlan &p, const ColorArea &found, const PaintTarget &t)
{
    const VFill &f = *p.fill;
    WorkPiece piece;
    piece.region = ColorAreaRegion(found);
    if (!piece.region) return PNT_FAILURE;
    const bool made = p.targetKind == PNT_TARGET_DC
                          ? PaintDisplayPattern(f, &piece.surface, DisplayGrid{p.W, p.H, p.pw, p.ph}, p.u, p.t, p.clipBox)
                          : PaintPattern(f, &piece.surface, p.W, p.H, p.u, p.t, p.clipBox);
    if (!made) return PNT_FAILURE;
    // The DC keeps the area as its clip while the host is told (before).
    SelectClipRgn(p.dc, piece.region);
    OffsetRgn(piece.region, -p.box.left, -p.box.top);
    piece.box = {p.box.left, p.box.top, p.box.left + p.W, p.box.top + p.H};
    piece.onOutput = true;
    piece.writesRegionOnly = true;
    piece.opacity = f.opacity;
    piece.erases = f.composite == PNT_COMPOSITE_ERASE;
    const int result = p.ctx->Write(t, piece);
    return result == PNT_ERR_PAINT_FAILED ? PNT_FAILURE : result;
}

int FillSteps(const VFill &f, const PaintTarget &t, POINT point, int areaKind, COLORREF color, HRGN clip)
{
    HDC dc = t.dc;
    const RECT *area = &t.area;
    const int targetKind = t.kind;
    VPaint *ctx = f.owner;
    PaletteMap palette;
    palette.Init(ctx->palette);

    FillPlan p = {};
    p.palette = &palette;
    p.fill = &f;
    p.ctx = ctx;
    p.dc = dc;
    p.targetKind = targetKind;
    p.clip = clip;
    p.clipBox = *area;
    RECT effective = *area;
    if (clip) {
        GetRgnBox(clip, &p.clipBox);
        IntersectRect(&effective, area, &p.clipBox);
    }
    // Style and target kind are known before the search; failing on them
    // first gives the same result without the search's cost.
    if (!StyleUsable(f) || (targetKind != PNT_TARGET_DC && targetKind != PNT_TARGET_BITMAP)) return PNT_FAILURE;

    ColorSearch search;
    search.kind = areaKind;
    search.ctx = ctx;
    search.dc = dc;
    search.area = effective;
    search.seed = point;
    search.color = color;
    search.upperTolerance = f.upperTolerance;
    search.lowerTolerance = f.lowerTolerance;
    search.alphaTolerance = f.alphaTolerance;
    search.palette = &palette;
    search.threads = true;
    search.gap = t.OnDC() ? t.ToDisplay(f.gapSize) : f.gapSize;
    if (f.referenceBitmap) {
        if (!ReferenceFits(ctx, dc, f.referenceBitmap)) return PNT_ERR_BAD_BITMAP;
        search.source = f.referenceBitmap;
    }
    // The workers the line-art steps may use: for a large area only.
    Crew crew(FillArt::Wanted(f) ? BandsFor(size_t(effective.right - effective.left) * (effective.bottom - effective.top)) : 1);
    ColorArea found;
    if (FindColorArea(search, &found) != 1) return PNT_FAILURE;
    // Through a soft clip the fill goes the surfaces' way, which VPaint::Write weighs.
    const bool rows = WritesTargetRows(ctx, dc, targetKind) && !ctx->clipMask;
    FillArt art;
    if (!art.Prepare(f, search, &found, rows, clip, &p.box, &crew) || found.Empty()) return PNT_FAILURE;
    p.W = p.box.right - p.box.left;
    p.H = p.box.bottom - p.box.top;
    if (t.OnDC()) {
        // A box narrower than a target pixel still shows one.
        p.pw = t.ToTarget(p.W) > 0 ? t.ToTarget(p.W) : 1;
        p.ph = t.ToTarget(p.H) > 0 ? t.ToTarget(p.H) : 1;
        p.u = t.anchor.x + t.ToTarget(p.box.left);
        p.t = t.anchor.y + t.ToTarget(p.box.top);
    } else {
        p.pw = p.W;
        p.ph = p.H;
        p.u = p.box.left;
        p.t = p.box.top;
    }
    return rows ? FillRows(p, found, t, art, &crew) : FillSurfaces(p, found, t);
}

// The fill of a seeded export: the point mapped (snapped to the zoom grid on
// a DC) and checked against the target, then the engine.
int FillSeeded(VPaint *ctx, HDC hdc, POINT seed, int areaKind, COLORREF color)
{
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_ERR_PAINT_FAILED;
    if (t.OnBitmap() && !IsReadable(ctx->bitmap, sizeof(BitmapRecord))) return PNT_ERR_INVALID_PARAMETER;
    const POINT p = t.SnapToDC(seed.x, seed.y);
    if (!t.Contains(p)) return PNT_ERR_INVALID_PARAMETER;
    return ctx->fill->Fill(t, p, areaKind, color);
}

} // namespace

// The engine (see the file's head). target: where the call paints (its
// area bounds the search); point: the seed in the target DC's coordinates
// (unused for areaKind 2); colour: border colour (kind 1) or the colour to
// replace (kind 2). Returns 1, or 0 with nothing drawn and no notification.
// The DC's state is restored on every path.
int VFill::Fill(const PaintTarget &target, POINT point, int areaKind, COLORREF color)
{
    HDC dc = target.dc;
    if (!dc) return PNT_FAILURE;
    int saved = SaveDC(dc);
    HRGN clip = nullptr;
    owner->CopyClipRegion(&clip);
    int result = FillSteps(*this, target, point, areaKind, color, clip);
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    if (saved) RestoreDC(dc, -1);
    return result;
}

// V_PntFillSurface: fills the area around seed (display coordinates) whose
// colours match the colour under it, within the fill's tolerances. 1 filled;
// 0 nothing found or an unusable style; -13 unusable seed pointer, unreadable
// target record or seed outside the target; -600 no target.
int VFill::FillSurface(VPaint *ctx, HDC hdc, const POINT *seed)
{
    if (!IsReadable(seed, sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    return FillSeeded(ctx, hdc, *seed, COLOR_AREA_SURFACE, 0);
}

// V_PntFillBorder: fills the area around seed up to pixels of the border
// colour (palette-mapped); the seed's own pixel is always filled. Results as
// FillSurface.
int VFill::FillBorder(VPaint *ctx, HDC hdc, const POINT *seed, COLORREF border)
{
    if (!IsReadable(seed, sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    if (ctx->palette) border = NearestPaletteColor(ctx->palette, border);
    return FillSeeded(ctx, hdc, *seed, COLOR_AREA_BORDER, border);
}

// V_PntFillColorReplace: fills every pixel within the tolerances of colour
// (palette-mapped). 1 filled, or no target; -13 unreadable target record;
// -600 when nothing matches or the fill fails.
int VFill::FillColorReplace(VPaint *ctx, HDC hdc, COLORREF color)
{
    if (ctx->palette) color = NearestPaletteColor(ctx->palette, color);
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    if (t.OnBitmap() && !IsReadable(ctx->bitmap, sizeof(BitmapRecord))) return PNT_ERR_INVALID_PARAMETER;
    int result = ctx->fill->Fill(t, {-1, -1}, COLOR_AREA_COLOR, color);
    if (result == PNT_ERR_BAD_BITMAP) return result;
    return result == PNT_SUCCESS ? PNT_SUCCESS : PNT_ERR_PAINT_FAILED;
}
