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
//  - a flood that grows large in a large area gives way to the labelling of
//    every row's runs (RunLabels.h): the colour test of every row, the
//    labelling of bands of rows and the cleaning of the runs that are not
//    the seed's, each split over worker threads when the area is large. It
//    selects the same pixels as the flood, which stays the reference
//    (COLOR_SEARCH_SPANS), and costs a few nanoseconds a run where the
//    flood's push, pop and word scans cost some twenty;
//  - the selection stays a bit per pixel (ColorArea); VRegionColor.cpp turns
//    it into a GDI region from its runs, with no mask surface in between;
//  - a premultiplied picture is always read by its own rows (a copy would
//    lose its alpha) and judged in place by PremultipliedTest: straight
//    colours and alpha, the host's colours opaque.
#include <string.h>

#include "ColorArea.h"
#include "ColorTest.h"
#include "Dib.h"
#include "GapClose.h"
#include "PixelRows.h"
#include "Probe.h"
#include "RunLabels.h"
#include "Stack.h"
#include "Workers.h"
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

// Row access to the pixels a search reads: area pixel (x, y) lives at
// column x0 + x of row y0 + y of rows.
struct PixelSource {
    PixelRows rows;
    int x0 = 0, y0 = 0;

    const BYTE *Row(int y) const { return rows.Row(y0 + y); }
    // The colour as the kernel reads it (before any palette mapping).
    COLORREF At(int x, int y) const { return rows.Read(Row(y), x0 + x); }
    // A premultiplied pixel's bytes.
    const BYTE *Premultiplied(int x, int y) const { return Row(y) + (x0 + x) * 4; }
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

bool OpenSource(VPaint *ctx, HDC dc, int left, int top, int width, int height, bool premultiplied, SourceRows *src)
{
    if (premultiplied || ReadsTargetDirectly(ctx, dc, left, top, width, height)) {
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

// Where the steps split their rows over threads (measured: below these,
// waking the workers costs more than it saves): the colour test in areas of
// this many pixels, the labelling from this many runs (a 512 maze's 32,000
// runs label faster on one thread than a wake of the workers takes; a 512
// noise's 58,000 do not).
const long long kThreadedPixels = 1536 * 1024;
const unsigned long long kThreadedRuns = 40 * 1024;
// A flood in an area of at least this many pixels gives way to the
// labelling once it has pushed more runs or marked more pixels than the
// budgets below: a small area in a large image stays a flood, which reads
// little more than the area's own rows.
const long long kLabelledPixels = 64 * 1024;
const int kMaxBands = 4 * 8;

int searchPath = COLOR_SEARCH_AUTO;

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
    ~Search() { FreeFlood(); }
    void FreeFlood()
    {
        if (cells_) CoreFreeMemory(cells_, ZAR_HERE);
        if (rowReady_) CoreFreeMemory(rowReady_, ZAR_HERE);
        cells_ = nullptr;
        rowReady_ = nullptr;
    }

    // Allocates the flood's bookkeeping (the colour search writes straight
    // into the result and needs none).
    bool AllocFlood()
    {
        FreeFlood();
        size_t n = size_t(words) * H;
        cells_ = static_cast<uint32_t *>(CoreAllocMemory(DWORD(n), 8, ZAR_HERE));
        rowReady_ = static_cast<uint8_t *>(CoreAllocMemory(DWORD(H), 1, ZAR_HERE));
        return cells_ && rowReady_;
    }

    // The test of a premultiplied picture: the straight reference colour
    // and its alpha.
    void SetPremultipliedTest(COLORREF reference, int alpha, DWORD upper, DWORD lower, DWORD alphaTolerance,
                              bool negate)
    {
        premultiplied_ = true;
        pm_.Set(reference, alpha, upper, lower, int(alphaTolerance), negate);
    }
    // The seed's straight colour (palette-mapped) and alpha.
    COLORREF StraightAt(int x, int y, int *alpha)
    {
        const BYTE *p = px_.Premultiplied(x, y);
        *alpha = p[3];
        return map_->Map(StraightColorAt(p));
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
        if (premultiplied_) return ClassifyPremultiplied(row, x, end);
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

    uint32_t ClassifyPremultiplied(const BYTE *row, int x, int end)
    {
        const BYTE *p = row + (px_.x0 + x) * 4;
        if (!map_->Active() && end - x == 32) return pm_.Word(p);
        uint32_t bits = 0;
        for (int k = 0; x < end; ++x, ++k, p += 4)
            bits |= uint32_t(map_->Active() ? pm_.TestStraight(p[3], map_->Map(StraightColorAt(p))) : pm_.Test(p)) << k;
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
        } else if (premultiplied_ && !map_->Active()) {
            i = W / 32;
            pm_.Row(px_.Row(y) + px_.x0 * 4, i, out, step);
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
        marked += b - a;
    }
    long long marked = 0; // pixels marked, counted again when marked again

    // The run of candidates through x in row y: selected, and pushed so that
    // the rows beside it get searched. False when the stack is out of memory.
    bool SelectRun(Stack &stack, int y, int x)
    {
        int a = RunStart(y, x), b = RunEnd(y, x);
        Mark(y, a, b);
        return stack.Push({y, a, b});
    }

    // Whether the colour tests of different rows may run on different
    // threads: the palette cache is written as it is read.
    bool RowsApart() const { return !map_->Active(); }

    // The colour search: every pixel's test, straight into the result.
    void SelectAll()
    {
        Bands bands = SplitRows(RowsApart(), (long long)W * H >= kThreadedPixels);
        RunOverBands(bands, [&](int b, Extent *e) {
            for (int y = bands.Begin(b); y < bands.End(b); ++y) {
                uint32_t *row = out_->bits + size_t(y) * words;
                ClassifyInto(y, row, 1);
                TakeRowExtent(row, y, e);
            }
        });
    }

    // The labelling of every row's runs (RunLabels.h) from seed (sx, sy),
    // in place of the flood: the colour test of every row goes into the
    // result, the seed's bit set as the flood would select it, and the runs
    // not joined to the seed's are cleared again. False when its memory
    // cannot be had (nothing is selected then).
    bool LabelFlood(int sx, int sy)
    {
        minX_ = minY_ = 0x7FFFFFFF;
        maxX_ = maxY_ = -1;
        const Bands rows = SplitRows(RowsApart(), (long long)W * H >= kThreadedPixels);
        uint32_t *first = static_cast<uint32_t *>(CoreAllocMemory(DWORD(H) + 1, 4, ZAR_HERE));
        if (!first) return false;
        uint32_t *bits = out_->bits;
        // The box of every candidate: the selection's when they form one
        // component.
        Extent all = {0x7FFFFFFF, -1, 0x7FFFFFFF, -1};
        RunOverBands(rows, [&](int b, Extent *e) {
            for (int y = rows.Begin(b); y < rows.End(b); ++y) {
                uint32_t *row = bits + size_t(y) * words;
                ClassifyInto(y, row, 1);
                if (y == sy) row[sx >> 5] |= 1u << (sx & 31);
                first[y + 1] = uint32_t(CountRuns(row, words));
                TakeRowExtent(row, y, e);
            }
        }, &all);
        unsigned long long total = 0;
        for (int y = 0; y <= H; ++y) {
            total += y ? first[y] : 0;
            first[y] = uint32_t(total);
        }
        const Bands bands = SplitRows(true, total >= kThreadedRuns);
        RunLabels labels(bits, words, H, first, nullptr);
        const size_t scratchInts = size_t(labels.ScratchInts());
        uint32_t *parent = total < 0x3FFFFFFF ? static_cast<uint32_t *>(CoreAllocMemory(DWORD(total) + 1, 4, ZAR_HERE))
                                              : nullptr;
        int *scratch = static_cast<int *>(CoreAllocMemory(DWORD(scratchInts * bands.n), 4, ZAR_HERE));
        const bool ok = parent && scratch;
        if (ok) {
            labels = RunLabels(bits, words, H, first, parent);
            uint32_t joined[kMaxBands];
            RunOverBands(bands, [&](int b, Extent *) {
                joined[b] = labels.LabelBand(bands.Begin(b), bands.End(b));
            });
            unsigned long long components = total;
            for (int b = 0; b < bands.n; ++b) components -= joined[b];
            for (int b = 1; b < bands.n; ++b) components -= labels.JoinAt(bands.Begin(b));
            if (components == 1) {
                // Every candidate is the seed's (a uniform area, a maze).
                minX_ = all.minX, maxX_ = all.maxX, minY_ = all.minY, maxY_ = all.maxY;
            } else {
                const uint32_t root = labels.RootOf(labels.RunAt(sx, sy));
                RunOverBands(bands, [&](int b, Extent *e) {
                    int box[4] = {e->minX, e->minY, e->maxX, e->maxY};
                    labels.KeepOnly(root, bands.Begin(b), bands.End(b), scratch + scratchInts * b, box);
                    *e = {box[0], box[2], box[1], box[3]};
                });
            }
        } else {
            memset(bits, 0, size_t(words) * H * 4);
        }
        if (scratch) CoreFreeMemory(scratch, ZAR_HERE);
        if (parent) CoreFreeMemory(parent, ZAR_HERE);
        CoreFreeMemory(first, ZAR_HERE);
        return ok;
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
    bool threads = false; // the steps may run on worker threads

private:
    // The box of what one band selected: [minX, maxX) x [minY, maxY).
    struct Extent {
        int minX, maxX, minY, maxY;
    };
    // Rows [Begin(b), End(b)) of band b, for b < n.
    struct Bands {
        int n, rows, H;
        int Begin(int b) const { return b * rows; }
        int End(int b) const { return b + 1 < n ? (b + 1) * rows : H; }
    };

    // Bands of rows for the steps that may be split over threads: one band
    // unless the area is large enough to pay for the workers' waking (and
    // the rows may be read apart), else a few per thread so that a band of
    // short runs does not keep the others waiting.
    Bands SplitRows(bool apart, bool large) const
    {
        const int use = WorkerUse();
        const bool threaded = apart && threads && use != WORKERS_OFF && (use == WORKERS_ALWAYS || large);
        int n = threaded ? 4 * WorkerCount() : 1;
        if (n > kMaxBands) n = kMaxBands;
        if (n > H) n = H;
        if (n < 1) n = 1;
        const int rows = (H + n - 1) / n;
        return {(H + rows - 1) / rows, rows, H}; // no band left empty
    }
    // Runs step(b, &extent) for every band, then takes in every band's box
    // (into the selection's, or into *into).
    template <typename F> void RunOverBands(const Bands &bands, F step, Extent *into = nullptr)
    {
        Extent extents[kMaxBands];
        auto one = [&](int b) {
            extents[b] = {0x7FFFFFFF, -1, 0x7FFFFFFF, -1};
            step(b, &extents[b]);
        };
        RunTasks(bands.n, one);
        Extent box = into ? *into : Extent{minX_, maxX_, minY_, maxY_};
        for (int b = 0; b < bands.n; ++b) {
            const Extent &e = extents[b];
            if (e.maxY < 0) continue;
            if (e.minX < box.minX) box.minX = e.minX;
            if (e.maxX > box.maxX) box.maxX = e.maxX;
            if (e.minY < box.minY) box.minY = e.minY;
            if (e.maxY > box.maxY) box.maxY = e.maxY;
        }
        if (into) *into = box;
        else minX_ = box.minX, maxX_ = box.maxX, minY_ = box.minY, maxY_ = box.maxY;
    }

    void TakeRowExtent(const uint32_t *row, int y, Extent *e) const
    {
        for (int i = 0; i < words; ++i) {
            if (!row[i]) continue;
            int a = (i << 5) + __builtin_ctz(row[i]);
            if (a < e->minX) e->minX = a;
            if (y < e->minY) e->minY = y;
            e->maxY = y + 1;
            break;
        }
        for (int i = words - 1; i >= 0; --i) {
            if (!row[i]) continue;
            int b = (i << 5) + 32 - __builtin_clz(row[i]);
            if (b > e->maxX) e->maxX = b;
            break;
        }
    }

    ColorArea *out_;
    PixelSource px_;
    PaletteMap *map_;
    Matcher test_;
    WordTest words_;
    PremultipliedTest pm_;
    bool premultiplied_ = false;
    bool indexVerdict_[256] = {};
    uint32_t *cells_ = nullptr;
    uint8_t *rowReady_ = nullptr;
    int minX_ = 0x7FFFFFFF, maxX_ = -1, minY_ = 0x7FFFFFFF, maxY_ = -1;
};

// The span flood shared by both seeded searches. The seed is always
// selected, eligible or not (a border search may start on the border colour);
// from it the flood enters eligible pixels only. False when it stopped for
// having pushed more than maxRuns runs or marked more than maxPixels pixels
// (the selection is then partial); true when it is done, or out of memory
// with the area as found so far.
bool SpanFlood(Search &s, int sx, int sy, long long maxRuns, long long maxPixels)
{
    Stack stack;
    if (s.IsCandidate(sx, sy)) {
        if (!s.SelectRun(stack, sy, sx)) return true;
    } else {
        s.Mark(sy, sx, sx + 1);
        if (!stack.Push({sy, sx, sx + 1})) return true;
        if (sx > 0 && s.IsCandidate(sx - 1, sy) && !s.SelectRun(stack, sy, sx - 1)) return true;
        if (sx + 1 < s.W && s.IsCandidate(sx + 1, sy) && !s.SelectRun(stack, sy, sx + 1)) return true;
    }
    Span span;
    long long runs = 0;
    while (stack.Pop(&span)) {
        if (++runs > maxRuns || s.marked > maxPixels) return false;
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
                if (!stack.Push({ny, a, b})) return true;
                x = s.NextIn(row, b, span.x1);
                if (x >= span.x1) break;
                a = x;
            }
        }
    }
    return true;
}

// The seeded search: the flood, or the labelling when the flood outgrows
// its budgets (see kLabelledPixels). False when out of memory.
bool Flood(Search &s, int sx, int sy)
{
    const long long area = (long long)s.W * s.H;
    const long long unbounded = 0x7FFFFFFFFFFFFFFFLL;
    if (searchPath == COLOR_SEARCH_LABELS) return s.LabelFlood(sx, sy);
    if (searchPath == COLOR_SEARCH_SPANS || area < kLabelledPixels) {
        SpanFlood(s, sx, sy, unbounded, unbounded);
        s.CopySelection();
        return true;
    }
    if (SpanFlood(s, sx, sy, 256 + area / 1024, area / 32)) {
        s.CopySelection();
        return true;
    }
    s.FreeFlood();
    return s.LabelFlood(sx, sy);
}

// The 4-connected area around the seed whose colours lie within the
// tolerances of the seed's own colour (so the seed always belongs to it).
bool FloodSurface(Search &s, const ColorSearch &q, POINT seed, bool premultiplied)
{
    if (premultiplied) {
        int alpha = 0;
        const COLORREF reference = s.StraightAt(seed.x, seed.y, &alpha);
        s.SetPremultipliedTest(reference, alpha, q.upperTolerance, q.lowerTolerance, q.alphaTolerance, false);
    } else {
        s.SetTest(s.MappedAt(seed.x, seed.y), q.upperTolerance, q.lowerTolerance, false);
    }
    return Flood(s, seed.x, seed.y);
}

// The test against a colour the host names (opaque on a premultiplied
// picture).
void SetColorTest(Search &s, const ColorSearch &q, bool premultiplied, bool negate)
{
    if (premultiplied) s.SetPremultipliedTest(q.color, 255, q.upperTolerance, q.lowerTolerance, q.alphaTolerance, negate);
    else s.SetTest(q.color, q.upperTolerance, q.lowerTolerance, negate);
}

// The 4-connected area around the seed up to the pixels within the
// tolerances of the border colour; the seed itself always belongs to it.
bool FloodBorder(Search &s, const ColorSearch &q, POINT seed, bool premultiplied)
{
    SetColorTest(s, q, premultiplied, true);
    return Flood(s, seed.x, seed.y);
}

// The plain area narrowed at its openings of up to gap pixels, in the
// library's tracked memory.
bool CloseAreaGaps(ColorArea *area, POINT seed, int gap)
{
    GapMemory memory = {[](size_t bytes, void *) -> void * {
                            return bytes > 0xFFFFFFFFu ? nullptr : CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE);
                        },
                        [](void *block, void *) { CoreFreeMemory(block, ZAR_HERE); }, nullptr};
    return CloseGaps(area->bits, area->rowWords, area->width, area->height, seed.x, seed.y, gap, memory);
}

} // namespace

// ---- Selection -----------------------------------------------------------

bool PremultipliedSearch(const ColorSearch &q)
{
    if (!q.ctx || !q.ctx->Premultiplied()) return false;
    if (q.source) return q.source->bitsPerPixel == 32;
    const BitmapRecord *b = q.ctx->bitmap;
    const RECT &a = q.area;
    return q.dc && q.dc == q.ctx->dc && (b->flags & CORE_BITMAP_ALLOCATED) && a.left >= 0 && a.top >= 0 &&
           a.left <= a.right && a.top <= a.bottom && a.right <= CoreDisplayedWidth(b) &&
           a.bottom <= CoreDisplayedHeight(b);
}

void SetColorSearchPath(int path)
{
    searchPath = path;
}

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

    const bool premultiplied = PremultipliedSearch(q);
    SourceRows src;
    if (q.source) {
        // A reference picture of the target's size is read in place.
        if (!src.px.rows.Open(q.source)) return PNT_ERR_FAILED;
        src.px.x0 = left;
        src.px.y0 = top;
    } else if (!OpenSource(q.ctx, q.dc, left, top, int(width), int(height), premultiplied, &src)) {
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
    search.threads = q.threads;
    seed.x -= left;
    seed.y -= top;
    if (kind == COLOR_AREA_COLOR) {
        SetColorTest(search, q, premultiplied, false);
        search.SelectAll();
    } else {
        if (!search.AllocFlood()) {
            out->Release();
            return PNT_ERR_FAILED;
        }
        const bool done = kind == COLOR_AREA_SURFACE ? FloodSurface(search, q, seed, premultiplied)
                                                      : FloodBorder(search, q, seed, premultiplied);
        if (!done || (q.gap > 0 && !CloseAreaGaps(out, seed, q.gap))) {
            out->Release();
            return PNT_ERR_FAILED;
        }
    }
    search.Finish();
    if (out->Empty()) {
        out->Release();
        return 0;
    }
    return 1;
}
