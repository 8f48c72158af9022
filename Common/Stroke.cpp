// Flattening and stroking for the coverage rasteriser (Stroke.h).
#include "Stroke.h"

#include <math.h>

#include <new>
#include <utility>

namespace coverage {

namespace {

const double kPi = 3.14159265358979323846;

Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point Scale(Point a, double s) { return {a.x * s, a.y * s}; }
double Length(Point a) { return sqrt(a.x * a.x + a.y * a.y); }
Point Unit(Point a)
{
    const double l = Length(a);
    // A zero vector stays zero, which avoids a division by zero.
    return l > 0 ? Scale(a, 1 / l) : Point{0, 0};
}
// A quarter turn taking +x to +y; JoinAt's choice of side relies on this direction.
Point Normal(Point t) { return {-t.y, t.x}; }

// Steps for an arc of angle sweep on radius r within kFlatness.
int ArcSteps(double r, double sweep, double flatness = kFlatness)
{
    sweep = fabs(sweep);
    if (r <= flatness || sweep <= 0) return 1;
    // A chord over angle s strays r * (1 - cos(s / 2)) from its arc; this is the s where that
    // equals flatness. For r = 10 and 0.004 the step is about 0.0566, so a half circle takes 56
    // steps.
    const double step = 2 * acos(1 - flatness / r);
    const double n = ceil(sweep / step);
    return n < 1 ? 1 : n > 100000 ? 100000 : int(n);
}

// A convex piece into the area, turned to one orientation so that the
// non-zero union of all pieces is their union.
bool AddPiece(Area &area, std::vector<Point> &piece, int layer)
{
    // Twice the signed area. Pieces of opposite orientation would cancel where they overlap under
    // the non-zero rule, so a negative one is reversed in place.
    double twice = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        const Point a = piece[i], b = piece[(i + 1) % piece.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    if (twice < 0)
        for (size_t i = 0, j = piece.size() - 1; i < j; ++i, --j) std::swap(piece[i], piece[j]);
    return area.AddPolygon(piece.data(), piece.size(), layer);
}

// The arc of radius r around c from angle a0 through a sweep, both ends.
void Arc(std::vector<Point> &out, Point c, double r, double a0, double sweep)
{
    const int n = ArcSteps(r, sweep);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back({c.x + r * cos(a), c.y + r * sin(a)});
    }
}

// Run turns a polyline into overlapping convex pieces: a quadrilateral for each segment, a join at
// each inner point and a cap at each end. Each piece is built in piece_ and handed to AddPiece
// before the next one overwrites it. The first failure ends the run, and pieces already added stay
// in the area.
class Stroker {
public:
    Stroker(Area &area, const Pen &pen, int layer) : area_(area), pen_(pen), r_(pen.width / 2), layer_(layer) {}

    // One run of distinct points, caps at both ends.
    bool Run(const std::vector<Point> &run)
    {
        p_.clear();
        // Repeated points are dropped because a segment of no length has no direction. A dash cut
        // that falls on a vertex produces such a repeat.
        for (const Point &q : run)
            if (p_.empty() || q.x != p_.back().x || q.y != p_.back().y) p_.push_back(q);
        const std::vector<Point> &p = p_;
        // A run that shrinks to one point draws nothing, not even caps.
        if (p.size() < 2) return true;
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const Point t = Unit(Sub(p[i + 1], p[i])), n = Scale(Normal(t), r_);
            piece_ = {Add(p[i], n), Add(p[i + 1], n), Sub(p[i + 1], n), Sub(p[i], n)};
            if (!AddPiece(area_, piece_, layer_)) return false;
            if (i + 2 < p.size() && !JoinAt(p[i + 1], t, Unit(Sub(p[i + 2], p[i + 1])))) return false;
        }
        return CapAt(p[0], Unit(Sub(p[0], p[1]))) && CapAt(p.back(), Unit(Sub(p.back(), p[p.size() - 2])));
    }

private:
    bool JoinAt(Point b, Point t1, Point t2)
    {
        const double cross = t1.x * t2.y - t1.y * t2.x, dot = t1.x * t2.x + t1.y * t2.y;
        // The tangents are unit vectors, so cross is the sine of the turn. Going straight on
        // leaves no gap to fill.
        if (fabs(cross) < 1e-12 && dot > 0) return true;
        const double turn = atan2(cross, dot);
        // The gap opens on the side away from the turn. From (1, 0) to (0, 1) cross is 1, so s =
        // -1 puts n1 at (0, -r) and n2 at (r, 0), and the round join's arc runs from -90 degrees
        // through +90 to n2.
        const double s = cross > 0 ? -1 : 1;
        const Point n1 = Scale(Normal(t1), s * r_), n2 = Scale(Normal(t2), s * r_);
        piece_.clear();
        piece_.push_back(b);
        if (fabs(cross) < 1e-12) { // turned back on itself
            // On a full reversal the two offsets are opposite, so a bevel would have no area and a
            // miter no finite tip. The round join adds its disc as two halves, each convex with b
            // on its straight edge.
            if (pen_.join != Join::Round) return true;
            Arc(piece_, b, r_, atan2(n1.y, n1.x), kPi);
            if (!AddPiece(area_, piece_, layer_)) return false;
            piece_ = {b};
            Arc(piece_, b, r_, atan2(n1.y, n1.x) + kPi, kPi);
            return AddPiece(area_, piece_, layer_);
        }
        switch (pen_.join) {
        case Join::Round: Arc(piece_, b, r_, atan2(n1.y, n1.x), turn); break;
        case Join::Miter: {
            const double half = cos(turn / 2);
            piece_.push_back(Add(b, n1));
            // 1 / half is the miter length over the width: a right-angle turn gives 1.414, and its
            // tip lies 1.414 r from b. Beyond the limit the tip is left out, and the remaining
            // triangle is the bevel.
            if (half > 0 && 1 / half <= pen_.miterLimit) piece_.push_back(Add(b, Scale(Unit(Add(n1, n2)), r_ / half)));
            piece_.push_back(Add(b, n2));
            break;
        }
        case Join::Bevel:
            piece_.push_back(Add(b, n1));
            piece_.push_back(Add(b, n2));
            break;
        }
        return AddPiece(area_, piece_, layer_);
    }

    // The cap at end p, u pointing away from the run.
    bool CapAt(Point p, Point u)
    {
        const Point n = Scale(Normal(u), r_);
        piece_.clear();
        switch (pen_.cap) {
        case Cap::Flat: return true;
        case Cap::Square: piece_ = {Add(p, n), Add(Add(p, n), Scale(u, r_)), Add(Sub(p, n), Scale(u, r_)), Sub(p, n)}; break;
        // The half disc starts a quarter turn before u and ends a quarter turn after it, bulging
        // away from the run.
        case Cap::Round: Arc(piece_, p, r_, atan2(u.y, u.x) - kPi / 2, kPi); break;
        }
        return AddPiece(area_, piece_, layer_);
    }

    Area &area_;
    Pen pen_;
    double r_;
    int layer_;
    std::vector<Point> piece_, p_;
};

} // namespace

void FlattenCubic(std::vector<Point> &out, Point p0, Point c1, Point c2, Point p3, double flatness)
{
    // Chords of n equal parameter steps stray at most max|B''| / (8 n^2).
    const Point d1 = Add(Sub(p0, Scale(c1, 2)), c2), d2 = Add(Sub(c1, Scale(c2, 2)), p3);
    // The second derivative is 6 * ((1 - t) * d1 + t * d2), so its length peaks at one end. With
    // the longer of the two at 10 and flatness 0.004, m = 60 and sqrt(60 / 0.032) = 43.3 gives 44
    // steps.
    const double m = 6 * (Length(d1) > Length(d2) ? Length(d1) : Length(d2));
    double steps = ceil(sqrt(m / (8 * flatness)));
    if (steps < 1) steps = 1;
    if (steps > 100000) steps = 100000;
    const int n = int(steps);
    // Starting at 1 leaves out p0, which the caller already has; the last step has t = 1 and lands
    // on p3.
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y});
    }
}

void FlattenArc(std::vector<Point> &out, Point c, double rx, double ry, double a0, double a1, double flatness)
{
    // The larger radius sets the step count: the ellipse is that circle squeezed along one axis,
    // which cannot make the chords stray further.
    const int n = ArcSteps(rx > ry ? rx : ry, a1 - a0, flatness);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        out.push_back({c.x + rx * cos(a), c.y + ry * sin(a)});
    }
}

bool StrokeFigure(Area &area, const Point *points, size_t count, const Pen &pen, const double *dash, int dashCount,
                  int layer)
{
    try {
        std::vector<Point> p;
        // With repeats gone every segment has a length above zero, so at / len below is defined.
        for (size_t i = 0; i < count; ++i)
            if (p.empty() || points[i].x != p.back().x || points[i].y != p.back().y) p.push_back(points[i]);
        Stroker stroker(area, pen, layer);
        if (!dash || dashCount <= 0) return stroker.Run(p);
        // Dashes: walk the figure, cutting it where the pattern changes.
        std::vector<Point> run;
        int entry = 0;
        double left = dash[0];
        bool on = true;
        if (!p.empty()) run.push_back(p[0]);
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const Point a = p[i], b = p[i + 1];
            const double len = Length(Sub(b, a));
            double at = 0;
            // For dashes {4, 2} on a line of 10 the cuts fall at 4 and 6. The last 4 units do not
            // exceed left, so that dash is drawn after the loop.
            while (len - at > left) {
                at += left;
                const Point cut = Add(a, Scale(Sub(b, a), at / len));
                if (on) {
                    run.push_back(cut);
                    if (!stroker.Run(run)) return false;
                }
                run.clear();
                run.push_back(cut);
                // on flips apart from entry, so with an odd count the same entry is a dash in one
                // round and a gap in the next.
                on = !on;
                entry = (entry + 1) % dashCount;
                // A length of zero or less becomes 1, so that the walk keeps advancing.
                left = dash[entry] > 0 ? dash[entry] : 1;
            }
            // The rest of the dash or gap carries over the vertex. Adding b to the run lets a dash
            // bend there with a proper join.
            left -= len - at;
            run.push_back(b);
        }
        return !on || stroker.Run(run);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace coverage
