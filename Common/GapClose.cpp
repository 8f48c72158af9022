// Gap closing on a plain area (GapClose.h). Steps, all on the area's
// bounding box grown by one pixel (the window: its outer pixels outside the
// area are the nearest blockers of every pixel inside):
//  1. squared distance to the nearest pixel outside the area, exact below
//     cap2 and cap2 above it: a column pass counting pixels up and down (cut
//     at gc, the distance whose square reaches cap2), then per row the lower
//     envelope of the parabolas of the columns nearer than gc, evaluated only
//     within gc of them; the rest of a row is cap2 at once;
//  2. the wide pixels (narrower than no closable opening) join their row
//     runs, and the runs of adjacent rows, whatever they touch;
//  3. the narrow pixels, widest first (a counting sort: their squared
//     distances are small), each joining the parts of its processed
//     neighbours, except that two deep parts meeting there stay apart: that
//     pixel lies in an opening. Done cluster by cluster (JoinByClusters),
//     each in that order and on its own, with the one order over all of
//     them as the reference;
//  4. each such opening is shut by the line between the two blockers nearest
//     to it on either side (of the nearest blockers of its pixel and of the
//     pixels around it, found on the ring of offsets at each one's exact
//     distance, the two farthest apart): its narrowest line;
//  5. a plain flood from the seed over the area less those lines (on a
//     large window, the same pixels found by labelling its row runs in
//     bands), and the lines' pixels beside it: the fill reaches up to each
//     line.
// A part is a union-find tree whose root holds the part's widest squared
// distance (union by that width), which is all the depth test needs. A
// part's root is its widest run's first pixel (the lowest of the widest),
// whatever order the joins come in, so steps 1, 2 and 3's sort run on
// bands of rows in worker threads, each band joining its own
// rows' runs, then the bands' edge rows joined in turn: the same parts and
// roots as one pass. Step 3's clusters share no part that any of them
// changes, so they too run at once.
#include "GapClose.h"
#include "RunLabels.h"
#include "UnionFind.h"
#include "Workers.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

// Windows from this size on split their work between the worker threads.
const double kThreadedPixels = 1 << 20;
// How far ahead the narrow pixels' joins fetch their pixels.
const size_t kAhead = 16;
// The narrow pixels' squared distances lie in 1 .. kLevels - 1.
const int kLevels = (kGapCloseMax + 2) * (kGapCloseMax + 2) / 4 + 1;

int gapPath = GAP_CLOSE_AUTO;

// A row's run of pixels whose joins one cluster makes: [x0, x1) of row y,
// with so many narrow pixels.
struct Stretch {
    int32_t x0, x1, y, narrow;
};
// The clusters' memory per stretch: the stretch, its tree, cluster and
// place in its cluster's list, and a wide run's first pixel and root.
const size_t kStretchBytes = sizeof(Stretch) + 5 * sizeof(int32_t);
// A band's stretches: [base, end), its first row's ending at firstEnd and
// its last row's starting at lastStart; its wide runs [base, wide).
struct BandStretches {
    size_t base, end, firstEnd, lastStart, wide;
};

template <typename T> class Block {
public:
    Block(const GapMemory &memory, size_t count) : memory_(memory)
    {
        if (count <= (size_t(-1) >> 1) / sizeof(T))
            p = static_cast<T *>(memory.alloc(count ? count * sizeof(T) : 1, memory.user));
    }
    ~Block()
    {
        if (p) memory_.release(p, memory_.user);
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    T *p = nullptr;

private:
    const GapMemory &memory_;
};

bool Bit(const uint32_t *row, int x) { return (row[x >> 5] >> (x & 31)) & 1; }

// Bounding box of the set bits, [x0, x1) x [y0, y1); false when none is set.
bool SetBox(const uint32_t *bits, int rowWords, int width, int height, int box[4])
{
    int x0 = width, x1 = 0, y0 = height, y1 = 0;
    for (int y = 0; y < height; ++y) {
        const uint32_t *row = bits + size_t(y) * rowWords;
        int first = -1, last = -1;
        for (int i = 0; i < rowWords; ++i)
            if (row[i]) {
                if (first < 0) first = (i << 5) + __builtin_ctz(row[i]);
                last = (i << 5) + 31 - __builtin_clz(row[i]);
            }
        if (first < 0) continue;
        if (first < x0) x0 = first;
        if (last + 1 > x1) x1 = last + 1;
        if (y < y0) y0 = y;
        y1 = y + 1;
    }
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    return x1 > x0;
}

class Parts {
public:
    Parts(int32_t *parent, uint16_t *width) : parent_(parent), width_(width) {}
    int32_t Find(int32_t x) { return FindRoot(parent_, x); }
    // Roots only; the wider part's root stays root.
    int32_t Join(int32_t a, int32_t b)
    {
        if (a == b) return a;
        if (width_[a] < width_[b] || (width_[a] == width_[b] && b < a)) {
            int32_t t = a;
            a = b;
            b = t;
        }
        parent_[b] = a;
        return a;
    }

private:
    int32_t *parent_;
    uint16_t *width_;
};

// Bits of a window, one row of rowWords words per window row.
struct BitPlane {
    uint32_t *bits = nullptr;
    int rowWords = 0;
    void Set(int x, int y) { bits[size_t(y) * rowWords + (x >> 5)] |= 1u << (x & 31); }
    // Whether the bit was set.
    bool Clear(int x, int y)
    {
        uint32_t &w = bits[size_t(y) * rowWords + (x >> 5)];
        const bool was = (w >> (x & 31)) & 1;
        w &= ~(1u << (x & 31));
        return was;
    }
};

// A growing stack of row spans [x0, x1) of row y.
class SpanStack {
public:
    explicit SpanStack(const GapMemory &memory) : memory_(memory) {}
    ~SpanStack()
    {
        if (items_) memory_.release(items_, memory_.user);
    }
    SpanStack(const SpanStack &) = delete;
    SpanStack &operator=(const SpanStack &) = delete;
    bool Push(int y, int x0, int x1)
    {
        if (count_ == capacity_) {
            size_t grown = capacity_ ? capacity_ * 2 : 1024;
            int32_t *more = static_cast<int32_t *>(memory_.alloc(grown * 3 * sizeof(int32_t), memory_.user));
            if (!more) return false;
            if (items_) {
                memcpy(more, items_, count_ * 3 * sizeof(int32_t));
                memory_.release(items_, memory_.user);
            }
            items_ = more;
            capacity_ = grown;
        }
        int32_t *it = items_ + 3 * count_++;
        it[0] = y, it[1] = x0, it[2] = x1;
        return true;
    }
    bool Pop(int *y, int *x0, int *x1)
    {
        if (!count_) return false;
        const int32_t *it = items_ + 3 * --count_;
        *y = it[0], *x0 = it[1], *x1 = it[2];
        return true;
    }

private:
    const GapMemory &memory_;
    int32_t *items_ = nullptr;
    size_t count_ = 0, capacity_ = 0;
};

// The pixels of open 4-connected to (sx, sy) into reached: a span flood
// that finds its runs a word at a time.
class PlaneFlood {
public:
    PlaneFlood(const BitPlane &open, BitPlane &reached, int ww) : open_(open), reached_(reached), ww_(ww) {}

    bool Run(int wh, int sx, int sy, const GapMemory &memory)
    {
        SpanStack stack(memory);
        int a = RunStart(sy, sx), b = RunEnd(sy, sx);
        Mark(sy, a, b);
        if (!stack.Push(sy, a, b)) return false;
        int y, x0, x1;
        while (stack.Pop(&y, &x0, &x1)) {
            for (int ny = y - 1; ny <= y + 1; ny += 2) {
                if (ny < 0 || ny >= wh) continue;
                for (int x = Next(ny, x0, x1); x < x1; x = Next(ny, b, x1)) {
                    a = x == x0 ? RunStart(ny, x) : x;
                    b = RunEnd(ny, x);
                    Mark(ny, a, b);
                    if (!stack.Push(ny, a, b)) return false;
                }
            }
        }
        return true;
    }

private:
    uint32_t Free(int y, int i) const
    {
        const size_t k = size_t(y) * open_.rowWords + i;
        return open_.bits[k] & ~reached_.bits[k];
    }
    // First free pixel of row y in [x, limit), or limit.
    int Next(int y, int x, int limit) const
    {
        if (x >= limit) return limit;
        int i = x >> 5;
        uint32_t w = Free(y, i) & (~0u << (x & 31));
        while (!w) {
            if ((++i << 5) >= limit) return limit;
            w = Free(y, i);
        }
        const int r = (i << 5) + __builtin_ctz(w);
        return r < limit ? r : limit;
    }
    int RunEnd(int y, int x) const
    {
        int i = x >> 5;
        uint32_t w = ~Free(y, i) & (~0u << (x & 31));
        while (!w) {
            if (++i >= open_.rowWords) return ww_;
            w = ~Free(y, i);
        }
        const int r = (i << 5) + __builtin_ctz(w);
        return r < ww_ ? r : ww_;
    }
    int RunStart(int y, int x) const
    {
        int i = x >> 5;
        const int b = x & 31;
        uint32_t w = b ? ~Free(y, i) & ((1u << b) - 1) : 0;
        while (!w) {
            if (--i < 0) return 0;
            w = ~Free(y, i);
        }
        return (i << 5) + 32 - __builtin_clz(w);
    }
    void Mark(int y, int a, int b)
    {
        uint32_t *row = reached_.bits + size_t(y) * reached_.rowWords;
        const int i = a >> 5, j = (b - 1) >> 5;
        const uint32_t first = ~0u << (a & 31), last = ~0u >> (31 - ((b - 1) & 31));
        if (i == j) {
            row[i] |= first & last;
            return;
        }
        row[i] |= first;
        for (int k = i + 1; k < j; ++k) row[k] = ~0u;
        row[j] |= last;
    }

    const BitPlane &open_;
    BitPlane &reached_;
    int ww_;
};

// One gap closing on a window of the area (see the file's head). Window
// pixel (wx, wy) is area pixel (x0 + wx, y0 + wy); dist holds per window
// pixel its squared distance (0: a blocker) and, at a wide run's first
// pixel, the run's widest; parent the union-find tree (-1: not yet joined).
class GapCloser {
public:
    GapCloser(uint32_t *bits, int rowWords, int x0, int y0, int ww, int wh, int gap, const GapMemory &memory)
        : bits_(bits), rowWords_(rowWords), x0_(x0), y0_(y0), ww_(ww), wh_(wh), n_(size_t(ww) * wh),
          narrow4_((gap + 2) * (gap + 2)), narrowMax_(narrow4_ / 4), cap2_(Cap2(gap)), gc_(Reach(cap2_)),
          planeWords_((ww + 31) / 32), longest_(2 * (gap + 3)), bands_(Bands(ww, wh)), memory_(memory),
          dist_(memory, n_), parent_(memory, n_), column_(memory, size_t(ww) * bands_),
          halo_(memory, size_t(ww) * gc_ * bands_),
          sites_(memory, (size_t(ww) * 4 + 4) * bands_), cuts_(memory, (size_t(ww) + 2) * bands_),
          count_(memory, (size_t(narrowMax_) + 2) * bands_), root_(memory, size_t(cap2_) + 1),
          planes_(memory, size_t(planeWords_) * wh * 2), ringStart_(memory, size_t(cap2_) + 1),
          ring_(memory, size_t(2 * gc_ + 1) * (2 * gc_ + 1) * 2), narrowOf_(memory, size_t(bands_)),
          stretchesOf_(memory, size_t(bands_)), wideOf_(memory, size_t(bands_)), D(dist_.p),
          P(parent_.p), parts_(P, D)
    {
    }

    // Keeps the seed's side (window coordinates) in the area's bits. False
    // when the work memory cannot be had (the bits are then unchanged).
    bool Run(int sx, int sy)
    {
        if (!dist_.p || !parent_.p || !column_.p || !halo_.p || !sites_.p || !cuts_.p || !count_.p || !root_.p || !planes_.p ||
            !ringStart_.p || !ring_.p || !narrowOf_.p || !stretchesOf_.p || !wideOf_.p)
            return false;
        for (int v = 0; v <= cap2_; ++v) root_.p[v] = float(sqrt(double(v)));
        memset(count_.p, 0, (size_t(narrowMax_) + 2) * bands_ * sizeof(int32_t));
        auto rows = [this](int k) {
            const int from = BandStart(k), to = BandStart(k + 1);
            ColumnPass(k);
            int aboveCount = 0;
            narrowOf_.p[k] = 0;
            stretchesOf_.p[k] = 0;
            wideOf_.p[k] = 0;
            for (int wy = from; wy < to; ++wy) {
                RowDistances(wy, k);
                WideRuns(wy, k, wy == from, &aboveCount);
            }
        };
        RunTasks(bands_, rows);
        for (int k = 1; k < bands_; ++k) JoinRows(BandStart(k));
        for (int k = 0; k < bands_; ++k) narrowCount_ += narrowOf_.p[k];
        Block<int32_t> order(memory_, narrowCount_);
        if (!order.p || !MakeRings()) return false;
        BitPlane open = {planes_.p, planeWords_}, reached = {planes_.p + size_t(planeWords_) * wh_, planeWords_};
        for (int wy = 0; wy < wh_; ++wy) memcpy(open.bits + size_t(wy) * planeWords_, Area(wy), planeWords_ * sizeof(uint32_t));
        memset(reached.bits, 0, size_t(planeWords_) * wh_ * sizeof(uint32_t));
        if (gapPath == GAP_CLOSE_REFERENCE || !JoinByClusters(order.p, open)) {
            SortNarrow(order.p);
            const size_t splits = JoinNarrow<false>(order.p, narrowCount_);
            for (size_t i = 0; i < splits; ++i) ShutOpening(order.p[i], open);
        }
        // Nothing shut: the flood would find the whole (connected) area.
        if (!shut_) return true;
        return KeepSeedSide(sx, sy, open, reached);
    }

private:
    // d2 is exact below cap2, which lies kGapDepth beyond the widest narrow
    // pixel so that a wide part's depth is never cut short; gc is the
    // distance whose square reaches cap2.
    static int Cap2(int gap)
    {
        const double capD = (gap + 2) / 2.0 + kGapDepth;
        return int(capD * capD) + 1;
    }
    static int Reach(int cap2)
    {
        int gc = 1;
        while (gc * gc < cap2) ++gc;
        return gc;
    }
    // Bands of rows (and of column words) for the worker threads: one for
    // a small window, where waking them costs more than it saves.
    static int Bands(int ww, int wh)
    {
        const int use = WorkerUse();
        const bool threaded = use != WORKERS_OFF && (use == WORKERS_ALWAYS || double(ww) * wh >= kThreadedPixels);
        int n = threaded ? 2 * WorkerCount() : 1;
        if (n > wh) n = wh;
        return n < 1 ? 1 : n;
    }
    int BandStart(int k) const { return int(int64_t(wh_) * k / bands_); }
    // Band k's counts of narrow pixels by squared distance.
    int32_t *Counts(int k) const { return count_.p + (size_t(narrowMax_) + 2) * k; }

    // Word i of window row wy of the area.
    uint32_t *Area(int wy) const { return bits_ + size_t(y0_ + wy) * rowWords_ + (x0_ >> 5); }

    // 1a. Distance up, then down, in pixels, cut at gc, for band k's rows.
    // A distance cut at gc depends on the gc rows beyond at most, so the
    // band reads that many rows above and below its own into halo: the
    // same distances as one pass over the window.
    void ColumnPass(int k)
    {
        const int from = BandStart(k), to = BandStart(k + 1);
        uint16_t *halo = Halo(k);
        const int top = from > gc_ ? from - gc_ : 0;
        const uint16_t *above = nullptr;
        for (int wy = top; wy < from; ++wy) {
            UpRow(wy, above, halo);
            above = halo;
        }
        for (int wy = from; wy < to; ++wy) {
            uint16_t *row = D + size_t(wy) * ww_;
            UpRow(wy, above, row);
            above = row;
        }
        const int bottom = to + gc_ < wh_ ? to + gc_ : wh_;
        for (int wy = to; wy < bottom; ++wy) {
            uint16_t *row = halo + size_t(wy - to) * ww_;
            UpRow(wy, above, row);
            above = row;
        }
        for (int wy = bottom - 2; wy >= from; --wy) {
            uint16_t *row = wy >= to ? halo + size_t(wy - to) * ww_ : D + size_t(wy) * ww_;
            const uint16_t *below = wy + 1 >= to ? halo + size_t(wy + 1 - to) * ww_ : row + ww_;
            for (int wx = 0; wx < ww_; ++wx) {
                const uint16_t down = uint16_t(below[wx] + 1);
                row[wx] = down < row[wx] ? down : row[wx];
            }
        }
    }
    // Row wy's distances up into row, from those of the row above (null
    // for the window's first row or a halo's, where nothing above blocks).
    void UpRow(int wy, const uint16_t *above, uint16_t *row) const
    {
        const uint32_t *words = Area(wy);
        for (int i = 0; i < planeWords_; ++i) {
            const uint32_t w = words[i];
            const int from = i << 5, to = from + 32 < ww_ ? from + 32 : ww_;
            if (w == 0) {
                for (int wx = from; wx < to; ++wx) row[wx] = 0;
            } else if (!above) {
                for (int wx = from; wx < to; ++wx) row[wx] = uint16_t((w >> (wx - from)) & 1 ? gc_ : 0);
            } else if (w == ~0u) {
                for (int wx = from; wx < to; ++wx) {
                    const int up = above[wx] + 1;
                    row[wx] = uint16_t(up < gc_ ? up : gc_);
                }
            } else {
                for (int wx = from; wx < to; ++wx) {
                    const int up = above[wx] + 1;
                    row[wx] = (w >> (wx - from)) & 1 ? uint16_t(up < gc_ ? up : gc_) : 0;
                }
            }
        }
    }

    // 1b. Row wy's squared distances from its column distances (kept in
    // column_ for the wide runs: 0 for a blocker).
    void RowDistances(int wy, int band)
    {
        uint16_t *row = D + size_t(wy) * ww_;
        uint16_t *column = Column(band);
        const uint16_t *g = column;
        int32_t *v = Sites(band);                       // the envelope's columns
        double *z = cuts_.p + (size_t(ww_) + 2) * band; // where each takes over
        memcpy(column, row, size_t(ww_) * sizeof(uint16_t));
        for (int wx = 0; wx < ww_; ++wx) row[wx] = uint16_t(cap2_);
        int k = -1;
        for (int q = 0; q < ww_; ++q) {
            if (g[q] >= gc_) continue;
            const double fq = double(g[q]) * g[q] + double(q) * q;
            if (k < 0) {
                v[k = 0] = q;
                z[0] = -1e300;
                z[1] = 1e300;
                continue;
            }
            // z[0] is below every cut, so the first column is never dropped.
            double s;
            for (;;) {
                const int p = v[k];
                s = (fq - (double(g[p]) * g[p] + double(p) * p)) / (2.0 * (q - p));
                if (s > z[k]) break;
                --k;
            }
            v[++k] = q;
            z[k] = s;
            z[k + 1] = 1e300;
        }
        // Evaluated within gc of the envelope's columns only.
        int e = 0, from = 0;
        for (int j = 0; j <= k; ++j) {
            int lo = v[j] - gc_ + 1, hi = v[j] + gc_;
            if (lo < from) lo = from;
            if (lo < 0) lo = 0;
            if (hi > ww_) hi = ww_;
            for (int x = lo; x < hi; ++x) {
                while (e < k && z[e + 1] < x) ++e;
                const int dx = v[e] - x, d2 = dx * dx + g[v[e]] * g[v[e]];
                if (d2 < cap2_) row[x] = uint16_t(d2);
            }
            if (hi > from) from = hi;
        }
    }

    uint16_t *Column(int band) const { return column_.p + size_t(ww_) * band; }
    uint16_t *Halo(int band) const { return halo_.p + size_t(ww_) * gc_ * band; }
    int32_t *Sites(int band) const { return sites_.p + (size_t(ww_) * 4 + 4) * band; }

    // 2. Row wy's wide runs, joined to the runs above that they touch
    // unless the row is its band's first; its narrow pixels counted by
    // distance.
    void WideRuns(int wy, int band, bool first, int *aboveCount)
    {
        uint16_t *row = D + size_t(wy) * ww_;
        int32_t *P0 = P + size_t(wy) * ww_;
        const uint16_t *column = Column(band);
        int32_t *const sites = Sites(band);
        int32_t *runs = sites + ww_ + 1 + (wy & 1 ? ww_ + 1 : 0); // start, end; rows alternate halves
        const int32_t *above = sites + ww_ + 1 + (wy & 1 ? 0 : ww_ + 1);
        int32_t *counts = Counts(band);
        size_t narrow = 0, wide = 0, blockerRuns = 0;
        int count = 0;
        for (int wx = 0; wx < ww_;) {
            if (!column[wx] || 4 * int(row[wx]) <= narrow4_) {
                P0[wx] = -1;
                if (column[wx]) {
                    ++counts[row[wx]];
                    ++narrow;
                } else if (wx == 0 || column[wx - 1]) {
                    ++blockerRuns;
                }
                ++wx;
                continue;
            }
            const int a = wx;
            const int32_t r = int32_t(size_t(wy) * ww_ + a);
            uint16_t widest = 0;
            while (wx < ww_ && column[wx] && 4 * int(row[wx]) > narrow4_) {
                P0[wx] = r;
                if (row[wx] > widest) widest = row[wx];
                ++wx;
            }
            // The run's root holds its widest distance; its own is no longer
            // needed (a wide pixel is never tested as narrow).
            row[a] = widest;
            wide += size_t(wx - a);
            runs[2 * count] = a;
            runs[2 * count + 1] = wx;
            ++count;
        }
        narrowOf_.p[band] += narrow;
        // A stretch (see Stretches) ends at a blocker or a wide run, or at
        // the row's end.
        stretchesOf_.p[band] += 1 + blockerRuns + size_t(count);
        wideOf_.p[band] += wide;
        if (!first) JoinRuns(wy, runs, count, above, *aboveCount);
        *aboveCount = count;
    }

    // Row wy's runs (start, end pairs) joined to those of the row above
    // that they touch.
    void JoinRuns(int wy, const int32_t *runs, int count, const int32_t *above, int aboveCount)
    {
        int j = 0;
        for (int i = 0; i < count; ++i) {
            const int a = runs[2 * i], b = runs[2 * i + 1];
            while (j < aboveCount && above[2 * j + 1] <= a) ++j;
            for (int t = j; t < aboveCount && above[2 * t] < b; ++t)
                parts_.Join(parts_.Find(int32_t(size_t(wy) * ww_ + a)),
                            parts_.Find(int32_t(size_t(wy - 1) * ww_ + above[2 * t])));
        }
    }

    // A band's first row wy joined to the row above, the last of the band
    // before: their runs read back from P (a wide pixel holds its run's
    // first pixel, a narrow one or a blocker -1, and runs never touch).
    void JoinRows(int wy)
    {
        if (wy <= 0 || wy >= wh_) return;
        int32_t *runs = Sites(0) + ww_ + 1, *above = runs + ww_ + 1;
        const int count = RowRuns(wy, runs), aboveCount = RowRuns(wy - 1, above);
        JoinRuns(wy, runs, count, above, aboveCount);
    }
    int RowRuns(int wy, int32_t *runs) const
    {
        const int32_t *P0 = P + size_t(wy) * ww_;
        int count = 0;
        for (int wx = 0; wx < ww_;) {
            if (P0[wx] < 0) {
                ++wx;
                continue;
            }
            runs[2 * count] = wx;
            while (wx < ww_ && P0[wx] >= 0) ++wx;
            runs[2 * count++ + 1] = wx;
        }
        return count;
    }

    // 3a. The narrow pixels, widest first, rows in order within a width.
    // Each band writes its own pixels, after those of the bands above.
    void SortNarrow(int32_t *order)
    {
        int32_t at = 0;
        for (int d = narrowMax_; d >= 1; --d)
            for (int k = 0; k < bands_; ++k) {
                const int32_t c = Counts(k)[d];
                Counts(k)[d] = at;
                at += c;
            }
        auto band = [this, order](int k) {
            int32_t *at = Counts(k);
            for (int wy = BandStart(k); wy < BandStart(k + 1); ++wy) {
                const uint16_t *row = D + size_t(wy) * ww_;
                const int32_t *P0 = P + size_t(wy) * ww_;
                for (int wx = 0; wx < ww_; ++wx)
                    if (P0[wx] < 0 && row[wx] > 0) order[at[row[wx]]++] = int32_t(size_t(wy) * ww_ + wx);
            }
        };
        RunTasks(bands_, band);
    }

    // 3b. Each narrow pixel joins its processed neighbours' parts, except
    // where two deep parts meet. Returns how many such pixels there were,
    // kept at the front of order (read from the front, which they never
    // overtake).
    template <bool Clustered> size_t JoinNarrow(int32_t *order, size_t count)
    {
        size_t splits = 0;
        const float depth = float(kGapDepth);
        const double perRow = 1.0 / ww_;
        for (size_t i = 0; i < count; ++i) {
            const int32_t p = order[i];
            // The pixels a few places on lie anywhere in the window: fetched
            // ahead, as the joins wait on memory more than on anything else.
            if (i + kAhead < count) {
                const int32_t q = order[i + kAhead];
                __builtin_prefetch(P + q);
                __builtin_prefetch(D + q);
                if (q >= ww_) __builtin_prefetch(P + (q - ww_));
                if (size_t(q) + ww_ < n_) __builtin_prefetch(P + (q + ww_));
            }
            // p / ww_ without a division: the quotient through the
            // reciprocal, off by one at most.
            int wy = int(p * perRow);
            if (wy * ww_ > p) --wy;
            else if ((wy + 1) * ww_ <= p) ++wy;
            const int wx = p - wy * ww_;
            const float here = root_.p[D[p]];
            int32_t nb[4];
            int m = 0;
            if (wy > 0) nb[m++] = p - ww_;
            if (wy + 1 < wh_) nb[m++] = p + ww_;
            if (wx > 0) nb[m++] = p - 1;
            if (wx + 1 < ww_) nb[m++] = p + 1;
            int32_t cur = -1;
            bool split = false;
            for (int j = 0; j < m; ++j) {
                if (P[nb[j]] < 0) continue;
                const int32_t r = Clustered ? FindInCluster(nb[j]) : parts_.Find(nb[j]);
                if (cur < 0 || r == cur) {
                    cur = r;
                    continue;
                }
                // Two parts, each wider than this point by the depth: the
                // narrowest place of an opening, which stays shut.
                if (root_.p[D[cur]] - here >= depth && root_.p[D[r]] - here >= depth) {
                    split = true;
                    continue;
                }
                cur = parts_.Join(cur, r);
            }
            P[p] = cur < 0 ? p : cur;
            if (split) order[splits++] = p;
        }
        return splits;
    }

    // 3, by clusters. A part whose width lies the depth beyond every narrow
    // pixel's (the paper around the lines, a room: any part that holds a
    // pixel near the cap) is split from every other such part and keeps its
    // root. A narrow pixel's joins reach only its neighbours' parts; so the
    // narrow pixels fall into clusters, the 4-connected stretches of narrow
    // pixels and of wide pixels of the other parts, and one cluster's joins
    // never read what another's write. Each cluster joined on its own, its
    // pixels in the order of 3a, makes the same joins and splits as all of
    // them in that order; the clusters run in the worker threads, each
    // within memory the size of its own stretch of the picture. False, with
    // nothing joined, when the work memory cannot be had.
    bool JoinByClusters(int32_t *order, BitPlane &open)
    {
        size_t bound = 0, wide = 0;
        for (int k = 0; k < bands_; ++k) bound += stretchesOf_.p[k], wide += wideOf_.p[k];
        if (bound > 0x7FFFFFFF) return false;
        // Few wide pixels to part them (spray): the narrow ones are likely
        // one cluster, which the one order sorts on every thread.
        if (gapPath != GAP_CLOSE_CLUSTERS && uint64_t(wide) * 8 < narrowCount_) return false;
        // Stretches of a few pixels each (spray at a small gap) would cost
        // more memory than the order itself: the one order is as quick there.
        if (gapPath != GAP_CLOSE_CLUSTERS && uint64_t(bound) * kStretchBytes > uint64_t(narrowCount_) * 2 * sizeof(int32_t))
            return false;
        Block<Stretch> stretches(memory_, bound);
        Block<int32_t> up(memory_, bound), cluster(memory_, bound);
        Block<int32_t> runs(memory_, 2 * bound); // wide runs' first pixels and their roots
        Block<BandStretches> held(memory_, size_t(bands_));
        if (!stretches.p || !up.p || !cluster.p || !runs.p || !held.p) return false;
        BandStretches *const of = held.p;
        for (int k = 0; k < bands_; ++k) of[k].base = k ? of[k - 1].base + stretchesOf_.p[k - 1] : 0;
        const float deepest = root_.p[narrowMax_] + float(kGapDepth);
        auto band = [&](int k) {
            BandStretches &b = of[k];
            size_t at = b.base, above = b.base;
            b.wide = b.base;
            for (int wy = BandStart(k); wy < BandStart(k + 1); ++wy) {
                const size_t from = at;
                RowStretches(wy, deepest, stretches.p, up.p, &at, runs.p, &b.wide);
                if (wy > BandStart(k)) JoinStretchRows(stretches.p, up.p, from, at, above, from);
                else b.firstEnd = at;
                above = from;
            }
            b.lastStart = above;
            b.end = at;
        };
        RunTasks(bands_, band);
        // Each wide run's first pixel straight to its root (the others
        // point to the first): a find from a wide pixel takes two steps at
        // most, and nothing moves in those trees any more.
        auto flatten = [&](int k) {
            for (size_t i = of[k].base; i < of[k].wide; ++i) P[runs.p[2 * i]] = runs.p[2 * i + 1];
        };
        RunTasks(bands_, flatten);
        for (int k = 1; k < bands_; ++k)
            JoinStretchRows(stretches.p, up.p, of[k].base, of[k].firstEnd, of[k - 1].lastStart, of[k - 1].end);
        // Clusters numbered by their first stretch (each one's root).
        int32_t clusters = 0;
        for (int k = 0; k < bands_; ++k)
            for (size_t i = of[k].base; i < of[k].end; ++i) {
                const int32_t r = FindRoot(up.p, int32_t(i));
                cluster.p[i] = r == int32_t(i) ? clusters++ : cluster.p[r];
            }
        // Per cluster: its pixels' place in order, its stretches, its splits.
        Block<int32_t> pixelsAt(memory_, size_t(clusters) + 1), stretchesAt(memory_, size_t(clusters) + 1),
            listed(memory_, bound), splits(memory_, size_t(clusters)), tasks(memory_, size_t(clusters));
        if (!pixelsAt.p || !stretchesAt.p || !listed.p || !splits.p || !tasks.p) return false;
        memset(pixelsAt.p, 0, (size_t(clusters) + 1) * sizeof(int32_t));
        memset(stretchesAt.p, 0, (size_t(clusters) + 1) * sizeof(int32_t));
        for (int k = 0; k < bands_; ++k)
            for (size_t i = of[k].base; i < of[k].end; ++i) {
                pixelsAt.p[cluster.p[i] + 1] += stretches.p[i].narrow;
                ++stretchesAt.p[cluster.p[i] + 1];
            }
        int32_t largest = 0;
        for (int32_t c = 0; c < clusters; ++c) {
            const int32_t n = pixelsAt.p[c + 1];
            if (n > largest) largest = n;
            pixelsAt.p[c + 1] += pixelsAt.p[c];
            stretchesAt.p[c + 1] += stretchesAt.p[c];
            splits.p[c] = stretchesAt.p[c]; // where its next stretch is listed, for now
        }
        // One cluster with most of the pixels: nothing to share out, and
        // the plain order sorts on every thread.
        if (gapPath != GAP_CLOSE_CLUSTERS && uint64_t(largest) * 2 > narrowCount_) return false;
        for (int k = 0; k < bands_; ++k)
            for (size_t i = of[k].base; i < of[k].end; ++i) listed.p[splits.p[cluster.p[i]]++] = int32_t(i);
        for (int32_t c = 0; c < clusters; ++c) tasks.p[c] = c;
        // The largest first, so that no thread is left with one at the end.
        std::sort(tasks.p, tasks.p + clusters, [&](int32_t a, int32_t b) {
            const int32_t na = pixelsAt.p[a + 1] - pixelsAt.p[a], nb = pixelsAt.p[b + 1] - pixelsAt.p[b];
            return na > nb || (na == nb && a < b);
        });
        auto join = [&](int t) {
            const int32_t c = tasks.p[t];
            int32_t *mine = order + pixelsAt.p[c];
            const int32_t count = pixelsAt.p[c + 1] - pixelsAt.p[c];
            SortCluster(stretches.p, listed.p + stretchesAt.p[c], stretchesAt.p[c + 1] - stretchesAt.p[c], mine, count);
            splits.p[c] = int32_t(JoinNarrow<true>(mine, size_t(count)));
        };
        if (bands_ > 1) RunTasks(clusters, join);
        else
            for (int32_t t = 0; t < clusters; ++t) join(t);
        for (int32_t c = 0; c < clusters; ++c)
            for (int32_t i = 0; i < splits.p[c]; ++i) ShutOpening(order[pixelsAt.p[c] + i], open);
        return true;
    }

    // Row wy's stretches appended at *at, each its own root in up: runs of
    // narrow pixels and of wide pixels whose part is narrower than deepest.
    // Each wide run's first pixel and root appended to runs at *wide.
    void RowStretches(int wy, float deepest, Stretch *stretches, int32_t *up, size_t *at, int32_t *runs,
                      size_t *wide) const
    {
        const uint16_t *row = D + size_t(wy) * ww_;
        const int32_t *P0 = P + size_t(wy) * ww_;
        int from = -1;
        int32_t narrow = 0;
        auto end = [&](int x) {
            if (from < 0) return;
            stretches[*at] = {from, x, wy, narrow};
            up[*at] = int32_t(*at);
            ++*at;
            from = -1;
            narrow = 0;
        };
        for (int wx = 0; wx < ww_;) {
            if (P0[wx] < 0) {
                if (!row[wx]) {
                    end(wx);
                } else {
                    if (from < 0) from = wx;
                    ++narrow;
                }
                ++wx;
                continue;
            }
            // A wide run: its part's width, read without shortening any
            // path (the other bands read them too).
            const int32_t first = int32_t(size_t(wy) * ww_ + wx);
            int32_t root = first;
            while (P[root] != root) root = P[root];
            runs[2 * *wide] = first;
            runs[2 * *wide + 1] = root;
            ++*wide;
            if (root_.p[D[root]] >= deepest) end(wx);
            else if (from < 0) from = wx;
            while (++wx < ww_ && P0[wx] >= 0) {
            }
        }
        end(ww_);
    }

    // The stretches [a0, a1) of a row joined to those of the row above,
    // [b0, b1), that they touch; a tree's root is its first stretch.
    static void JoinStretchRows(const Stretch *s, int32_t *up, size_t a0, size_t a1, size_t b0, size_t b1)
    {
        size_t j = b0;
        for (size_t i = a0; i < a1; ++i) {
            while (j < b1 && s[j].x1 <= s[i].x0) ++j;
            for (size_t t = j; t < b1 && s[t].x0 < s[i].x1; ++t) {
                const int32_t a = FindRoot(up, int32_t(i)), b = FindRoot(up, int32_t(t));
                if (a < b) up[b] = a;
                else if (b < a) up[a] = b;
            }
        }
    }

    // A cluster's narrow pixels (those of its stretches, in picture order)
    // into mine, widest first and in picture order within a width: the
    // order of 3a.
    void SortCluster(const Stretch *stretches, const int32_t *list, int32_t count, int32_t *mine, int32_t pixels) const
    {
        int32_t at[kLevels];
        const bool counted = pixels > 64;
        int lo = narrowMax_, hi = 0;
        if (counted) memset(at, 0, (size_t(narrowMax_) + 1) * sizeof(int32_t));
        int32_t k = 0;
        for (int32_t i = 0; i < count; ++i) {
            const Stretch &s = stretches[list[i]];
            const size_t rowAt = size_t(s.y) * ww_;
            for (int wx = s.x0; wx < s.x1; ++wx) {
                const size_t p = rowAt + wx;
                if (P[p] >= 0) continue;
                const int d = D[p];
                if (counted) {
                    ++at[d];
                    if (d < lo) lo = d;
                    if (d > hi) hi = d;
                } else {
                    // Few: an insertion sort, stable (picture order kept).
                    int32_t j = k++;
                    while (j > 0 && D[mine[j - 1]] < d) {
                        mine[j] = mine[j - 1];
                        --j;
                    }
                    mine[j] = int32_t(p);
                }
            }
        }
        if (!counted) return;
        int32_t next = 0;
        for (int d = hi; d >= lo; --d) {
            const int32_t c = at[d];
            at[d] = next;
            next += c;
        }
        for (int32_t i = 0; i < count; ++i) {
            const Stretch &s = stretches[list[i]];
            const size_t rowAt = size_t(s.y) * ww_;
            for (int wx = s.x0; wx < s.x1; ++wx) {
                const size_t p = rowAt + wx;
                if (P[p] < 0) mine[at[D[p]]++] = int32_t(p);
            }
        }
    }

    // A part's root, as Parts::Find, shortening the paths of narrow pixels
    // only: the wide ones' trees are read by every cluster at once, the
    // narrow ones' by their own cluster alone.
    int32_t FindInCluster(int32_t x)
    {
        for (;;) {
            const int32_t up = P[x];
            if (up == x) return x;
            const int32_t upper = P[up];
            if (upper == up) return up;
            if (D[x] <= narrowMax_) P[x] = upper;
            x = upper;
        }
    }

    // 4a. The offsets at each squared distance below cap2: a pixel's nearest
    // blockers lie at one of its own (the distance is exact there).
    bool MakeRings()
    {
        const int exact = cap2_ - 1;
        memset(ringStart_.p, 0, (size_t(exact) + 2) * sizeof(int32_t));
        for (int dy = -gc_; dy <= gc_; ++dy)
            for (int dx = -gc_; dx <= gc_; ++dx)
                if (dx * dx + dy * dy <= exact) ++ringStart_.p[dx * dx + dy * dy + 1];
        for (int d = 1; d <= exact + 1; ++d) ringStart_.p[d] += ringStart_.p[d - 1];
        Block<int32_t> at(memory_, size_t(exact) + 1);
        if (!at.p) return false;
        memcpy(at.p, ringStart_.p, (size_t(exact) + 1) * sizeof(int32_t));
        for (int dy = -gc_; dy <= gc_; ++dy)
            for (int dx = -gc_; dx <= gc_; ++dx) {
                const int d = dx * dx + dy * dy;
                if (d > exact) continue;
                ring_.p[2 * at.p[d]] = int8_t(dx);
                ring_.p[2 * at.p[d] + 1] = int8_t(dy);
                ++at.p[d];
            }
        return true;
    }

    // 4b. The line across the opening at pixel p, cleared from open.
    void ShutOpening(int32_t p, BitPlane &open)
    {
        const int exact = cap2_ - 1;
        const int px = int(p % ww_), py = int(p / ww_);
        // The blockers nearest to the pixel and to its neighbours, two of
        // each at most (the first and the farthest from it), and a neighbour
        // that blocks itself. A wide run's first pixel holds the run's width,
        // not its own, and is left out.
        int bx[10], by[10], c = 0;
        for (int j = 0; j < 5; ++j) {
            const int qx = px + (j == 1) - (j == 2), qy = py + (j == 3) - (j == 4);
            if (qx < 0 || qy < 0 || qx >= ww_ || qy >= wh_) continue;
            const int32_t q = int32_t(size_t(qy) * ww_ + qx);
            const int d = D[q];
            if (d == 0) {
                bx[c] = qx, by[c++] = qy;
                continue;
            }
            if (d > exact || (d > narrowMax_ && P[q] == q)) continue;
            const int first = c;
            for (int k = ringStart_.p[d]; k < ringStart_.p[d + 1]; ++k) {
                const int x = qx + ring_.p[2 * k], y = qy + ring_.p[2 * k + 1];
                if (x < 0 || y < 0 || x >= ww_ || y >= wh_ || D[size_t(y) * ww_ + x] != 0) continue;
                if (c == first) {
                    bx[c] = x, by[c++] = y;
                } else {
                    const int far = (x - bx[first]) * (x - bx[first]) + (y - by[first]) * (y - by[first]);
                    const int had = c > first + 1 ? (bx[first + 1] - bx[first]) * (bx[first + 1] - bx[first]) +
                                                        (by[first + 1] - by[first]) * (by[first + 1] - by[first])
                                                  : -1;
                    if (far > had) bx[first + 1] = x, by[first + 1] = y, c = first + 2;
                }
            }
        }
        int best = 0, ba = 0, bb = 0;
        for (int a = 0; a < c; ++a)
            for (int b = a + 1; b < c; ++b) {
                const int dx = bx[a] - bx[b], dy = by[a] - by[b], d2 = dx * dx + dy * dy;
                if (d2 > best) best = d2, ba = a, bb = b;
            }
        if (best < 2 || best > longest_ * longest_) return;
        // The line between them, 8-connected: no 4-connected path crosses it.
        const int ax = bx[ba], ay = by[ba], ex = bx[bb], ey = by[bb];
        const int dx = abs(ex - ax), dy = -abs(ey - ay), stepX = ax < ex ? 1 : -1, stepY = ay < ey ? 1 : -1;
        int x = ax, y = ay, err = dx + dy;
        for (;;) {
            if (x >= 0 && y >= 0 && x < ww_ && y < wh_) shut_ |= open.Clear(x, y);
            if (x == ex && y == ey) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x += stepX;
            if (e2 <= dx) err += dx, y += stepY;
        }
    }

    // 5a. The seed's side as the flood finds it, found instead by labelling
    // the row runs of open in bands on the worker threads (RunLabels.h).
    // False, with reached left clear, when the memory cannot be had.
    bool LabelSeedSide(int sx, int sy, const BitPlane &open, BitPlane &reached)
    {
        Block<uint32_t> first(memory_, size_t(wh_) + 1);
        if (!first.p) return false;
        const size_t planeBytes = size_t(planeWords_) * wh_ * sizeof(uint32_t);
        memcpy(reached.bits, open.bits, planeBytes);
        auto count = [&](int k) {
            for (int wy = BandStart(k); wy < BandStart(k + 1); ++wy)
                first.p[wy + 1] = uint32_t(CountRuns(reached.bits + size_t(wy) * planeWords_, planeWords_));
        };
        RunTasks(bands_, count);
        uint64_t total = 0;
        for (int wy = 0; wy <= wh_; ++wy) {
            total += wy ? first.p[wy] : 0;
            first.p[wy] = uint32_t(total);
        }
        RunLabels labels(reached.bits, planeWords_, wh_, first.p, nullptr);
        const size_t scratchInts = size_t(labels.ScratchInts());
        Block<uint32_t> parent(memory_, total < 0x3FFFFFFF ? size_t(total) + 1 : 0);
        Block<int> scratch(memory_, scratchInts * bands_);
        if (total >= 0x3FFFFFFF || !parent.p || !scratch.p) {
            memset(reached.bits, 0, planeBytes);
            return false;
        }
        labels = RunLabels(reached.bits, planeWords_, wh_, first.p, parent.p);
        auto label = [&](int k) { labels.LabelBand(BandStart(k), BandStart(k + 1)); };
        RunTasks(bands_, label);
        for (int k = 1; k < bands_; ++k) labels.JoinAt(BandStart(k));
        const uint32_t root = labels.RootOf(labels.RunAt(sx, sy));
        auto keep = [&](int k) {
            int box[4] = {ww_, wh_, 0, 0};
            labels.KeepOnly(root, BandStart(k), BandStart(k + 1), scratch.p + scratchInts * k, box);
        };
        RunTasks(bands_, keep);
        return true;
    }

    // 5. The seed's side of the lines, and the lines' pixels beside it,
    // written over the area's bits.
    bool KeepSeedSide(int sx, int sy, BitPlane &open, BitPlane &reached)
    {
        open.Set(sx, sy);
        if (gapPath == GAP_CLOSE_REFERENCE || bands_ == 1 || !LabelSeedSide(sx, sy, open, reached)) {
            PlaneFlood flood(open, reached, ww_);
            if (!flood.Run(wh_, sx, sy, memory_)) return false;
        }
        for (int wy = 0; wy < wh_; ++wy) {
            uint32_t *out = Area(wy);
            const uint32_t *got = reached.bits + size_t(wy) * planeWords_;
            const uint32_t *up = wy ? got - planeWords_ : nullptr, *down = wy + 1 < wh_ ? got + planeWords_ : nullptr;
            const uint32_t *shut = open.bits + size_t(wy) * planeWords_;
            for (int i = 0; i < planeWords_; ++i) {
                const uint32_t line = out[i] & ~shut[i];
                uint32_t beside = got[i] << 1 | got[i] >> 1;
                if (i > 0) beside |= got[i - 1] >> 31;
                if (i + 1 < planeWords_) beside |= got[i + 1] << 31;
                if (up) beside |= up[i];
                if (down) beside |= down[i];
                out[i] = got[i] | (line & beside);
            }
        }
        return true;
    }

    uint32_t *bits_;
    const int rowWords_, x0_, y0_, ww_, wh_;
    const size_t n_;
    const int narrow4_, narrowMax_, cap2_, gc_, planeWords_, longest_, bands_;
    const GapMemory &memory_;
    Block<uint16_t> dist_;
    Block<int32_t> parent_;
    Block<uint16_t> column_;
    Block<uint16_t> halo_; // per band: the gc rows below it (the rows above pass through its first)
    Block<int32_t> sites_; // per band: the envelope's columns, then two rows of wide runs
    Block<double> cuts_;
    Block<int32_t> count_; // per band
    Block<float> root_; // square roots of 0..cap2
    Block<uint32_t> planes_;
    Block<int32_t> ringStart_;
    Block<int8_t> ring_;
    Block<size_t> narrowOf_; // per band
    Block<size_t> stretchesOf_; // per band: at most so many stretches in its rows
    Block<size_t> wideOf_;      // per band: its wide pixels
    uint16_t *D;
    int32_t *P;
    Parts parts_;
    size_t narrowCount_ = 0;
    bool shut_ = false; // some line crosses the area
};

} // namespace

void SetGapClosePath(int path)
{
    gapPath = path;
}

bool CloseGaps(uint32_t *bits, int rowWords, int width, int height, int seedX, int seedY, int gap,
               const GapMemory &memory)
{
    if (gap <= 0 || width <= 0 || height <= 0) return true;
    if (gap > kGapCloseMax) gap = kGapCloseMax;
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height) return true;
    if (!Bit(bits + size_t(seedY) * rowWords, seedX)) return true;
    int box[4];
    if (!SetBox(bits, rowWords, width, height, box)) return true;
    // The window: the box grown by one pixel, x0 on a word's first bit so
    // that its rows are whole words of the area's (the pixels further left
    // are blockers as much as the one beside the box).
    const int x0 = (box[0] > 0 ? box[0] - 1 : 0) & ~31, y0 = box[1] > 0 ? box[1] - 1 : 0;
    const int x1 = box[2] < width ? box[2] + 1 : width, y1 = box[3] < height ? box[3] + 1 : height;
    const int ww = x1 - x0, wh = y1 - y0;
    if (size_t(ww) * size_t(wh) / size_t(ww) != size_t(wh) || size_t(ww) * size_t(wh) > 0x7FFFFFFF) return false;
    GapCloser closer(bits, rowWords, x0, y0, ww, wh, gap, memory);
    return closer.Run(seedX - x0, seedY - y0);
}
