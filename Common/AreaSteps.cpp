// The steps between a colour search and the write (see the header).
#include "AreaSteps.h"

#include <string.h>

#include "DistanceTransform.h"
#include "ParallelBands.h"
#include "Probe.h"

namespace {

// Tracked scratch memory of one step, released with it.
class Scratch {
public:
    explicit Scratch(size_t bytes)
    {
        // A size of zero, or one of 0x7FFFFFFF or more, allocates nothing and leaves p_ null, so
        // callers handle it in the same check as a failed allocation.
        if (bytes && bytes < 0x7FFFFFFF) p_ = CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE);
    }
    ~Scratch()
    {
        if (p_) CoreFreeMemory(p_, ZAR_HERE);
    }
    // A copy would hold the same pointer, and both destructors would then free it.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    void *Get() const { return p_; }

private:
    void *p_ = nullptr;
};

// There is no bounds check: the caller keeps x and y inside the grid.
bool InArea(const ColorArea &a, int x, int y) { return (a.Row(y)[x >> 5] >> (x & 31)) & 1; }


// The cells of a grid worth a step on the area: its box widened by margin,
// cut to the grid, starting on a word (so the bits need no shifting).
struct SubGrid {
    int x0, y0, x1, y1;
    SubGrid(const ColorArea &a, int margin)
    {
        // The box is in picture coordinates, so the area's own origin comes off first; from here
        // on everything is in grid cells.
        const int l = a.box.left - a.left - margin, t = a.box.top - a.top - margin;
        const int r = a.box.right - a.left + margin, b = a.box.bottom - a.top + margin;
        // Clearing the low five bits moves the left edge back to a word start: l = 70 gives 64,
        // which is word 2. The clamp to 0 comes first, so a margin past the left edge never gives
        // a negative column.
        x0 = (l > 0 ? l : 0) & ~31;
        y0 = t > 0 ? t : 0;
        x1 = r < a.width ? r : a.width;
        y1 = b < a.height ? b : a.height;
    }
    dt::BitRows Rows(const uint32_t *bits, int rowWords) const
    {
        // The shift loses nothing because x0 is a multiple of 32. The view keeps the full grid's
        // rowWords as its stride, so rows of the part are stepped as rows of the whole.
        return {bits + size_t(y0) * rowWords + (x0 >> 5), x1 - x0, y1 - y0, rowWords};
    }
};

// The disc of radius 2 around a cell: every offset with dx^2 + dy^2 <= 4.
const int kDisc2[][2] = {{0, -2}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0}, {1, 0},
                         {2, 0},  {-1, 1},  {0, 1},  {1, 1},  {0, 2}};

// Words [i0, i1) of row y of the pixels within 2 of the area, outside it.
void RimRow(const ColorArea &a, int y, int i0, int i1, uint32_t *out)
{
    const uint32_t *rows[5];
    // rows[2] is row y itself. Rows above or below the grid stay null and count as holding no area
    // pixel.
    for (int k = 0; k < 5; ++k) rows[k] = y + k - 2 >= 0 && y + k - 2 < a.height ? a.Row(y + k - 2) : nullptr;
    const int last = a.rowWords - 1;
    // Word i of a row shifted right by s (bit x is bit x - s of the row).
    auto shifted = [&](const uint32_t *row, int i, int s) -> uint32_t {
        if (!row) return 0;
        if (s == 0) return row[i];
        // Bits pushed out of one word come in from its neighbour; at either end of the row there
        // is no neighbour and zeros come in. The case s == 0 is taken earlier because a shift by
        // 32 is undefined.
        if (s > 0) return (row[i] << s) | (i > 0 ? row[i - 1] >> (32 - s) : 0);
        return (row[i] >> -s) | (i < last ? row[i + 1] << (32 + s) : 0);
    };
    for (int i = i0; i < i1; ++i) {
        // A word inside the area has no rim pixel, nor one whose five rows
        // hold no area pixel in it or its neighbours.
        uint32_t any = 0;
        if (rows[2][i] != ~0u)
            for (int k = 0; k < 5 && !any; ++k)
                if (rows[k]) any = rows[k][i] | (i > 0 ? rows[k][i - 1] : 0) | (i < last ? rows[k][i + 1] : 0);
        if (!any) {
            out[i - i0] = 0;
            continue;
        }
        // The disc is built from whole-row shifts: the rows two away count only straight above and
        // below, the adjacent rows up to one column aside, and the row itself up to two.
        // Thirty-two pixels are thus decided at once.
        uint32_t reach = shifted(rows[0], i, 0) | shifted(rows[4], i, 0);
        for (int s = -1; s <= 1; ++s) reach |= shifted(rows[1], i, s) | shifted(rows[3], i, s);
        for (int s = -2; s <= 2; ++s) reach |= shifted(rows[2], i, s);
        uint32_t w = reach & ~rows[2][i];
        const int tail = a.width - (i << 5);
        // Shifting can carry bits past the right edge, and these would become rim pixels outside
        // the grid. At width 70, word 2 has tail 6 and keeps only bits 0 to 5.
        if (tail < 32) w &= (1u << tail) - 1;
        out[i - i0] = w;
    }
}

} // namespace

// ---- Reference picture ---------------------------------------------------

bool ReferenceFits(const VPaint *ctx, HDC dc, const BitmapRecord *ref)
{
    // Both records are probed before anything is read from them, and the context must have a DC of
    // its own, so that two null DCs do not pass as a match.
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
    // The origin, map_, step_ and premultiplied_ must all be set before the seed's colour is read
    // below, since At chooses its way of reading by them.
    x0_ = area.left;
    y0_ = area.top;
    map_ = search.palette;
    if (!map_) {
        own_.Init(search.ctx ? search.ctx->palette : nullptr);
        // map_ may now point into this very object, so a copied SearchedPicture would still refer
        // to the first one's map.
        map_ = &own_;
    }
    step_ = !map_->Active() && (rows_.bits == 24 || rows_.bits == 32) ? rows_.bits / 8 : 0;
    premultiplied_ = PremultipliedSearch(search) && rows_.bits == 32;
    if (premultiplied_) {
        // With step_ at 0, PaperShare goes through At and Distance2, which include alpha; its
        // direct byte loop compares three channels only.
        step_ = 0;
        const DWORD up = search.upperTolerance, down = search.lowerTolerance;
        const int tolerance = int(search.alphaTolerance);
        switch (search.kind) {
        case COLOR_AREA_COLOR:
            paper_ = search.color | 0xFF000000; // opaque
            pm_.Set(search.color, 255, up, down, tolerance, false);
            break;
        case COLOR_AREA_BORDER:
            // In a border search the named colour is the one that stops the search, so the paper
            // is taken from the seed's pixel instead.
            paper_ = At(search.seed.x - area.left, search.seed.y - area.top);
            pm_.Set(search.color, 255, up, down, tolerance, true);
            break;
        default: {
            paper_ = At(search.seed.x - area.left, search.seed.y - area.top);
            const int a = int(paper_ >> 24);
            const COLORREF straight = RGB(StraightChannel(GetRValue(paper_), a), StraightChannel(GetGValue(paper_), a),
                                          StraightChannel(GetBValue(paper_), a));
            // paper_ keeps the premultiplied bytes for mixing, while the test gets the seed's
            // straight, palette-mapped colour, the form in which Eligible hands colours over.
            pm_.Set(map_->Map(straight), a, up, down, tolerance, false);
        }
        }
        return true;
    }
    COLORREF reference;
    switch (search.kind) {
    case COLOR_AREA_COLOR: paper_ = reference = search.color; break;
    case COLOR_AREA_BORDER:
        paper_ = At(search.seed.x - area.left, search.seed.y - area.top);
        reference = search.color;
        negate_ = true;
        break;
    default: paper_ = reference = At(search.seed.x - area.left, search.seed.y - area.top); break;
    }
    // The bounds of ColorInTolerance, per channel.
    for (int c = 0; c < 3; ++c) {
        const int r = int((reference >> (8 * c)) & 0xFF);
        int lo = r - int((search.lowerTolerance >> (8 * c)) & 0xFF), hi = r + int((search.upperTolerance >> (8 * c)) & 0xFF);
        if (lo < 0) lo = 0;
        if (hi > 255) hi = 255;
        lo_[c] = lo;
        // Storing the width of the range lets Eligible test both bounds with one unsigned
        // comparison. Reference 250 with tolerances of 10 gives lo 240 and span 15; a value of 239
        // becomes -1, which wraps to a huge number and fails.
        span_[c] = unsigned(hi - lo);
    }
    return true;
}

// At most four channels of 255 squared add up, 260100, so an int is ample.
int SearchedPicture::Distance2(COLORREF a, COLORREF b) const
{
    const int dr = int(GetRValue(a)) - GetRValue(b), dg = int(GetGValue(a)) - GetGValue(b),
              db = int(GetBValue(a)) - GetBValue(b);
    const int da = premultiplied_ ? int(a >> 24) - int(b >> 24) : 0;
    return dr * dr + dg * dg + db * db + da * da;
}

// Works in three steps: find which disc pixels belong to the area, choose the line colour among
// the others and the pixel itself, then project the pixel's colour onto the line from that colour
// to the paper.
float SearchedPicture::PaperShare(const ColorArea &area, int x, int y, COLORREF *line, bool *nearerOther, int *nearest) const
{
    const COLORREF p = At(x, y), w = paper_;
    COLORREF l = p;
    // The pixel itself is the first candidate for the line colour. The value 5 means nothing
    // found, as it is above the disc's largest squared distance, 4.
    int farthest = Distance2(p, w), nearArea = 5, nearPaper = 5;
    // The disc's area pixels first: how near the area is decides whether the
    // other paper's distance can matter at all.
    unsigned outside = 0, in = 0; // bit k: disc pixel k outside the area (in the grid), in it
    if (x >= 2 && y >= 2 && x + 2 < area.width && y + 2 < area.height) {
        // Away from the grid's edge: the five rows' bits x - 2 .. x + 2.
        auto window = [&](int dy) {
            const uint32_t *row = area.Row(y + dy);
            const int start = x - 2, i = start >> 5, s = start & 31;
            uint32_t v = row[i] >> s;
            // Five bits starting past bit 27 run into the next word. For x = 32 the window starts
            // at bit 30: two bits come from word 0 and three from word 1, which exists because x +
            // 2 is inside the grid.
            if (s > 27) v |= row[i + 1] << (32 - s);
            return v & 31;
        };
        const uint32_t up2 = window(-2), up = window(-1), mid = window(0), down = window(1), down2 = window(2);
        in = ((up2 >> 2) & 1) | ((up >> 1) & 7) << 1 | (mid & 3) << 4 | ((mid >> 3) & 3) << 6 |
             ((down >> 1) & 7) << 8 | ((down2 >> 2) & 1) << 11;
        // Every disc pixel is in the grid on this path, so the complement is exact. The edge path
        // must set both masks one by one, leaving pixels off the grid in neither.
        outside = ~in & 0xFFF;
    } else {
        for (int k = 0; k < 12; ++k) {
            const int qx = x + kDisc2[k][0], qy = y + kDisc2[k][1];
            if (qx < 0 || qy < 0 || qx >= area.width || qy >= area.height) continue;
            if (InArea(area, qx, qy)) in |= 1u << k;
            else outside |= 1u << k;
        }
    }
    // The disc's order: (0,-2), the row above, (-2,0) (-1,0) (1,0) (2,0),
    // the row below, (0,2); 4-neighbours, diagonals, then two away.
    nearArea = (in & 0x264) ? 1 : (in & 0x50A) ? 2 : (in & 0x891) ? 4 : 5;
    // Nothing can be nearer than a direct neighbour, so the search for other paper is skipped when
    // the area touches the pixel.
    const bool paperMatters = nearerOther && nearArea > 1;
    if (step_ && !paperMatters) {
        // Straight from the rows: the farthest colour from W, by bytes.
        const BYTE *centre = rows_.Row(y0_ + y) + (x0_ + x) * step_, *best = nullptr;
        const int wb = GetBValue(w), wg = GetGValue(w), wr = GetRValue(w);
        for (unsigned m = outside; m; m &= m - 1) {
            const int k = __builtin_ctz(m);
            const BYTE *q = centre + ptrdiff_t(kDisc2[k][1]) * rows_.stride + kDisc2[k][0] * step_;
            const int db = q[0] - wb, dg = q[1] - wg, dr = q[2] - wr, d = db * db + dg * dg + dr * dr;
            if (d > farthest) farthest = d, best = q;
        }
        if (best) l = RGB(best[2], best[1], best[0]);
    } else {
        for (unsigned m = outside; m; m &= m - 1) {
            const int k = __builtin_ctz(m);
            const int r2 = kDisc2[k][0] * kDisc2[k][0] + kDisc2[k][1] * kDisc2[k][1];
            const COLORREF q = At(x + kDisc2[k][0], y + kDisc2[k][1]);
            const int d = Distance2(q, w);
            if (d > farthest) farthest = d, l = q;
            // The distance is compared first so that the colour test runs only where it could
            // lower nearPaper.
            if (paperMatters && r2 < nearPaper && Eligible(q)) nearPaper = r2;
        }
    }
    *line = l;
    // A tie goes to the area.
    if (nearerOther) *nearerOther = nearPaper < nearArea;
    if (nearest) *nearest = nearArea;
    // Returning here also keeps the division below from having a zero divisor: otherwise l differs
    // from w.
    if (farthest == 0) return 1.0f; // the pixel is paper
    const int dot = (int(GetRValue(p)) - GetRValue(l)) * (int(GetRValue(w)) - GetRValue(l)) +
                    (int(GetGValue(p)) - GetGValue(l)) * (int(GetGValue(w)) - GetGValue(l)) +
                    (int(GetBValue(p)) - GetBValue(l)) * (int(GetBValue(w)) - GetBValue(l)) +
                    (premultiplied_ ? (int(p >> 24) - int(l >> 24)) * (int(w >> 24) - int(l >> 24)) : 0);
    // With white paper, a black line and a grey pixel of 64, this is 3 * 64 * 255 / (3 * 255 *
    // 255), about 0.25. When the pixel is itself the farthest colour, l equals p and the share is
    // 0.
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
            // The right edge is exclusive: a lone bit 4 in word 1 gives 36 on the left and 64 - 27
            // = 37 here.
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

} // namespace

bool GrowArea(ColorArea *area, int r, Crew *crew)
{
    if (r == 0 || area->Empty()) return true;
    const int radius = r > 0 ? r : -r;
    // One cell more than the radius is taken; cells outside this part are too far away to be
    // reached.
    const SubGrid g(*area, radius + 1);
    const int w = g.x1 - g.x0, h = g.y1 - g.y0;
    const size_t n = size_t(area->rowWords) * area->height;
    const int parts = crew ? BandsFor(size_t(w) * h) : 1;
    const dt::Transform t = {g.Rows(area->bits, area->rowWords), r > 0, radius};
    // Each part has its own block: the transform's chunk, rounded up to 16 bytes so that the
    // integers after it are aligned, then those integers. A chunk of 100 bytes puts them at 112.
    const size_t work = ((t.ChunkBytes() + 15) & ~size_t(15)) + (dt::RowInts(w) + w) * sizeof(int32_t);
    Scratch outMem(n * 4), workMem(parts * work);
    uint32_t *out = static_cast<uint32_t *>(outMem.Get());
    if (!out || !workMem.Get()) return false;
    // Only the part's rows are computed, so the rest of the result has to be cleared here.
    memset(out, 0, n * 4);
    uint32_t *sub = out + size_t(g.y0) * area->rowWords + (g.x0 >> 5);
    ForBands(crew, h, parts, 1, [&](int part, int y0, int y1) {
        uint8_t *mine = static_cast<uint8_t *>(workMem.Get()) + part * work;
        dt::GrowRows(t, r, sub, y0, y1, mine, reinterpret_cast<int32_t *>(mine + ((t.ChunkBytes() + 15) & ~size_t(15))));
    });
    // The bits are replaced only after every band is done, since bands read rows of the old area
    // beyond their own. It also leaves the area untouched when memory runs out.
    memcpy(area->bits, out, n * 4);
    UpdateAreaBox(area);
    return true;
}

bool GrowIntoRim(ColorArea *area, int r, const SoftRim &rim)
{
    if (r <= 0) return true;
    for (size_t i = 0; i < rim.Count(); ++i) {
        const RimPixel &p = rim.Pixels()[i];
        // Squared distances are compared: r = 1 takes direct neighbours only, and r = 2 also takes
        // diagonals and pixels two away. A larger r adds nothing, as the rim ends there.
        if (p.share >= 0.5f && p.nearest <= r * r) area->bits[size_t(p.y) * area->rowWords + (p.x >> 5)] |= 1u << (p.x & 31);
    }
    UpdateAreaBox(area);
    return true;
}

// ---- Soft rim ------------------------------------------------------------

SoftRim::~SoftRim()
{
    if (pixels_) CoreFreeMemory(pixels_, ZAR_HERE);
}

bool SoftRim::Find(const ColorArea &a, const SearchedPicture &picture, Crew *crew)
{
    const SubGrid g(a, 2);
    const int i0 = g.x0 >> 5, i1 = (g.x1 + 31) >> 5, h = g.y1 - g.y0;
    if (h <= 0) return true;
    // The rim's bits, then per row the first slot its pixels may take: each
    // part writes its rows from there, and the parts are closed up in
    // order, so the result is the single thread's.
    const size_t rowWords = size_t(i1 - i0);
    Scratch bitsMem(size_t(h) * rowWords * 4), startsMem((size_t(h) + 1) * sizeof(size_t));
    uint32_t *bits = static_cast<uint32_t *>(bitsMem.Get());
    size_t *starts = static_cast<size_t *>(startsMem.Get());
    if (!bits || !starts) return false;
    // Reading through an active palette map fills its cache, so that case runs as one part.
    const int parts = picture.SharedReads() ? BandsFor(size_t(h) * (g.x1 - g.x0)) : 1;
    ForBands(crew, h, parts, 1, [&](int, int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t *row = bits + size_t(y) * rowWords;
            RimRow(a, g.y0 + y, i0, i1, row);
            size_t count = 0;
            for (size_t i = 0; i < rowWords; ++i) count += __builtin_popcount(row[i]);
            starts[y + 1] = count;
        }
    });
    starts[0] = 0;
    // Turns counts into starting slots: rows with 3, 0 and 2 pixels give 0, 3, 3, 5. The last
    // entry is the most pixels the rim can have.
    for (int y = 0; y < h; ++y) starts[y + 1] += starts[y];
    const size_t most = starts[h];
    if (!most) return true;
    if (most > 0x7FFFFFFF / sizeof(RimPixel)) return false;
    pixels_ = static_cast<RimPixel *>(CoreAllocMemory(DWORD(most), sizeof(RimPixel), ZAR_HERE));
    if (!pixels_) return false;
    size_t kept[kMaxBands] = {}, first[kMaxBands] = {};
    ForBands(crew, h, parts, 1, [&](int part, int y0, int y1) {
        // Each candidate bit has a slot reserved, so a part that drops pixels stays within its own
        // range and parts need no lock.
        size_t next = first[part] = starts[y0];
        for (int y = y0; y < y1; ++y) {
            const uint32_t *row = bits + size_t(y) * rowWords;
            for (size_t i = 0; i < rowWords; ++i)
                for (uint32_t w = row[i]; w; w &= w - 1) {
                    const int x = int((i0 + i) << 5) + __builtin_ctz(w);
                    if (picture.Eligible(picture.At(x, g.y0 + y))) continue; // paper of another area
                    RimPixel &p = pixels_[next];
                    bool nearerOther = false;
                    p.x = x;
                    p.y = g.y0 + y;
                    p.share = picture.PaperShare(a, x, p.y, &p.line, &nearerOther, &p.nearest);
                    // The slot is filled first and kept only by moving on; a pixel with no paper
                    // in it, or nearer to other paper, is overwritten by the next one.
                    if (p.share > 0 && !nearerOther) ++next;
                }
        }
        kept[part] = next - first[part];
    });
    for (int part = 0; part < kMaxBands; ++part) {
        if (!kept[part]) continue;
        // The target never lies after the source, but the two may overlap, hence memmove. Going
        // through the parts in order keeps the pixels in row order.
        memmove(pixels_ + count_, pixels_ + first[part], kept[part] * sizeof(RimPixel));
        count_ += kept[part];
    }
    return true;
}

