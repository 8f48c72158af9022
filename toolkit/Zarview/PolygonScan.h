// PolygonScan — the scan conversion behind ViewRegionFromPolygon, in time
// that follows the work (edge rows and the region's rectangles), not the
// square of the point count. Plain arithmetic over the caller's types (the
// library's LONG, POINT and tracked buffers; int32_t and plain memory when
// fuzzed natively), so it needs no platform.
//
// GDI's pixel rule, as CreatePolygonRgn applies it: pixel (x, y) of the
// region is the unit square whose top-left corner is the point (x, y), and
// it belongs to the region when that corner does. On scan line y an edge
// from (x0, y0) to (x1, y1) crosses when min(y0, y1) <= y < max(y0, y1)
// (horizontal edges never), at the exact x = x0 + (y - y0)(x1 - x0)/(y1 - y0);
// a corner (x, y) is counted past the crossing when x >= that x, so the
// crossing's pixel column is c = ceil(x). ALTERNATE: inside when an odd
// number of crossings have c <= x. WINDING: inside when the crossings with
// c <= x, each +1 for an edge drawn downwards and -1 upwards, do not sum to
// 0. So a left or top edge is in, a right or bottom edge is out, and the
// triangle (0,0) (10,0) (0,10) covers 10 rows: row y runs from 0 to 10 - y.
//
// Invariant of the scan: active holds copies of the edges that cross the
// current scan line (copies, so that the row's work walks memory in order),
// each with its column x = ceil of its exact crossing and its error
// e = x * dy - (x0 * dy + (y - y0) * dx), 0 <= e < dy, so that stepping a
// row is exact integer arithmetic (a Bresenham step, no division).
#ifndef ZAR_POLYGONSCAN_H
#define ZAR_POLYGONSCAN_H

#include <stddef.h>

#include <algorithm>

namespace view {

// Coord: a 32-bit signed integer. Point: .x and .y of Coord. Buffer<T>:
// Reset(n) (false when out of memory), Data(), operator[]. Rows (Scan):
// AddRow(y, runs, count, stride) as RegionBuilder's, and Ready().
template <typename Coord, typename Point, template <typename> class Buffer> class PolygonScan {
private:
    struct Edge {
        Coord yTop, yEnd;  // rows yTop .. yEnd - 1
        Coord x, e;        // column and error on the current row
        Coord q, r, dy;    // dx = q * dy + r, 0 <= r < dy
        Coord dir;         // +1 drawn downwards, -1 upwards
    };

    struct Crossing {
        Coord c, dir;
        bool operator<(const Crossing &o) const { return c < o.c; }
    };

    // Columns of one row at or below which a row is cheaper through a column
    // table than through a sort.
    static constexpr Coord kTableWidth = 1 << 20;

public:
    explicit PolygonScan(bool alternate) : alternate_(alternate) {}

    // Reads the edges; false when memory ran out.
    bool Edges(const Point *p, int count)
    {
        if (!edges_.Reset(size_t(count) + 1) || !order_.Reset(size_t(count) + 1)) return false;
        Coord minX = 0, maxX = 0;
        for (int i = 0; i < count; ++i) {
            const Point &a = p[i], &b = p[i + 1 < count ? i + 1 : 0];
            if (i == 0 || a.x < minX) minX = a.x;
            if (i == 0 || a.x > maxX) maxX = a.x;
            if (a.y == b.y) continue;
            const Point &top = a.y < b.y ? a : b, &bottom = a.y < b.y ? b : a;
            Edge &E = edges_[n_];
            E.yTop = top.y;
            E.yEnd = bottom.y;
            E.dy = bottom.y - top.y;
            Coord dx = bottom.x - top.x;
            E.q = dx / E.dy;
            E.r = dx % E.dy;
            if (E.r < 0) E.q -= 1, E.r += E.dy;
            E.x = top.x;
            E.e = 0;
            E.dir = a.y < b.y ? 1 : -1;
            order_[n_] = n_;
            ++n_;
        }
        minX_ = minX;
        width_ = maxX - minX + 1;
        const Edge *edges = edges_.Data();
        std::sort(order_.Data(), order_.Data() + n_,
                  [edges](int i, int j) { return edges[i].yTop < edges[j].yTop; });
        return active_.Reset(size_t(n_) + 1) && crossings_.Reset(size_t(n_) + 1) && runs_.Reset(size_t(n_) + 2);
    }

    // Every row into builder; false when memory ran out.
    template <class Rows> bool Scan(Rows &builder)
    {
        if (width_ <= kTableWidth && !table_.Reset(size_t(width_) + 1)) return false;
        // The buffers' memory stays put while the rows are scanned.
        const Edge *edges = edges_.Data();
        const int *order = order_.Data();
        Edge *active = active_.Data();
        int next = 0, live = 0;
        Coord y = 0;
        while (next < n_ || live) {
            if (!live) y = edges[order[next]].yTop;  // skip rows no edge crosses
            while (next < n_ && edges[order[next]].yTop == y) active[live++] = edges[order[next++]];
            int runs = Row(live);
            builder.AddRow(y, runs_.Data(), runs, 2);
            if (!builder.Ready()) return false;
            live = Step(active, live, y);
            ++y;
        }
        return true;
    }

private:
    // The row functions read the buffers and the fill mode through locals:
    // their stores through Coord pointers could otherwise alias the members
    // (strict aliasing is off), and every crossing would reload them.

    // The runs of the current row into runs_; returns their number.
    int Row(int live)
    {
        const Edge *active = active_.Data();
        Crossing *crossings = crossings_.Data();
        Coord lo = 0, hi = 0;
        for (int i = 0; i < live; ++i) {
            const Edge &E = active[i];
            crossings[i] = {E.x, E.dir};
            if (i == 0 || E.x < lo) lo = E.x;
            if (i == 0 || E.x > hi) hi = E.x;
        }
        if (table_.Data() && hi - lo <= 4 * Coord(live) + 64) return RowByTable(live, lo, hi);
        std::sort(crossings, crossings + live);
        const bool alternate = alternate_;
        Coord *out = runs_.Data();
        int runs = 0;
        Coord sum = 0, start = 0;
        for (int i = 0; i < live;) {
            Coord c = crossings[i].c;
            bool was = Inside(sum, alternate);
            for (; i < live && crossings[i].c == c; ++i) sum += crossings[i].dir;
            bool is = Inside(sum, alternate);
            if (!was && is) start = c;
            if (was && !is) runs = Put(out, runs, start, c);
        }
        return runs;
    }

    // The same from a table of winding changes per column, read from lo to
    // hi and cleared on the way: cheaper than a sort when the row is narrow.
    int RowByTable(int live, Coord lo, Coord hi)
    {
        const Crossing *crossings = crossings_.Data();
        Coord *table = table_.Data();
        const Coord minX = minX_;
        for (int i = 0; i < live; ++i) table[crossings[i].c - minX] += crossings[i].dir;
        const bool alternate = alternate_;
        Coord *out = runs_.Data();
        int runs = 0;
        Coord sum = 0, start = 0;
        for (Coord c = lo; c <= hi; ++c) {
            Coord &change = table[c - minX];
            if (!change) continue;
            bool was = Inside(sum, alternate);
            sum += change;
            change = 0;
            bool is = Inside(sum, alternate);
            if (!was && is) start = c;
            if (was && !is) runs = Put(out, runs, start, c);
        }
        return runs;
    }

    static bool Inside(Coord sum, bool alternate) { return alternate ? (sum & 1) != 0 : sum != 0; }

    static int Put(Coord *out, int runs, Coord x0, Coord x1)
    {
        out[2 * runs] = x0;
        out[2 * runs + 1] = x1;
        return runs + 1;
    }

    // Moves the live edges to row y + 1, dropping those that end; returns
    // how many stay.
    static int Step(Edge *active, int live, Coord y)
    {
        int kept = 0;
        for (int i = 0; i < live; ++i) {
            Edge E = active[i];
            if (y + 1 >= E.yEnd) continue;
            E.x += E.q;
            E.e -= E.r;
            if (E.e < 0) E.x += 1, E.e += E.dy;
            active[kept++] = E;
        }
        return kept;
    }

    bool alternate_;
    Buffer<Edge> edges_;
    Buffer<int> order_;      // edges by first row
    Buffer<Edge> active_;    // copies of the edges crossing the current row
    Buffer<Crossing> crossings_;
    Buffer<Coord> runs_;     // x0, x1 pairs of the current row
    Buffer<Coord> table_;    // winding change per column, all 0 between rows
    int n_ = 0;
    Coord minX_ = 0, width_ = 0;
};

} // namespace view

#endif
