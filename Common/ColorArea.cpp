// The colour searches behind the colour-based regions and the fills: the
// area around a seed whose colours match the seed's, the area around a seed
// up to a border colour, and every pixel of a colour.
//
// How a search runs:
//  - the pixels are read through row access: straight from the target
//    bitmap's rows when the device context is the context's own DC on it (a
//    1:1 copy would give the same colours), else from a work surface that the
//    area of the device context is copied into;
//  - a colour is judged as the work surface would read it, mapped through the
//    context palette when there is one (remembered per distinct colour);
//  - the colour test runs 16 bytes at a time and gives a bit per pixel, for
//    a whole row the first time the flood reaches it (in order, which the
//    memory likes far better than the flood's own order), so a small area in
//    a large image reads little more than its own rows;
//  - the seeded searches are a span flood over those bits: each run of a row
//    is selected once and pushed once, and popping it searches the rows above
//    and below it word by word. 4-connected: a run only reaches runs it shares
//    a column with in the next row, never a diagonal;
//  - the selection stays a bit per pixel (ColorArea); VRegionColor.cpp turns
//    it into a GDI region from its runs, with no mask surface in between.
#include <emmintrin.h>
#include <string.h>

#include "ColorArea.h"
#include "Dib.h"
#include "PixelRows.h"
#include "Probe.h"
#include "Stack.h"
#include "Zarview.h"

// ---- Colour test ---------------------------------------------------------

// Per channel, lo = max(ref - lower, 0) and hi = min(ref + upper, 255), both
// worked out in int before narrowing, so large tolerances never wrap.
bool ColorInTolerance(COLORREF pixel, COLORREF reference, DWORD upper, DWORD lower)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        int v = int((pixel >> shift) & 0xFF), r = int((reference >> shift) & 0xFF);
        int lo = r - int((lower >> shift) & 0xFF), hi = r + int((upper >> shift) & 0xFF);
        if (lo < 0) lo = 0;
        if (hi > 255) hi = 255;
        if (v < lo || v > hi) return false;
    }
    return true;
}

namespace {

// ColorInTolerance against one reference, with the bounds worked out once;
// negate turns it into the border search's test (a pixel may be entered when
// it does not match the border colour).
struct Matcher {
    int lo[3] = {0, 0, 0};
    unsigned range[3] = {0, 0, 0};
    bool negate = false;

    void Set(COLORREF reference, DWORD upper, DWORD lower, bool negateTest)
    {
        for (int c = 0; c < 3; ++c) {
            int r = int((reference >> (8 * c)) & 0xFF);
            int l = r - int((lower >> (8 * c)) & 0xFF), h = r + int((upper >> (8 * c)) & 0xFF);
            if (l < 0) l = 0;
            if (h > 255) h = 255;
            lo[c] = l;
            range[c] = unsigned(h - l);
        }
        negate = negateTest;
    }
    bool Channels(int r, int g, int b) const
    {
        bool in = unsigned(r - lo[0]) <= range[0] && unsigned(g - lo[1]) <= range[1] &&
                  unsigned(b - lo[2]) <= range[2];
        return in != negate;
    }
    bool Test(COLORREF c) const { return Channels(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
};

// Row access to the pixels a search reads: area pixel (x, y) lives at
// column x0 + x of row y0 + y of rows.
struct PixelSource {
    PixelRows rows;
    int x0 = 0, y0 = 0;

    const BYTE *Row(int y) const { return rows.Row(y0 + y); }
    // The colour as the kernel reads it (before any palette mapping).
    COLORREF At(int x, int y) const { return rows.Read(Row(y), x0 + x); }
};

bool IndexedDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8; }

// Where a search reads its pixels: the target's own rows, or a copy of the
// area in a work surface (released with the search).
struct SourceRows {
    Dib copy = {};
    bool made = false;
    PixelSource px;
    ~SourceRows()
    {
        if (made) Dib::Free(&copy);
    }
};

// Whether reading the target bitmap's rows gives the colours that copying
// the area into a work surface would: a 1:1 copy of a 24- or 32-bit image, or
// of an indexed one through its colour table, into a 24-bit surface (the
// surface is 1-bit only for a palette of at most two entries).
bool ReadsTargetDirectly(const VPaint *ctx, HDC dc, int left, int top, int width, int height)
{
    const BitmapRecord *b = ctx ? ctx->bitmap : nullptr;
    if (!b || !dc || dc != ctx->dc || !IsReadable(b, sizeof(BitmapRecord))) return false;
    if (!(b->flags & CORE_BITMAP_ALLOCATED)) return false;
    int bpp = b->bitsPerPixel;
    if (bpp != 24 && bpp != 32 && !(IndexedDepth(bpp) && b->colorTable)) return false;
    if (ctx->palette && PaletteEntryCount(ctx->palette) <= 2) return false;
    return left >= 0 && top >= 0 && left + width <= CoreDisplayedWidth(b) && top + height <= CoreDisplayedHeight(b);
}

bool OpenSource(VPaint *ctx, HDC dc, int left, int top, int width, int height, SourceRows *src)
{
    if (ReadsTargetDirectly(ctx, dc, left, top, width, height)) {
        if (src->px.rows.Open(ctx->bitmap)) {
            src->px.x0 = left;
            src->px.y0 = top;
            return true;
        }
    }
    if (!Dib::Create(&src->copy, ctx, width, height, ctx ? ctx->palette : nullptr, nullptr)) {
        Dib::Free(&src->copy);
        return false;
    }
    src->made = true;
    if (dc && src->copy.dc) {
        Dib::RealizePalette(&src->copy);
        int mode = GetStretchBltMode(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(src->copy.dc, 0, 0, width, height, dc, left, top, width, height, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }
    return src->px.rows.Open(&src->copy.bitmap);
}

// Per-byte matches of 12 bytes (4 pixels of 3 bytes) -> which of the 4
// pixels matched in all three bytes.
struct TripleTable {
    uint8_t bits[4096];
    TripleTable()
    {
        for (int g = 0; g < 4096; ++g) {
            int b = 0;
            for (int k = 0; k < 4; ++k)
                if (((g >> (3 * k)) & 7) == 7) b |= 1 << k;
            bits[g] = uint8_t(b);
        }
    }
};
const TripleTable kTriples;

// The colour test on whole 32-pixel words of 24- or 32-bit rows, 16 bytes at
// a time: a byte matches when min(max(v, lo), hi) == v, a pixel when its
// three colour bytes match (the fourth byte of a 32-bit pixel always does).
class WordTest {
public:
    void Set(const Matcher &m)
    {
        // Memory order is B, G, R; lane j of a load starting on channel p
        // holds channel (p + j) % 3.
        int lo[3] = {m.lo[2], m.lo[1], m.lo[0]};
        int hi[3] = {lo[0] + int(m.range[2]), lo[1] + int(m.range[1]), lo[2] + int(m.range[0])};
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < 16; ++j) {
                lo24_[p][j] = uint8_t(lo[(p + j) % 3]);
                hi24_[p][j] = uint8_t(hi[(p + j) % 3]);
            }
        for (int j = 0; j < 16; ++j) {
            lo32_[j] = uint8_t((j & 3) == 3 ? 0 : lo[j & 3]);
            hi32_[j] = uint8_t((j & 3) == 3 ? 255 : hi[j & 3]);
        }
        flip_ = m.negate ? ~0u : 0u;
        exact_ = m.range[0] == 0 && m.range[1] == 0 && m.range[2] == 0;
    }
    uint32_t Word24(const BYTE *p) const { return exact_ ? Word24As<true>(p) : Word24As<false>(p); }
    // Words 0..n-1 of a 24-bit row at p into out[0], out[step], ...
    void Row24(const BYTE *p, int n, uint32_t *out, int step) const
    {
        if (exact_)
            for (int i = 0; i < n; ++i, p += 96) out[size_t(i) * step] = Word24As<true>(p);
        else
            for (int i = 0; i < n; ++i, p += 96) out[size_t(i) * step] = Word24As<false>(p);
    }
    // Exact: the tolerances are 0, a byte matches when it equals its bound.
    template <bool Exact> uint32_t Word24As(const BYTE *p) const
    {
        // The bounds are kept as bytes and loaded unaligned: nothing here
        // depends on how the caller aligned its stack.
        const __m128i lo0 = Load(lo24_[0]), lo1 = Load(lo24_[1]), lo2 = Load(lo24_[2]);
        const __m128i hi0 = Load(hi24_[0]), hi1 = Load(hi24_[1]), hi2 = Load(hi24_[2]);
        uint32_t out = 0;
        for (int half = 0; half < 2; ++half, p += 48) {
            const __m128i c0 = In<Exact>(Load(p), lo0, hi0), c1 = In<Exact>(Load(p + 16), lo1, hi1),
                          c2 = In<Exact>(Load(p + 32), lo2, hi2);
            // Sixteen pixels that all match (the inside of an area) need no
            // gathering of their channels.
            uint32_t w = 0xFFFF;
            if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(c0, c1), c2)) != 0xFFFF) {
                const unsigned m0 = unsigned(_mm_movemask_epi8(c0)), m1 = unsigned(_mm_movemask_epi8(c1)),
                               m2 = unsigned(_mm_movemask_epi8(c2));
                const unsigned a = m0 | (m1 << 16); // bytes 0..31
                w = kTriples.bits[a & 0xFFF] | uint32_t(kTriples.bits[(a >> 12) & 0xFFF]) << 4 |
                    uint32_t(kTriples.bits[((a >> 24) | (m2 << 8)) & 0xFFF]) << 8 |
                    uint32_t(kTriples.bits[(m2 >> 4) & 0xFFF]) << 12;
            }
            out |= w << (16 * half);
        }
        return out ^ flip_;
    }
    uint32_t Word32(const BYTE *p) const
    {
        const __m128i lo = Load(lo32_), hi = Load(hi32_), all = _mm_set1_epi32(-1);
        uint32_t out = 0;
        for (int k = 0; k < 8; ++k, p += 16) {
            __m128i v = Load(p);
            __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, lo), hi), v);
            out |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(in, all)))) << (4 * k);
        }
        return out ^ flip_;
    }

private:
    static __m128i Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    // 0xFF in every byte of v inside its bounds.
    template <bool Exact> static __m128i In(__m128i v, __m128i lo, __m128i hi)
    {
        return Exact ? _mm_cmpeq_epi8(v, lo) : _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, lo), hi), v);
    }

    uint8_t lo24_[3][16], hi24_[3][16], lo32_[16], hi32_[16];
    uint32_t flip_ = 0;
    bool exact_ = false;
};

// One search: the pixel source, its colour test and, for the flood, its
// bookkeeping: per 32-pixel word the eligibility bits and the selected bits
// side by side (a cache line holds both for 8 words), and per row whether
// its eligibility has been worked out yet.
class Search {
public:
    Search(ColorArea *out, const PixelSource &px, PaletteMap *map) : out_(out), px_(px), map_(map)
    {
        W = out->width;
        H = out->height;
        words = out->rowWords;
    }
    ~Search()
    {
        if (cells_) CoreFreeMemory(cells_, ZAR_HERE);
        if (rowReady_) CoreFreeMemory(rowReady_, ZAR_HERE);
    }

    // Allocates the flood's bookkeeping (the colour search writes straight
    // into the result and needs none).
    bool AllocFlood()
    {
        size_t n = size_t(words) * H;
        cells_ = static_cast<uint32_t *>(CoreAllocMemory(DWORD(n), 8, ZAR_HERE));
        rowReady_ = static_cast<uint8_t *>(CoreAllocMemory(DWORD(H), 1, ZAR_HERE));
        return cells_ && rowReady_;
    }

    void SetTest(COLORREF reference, DWORD upper, DWORD lower, bool negate)
    {
        test_.Set(reference, upper, lower, negate);
        words_.Set(test_);
        if (IndexedDepth(px_.rows.bits))
            for (int i = 0; i < 256; ++i) indexVerdict_[i] = test_.Test(map_->Map(px_.rows.TableColor(i)));
    }

    // The colour the work surface would report for area pixel (x, y).
    COLORREF MappedAt(int x, int y) { return map_->Map(px_.At(x, y)); }

    // Eligibility of the 32 pixels of word i of row y; bits past W are 0.
    uint32_t Classify(int y, int i)
    {
        int x = i << 5, end = x + 32 < W ? x + 32 : W;
        const BYTE *row = px_.Row(y);
        bool direct = (px_.rows.bits == 24 || px_.rows.bits == 32) && !map_->Active();
        if (direct && end - x == 32)
            return px_.rows.bits == 24 ? words_.Word24(row + (px_.x0 + x) * 3) : words_.Word32(row + (px_.x0 + x) * 4);
        uint32_t bits = 0;
        if (direct) {
            int step = px_.rows.bits / 8;
            const BYTE *p = row + (px_.x0 + x) * step;
            for (int k = 0; x < end; ++x, ++k, p += step) bits |= uint32_t(test_.Channels(p[2], p[1], p[0])) << k;
        } else if (px_.rows.bits == 24 || px_.rows.bits == 32) {
            int step = px_.rows.bits / 8;
            const BYTE *p = row + (px_.x0 + x) * step;
            for (int k = 0; x < end; ++x, ++k, p += step)
                bits |= uint32_t(test_.Test(map_->Map(RGB(p[2], p[1], p[0])))) << k;
        } else {
            for (int k = 0; x < end; ++x, ++k) bits |= uint32_t(indexVerdict_[px_.rows.Index(row, px_.x0 + x)]) << k;
        }
        return bits;
    }

    void ClassifyRow(int y)
    {
        uint32_t *cell = cells_ + 2 * (size_t(y) * words);
        ClassifyInto(y, cell, 2);
        rowReady_[y] = 1;
    }
    // Every word of row y into out[0], out[step], ...: the whole 32-pixel
    // words of a 24-bit row unmapped in one loop, the rest word by word.
    void ClassifyInto(int y, uint32_t *out, int step)
    {
        int i = 0;
        if (px_.rows.bits == 24 && !map_->Active()) {
            i = W / 32;
            words_.Row24(px_.Row(y) + px_.x0 * 3, i, out, step);
        }
        for (; i < words; ++i) out[size_t(i) * step] = Classify(y, i);
    }
    bool IsCandidate(int x, int y) { return (Cand(ReadyRow(y), x >> 5) >> (x & 31)) & 1; }

    // The flood's cells of row y (eligibility and selection of word i at
    // [2i] and [2i + 1]). A row's colour test runs for the whole row the
    // first time the flood looks at it: reading a row in order costs far
    // less than reading its words in the flood's order, and a region touches
    // a row at most once more than it covers it. A word's candidates are
    // the pixels that may still be selected.
    const uint32_t *ReadyRow(int y)
    {
        if (!rowReady_[y]) ClassifyRow(y);
        return cells_ + 2 * (size_t(y) * words);
    }
    static uint32_t Cand(const uint32_t *row, int i) { return row[2 * i] & ~row[2 * i + 1]; }

    // First candidate in [x, limit) of a ready row, or limit.
    int NextIn(const uint32_t *row, int x, int limit) const
    {
        if (x >= limit) return limit;
        int i = x >> 5, last = (limit - 1) >> 5;
        uint32_t w = Cand(row, i) & (~0u << (x & 31));
        for (;;) {
            if (w) {
                int r = (i << 5) + __builtin_ctz(w);
                return r < limit ? r : limit;
            }
            if (++i > last) return limit;
            w = Cand(row, i);
        }
    }
    // End (exclusive) of the run of candidates that holds x.
    int RunEndIn(const uint32_t *row, int x) const
    {
        int i = x >> 5;
        uint32_t w = ~Cand(row, i) & (~0u << (x & 31));
        while (!w) {
            if (++i >= words) return W;
            w = ~Cand(row, i);
        }
        int r = (i << 5) + __builtin_ctz(w);
        return r < W ? r : W;
    }
    // Start of the run of candidates that holds x.
    int RunStartIn(const uint32_t *row, int x) const
    {
        int i = x >> 5, b = x & 31;
        uint32_t w = b ? ~Cand(row, i) & ((1u << b) - 1) : 0;
        while (!w) {
            if (--i < 0) return 0;
            w = ~Cand(row, i);
        }
        return (i << 5) + 32 - __builtin_clz(w);
    }
    int RunEnd(int y, int x) { return RunEndIn(ReadyRow(y), x); }
    int RunStart(int y, int x) { return RunStartIn(ReadyRow(y), x); }

    // Selects [a, b) of row y.
    void Mark(int y, int a, int b)
    {
        uint32_t *cell = cells_ + 2 * (size_t(y) * words) + 1;
        int i = a >> 5, j = (b - 1) >> 5;
        uint32_t first = ~0u << (a & 31), last = ~0u >> (31 - ((b - 1) & 31));
        if (i == j) {
            cell[2 * i] |= first & last;
        } else {
            cell[2 * i] |= first;
            for (int k = i + 1; k < j; ++k) cell[2 * k] = ~0u;
            cell[2 * j] |= last;
        }
        if (a < minX_) minX_ = a;
        if (b > maxX_) maxX_ = b;
        if (y < minY_) minY_ = y;
        if (y + 1 > maxY_) maxY_ = y + 1;
    }

    // The run of candidates through x in row y: selected, and pushed so that
    // the rows beside it get searched. False when the stack is out of memory.
    bool SelectRun(Stack &stack, int y, int x)
    {
        int a = RunStart(y, x), b = RunEnd(y, x);
        Mark(y, a, b);
        return stack.Push({y, a, b});
    }

    // The colour search: every pixel's test, straight into the result.
    void SelectAll()
    {
        for (int y = 0; y < H; ++y) {
            uint32_t *row = out_->bits + size_t(y) * words;
            ClassifyInto(y, row, 1);
            TakeRowExtent(row, y);
        }
    }

    // Hands the flood's selection to the result.
    void CopySelection()
    {
        if (maxY_ < 0) return;
        for (int y = minY_; y < maxY_; ++y) {
            const uint32_t *cell = cells_ + 2 * (size_t(y) * words) + 1;
            uint32_t *row = out_->bits + size_t(y) * words;
            for (int i = 0; i < words; ++i) row[i] = cell[2 * i];
        }
    }

    // Writes the bounding box of the selection into the result.
    void Finish()
    {
        if (maxX_ > minX_ && maxY_ > minY_)
            out_->box = {out_->left + minX_, out_->top + minY_, out_->left + maxX_, out_->top + maxY_};
        else
            out_->box = {0, 0, 0, 0};
    }

    int W = 0, H = 0, words = 0;

private:
    void TakeRowExtent(const uint32_t *row, int y)
    {
        for (int i = 0; i < words; ++i) {
            if (!row[i]) continue;
            int a = (i << 5) + __builtin_ctz(row[i]);
            if (a < minX_) minX_ = a;
            if (y < minY_) minY_ = y;
            maxY_ = y + 1;
            break;
        }
        for (int i = words - 1; i >= 0; --i) {
            if (!row[i]) continue;
            int b = (i << 5) + 32 - __builtin_clz(row[i]);
            if (b > maxX_) maxX_ = b;
            break;
        }
    }

    ColorArea *out_;
    PixelSource px_;
    PaletteMap *map_;
    Matcher test_;
    WordTest words_;
    bool indexVerdict_[256] = {};
    uint32_t *cells_ = nullptr;
    uint8_t *rowReady_ = nullptr;
    int minX_ = 0x7FFFFFFF, maxX_ = -1, minY_ = 0x7FFFFFFF, maxY_ = -1;
};

// The span flood shared by both seeded searches. The seed is always
// selected, eligible or not (a border search may start on the border colour);
// from it the flood enters eligible pixels only.
void SpanFlood(Search &s, int sx, int sy)
{
    Stack stack;
    if (s.IsCandidate(sx, sy)) {
        if (!s.SelectRun(stack, sy, sx)) return;
    } else {
        s.Mark(sy, sx, sx + 1);
        if (!stack.Push({sy, sx, sx + 1})) return;
        if (sx > 0 && s.IsCandidate(sx - 1, sy) && !s.SelectRun(stack, sy, sx - 1)) return;
        if (sx + 1 < s.W && s.IsCandidate(sx + 1, sy) && !s.SelectRun(stack, sy, sx + 1)) return;
    }
    Span span;
    while (stack.Pop(&span)) {
        for (int ny = span.y - 1; ny <= span.y + 1; ny += 2) {
            if (ny < 0 || ny >= s.H) continue;
            const uint32_t *row = s.ReadyRow(ny);
            int x = s.NextIn(row, span.x0, span.x1);
            if (x >= span.x1) continue;
            // Only a run through the span's first pixel can begin before it:
            // a later one begins where it was found, past a pixel that is
            // no candidate.
            int a = x == span.x0 ? s.RunStartIn(row, x) : x;
            for (;;) {
                const int b = s.RunEndIn(row, x);
                s.Mark(ny, a, b);
                // Out of memory: the area stays as found so far.
                if (!stack.Push({ny, a, b})) return;
                x = s.NextIn(row, b, span.x1);
                if (x >= span.x1) break;
                a = x;
            }
        }
    }
}

// The 4-connected area around the seed whose colours lie within the
// tolerances of the seed's own colour (so the seed always belongs to it).
void FloodSurface(Search &s, const ColorSearch &q, POINT seed)
{
    COLORREF reference = s.MappedAt(seed.x, seed.y);
    s.SetTest(reference, q.upperTolerance, q.lowerTolerance, false);
    SpanFlood(s, seed.x, seed.y);
}

// The 4-connected area around the seed up to the pixels within the
// tolerances of the border colour; the seed itself always belongs to it.
void FloodBorder(Search &s, const ColorSearch &q, POINT seed)
{
    s.SetTest(q.color, q.upperTolerance, q.lowerTolerance, true);
    SpanFlood(s, seed.x, seed.y);
}

} // namespace

// ---- Selection -----------------------------------------------------------

void ColorArea::Release()
{
    if (bits) CoreFreeMemory(bits, ZAR_HERE);
    bits = nullptr;
    box = {0, 0, 0, 0};
}

int FindColorArea(const ColorSearch &q, ColorArea *out)
{
    out->Release();
    const int kind = q.kind;
    const RECT *area = &q.area;
    POINT seed = q.seed;
    if (kind < COLOR_AREA_SURFACE || kind > COLOR_AREA_COLOR) return 0;
    if (kind != COLOR_AREA_COLOR && !PtInRect(area, seed)) return 0;
    int left = area->left < area->right ? area->left : area->right;
    int top = area->top < area->bottom ? area->top : area->bottom;
    LONGLONG width = LONGLONG(area->right) - area->left, height = LONGLONG(area->bottom) - area->top;
    if (width < 0) width = -width;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFE0 || height > 0x7FFFFFFF) return 0;
    LONGLONG words = (width + 31) / 32;
    if (words * height > 0x1FFFFFFF) return PNT_ERR_FAILED; // more bits than a 32-bit process can hold

    SourceRows src;
    if (q.source) {
        // A reference picture of the target's size is read in place.
        if (!src.px.rows.Open(q.source)) return PNT_ERR_FAILED;
        src.px.x0 = left;
        src.px.y0 = top;
    } else if (!OpenSource(q.ctx, q.dc, left, top, int(width), int(height), &src)) {
        return PNT_ERR_FAILED;
    }
    PaletteMap own;
    PaletteMap *map = q.palette;
    if (!map) {
        own.Init(q.ctx ? q.ctx->palette : nullptr);
        map = &own;
    }

    out->left = left;
    out->top = top;
    out->width = int(width);
    out->height = int(height);
    out->rowWords = int(words);
    out->bits = static_cast<uint32_t *>(CoreAllocMemory(DWORD(words * height), 4, ZAR_HERE));
    if (!out->bits) return PNT_ERR_FAILED;

    Search search(out, src.px, map);
    seed.x -= left;
    seed.y -= top;
    if (kind == COLOR_AREA_COLOR) {
        search.SetTest(q.color, q.upperTolerance, q.lowerTolerance, false);
        search.SelectAll();
    } else {
        if (!search.AllocFlood()) {
            out->Release();
            return PNT_ERR_FAILED;
        }
        if (kind == COLOR_AREA_SURFACE)
            FloodSurface(search, q, seed);
        else
            FloodBorder(search, q, seed);
        search.CopySelection();
    }
    search.Finish();
    if (out->Empty()) {
        out->Release();
        return 0;
    }
    return 1;
}
