// The antialiased shape (SmoothShape.h): outlines of the six figures, and
// the shape painted with its coverage.
#include "SmoothShape.h"

#include <math.h>

#include <new>

#include "DibShapeParts.h"
#include "Line.h"
#include "PixelRows.h"
#include "Stroke.h"
#include "Zarview.h"

using coverage::Point;

namespace {

const double kPi = 3.14159265358979323846;
const double kMiterLimit = 10; // GDI's default

Point P(const POINT &p) { return {double(p.x), double(p.y)}; }

// The border pen and dashes of props, as the aliased border builds them
// (DibBorder.cpp): curved solid borders have round caps and joins.
struct BorderPen {
    // While this stays false, Stroke adds nothing and still returns true, so a shape without a
    // border goes on to its interior.
    bool drawn = false;
    coverage::Pen pen = {1, coverage::Cap::Round, coverage::Join::Round, kMiterLimit};
    double dash[8];
    int dashCount = 0;

    BorderPen(const PntShapeProps &props, bool curved)
    {
        // The cast turns a negative style into a huge number, so this one test turns away both
        // negative styles and those above 10.
        if (DWORD(props.borderStyle) > 10) return;
        drawn = true;
        // A width of 1, 0 or less gives a pen one pixel wide, for the stroke and for the dash
        // pattern below.
        const int width = props.borderWidth > 1 ? props.borderWidth : 1;
        pen.width = width;
        // Zero bits match none of the square, flat, bevel or miter cases, so both switches fall to
        // round. Dashed curves and straight figures keep the style bits of props.
        const DWORD bits = curved && props.borderStyle == 0 ? 0 : props.borderPenStyle;
        switch (bits & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: pen.cap = coverage::Cap::Square; break;
        case PS_ENDCAP_FLAT: pen.cap = coverage::Cap::Flat; break;
        default: pen.cap = coverage::Cap::Round; break;
        }
        switch (bits & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: pen.join = coverage::Join::Bevel; break;
        case PS_JOIN_MITER: pen.join = coverage::Join::Miter; break;
        default: pen.join = coverage::Join::Round; break;
        }
        // The pattern is built in ints and copied to doubles for the stroker. Both arrays hold 8
        // entries, so the count must not exceed that; a count of 0 makes Stroke pass a null dash
        // list.
        int pattern[8];
        dashCount = BuildDashPattern(pattern, width, DWORD(props.borderStyle));
        for (int i = 0; i < dashCount; ++i) dash[i] = pattern[i];
    }

    bool Stroke(coverage::Area &area, const std::vector<Point> &figure) const
    {
        if (!drawn) return true;
        return coverage::StrokeFigure(area, figure.data(), figure.size(), pen, dashCount ? dash : nullptr, dashCount, 1);
    }
};

// The round rectangle's corner sizes by the aliased builder's rules.
void CornerSizes(const PntShapeProps &props, double w, double h, double *cw, double *ch)
{
    // Negative sizes count by magnitude. The order matters: sizes below the border width drop to 0
    // first, then the rest are limited to the box, so half a corner never passes half a side. With
    // w = 30, a cornerWidth of 50 becomes 30, a radius of 15.
    double x = fabs(double(props.cornerWidth)), y = fabs(double(props.cornerHeight));
    if (x < props.borderWidth) x = 0;
    if (y < props.borderWidth) y = 0;
    if (x > w) x = w;
    if (y > h) y = h;
    // One flat direction makes the whole corner square. With cornerWidth 20, cornerHeight 3 and
    // borderWidth 5, y has become 0, so x is dropped too. SmoothOutlines relies on this when it
    // tests cw alone.
    if (x == 0 || y == 0) x = y = 0;
    *cw = x;
    *ch = y;
}

} // namespace

// The solid ellipse border as the ring between the offset curves p +- w/2 n
// (n the unit normal), when the inner one is a plain curve: w/2 at least a
// pixel below the tightest radius of curvature, min(rx, ry)^2 / max(rx, ry).
// Sampled evenly in the angle, finely enough that a chord strays at most
// kFlatness where the inner curve bends most. False when it does not apply.
bool EllipseRing(coverage::Area &area, Point c, double rx, double ry, double half, bool interior, bool *ok)
{
    *ok = true;
    if (rx <= 0 || ry <= 0) return false;
    const double big = rx > ry ? rx : ry, small = rx > ry ? ry : rx;
    // The radius the inner curve keeps at the ends of the long axis. With rx = 50, ry = 20 and
    // half = 3 it is 400 / 50 - 3 = 5, so the ring applies; with half = 8 it would be 0, and the
    // caller strokes the quarters instead.
    const double tightest = small * small / big - half;
    if (tightest < 1) return false;
    // A chord of length s on a circle of radius r strays about s * s / (8 * r) from it. Solving
    // for s at radius tightest gives the root, and dividing by big + half, the farthest a point
    // moves per radian, turns that length into an angle.
    const double step = sqrt(8 * coverage::kFlatness * tightest) / (big + half);
    double steps = ceil(2 * kPi / step);
    if (steps < 16) steps = 16;
    // Up to here the area is untouched and *ok is still true, so the caller can fall back to
    // strokes.
    if (steps > 100000) return false;
    const int n = int(steps);
    // These allocations may throw; the catch in SmoothOutlines turns that into false, so a call
    // from elsewhere needs its own handler.
    std::vector<Point> outer(n), inner(n);
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n, ct = cos(t), st = sin(t);
        // The ellipse's normal (cos t / rx, sin t / ry), scaled by rx * ry to avoid the divisions.
        // Its length cannot be 0, since both radii are above 0 here.
        const double nx = ry * ct, ny = rx * st, len = sqrt(nx * nx + ny * ny);
        const Point p = {c.x + rx * ct, c.y + ry * st}, d = {half * nx / len, half * ny / len};
        outer[i] = {p.x + d.x, p.y + d.y};
        inner[n - 1 - i] = {p.x - d.x, p.y - d.y}; // the other way round: the ring winds once
    }
    *ok = area.AddPolygon(outer.data(), outer.size(), 1) && area.AddPolygon(inner.data(), inner.size(), 1) &&
          area.AddPolygon(outer.data(), outer.size(), 0) &&
          (interior || area.AddPolygon(inner.data(), inner.size(), 0));
    // True says that the ring was chosen, not that it was stored: a failed AddPolygon shows in *ok
    // alone. The caller must not stroke after this, or the border would be added on top of the
    // ring.
    return true;
}

// Border strokes go into area as each figure is traced, while the points of a closed shape gather
// in outline, which is added to layer 0 last. After a false return area may hold part of the
// shape.
bool SmoothOutlines(coverage::Area &area, const SmoothFigure &f, const PntShapeProps &props, coverage::Rule *rule,
                    bool *simple)
{
    *rule = coverage::Rule::NonZero;
    *simple = false;
    const RECT &r = f.rect;
    const double l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const bool closed = f.kind != SmoothKind::Line && f.kind != SmoothKind::Bezier;
    const bool curved = f.kind == SmoothKind::RoundRect || f.kind == SmoothKind::Ellipse || f.kind == SmoothKind::Bezier;
    const BorderPen border(props, curved);
    const double flatness = border.dashCount ? coverage::kDashedFlatness : coverage::kFlatness;
    try {
        std::vector<Point> outline, figure;
        switch (f.kind) {
        case SmoothKind::Line: return border.Stroke(area, {{l, t}, {rt, b}});
        case SmoothKind::Rectangle:
        case SmoothKind::Polygon: {
            if (f.kind == SmoothKind::Rectangle) outline = {{l, t}, {rt, t}, {rt, b}, {l, b}};
            else
                for (int i = 0; i < f.count; ++i) outline.push_back(P(f.points[i]));
            // This rule is for layer 0. The rectangle keeps the nonzero rule, and the border is
            // rasterised by nonzero for every kind. The loop below wraps by the remainder, so the
            // last point is joined to the first.
            if (f.kind == SmoothKind::Polygon) *rule = coverage::Rule::EvenOdd;
            // Every edge is its own figure.
            for (size_t i = 0; i < outline.size(); ++i)
                if (!border.Stroke(area, {outline[i], outline[(i + 1) % outline.size()]})) return false;
            break;
        }
        case SmoothKind::Ellipse: {
            const Point c = {(l + rt) / 2, (t + b) / 2};
            const double rx = (rt - l) / 2, ry = (b - t) / 2;
            bool ok;
            // The last argument decides layer 0: with an interior it is the outer curve alone, a
            // full disc; without one the inner curve is added too and leaves a hole. ok is set by
            // EllipseRing and read just when it returns true.
            if (border.drawn && props.borderStyle == 0 &&
                EllipseRing(area, c, rx, ry, border.pen.width / 2, props.interiorStyle != PNT_SHAPE_INTERIOR_NONE, &ok)) {
                *simple = true;
                return ok;
            }
            // Four quarters from the left side's middle, each its own figure.
            for (int q = 0; q < 4; ++q) {
                figure.clear();
                // Angle pi is the left end, and y grows downwards, so the quarters run left, top,
                // right, bottom.
                coverage::FlattenArc(figure, c, rx, ry, kPi + q * kPi / 2, kPi + (q + 1) * kPi / 2, flatness);
                if (!border.Stroke(area, figure)) return false;
                // The last point is left out because the next quarter starts there, and the fourth
                // one ends where the first began.
                outline.insert(outline.end(), figure.begin(), figure.end() - 1);
            }
            break;
        }
        case SmoothKind::RoundRect: {
            double cw, ch;
            CornerSizes(props, rt - l, b - t, &cw, &ch);
            const double hx = cw / 2, hy = ch / 2;
            // Listed from the top left clockwise, to match the quarter each q sweeps: q = 0 turns
            // from the left side to the top.
            const Point centres[4] = {{l + hx, t + hy}, {rt - hx, t + hy}, {rt - hx, b - hy}, {l + hx, b - hy}};
            for (int q = 0; q < 4; ++q) {
                // For square corners hx and hy are 0, so the centre is the corner itself and one
                // point is enough.
                if (cw > 0)
                    coverage::FlattenArc(outline, centres[q], hx, hy, kPi + q * kPi / 2, kPi + (q + 1) * kPi / 2, flatness);
                else outline.push_back(centres[q]);
            }
            // One figure, back to where it began.
            figure = outline;
            figure.push_back(outline[0]);
            if (!border.Stroke(area, figure)) return false;
            break;
        }
        case SmoothKind::Bezier:
            // Neighbouring segments share an end point: 7 points give segments 0 to 3 and 3 to 6.
            // Points left over after the last full segment are ignored, so 6 points give one
            // segment.
            for (int k = 0; 3 * k + 3 < f.count; ++k) {
                const POINT *p = f.points + 3 * k;
                figure = {P(p[0])};
                coverage::FlattenCubic(figure, P(p[0]), P(p[1]), P(p[2]), P(p[3]), flatness);
                if (!border.Stroke(area, figure)) return false;
            }
            break;
        }
        // Fewer than three points enclose nothing, and an open Bezier has no interior.
        if (closed && props.interiorStyle != PNT_SHAPE_INTERIOR_NONE && outline.size() >= 3)
            return area.AddPolygon(outline.data(), outline.size(), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool RasteriseShape(const coverage::Area &area, coverage::Rule rule, bool simple, int x0, int y0, int w, int h,
                    BYTE *all, BYTE *layer1)
{
    // A coordinate names a pixel's centre, so the window starts half a pixel earlier: for x0 = 10
    // it begins at 9.5, and the first byte of a row covers 9.5 to 10.5.
    if (simple) return coverage::RasteriseSimple(area, x0 - 0.5, y0 - 0.5, w, h, all, layer1);
    return coverage::Rasterise(area, rule, coverage::Rule::NonZero, x0 - 0.5, y0 - 0.5, w, h, all, layer1);
}

// The caller moves y itself, while dx is added here. With threshold 128 and dx = 5, the row 0,
// 200, 255, 10 gives one run from 6 to 8, the end exclusive.
void AddCoverageRow(ViewRegionBuilder *builder, const BYTE *row, int w, int threshold, LONG y, LONG dx)
{
    for (int x = 0; x < w;) {
        if (row[x] < threshold) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < w && row[x] >= threshold) ++x;
        ViewAddRegionRun(builder, y, start + dx, x + dx);
    }
}

HRGN RegionOfCoverage(const BYTE *bits, int w, int h, int threshold, int dx, int dy)
{
    ViewRegionBuilder *builder = ViewBeginRegion();
    if (!builder) return nullptr;
    for (int y = 0; y < h; ++y) AddCoverageRow(builder, bits + size_t(y) * w, w, threshold, y + dy, dx);
    return ViewFinishRegion(builder);
}

namespace {

// What one paint holds; released on every path.
struct SmoothCall {
    BYTE *all = nullptr, *border = nullptr;
    Dib ink = {};
    HBRUSH brush = nullptr;
    HRGN whole = nullptr;
    ~SmoothCall()
    {
        if (all) CoreFreeMemory(all, ZAR_HERE);
        if (border) CoreFreeMemory(border, ZAR_HERE);
        // This runs even when PaintInk was never called, on the zeroed Dib that ink starts as.
        Dib::Free(&ink);
        if (brush) CoreDeleteObject(brush, ZAR_HERE);
        if (whole) CoreDeleteObject(whole, ZAR_HERE);
    }
};

// The box of layer 0's edges in surface pixels, one pixel wider each side
// for the half pixels the rule of centres adds, as a region.
HRGN InteriorRect(const coverage::Area &area, int x0, int y0, int w, int h)
{
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (const coverage::Area::Edge &e : area.Edges()) {
        // Border edges are skipped, so a shape without layer 0 edges yields null and
        // PaintSmoothShape paints no interior.
        if (e.layer != 0) continue;
        // The x ends of an edge may come in either order, but y0 is taken as its top and y1 as its
        // bottom.
        const double el = e.x0 < e.x1 ? e.x0 : e.x1, er = e.x0 < e.x1 ? e.x1 : e.x0;
        if (!any || el < l) l = el;
        if (!any || er > r) r = er;
        if (!any || e.y0 < t) t = e.y0;
        if (!any || e.y1 > b) b = e.y1;
        any = true;
    }
    if (!any) return nullptr;
    // Edges from 2 to 9 with x0 = 0 give left 2 and right 10, which takes in pixel 9, centred on
    // the last edge. The result is then cut to the surface.
    const int left = int(floor(l)) - x0, top = int(floor(t)) - y0;
    const int right = int(ceil(r)) + 1 - x0, bottom = int(ceil(b)) + 1 - y0;
    return CoreCreateRectRgn(left > 0 ? left : 0, top > 0 ? top : 0, right < w ? right : w, bottom < h ? bottom : h,
                             ZAR_HERE);
}

// The border brush over the whole ink surface.
bool PaintInk(SmoothCall &call, Dib *surface, const PntShapeProps &props, int w, int h)
{
    // The ink has the surface's size and palette, so pixel (x, y) of one pairs with pixel (x, y)
    // of the other in the blend.
    if (!Dib::Create(&call.ink, surface->owner, w, h, surface->palette, nullptr)) return false;
    call.whole = CoreCreateRectRgn(0, 0, w, h, ZAR_HERE);
    if (!call.whole) return false;
    Dib::RealizePalette(&call.ink);
    if (props.borderBrushKind == PNT_SHAPE_BORDERBRUSH_PATTERN) {
        if (!props.borderPattern) return false;
        call.brush = CoreCreatePatternBrush(props.borderPattern, ZAR_HERE);
        return call.brush && FillRgn(call.ink.dc, call.whole, call.brush);
    }
    if (props.borderBrushKind != PNT_SHAPE_BORDERBRUSH_COLOR) return false;
    Dib::FillRegion(&call.ink, call.whole, props.borderColor);
    return true;
}

} // namespace

// Both outputs are cleared first and set at the very end, so after false the caller has nothing to
// release, though the surface may already be painted on.
bool PaintSmoothShape(Dib *surface, const PntShapeProps &props, const coverage::Area &area, coverage::Rule rule,
                      bool simple, int x0, int y0, BYTE **coverageOut, HRGN *region)
{
    *coverageOut = nullptr;
    *region = nullptr;
    const int w = Dib::Width(surface), h = Dib::Height(surface);
    if (w <= 0 || h <= 0 || !surface->dc) return false;
    SmoothCall call;
    call.all = static_cast<BYTE *>(CoreAllocMemory(DWORD(w), DWORD(h), ZAR_HERE));
    call.border = static_cast<BYTE *>(CoreAllocMemory(DWORD(w), DWORD(h), ZAR_HERE));
    if (!call.all || !call.border) return false;
    if (!RasteriseShape(area, rule, simple, x0, y0, w, h, call.all, call.border)) return false;
    Dib::RealizePalette(surface);
    // The interior is painted before the border, which blends over it. It fills a plain box,
    // larger than the shape; the coverage handed out later weighs away what lies outside.
    if (HRGN r = InteriorRect(area, x0, y0, w, h)) {
        HRGN kept;
        if (!PaintInterior(surface, &props, r, &kept)) return false;
        if (kept) CoreDeleteObject(kept, ZAR_HERE);
    }
    bool anyBorder = false;
    // With no border coverage at all, as when the style draws none, the ink surface and the blend
    // are skipped.
    for (size_t i = 0; i < size_t(w) * h && !anyBorder; ++i) anyBorder = call.border[i] != 0;
    if (anyBorder) {
        // A colour border needs no ink surface: its colour is one.
        const bool colour = props.borderBrushKind == PNT_SHAPE_BORDERBRUSH_COLOR;
        if (!colour && !PaintInk(call, surface, props, w, h)) return false;
        if (props.borderBrushKind != PNT_SHAPE_BORDERBRUSH_COLOR && props.borderBrushKind != PNT_SHAPE_BORDERBRUSH_PATTERN)
            return false;
        const COLORREF ink = surface->MapColor(props.borderColor);
        // Each pixel's colour: interior and border in the shares they cover.
        PixelRows sr, ir;
        // Rows are accessed directly when the surface has no palette and its bitmap opens
        // writable; a pattern border also needs readable ink. Otherwise each pixel goes through
        // GetPixel and SetPixel.
        const bool rows = !surface->palette && sr.Open(&surface->bitmap) && sr.Writable() &&
                          (colour || (ir.Open(&call.ink.bitmap) && ir.Readable()));
        for (int y = 0; y < h; ++y) {
            const BYTE *all = call.all + size_t(y) * w, *bor = call.border + size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                if (!bor[x]) continue;
                // The border's share of the covered part, rounded, not of the whole pixel. With
                // all = 200 and bor = 50 it is (12750 + 100) / 200 = 64, about a quarter; weighed
                // later by the coverage of 200, the border again counts for about 50. The first
                // branch also keeps all = 0 out of the division.
                const int a = bor[x] >= all[x] ? 255 : (bor[x] * 255 + all[x] / 2) / all[x];
                COLORREF d, s = ink, n;
                if (rows) {
                    d = sr.Read(sr.Row(y), x);
                    if (!colour) s = ir.Read(ir.Row(y), x);
                } else {
                    Dib::GetPixel(surface, y, x, &d);
                    if (!colour) Dib::GetPixel(&call.ink, y, x, &s);
                }
                if (!BlendColor(d, s, a, &n)) continue;
                if (rows) sr.Write(sr.Row(y), x, n);
                else Dib::SetPixel(surface, y, x, n);
            }
        }
    }
    // The region only bounds the blend, which the coverage weighs (0 outside
    // the shape): the surface's rectangle does, at no cost of building it.
    bool any = false;
    for (size_t i = 0; i < size_t(w) * h && !any; ++i) any = call.all[i] != 0;
    if (!any) return false;
    *region = CoreCreateRectRgn(0, 0, w, h, ZAR_HERE);
    if (!*region) return false;
    *coverageOut = call.all;
    // The map now belongs to the caller; without this the destructor of call would free it on
    // return.
    call.all = nullptr;
    return true;
}
