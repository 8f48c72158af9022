// The six shape builders: each paints its shape on a work surface, interior
// first (closed shapes), border on top, and returns the region it covers,
// the union of the interior region and the border region (DibShapeParts.h
// has both parts).
//
//   builder     interior             border figures  pattern restarts  caps/joins      fill mode
//   line        none                 1               at the start      borderPenStyle  unchanged
//   rectangle   4-corner polygon     4 edges         every edge        borderPenStyle  unchanged
//   polygon     closed polygon       count edges     every edge        borderPenStyle  unchanged
//   round rect  rounded outline      1               at the start      0 when solid    winding
//   ellipse     4-quarter Bezier     4 quarters      every quarter     0 when solid    winding
//   Bezier      none                 1 per segment   every segment     0 when solid    winding
#include "DibShapeParts.h"

#include "GdiSpace.h"
#include "Zarview.h"

namespace {

// Every builder starts here: nothing is drawn on a surface without an image,
// nor with geometry outside GDI's coordinate space; the palette is realized.
bool Prepare(Dib *surface, const PntShapeProps *props)
{
    if (!surface || !props || !surface->IsAllocated() || !surface->dc) return false;
    Dib::RealizePalette(surface);
    return true;
}

bool InSpace(const POINT *points, int count)
{
    for (int i = 0; i < count; ++i)
        if (!InGdiSpace(points[i].x) || !InGdiSpace(points[i].y)) return false;
    return true;
}

// The union of what exists of the interior and the border (either may be
// null); null when neither exists or GDI fails.
HRGN Unite(HRGN interior, HRGN border)
{
    if (!interior) return border;
    if (!border) return interior;
    const bool ok = CombineRgn(interior, interior, border, RGN_OR) != ERROR;
    CoreDeleteObject(border, ZAR_HERE);
    if (ok) return interior;
    CoreDeleteObject(interior, ZAR_HERE);
    return nullptr;
}

// Whether a figure whose points lie in the box of points[0..count) can
// paint a pixel of the surface. Its widened outline stays within the pen's
// reach of its points: half the width for caps and round joins, up to the
// default miter limit (10 widths, half each way) for a sharp mitred turn
// inside one dashed curve. A figure that cannot reach the surface changes
// none of its pixels under either fill rule (it adds no winding there), and
// every figure of these builders restarts the pattern, so it can be left
// out (onSurface) without changing what the surface shows.
bool Reaches(bool onSurface, const Dib *surface, const PntShapeProps *props, const POINT *points, int count)
{
    if (!onSurface) return true;
    long long l = points[0].x, t = points[0].y, r = l, b = t;
    for (int i = 1; i < count; ++i) {
        if (points[i].x < l) l = points[i].x;
        if (points[i].x > r) r = points[i].x;
        if (points[i].y < t) t = points[i].y;
        if (points[i].y > b) b = points[i].y;
    }
    const long long reach = 6LL * (props->borderWidth > 1 ? props->borderWidth : 1) + 2;
    return r + reach >= 0 && b + reach >= 0 && l - reach < Dib::Width(surface) && t - reach < Dib::Height(surface);
}

// A border whose figures all lie outside the surface paints none of its
// pixels: an empty region, not a failure.
HRGN NothingInView() { return CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE); }

// Every edge from point i to point i + 1, the last back to point 0, is its
// own figure: the pattern restarts at each vertex and the edges meet with
// the caps of borderPenStyle. One brush and pen serve all edges, and the
// edge regions are merged as a tree.
HRGN TraceEdges(Dib *surface, const PntShapeProps *props, const POINT *points, int count, bool onSurface)
{
    Border border(surface, props, false);
    if (border.Status() != Border::Ready) return nullptr;
    int traced = 0;
    for (int i = 0; i < count; ++i) {
        const POINT edge[2] = {points[i], points[i + 1 < count ? i + 1 : 0]};
        if (!Reaches(onSurface, surface, props, edge, 2)) continue;
        border.Outline([&](Border &edge) {
            edge.MoveTo(points[i]);
            edge.LineTo(points[i + 1 < count ? i + 1 : 0]);
        });
        ++traced;
    }
    return traced ? border.Finish() : NothingInView();
}

// The border of a closed curved shape (rounded rectangle, ellipse) on top
// of its interior: trace draws it on the Border. An unusable brush fails
// the builder; a style above 10 leaves the interior alone.
template <typename Trace> HRGN AddCurvedBorder(Dib *surface, const PntShapeProps *props, HRGN interior, Trace trace)
{
    Border border(surface, props, true);
    if (border.Status() == Border::Unusable) {
        if (interior) CoreDeleteObject(interior, ZAR_HERE);
        return nullptr;
    }
    HRGN outline = nullptr;
    if (border.Status() == Border::Ready) {
        border.Outline(trace);
        outline = border.Finish();
    }
    return Unite(interior, outline);
}

// Up to this many points GDI's own polygon region is the cheaper: the
// converter puts a region together from leaves of rectangles (a 200-pixel
// star, 239 rectangles: 30 us on wine x86, against 2.7 us for
// CreatePolygonRgn); wine's time grows with a power of the point count and
// passes the converter's at a few hundred points.
const int kGdiPolygonPoints = 64;

// The closed polygon's region. The path MoveTo point 0, LineTo the others,
// CloseFigure gives, as a region, what CreatePolygonRgn makes of the same
// points in the DC's fill mode. The display library's converter makes that
// region, pixel for pixel, in time that follows its rows, where wine's
// grows with a power of the point count (4.8 s for a 10,000-point star):
// it serves above kGdiPolygonPoints. The path itself serves below three
// points and where the converter refuses (beyond its bounds).
HRGN PolygonRegion(HDC dc, const POINT *points, int count)
{
    HRGN region = nullptr;
    if (count >= 3 && count <= kGdiPolygonPoints &&
        (region = CoreCreatePolygonRgn(points, count, GetPolyFillMode(dc), ZAR_HERE)))
        return region;
    if (count >= 3 && ViewRegionFromPolygon(points, count, GetPolyFillMode(dc), &region) == 1) return region;
    BeginPath(dc);
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    if (count > 1) PolylineTo(dc, points + 1, DWORD(count - 1)); // the same path as one LineTo per point
    CloseFigure(dc);
    EndPath(dc);
    return CorePathToRegion(dc, ZAR_HERE);
}

const int kBezierPiece = 64; // segments traced as one outline

POINT Moved(POINT p, long long dx, long long dy) { return {LONG(p.x + dx), LONG(p.y + dy)}; }

} // namespace

HRGN Dib::DrawLineShape(Dib *surface, const PntShapeProps *props, int x1, int y1, int x2, int y2)
{
    if (!Prepare(surface, props)) return nullptr;
    const POINT ends[2] = {{x1, y1}, {x2, y2}};
    if (!InSpace(ends, 2)) return nullptr;
    Border border(surface, props, false);
    if (border.Status() != Border::Ready) return nullptr;
    border.Outline([&](Border &line) {
        line.MoveTo(ends[0]);
        line.LineTo(ends[1]);
    });
    return border.Finish();
}

HRGN Dib::DrawRectShape(Dib *surface, const PntShapeProps *props, int left, int top, int right, int bottom)
{
    const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return DrawPolygonShape(surface, props, corners, 4);
}

HRGN Dib::DrawPolygonShape(Dib *surface, const PntShapeProps *props, const POINT *points, int count, bool onSurface)
{
    if (!Prepare(surface, props) || !points || count <= 0 || !InSpace(points, count)) return nullptr;
    HRGN interior;
    if (!PaintInterior(surface, props, PolygonRegion(surface->dc, points, count), &interior)) return nullptr;
    // An unusable border style or brush leaves the polygon without border.
    return Unite(interior, TraceEdges(surface, props, points, count, onSurface));
}

// Corners: W and H are the box's size; each corner size below the border
// width counts as 0, is limited to W (H), and with either 0 both are. The
// corner quarters are those of the ellipse in (left, top, left + cw,
// top + ch), moved to the four corners: A top-left (points 0..3), B
// top-right (3..6, right by W - cw), C bottom-right (6..9, also down by
// H - ch), D bottom-left (9..12, down by H - ch).
HRGN Dib::DrawRoundRectShape(Dib *surface, const PntShapeProps *props, int left, int top, int right, int bottom)
{
    if (!Prepare(surface, props)) return nullptr;
    const RECT box = {left, top, right, bottom};
    if (!InGdiSpace(box)) return nullptr;
    const long long w = right > left ? (long long)right - left : (long long)left - right;
    const long long h = bottom > top ? (long long)bottom - top : (long long)top - bottom;
    long long cw = props->cornerWidth < 0 ? -(long long)props->cornerWidth : props->cornerWidth;
    long long ch = props->cornerHeight < 0 ? -(long long)props->cornerHeight : props->cornerHeight;
    if (cw < props->borderWidth) cw = 0;
    if (ch < props->borderWidth) ch = 0;
    if (cw > w) cw = w;
    if (ch > h) ch = h;
    if (cw == 0 || ch == 0) cw = ch = 0;
    const bool corners = cw != 0;
    POINT e[13];
    EllipseBezierPoints(left, top, int(left + cw), int(top + ch), e);
    const long long dx = w - cw, dy = h - ch;
    const POINT a[4] = {e[0], e[1], e[2], e[3]};
    const POINT b[4] = {Moved(e[3], dx, 0), Moved(e[4], dx, 0), Moved(e[5], dx, 0), Moved(e[6], dx, 0)};
    const POINT c[4] = {Moved(e[6], dx, dy), Moved(e[7], dx, dy), Moved(e[8], dx, dy), Moved(e[9], dx, dy)};
    const POINT d[4] = {Moved(e[9], 0, dy), Moved(e[10], 0, dy), Moved(e[11], 0, dy), Moved(e[12], 0, dy)};
    const POINT *quarters[4] = {a, b, c, d};

    HDC dc = surface->dc;
    BeginPath(dc);
    MoveToEx(dc, a[0].x, a[0].y, nullptr);
    for (int q = 0; q < 4; ++q) {
        if (corners) PolyBezierTo(dc, quarters[q] + 1, 3);
        const POINT next = quarters[(q + 1) % 4][0];
        LineTo(dc, next.x, next.y);
    }
    EndPath(dc);
    HRGN interior;
    if (!PaintInterior(surface, props, CorePathToRegion(dc, ZAR_HERE), &interior)) return nullptr;

    // One figure; the pattern runs on around the corners.
    return AddCurvedBorder(surface, props, interior, [&](Border &border) {
        border.MoveTo(a[0]);
        for (int q = 0; q < 4; ++q) {
            if (corners) border.BezierTo(quarters[q] + 1);
            border.LineTo(quarters[(q + 1) % 4][0]);
        }
    });
}

// The ellipse inscribed in the box, as the 13 points of four quarters; the
// border restarts its pattern at each quarter, that is at the leftmost,
// topmost, rightmost and bottommost points.
HRGN Dib::DrawEllipseShape(Dib *surface, const PntShapeProps *props, int left, int top, int right, int bottom)
{
    if (!Prepare(surface, props)) return nullptr;
    const RECT box = {left, top, right, bottom};
    if (!InGdiSpace(box)) return nullptr;
    POINT e[13];
    EllipseBezierPoints(left, top, right, bottom, e);
    HDC dc = surface->dc;
    BeginPath(dc);
    PolyBezier(dc, e, 13);
    CloseFigure(dc);
    EndPath(dc);
    HRGN interior;
    if (!PaintInterior(surface, props, CorePathToRegion(dc, ZAR_HERE), &interior)) return nullptr;

    return AddCurvedBorder(surface, props, interior, [&](Border &border) {
        for (int q = 0; q < 4; ++q) {
            border.MoveTo(e[3 * q]);
            border.BezierTo(e + 3 * q + 1);
        }
    });
}

// No interior. Segment k runs from point 3k through 3k + 1 and 3k + 2 to
// 3k + 3, each its own figure; the count must be 3n + 1 (the remainder is
// signed, so 0 points fail). With onSurface, segments that cannot reach
// the surface are left out (Reaches).
//
// Up to kBezierPiece segments are one outline, one path as the fill rule
// sees it. A longer curve is traced as outlines of kBezierPiece segments
// each, whose regions are united, as the polygon unites its edges: wine
// turns a path into a region at a cost that grows with the square of its
// size (30,001 points as one outline took 35 s). The union differs from
// the one path only where pieces overlap with windings that cancel.
HRGN Dib::DrawBezierShape(Dib *surface, const PntShapeProps *props, const POINT *points, int count, bool onSurface)
{
    if (!Prepare(surface, props) || !points || (count - 1) % 3 != 0 || count < 1) return nullptr;
    if (!InSpace(points, count)) return nullptr;
    Border border(surface, props, true);
    if (border.Status() != Border::Ready) return nullptr;
    const int segments = (count - 1) / 3;
    const int piece = segments <= kBezierPiece ? segments : kBezierPiece;
    int traced = 0;
    for (int s = 0; s < segments; s += piece) {
        const int e = s + piece < segments ? s + piece : segments;
        bool any = false;
        for (int k = s; k < e && !any; ++k) any = Reaches(onSurface, surface, props, points + 3 * k, 4);
        if (!any) continue;
        border.Outline([&](Border &curve) {
            for (int k = s; k < e; ++k) {
                if (!Reaches(onSurface, surface, props, points + 3 * k, 4)) continue;
                curve.MoveTo(points[3 * k]);
                curve.BezierTo(points + 3 * k + 1);
            }
        });
        ++traced;
    }
    return traced || segments == 0 ? border.Finish() : NothingInView();
}
