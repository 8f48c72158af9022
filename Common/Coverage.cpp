// The coverage rasteriser (Coverage.h): strips per row, the covered set's
// boundary per strip, signed-area accumulation of that boundary per cell.
#include "Coverage.h"

#include <math.h>

#include <algorithm>
#include <new>

namespace coverage {

bool Area::AddPolygon(const Point *p, size_t n, int layer)
{
    try {
        for (size_t i = 0; i < n; ++i) {
            const Point a = p[i], b = p[i + 1 < n ? i + 1 : 0];
            if (!(a.y != b.y) || !isfinite(a.x) || !isfinite(a.y) || !isfinite(b.x) || !isfinite(b.y)) continue;
            Edge e;
            if (a.y < b.y) e = {a.x, a.y, b.x, b.y, 0, +1, layer};
            else e = {b.x, b.y, a.x, a.y, 0, -1, layer};
            e.slope = (e.x1 - e.x0) / (e.y1 - e.y0);
            edges_.push_back(e);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool Area::Bounds(int *left, int *top, int *right, int *bottom) const
{
    if (edges_.empty()) return false;
    double l = edges_[0].x0, r = l, t = edges_[0].y0, b = edges_[0].y1;
    for (const Edge &e : edges_) {
        l = std::min(l, std::min(e.x0, e.x1));
        r = std::max(r, std::max(e.x0, e.x1));
        t = std::min(t, e.y0);
        b = std::max(b, e.y1);
    }
    *left = int(floor(l));
    *top = int(floor(t));
    *right = int(ceil(r));
    *bottom = int(ceil(b));
    return true;
}

namespace {

// The edges that reach each row in turn: sorted by their tops once, then
// kept in an active list that takes in the edges starting above the row's
// bottom and drops those ending at or above its top.
class RowEdges {
public:
    explicit RowEdges(const std::vector<Area::Edge> &edges) : edges_(edges), order_(edges.size())
    {
        for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return edges[a].y0 < edges[b].y0; });
    }
    // visit(edge) for every active edge of the row [top, bottom), in order.
    template <typename Visit> void Row(double top, double bottom, Visit visit)
    {
        while (next_ < order_.size() && edges_[order_[next_]].y0 < bottom) active_.push_back(order_[next_++]);
        size_t kept = 0;
        for (size_t i = 0; i < active_.size(); ++i) {
            const Area::Edge &e = edges_[active_[i]];
            if (e.y1 <= top) continue; // done with
            active_[kept++] = active_[i];
            visit(e);
        }
        active_.resize(kept);
    }

private:
    const std::vector<Area::Edge> &edges_;
    std::vector<size_t> order_, active_;
    size_t next_ = 0;
};

// The part of an edge inside one row.
struct Piece {
    double ya, yb;   // ya < yb
    double x0, slope; // x at y = x0 + (y - y0) * slope, y0 the edge's
    double y0;
    double lo, hi;   // x range inside the row
    int dir, layer;
    double X(double y) const { return x0 + (y - y0) * slope; }
};

// A piece's span of one strip, ordered by x at the strip's middle.
struct Crossing {
    double xm, xa, xb;
    int dir, layer;
};

// Antiderivative of clamp(c + 1 - x, 0, 1) at t = x - c.
inline double G(double t)
{
    if (t <= 0) return t;
    if (t >= 1) return 0.5;
    return t - t * t * 0.5;
}

// Adds sign x the area right of the edge from (xa, top) to (xb, top + h)
// to the row's cell deltas (w + 1 of them; their running sum is the area
// per cell). Cells left of 0 fold into cell 0; those from w on are dropped.
void Accumulate(double *acc, int w, double xa, double xb, double h, double sign)
{
    const double lo = std::min(xa, xb), hi = std::max(xa, xb);
    const double lim = double(w) + 1;
    if (lo >= lim) return;
    const int c0 = lo < -1 ? -1 : int(floor(lo));
    const int c1 = hi > lim ? w : int(floor(hi));
    const double span = hi - lo;
    double prev = 0;
    const int cs = c0 < 0 ? 0 : c0, ce = c1 < w ? c1 : w - 1;
    for (int c = cs; c <= ce; ++c) {
        const double a = span < 1e-12 ? h * std::min(1.0, std::max(0.0, c + 1 - lo))
                                       : h * (G(hi - c) - G(lo - c)) / span;
        acc[c] += sign * (a - prev);
        prev = a;
    }
    const int cf = c1 + 1 < 0 ? 0 : c1 + 1;
    if (cf < w) acc[cf] += sign * (h - prev);
}

// Rows whose edge pairs that meet along x pass this budget (plus 16 a
// piece) are measured on kLines lines.
const size_t kPairBudget = 4096;
const int kLines = 16;

inline bool Passes(Rule rule, int winding) { return rule == Rule::NonZero ? winding != 0 : (winding & 1) != 0; }

// One strip of height hgt: its crossings sorted along x, the windings
// walked, and where the covered set begins or ends its boundary edge
// accumulated (into one only for layer 1 alone, when asked).
void Walk(std::vector<Crossing> &strip, Rule rule0, Rule rule1, double hgt, int w, double *all, double *one)
{
    std::sort(strip.begin(), strip.end(), [](const Crossing &a, const Crossing &b) { return a.xm < b.xm; });
    int wind[2] = {0, 0};
    bool inAll = false, inOne = false;
    for (const Crossing &k : strip) {
        wind[k.layer] += k.dir;
        const bool layer1 = Passes(rule1, wind[1]);
        const bool now = Passes(rule0, wind[0]) || layer1;
        if (now != inAll) Accumulate(all, w, k.xa, k.xb, hgt, now ? 1.0 : -1.0);
        if (one && layer1 != inOne) Accumulate(one, w, k.xa, k.xb, hgt, layer1 ? 1.0 : -1.0);
        inAll = now;
        inOne = layer1;
    }
}

// The running sums of one row's deltas into bytes.
void Resolve(const double *acc, int w, uint8_t *out)
{
    double sum = 0;
    for (int x = 0; x < w; ++x) {
        sum += acc[x];
        const double v = sum < 0 ? 0 : sum > 1 ? 1 : sum;
        out[x] = uint8_t(v * 255 + 0.5);
    }
}

} // namespace

bool Rasterise(const Area &area, Rule rule0, Rule rule1, double ox, double oy, int w, int h, uint8_t *all,
               uint8_t *layer1)
{
    if (w <= 0 || h <= 0) return true;
    try {
        RowEdges edges(area.Edges());
        std::vector<Piece> pieces;
        std::vector<double> cuts;
        std::vector<Crossing> strip;
        std::vector<double> accAll(size_t(w) + 1), accOne(size_t(w) + 1);
        for (int row = 0; row < h; ++row) {
            const double top = oy + row, bottom = top + 1;
            pieces.clear();
            edges.Row(top, bottom, [&](const Area::Edge &e) {
                const double ya = std::max(e.y0, top), yb = std::min(e.y1, bottom);
                if (!(yb > ya)) return;
                Piece p = {ya - top, yb - top, e.x0 - ox, e.slope, e.y0 - top, 0, 0, e.dir, e.layer};
                const double xa = p.X(p.ya), xb = p.X(p.yb);
                p.lo = std::min(xa, xb);
                p.hi = std::max(xa, xb);
                pieces.push_back(p);
            });
            std::fill(accAll.begin(), accAll.end(), 0.0);
            if (layer1) std::fill(accOne.begin(), accOne.end(), 0.0);
            // The strips: cut at every end and every crossing inside the row.
            // Pairs are met along x; a row whose pairs run past the budget
            // (a long outline crossing itself: its crossings grow with the
            // square of its edges) is measured on kLines lines instead.
            cuts.clear();
            cuts.push_back(0);
            cuts.push_back(1);
            for (const Piece &p : pieces) {
                cuts.push_back(p.ya);
                cuts.push_back(p.yb);
            }
            std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.lo < b.lo; });
            const size_t budget = kPairBudget + 16 * pieces.size();
            size_t pairs = 0;
            for (size_t i = 0; i < pieces.size() && pairs <= budget; ++i) {
                const Piece &a = pieces[i];
                for (size_t j = i + 1; j < pieces.size() && pieces[j].lo <= a.hi; ++j) {
                    ++pairs;
                    const Piece &b = pieces[j];
                    const double lo = std::max(a.ya, b.ya), hi = std::min(a.yb, b.yb);
                    if (!(hi > lo)) continue;
                    const double d0 = a.X(lo) - b.X(lo), d1 = a.X(hi) - b.X(hi);
                    if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) cuts.push_back(lo + (hi - lo) * d0 / (d0 - d1));
                }
            }
            if (pairs > budget) {
                for (int line = 0; line < kLines; ++line) {
                    const double y = (line + 0.5) / kLines;
                    strip.clear();
                    for (const Piece &p : pieces)
                        if (p.ya <= y && p.yb > y) {
                            const double x = p.X(y);
                            strip.push_back({x, x, x, p.dir, p.layer});
                        }
                    Walk(strip, rule0, rule1, 1.0 / kLines, w, accAll.data(), layer1 ? accOne.data() : nullptr);
                }
                cuts.clear();
            }
            std::sort(cuts.begin(), cuts.end());
            for (size_t c = 0; c + 1 < cuts.size(); ++c) {
                const double s0 = cuts[c], s1 = cuts[c + 1];
                if (!(s1 - s0 > 1e-12)) continue;
                const double sm = 0.5 * (s0 + s1);
                strip.clear();
                for (const Piece &p : pieces)
                    if (p.ya <= sm && p.yb >= sm) strip.push_back({p.X(sm), p.X(s0), p.X(s1), p.dir, p.layer});
                Walk(strip, rule0, rule1, s1 - s0, w, accAll.data(), layer1 ? accOne.data() : nullptr);
            }
            Resolve(accAll.data(), w, all + size_t(row) * w);
            if (layer1) Resolve(accOne.data(), w, layer1 + size_t(row) * w);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool RasteriseSimple(const Area &area, double ox, double oy, int w, int h, uint8_t *all, uint8_t *layer1)
{
    if (w <= 0 || h <= 0) return true;
    try {
        // Row by row over the edges that reach the row: memory of one row.
        RowEdges edges(area.Edges());
        std::vector<double> acc[2];
        acc[0].assign(size_t(w) + 1, 0.0);
        acc[1].assign(size_t(w) + 1, 0.0);
        for (int row = 0; row < h; ++row) {
            const double top = oy + row, bottom = top + 1;
            edges.Row(top, bottom, [&](const Area::Edge &e) {
                if (e.layer == 1 && !layer1) return;
                const double ya = std::max(e.y0, top), yb = std::min(e.y1, bottom);
                if (!(yb > ya)) return;
                const double xa = e.x0 - ox + (ya - e.y0) * e.slope, xb = e.x0 - ox + (yb - e.y0) * e.slope;
                Accumulate(acc[e.layer].data(), w, xa, xb, yb - ya, double(e.dir));
            });
            for (int layer = 0; layer < (layer1 ? 2 : 1); ++layer) {
                uint8_t *out = (layer ? layer1 : all) + size_t(row) * w;
                double *a = acc[layer].data(), sum = 0;
                for (int x = 0; x < w; ++x) {
                    sum += a[x];
                    a[x] = 0;
                    const double v = fabs(sum) > 1 ? 1 : fabs(sum);
                    out[x] = uint8_t(v * 255 + 0.5);
                }
                a[w] = 0;
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

} // namespace coverage
