// The steps between a colour search and the write (see the header).
#include "AreaSteps.h"

#include <stdlib.h>
#include <string.h>

#include "DistanceTransform.h"
#include "Feather.h"
#include "Probe.h"
#include "Stack.h"

namespace {

// Tracked scratch memory of one step, released with it.
class Scratch {
public:
    explicit Scratch(size_t bytes)
    {
        if (bytes && bytes < 0x7FFFFFFF) p_ = CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE);
    }
    ~Scratch()
    {
        if (p_) CoreFreeMemory(p_, ZAR_HERE);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    void *Get() const { return p_; }

private:
    void *p_ = nullptr;
};

bool InArea(const ColorArea &a, int x, int y) { return (a.Row(y)[x >> 5] >> (x & 31)) & 1; }

int Distance2(COLORREF a, COLORREF b)
{
    const int dr = int(GetRValue(a)) - GetRValue(b), dg = int(GetGValue(a)) - GetGValue(b),
              db = int(GetBValue(a)) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

// The cells of a grid worth a step on the area: its box widened by margin,
// cut to the grid, starting on a word (so the bits need no shifting).
struct SubGrid {
    int x0, y0, x1, y1;
    SubGrid(const ColorArea &a, int margin)
    {
        const int l = a.box.left - a.left - margin, t = a.box.top - a.top - margin;
        const int r = a.box.right - a.left + margin, b = a.box.bottom - a.top + margin;
        x0 = (l > 0 ? l : 0) & ~31;
        y0 = t > 0 ? t : 0;
        x1 = r < a.width ? r : a.width;
        y1 = b < a.height ? b : a.height;
    }
    dt::BitRows Rows(const uint32_t *bits, int rowWords) const
    {
        return {bits + size_t(y0) * rowWords + (x0 >> 5), x1 - x0, y1 - y0, rowWords};
    }
};

// The disc of radius 2 around a cell: every offset with dx^2 + dy^2 <= 4.
const int kDisc2[][2] = {{0, -2}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0}, {1, 0},
                         {2, 0},  {-1, 1},  {0, 1},  {1, 1},  {0, 2}};

// Word i of row y of the area shifted right by s (bit x of the result is
// bit x - s of the row); 0 beyond the grid.
uint32_t Shifted(const ColorArea &a, int y, int i, int s)
{
    if (y < 0 || y >= a.height) return 0;
    const uint32_t *row = a.Row(y);
    const uint32_t w = row[i];
    if (s == 0) return w;
    if (s > 0) return (w << s) | (i > 0 ? row[i - 1] >> (32 - s) : 0);
    return (w >> -s) | (i + 1 < a.rowWords ? row[i + 1] << (32 + s) : 0);
}

// Word i of row y of the pixels within 2 of the area, outside it.
uint32_t RimWord(const ColorArea &a, int y, int i)
{
    uint32_t reach = 0;
    for (const auto &o : kDisc2) reach |= Shifted(a, y - o[1], i, o[0]);
    uint32_t w = reach & ~Shifted(a, y, i, 0);
    const int tail = a.width - (i << 5);
    if (tail < 32) w &= (1u << tail) - 1;
    return w;
}

// Whether paper that the area does not hold (across a thin line) lies
// nearer to (x, y) than the area does: the pixel's paper is then more
// likely that side's, and it is left to a fill there.
bool NearerOtherPaper(const ColorArea &a, const SearchedPicture &picture, int x, int y)
{
    int area = 5, other = 5;
    for (const auto &o : kDisc2) {
        const int qx = x + o[0], qy = y + o[1], d = o[0] * o[0] + o[1] * o[1];
        if (qx < 0 || qy < 0 || qx >= a.width || qy >= a.height) continue;
        if (InArea(a, qx, qy)) area = d < area ? d : area;
        else if (d < other && picture.Eligible(picture.At(qx, qy))) other = d;
    }
    return other < area;
}

} // namespace

// ---- Reference picture ---------------------------------------------------

bool ReferenceFits(const VPaint *ctx, HDC dc, const BitmapRecord *ref)
{
    if (!ctx->dc || dc != ctx->dc || !IsReadable(ref, sizeof(BitmapRecord)) || !IsReadable(ctx->bitmap, sizeof(BitmapRecord)))
        return false;
    // The depths the search reads by rows.
    PixelRows rows;
    if (!rows.Open(ref) || rows.bits == 16 || !rows.Readable()) return false;
    return CoreDisplayedWidth(ref) == CoreDisplayedWidth(ctx->bitmap) &&
           CoreDisplayedHeight(ref) == CoreDisplayedHeight(ctx->bitmap);
}

// ---- The searched picture ------------------------------------------------

bool SearchedPicture::Open(const BitmapRecord *picture, const ColorArea &area, const ColorSearch &search)
{
    if (!IsReadable(picture, sizeof(BitmapRecord)) || !rows_.Open(picture) || !rows_.Readable()) return false;
    x0_ = area.left;
    y0_ = area.top;
    map_ = search.palette;
    if (!map_) {
        own_.Init(search.ctx ? search.ctx->palette : nullptr);
        map_ = &own_;
    }
    upper_ = search.upperTolerance;
    lower_ = search.lowerTolerance;
    switch (search.kind) {
    case COLOR_AREA_COLOR: paper_ = reference_ = search.color; break;
    case COLOR_AREA_BORDER:
        paper_ = At(search.seed.x - area.left, search.seed.y - area.top);
        reference_ = search.color;
        negate_ = true;
        break;
    default: paper_ = reference_ = At(search.seed.x - area.left, search.seed.y - area.top); break;
    }
    return true;
}

float SearchedPicture::PaperShare(const ColorArea &area, int x, int y, COLORREF *line) const
{
    const COLORREF p = At(x, y), w = paper_;
    COLORREF l = p;
    int farthest = Distance2(p, w);
    for (const auto &o : kDisc2) {
        const int qx = x + o[0], qy = y + o[1];
        if (qx < 0 || qy < 0 || qx >= area.width || qy >= area.height || InArea(area, qx, qy)) continue;
        const COLORREF q = At(qx, qy);
        const int d = Distance2(q, w);
        if (d > farthest) farthest = d, l = q;
    }
    *line = l;
    if (farthest == 0) return 1.0f; // the pixel is paper
    const int dot = (int(GetRValue(p)) - GetRValue(l)) * (int(GetRValue(w)) - GetRValue(l)) +
                    (int(GetGValue(p)) - GetGValue(l)) * (int(GetGValue(w)) - GetGValue(l)) +
                    (int(GetBValue(p)) - GetBValue(l)) * (int(GetBValue(w)) - GetBValue(l));
    const float a = float(dot) / float(Distance2(w, l));
    return a < 0 ? 0.0f : a > 1 ? 1.0f : a;
}

// ---- Grow and shrink -----------------------------------------------------

void UpdateAreaBox(ColorArea *a)
{
    int minX = a->width, maxX = -1, minY = a->height, maxY = -1;
    for (int y = 0; y < a->height; ++y) {
        const uint32_t *row = a->Row(y);
        for (int i = 0; i < a->rowWords; ++i) {
            if (!row[i]) continue;
            const int x = (i << 5) + __builtin_ctz(row[i]);
            if (x < minX) minX = x;
            break;
        }
        for (int i = a->rowWords - 1; i >= 0; --i) {
            if (!row[i]) continue;
            const int x = (i << 5) + 32 - __builtin_clz(row[i]);
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            maxY = y + 1;
            break;
        }
    }
    if (maxY < 0) a->box = {0, 0, 0, 0};
    else a->box = {a->left + minX, a->top + minY, a->left + maxX, a->top + maxY};
}

namespace {

// Keeps of the grown pixels those reached from the area through grown
// pixels that are no line pixels. grown holds the grown bits (same shape as
// the area's); the result replaces them.
bool KeepReachable(const ColorArea &a, uint32_t *grown, const SearchedPicture &picture)
{
    const int words = a.rowWords;
    auto get = [&](const uint32_t *bits, int x, int y) { return (bits[size_t(y) * words + (x >> 5)] >> (x & 31)) & 1; };
    auto clear = [&](int x, int y) { grown[size_t(y) * words + (x >> 5)] &= ~(1u << (x & 31)); };
    // candidates: grown, not in the area; reached ones go back into the
    // area's bits below, so grown ends as the area plus what was reached.
    const size_t n = size_t(words) * a.height;
    Scratch reachedMem(n * 4);
    uint32_t *reached = static_cast<uint32_t *>(reachedMem.Get());
    if (!reached) return false;
    memcpy(reached, a.bits, n * 4);
    for (size_t i = 0; i < n; ++i) grown[i] &= ~a.bits[i];
    auto passable = [&](int x, int y) {
        COLORREF line;
        return picture.Eligible(picture.At(x, y)) || picture.PaperShare(a, x, y, &line) >= 0.5f;
    };
    Stack stack;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= a.width || y >= a.height || !get(grown, x, y)) return true;
        clear(x, y); // looked at once
        if (!passable(x, y)) return true;
        reached[size_t(y) * words + (x >> 5)] |= 1u << (x & 31);
        return stack.Push({y, x, x + 1});
    };
    // Seeds: candidates beside an area pixel.
    for (int y = 0; y < a.height; ++y)
        for (int i = 0; i < words; ++i) {
            const uint32_t *g = grown + size_t(y) * words;
            uint32_t w = g[i] & (Shifted(a, y - 1, i, 0) | Shifted(a, y + 1, i, 0) | Shifted(a, y, i, 1) |
                                 Shifted(a, y, i, -1));
            for (; w; w &= w - 1)
                if (!visit((i << 5) + __builtin_ctz(w), y)) return false;
        }
    Span s;
    while (stack.Pop(&s)) {
        const int x = s.x0, y = s.y;
        if (!visit(x, y - 1) || !visit(x, y + 1) || !visit(x - 1, y) || !visit(x + 1, y)) return false;
    }
    memcpy(grown, reached, n * 4);
    return true;
}

} // namespace

bool GrowArea(ColorArea *area, int r, const SearchedPicture *stopAtLines)
{
    if (r == 0 || area->Empty()) return true;
    const int radius = r > 0 ? r : -r;
    const SubGrid g(*area, radius + 1);
    const size_t n = size_t(area->rowWords) * area->height;
    Scratch outMem(n * 4), scratch(dt::ScratchBytes(g.x1 - g.x0, g.y1 - g.y0));
    uint32_t *out = static_cast<uint32_t *>(outMem.Get());
    if (!out || !scratch.Get()) return false;
    memset(out, 0, n * 4);
    dt::Grow(g.Rows(area->bits, area->rowWords), r, out + size_t(g.y0) * area->rowWords + (g.x0 >> 5), scratch.Get());
    if (r > 0 && stopAtLines && !KeepReachable(*area, out, *stopAtLines)) return false;
    memcpy(area->bits, out, n * 4);
    UpdateAreaBox(area);
    return true;
}

// ---- Soft rim ------------------------------------------------------------

SoftRim::~SoftRim()
{
    if (pixels_) CoreFreeMemory(pixels_, ZAR_HERE);
}

bool SoftRim::Find(const ColorArea &a, const SearchedPicture &picture)
{
    const SubGrid g(a, 2);
    size_t most = 0;
    const int i1 = (g.x1 + 31) >> 5;
    for (int y = g.y0; y < g.y1; ++y)
        for (int i = g.x0 >> 5; i < i1; ++i) most += __builtin_popcount(RimWord(a, y, i));
    if (!most) return true;
    if (most > 0x7FFFFFFF / sizeof(RimPixel)) return false;
    pixels_ = static_cast<RimPixel *>(CoreAllocMemory(DWORD(most), sizeof(RimPixel), ZAR_HERE));
    if (!pixels_) return false;
    for (int y = g.y0; y < g.y1; ++y)
        for (int i = g.x0 >> 5; i < i1; ++i)
            for (uint32_t w = RimWord(a, y, i); w; w &= w - 1) {
                const int x = (i << 5) + __builtin_ctz(w);
                if (picture.Eligible(picture.At(x, y)) || NearerOtherPaper(a, picture, x, y)) continue;
                RimPixel &p = pixels_[count_];
                p.x = x;
                p.y = y;
                p.share = picture.PaperShare(a, x, y, &p.line);
                if (p.share > 0) ++count_;
            }
    return true;
}

// ---- Feather -------------------------------------------------------------

CoverageMap::~CoverageMap()
{
    if (levels_) CoreFreeMemory(levels_, ZAR_HERE);
}

bool CoverageMap::Feather(const ColorArea &a, int f, const RECT &box)
{
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw <= 0 || bh <= 0) return true;
    levels_ = static_cast<uint8_t *>(CoreAllocMemory(DWORD(bw) * DWORD(bh), 1, ZAR_HERE));
    if (!levels_) return false;
    box_ = box;
    // The mask around the box: cells within f + 1 of it decide its levels.
    const int margin = f + 2;
    SubGrid g(a, 0);
    const int l = box.left - a.left - margin, t = box.top - a.top - margin;
    const int r = box.right - a.left + margin, b = box.bottom - a.top + margin;
    g.x0 = (l > 0 ? l : 0) & ~31;
    g.y0 = t > 0 ? t : 0;
    g.x1 = r < a.width ? r : a.width;
    g.y1 = b < a.height ? b : a.height;
    Scratch scratch(feather::ScratchBytes(g.x1 - g.x0, g.y1 - g.y0));
    if (!scratch.Get()) return false;
    const int bx = box.left - a.left - g.x0, by = box.top - a.top - g.y0;
    feather::Coverage(g.Rows(a.bits, a.rowWords), f, scratch.Get(), [&](int y, const uint8_t *c) {
        if (y < by || y >= by + bh) return;
        memcpy(levels_ + size_t(y - by) * bw, c + bx, size_t(bw));
    });
    return true;
}
