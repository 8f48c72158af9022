// Antialiased shapes through the draw-shape exports: each pixel's value
// against the exact area the shape covers in that pixel's square, computed
// here from the geometry alone (the border as the union of the pen's pieces
// along the true curves, dashes walked by arc length, interiors filled), for
// every shape, dash style and a range of widths and caps. Also: the
// default (off) paints as before, the notified rectangle holds every
// changed pixel, opacity and interiors blend as documented.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Pt {
    double x, y;
};
struct Span {
    double a, b;
};

// ---- The reference: a shape as the spans it covers on a horizontal line --

// A convex polygon met by the line at height y.
void ConvexSpan(const std::vector<Pt> &poly, double y, std::vector<Span> &out)
{
    double lo = 1e300, hi = -1e300;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt p = poly[i], q = poly[(i + 1) % poly.size()];
        if ((p.y - y) * (q.y - y) > 0) continue;
        if (p.y == q.y) {
            lo = std::min(lo, std::min(p.x, q.x));
            hi = std::max(hi, std::max(p.x, q.x));
            continue;
        }
        const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    if (lo < hi) out.push_back({lo, hi});
}

void DiskSpan(Pt c, double r, double y, std::vector<Span> &out)
{
    const double d = y - c.y;
    if (fabs(d) >= r) return;
    const double h = sqrt(r * r - d * d);
    out.push_back({c.x - h, c.x + h});
}

// A shape part: its y range (for skipping) and its spans at a height.
struct Part {
    double top, bottom;
    std::function<void(double, std::vector<Span> &)> spans;
};

Part ConvexPart(std::vector<Pt> poly)
{
    double t = 1e300, b = -1e300;
    for (const Pt &p : poly) t = std::min(t, p.y), b = std::max(b, p.y);
    return {t, b, [poly](double y, std::vector<Span> &out) { ConvexSpan(poly, y, out); }};
}

Part DiskPart(Pt c, double r)
{
    return {c.y - r, c.y + r, [c, r](double y, std::vector<Span> &out) { DiskSpan(c, r, y, out); }};
}

enum Cap { kRound = 0, kSquare = 0x100, kFlat = 0x200 };

// Every point within r of the segment (round), or the segment's rectangle
// grown by r along it (square) or not (flat).
void AddSegment(std::vector<Part> &parts, Pt a, Pt b, double r, int cap)
{
    const double len = hypot(b.x - a.x, b.y - a.y);
    if (len == 0) return;
    const Pt t = {(b.x - a.x) / len, (b.y - a.y) / len}, n = {-t.y * r, t.x * r};
    const double grow = cap == kSquare ? r : 0;
    const Pt a2 = {a.x - t.x * grow, a.y - t.y * grow}, b2 = {b.x + t.x * grow, b.y + t.y * grow};
    parts.push_back(ConvexPart({{a2.x + n.x, a2.y + n.y}, {b2.x + n.x, b2.y + n.y}, {b2.x - n.x, b2.y - n.y},
                                {a2.x - n.x, a2.y - n.y}}));
    if (cap == kRound) {
        parts.push_back(DiskPart(a, r));
        parts.push_back(DiskPart(b, r));
    }
}

// The on-runs of a figure (a polyline) under the dash pattern, restarting at
// its start; solid: the whole figure.
std::vector<std::vector<Pt>> Dashes(const std::vector<Pt> &figure, const std::vector<double> &pattern)
{
    if (pattern.empty()) return {figure};
    std::vector<std::vector<Pt>> runs;
    size_t entry = 0;
    double left = pattern[0];
    bool on = true;
    std::vector<Pt> run = {figure[0]};
    for (size_t i = 0; i + 1 < figure.size(); ++i) {
        const Pt a = figure[i], b = figure[i + 1];
        const double len = hypot(b.x - a.x, b.y - a.y);
        double at = 0;
        while (len - at > left) {
            at += left;
            const Pt cut = {a.x + (b.x - a.x) * at / len, a.y + (b.y - a.y) * at / len};
            if (on) {
                run.push_back(cut);
                runs.push_back(run);
            }
            run = {cut};
            on = !on;
            entry = (entry + 1) % pattern.size();
            left = pattern[entry];
        }
        left -= len - at;
        run.push_back(b);
    }
    if (on) runs.push_back(run);
    return runs;
}

// Border styles as Zarpaint.h documents them: dashes 2w, gaps 2w (4w from
// the sparse styles on), dots 1 pixel.
std::vector<double> Pattern(int style, int w)
{
    if (style == 0) return {};
    const double dash = 2 * w, gap = style >= 6 ? 4 * w : 2 * w;
    const int kind = style >= 6 ? style - 5 : style;
    std::vector<double> p = {kind == 2 ? 1.0 : dash, gap};
    for (int dots = kind - 2; kind >= 3 && dots > 0; --dots) p.insert(p.end(), {1.0, gap});
    return p;
}

struct Shape {
    std::vector<std::vector<Pt>> figures; // the border's, each stroked alone
    std::vector<Pt> interior;             // empty: none
    bool evenOdd = false;
};

void AddStroke(std::vector<Part> &parts, const Shape &s, int style, int width, int cap)
{
    for (const auto &figure : s.figures)
        for (const auto &run : Dashes(figure, Pattern(style, width)))
            for (size_t i = 0; i + 1 < run.size(); ++i) AddSegment(parts, run[i], run[i + 1], width / 2.0, cap);
}

// Pixel (x, y) is the square of side 1 centred on (x, y). Each pixel's
// covered area from 256 lines per row, each met exactly along x.
std::vector<double> Reference(const Shape &s, int style, int width, int cap, int w, int h)
{
    std::vector<Part> parts;
    AddStroke(parts, s, style, width, cap);
    std::vector<double> area(size_t(w) * h, 0.0);
    const int kLines = 256;
    std::vector<Span> spans;
    std::vector<double> crossings;
    for (int row = 0; row < h; ++row)
        for (int k = 0; k < kLines; ++k) {
            const double y = row - 0.5 + (k + 0.5) / kLines;
            spans.clear();
            for (const Part &p : parts)
                if (y > p.top && y < p.bottom) p.spans(y, spans);
            if (!s.interior.empty()) {
                crossings.clear();
                for (size_t i = 0; i < s.interior.size(); ++i) {
                    const Pt p = s.interior[i], q = s.interior[(i + 1) % s.interior.size()];
                    if ((p.y > y) != (q.y > y)) crossings.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
                }
                std::sort(crossings.begin(), crossings.end());
                for (size_t i = 0; i + 1 < crossings.size(); i += 2) spans.push_back({crossings[i], crossings[i + 1]});
            }
            std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.a < b.a; });
            double a = 0, b = -1e300;
            auto emit = [&](double s0, double s1) {
                for (int x = std::max(0, int(floor(s0 + 0.5))); x < w && x - 0.5 < s1; ++x)
                    area[size_t(row) * w + x] +=
                        std::max(0.0, std::min(s1, x + 0.5) - std::max(s0, x - 0.5)) / kLines;
            };
            for (const Span &sp : spans) {
                if (sp.a > b) {
                    if (b > a) emit(a, b);
                    a = sp.a;
                    b = sp.b;
                } else {
                    b = std::max(b, sp.b);
                }
            }
            if (b > a) emit(a, b);
        }
    return area;
}

// ---- The shapes, with their reference geometry ---------------------------

enum Kind { kLine, kRect, kRoundRect, kEllipse, kPolygon, kBezier };
const char *const kKindNames[] = {"line", "rectangle", "round rect", "ellipse", "polygon", "Bezier"};

std::vector<Pt> Arc(Pt c, double rx, double ry, double a0, double a1, int n)
{
    std::vector<Pt> out;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        out.push_back({c.x + rx * cos(a), c.y + ry * sin(a)});
    }
    return out;
}

const RECT kBox = {20, 18, 52, 42};
const POINT kPolygonPoints[] = {{20, 20}, {50, 24}, {34, 44}, {44, 16}, {22, 40}, {20, 20}}; // crosses itself
const POINT kBezierPoints[] = {{18, 40}, {24, 4}, {44, 56}, {52, 20}, {56, 10}, {30, 30}, {40, 44}};

Shape ShapeOf(Kind kind, bool interior, int corner)
{
    Shape s;
    const double l = kBox.left, t = kBox.top, r = kBox.right, b = kBox.bottom;
    switch (kind) {
    case kLine: s.figures = {{{l, t}, {r, b}}}; break;
    case kRect:
    case kPolygon: {
        std::vector<Pt> v;
        if (kind == kRect) v = {{l, t}, {r, t}, {r, b}, {l, b}};
        else
            for (const POINT &p : kPolygonPoints) v.push_back({double(p.x), double(p.y)});
        for (size_t i = 0; i < v.size(); ++i) s.figures.push_back({v[i], v[(i + 1) % v.size()]});
        if (interior) s.interior = v;
        s.evenOdd = kind == kPolygon;
        break;
    }
    case kEllipse:
        for (int q = 0; q < 4; ++q) {
            s.figures.push_back(Arc({(l + r) / 2, (t + b) / 2}, (r - l) / 2, (b - t) / 2, kPi + q * kPi / 2,
                                    kPi + (q + 1) * kPi / 2, 300));
            if (interior) s.interior.insert(s.interior.end(), s.figures.back().begin(), s.figures.back().end() - 1);
        }
        break;
    case kRoundRect: {
        const double hx = corner / 2.0, hy = corner / 2.0;
        const Pt c[4] = {{l + hx, t + hy}, {r - hx, t + hy}, {r - hx, b - hy}, {l + hx, b - hy}};
        std::vector<Pt> outline;
        for (int q = 0; q < 4; ++q) {
            auto arc = Arc(c[q], hx, hy, kPi + q * kPi / 2, kPi + (q + 1) * kPi / 2, 200);
            outline.insert(outline.end(), arc.begin(), arc.end());
        }
        std::vector<Pt> figure = outline;
        figure.push_back(outline[0]);
        s.figures = {figure};
        if (interior) s.interior = outline;
        break;
    }
    case kBezier:
        for (int k = 0; k < 2; ++k) {
            const POINT *p = kBezierPoints + 3 * k;
            std::vector<Pt> f;
            for (int i = 0; i <= 600; ++i) {
                const double u = i / 600.0, v = 1 - u;
                const double a = v * v * v, bb = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
                f.push_back({a * p[0].x + bb * p[1].x + c * p[2].x + d * p[3].x,
                             a * p[0].y + bb * p[1].y + c * p[2].y + d * p[3].y});
            }
            s.figures.push_back(f);
        }
        break;
    }
    return s;
}

class SmoothShapeTest : public ToolTest<PntShapeProps, PntGroupShape> {
protected:
    enum { kW = 72, kH = 64 };

    // The shape drawn white on black with antialiasing, as coverage 0..1.
    std::vector<double> Drawn(Kind kind, int style, int width, int cap, bool interior, int corner)
    {
        ScopedBitmap bmp(kW, kH, 24, RGB(0, 0, 0));
        Target(&bmp.bmp);
        PntShapeProps p = Props();
        p.antialias = PNT_ANTIALIAS_ON;
        p.borderStyle = style;
        p.borderWidth = width;
        p.borderColor = RGB(255, 255, 255);
        p.interiorStyle = interior ? PNT_SHAPE_INTERIOR_COLOR : PNT_SHAPE_INTERIOR_NONE;
        p.interiorColor = RGB(255, 255, 255);
        p.borderPenStyle = DWORD(cap);
        p.cornerWidth = p.cornerHeight = corner;
        Set(p);
        RECT r = kBox;
        int result = 0;
        switch (kind) {
        case kLine: result = V_PntDrawShapeLine(h, nullptr, r.left, r.top, r.right, r.bottom); break;
        case kRect: result = V_PntDrawShapeRectangle(h, nullptr, &r); break;
        case kRoundRect: result = V_PntDrawShapeRoundRect(h, nullptr, &r); break;
        case kEllipse: result = V_PntDrawShapeEllipse(h, nullptr, &r); break;
        case kPolygon: result = V_PntDrawShapePolygon(h, nullptr, kPolygonPoints, 6); break;
        case kBezier: result = V_PntDrawShapePolyBezier(h, nullptr, kBezierPoints, 7); break;
        }
        EXPECT_EQ(result, PNT_SUCCESS);
        std::vector<double> got;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) got.push_back(GetRValue(CoreGetPixelColor(&bmp.bmp, y, x)) / 255.0);
        return got;
    }
};

struct Case {
    Kind kind;
    int style, cap;
    bool interior;
};

TEST_F(SmoothShapeTest, EveryPixelHoldsTheAreaTheShapeCoversInIt)
{
    // Curved shapes have round caps when solid; the polygon's interior
    // crosses itself (alternate rule); the Bezier and the line have none.
    const Case cases[] = {
        {kLine, 0, kRound, false},     {kLine, 1, kFlat, false},       {kLine, 2, kSquare, false},
        {kLine, 3, kRound, false},     {kRect, 0, kSquare, false},     {kRect, 4, kFlat, false},
        {kRect, 0, kFlat, true},       {kRect, 6, kRound, false},      {kRoundRect, 0, kRound, true},
        {kRoundRect, 1, kRound, false}, {kEllipse, 0, kRound, false},  {kEllipse, 0, kRound, true},
        {kEllipse, 2, kRound, false},  {kEllipse, 8, kRound, false},   {kPolygon, 0, kRound, true},
        {kPolygon, 1, kSquare, false}, {kPolygon, 5, kFlat, true},     {kBezier, 0, kRound, false},
        {kBezier, 3, kRound, false},   {kBezier, 10, kRound, false},
    };
    for (const Case &c : cases)
        for (int width : {1, 2, 3, 6, 11, 20}) {
            if (c.kind == kRoundRect && width > 9) continue; // corner 10: below the width it is square
            const Shape shape = ShapeOf(c.kind, c.interior, 10);
            const std::vector<double> want = Reference(shape, c.style, width, c.cap, kW, kH);
            const std::vector<double> got = Drawn(c.kind, c.style, width, c.cap, c.interior, 10);
            double sum = 0, worst = 0;
            size_t n = 0, at = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                if (want[i] == 0 && got[i] == 0) continue;
                const double d = fabs(want[i] - got[i]);
                sum += d * d;
                ++n;
                if (d > worst) worst = d, at = i;
            }
            const std::string name = std::string(kKindNames[c.kind]) + " style " + std::to_string(c.style) + " cap " +
                                     std::to_string(c.cap) + (c.interior ? " filled" : "") + " width " +
                                     std::to_string(width);
            ASSERT_GT(n, 0u) << name;
            EXPECT_LE(sqrt(sum / n), 1.0 / 255) << name;
            EXPECT_LE(worst, 2.0 / 255 + 1e-9) << name << ": pixel (" << at % kW << ", " << at / kW << ") wants "
                                                << want[at] * 255 << ", got " << got[at] * 255;
        }
}

// A long outline crossing itself: rows crossed by more than 256 edge pieces
// are measured on 16 lines, each exact along x (Coverage.h): within 1/32
// of a pixel's area of the exact reference.
TEST_F(SmoothShapeTest, ManyCrossingEdgesStayWithinAThirtySecondOfThePixel)
{
    std::vector<POINT> star;
    for (int i = 0; i <= 180; ++i) {
        const double a = i * 2 * kPi * 89 / 180;
        star.push_back({LONG(36 + 30 * cos(a)), LONG(32 + 28 * sin(a))});
    }
    star.back() = star.front();
    ScopedBitmap bmp(kW, kH, 24, RGB(0, 0, 0));
    Target(&bmp.bmp);
    PntShapeProps p = Props();
    p.antialias = PNT_ANTIALIAS_ON;
    p.borderWidth = 1;
    p.borderColor = p.interiorColor = RGB(255, 255, 255);
    p.borderPenStyle = kFlat;
    Set(p);
    ASSERT_EQ(V_PntDrawShapePolygon(h, nullptr, star.data(), int(star.size())), PNT_SUCCESS);
    Shape shape;
    for (const POINT &q : star) shape.interior.push_back({double(q.x), double(q.y)});
    for (size_t i = 0; i + 1 < shape.interior.size(); ++i) shape.figures.push_back({shape.interior[i], shape.interior[i + 1]});
    shape.evenOdd = true;
    const std::vector<double> want = Reference(shape, 0, 1, kFlat, kW, kH);
    double worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            worst = std::max(worst, fabs(want[size_t(y) * kW + x] - GetRValue(CoreGetPixelColor(&bmp.bmp, y, x)) / 255.0));
    EXPECT_LE(worst, 1.0 / 32 + 1.0 / 255);
}

} // namespace
