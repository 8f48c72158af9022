// The draw-shape operation: VShape::DrawLine, DrawRectangle, DrawRoundRect,
// DrawEllipse, DrawPolygon and DrawPolyBezier, one pipeline for the six.
// Geometry arrives in target coordinates (VShapeDraw.cpp mapped it).
//
//  1. A rectangle is normalised (l <= r, t <= b).
//  2. Measuring: on the drawing DC (its state saved), a solid pen of the
//     border width, the figure as a path, widened and turned into a region;
//     its box is the shape's box (a long polygon or Bezier in pieces, see
//     MeasurePolygon). The path is never stroked.
//  3. An empty box, or one that misses the target (ClipRectToTarget: the DC
//     extents or the bitmap), gives -13. The DC extents are display pixels,
//     so on a DC the box is tested at display scale (as PaintTarget::Output
//     gives it); tested in target pixels it would miss the extents at a zoom
//     below 100 while the shape lies in the display, and meet them above 100
//     while it lies outside. The line and the Bezier then grow the box by
//     borderWidth / 2 on every side: their builders' caps may reach past the
//     round caps of the measuring pen.
//  4. Output rectangle: the box on a bitmap; on a DC its corner and its size
//     each taken back to display scale (PaintTarget::Output). It is a RECT,
//     (left, top, left + w, top + h), wherever it goes, and it is what the
//     host is told. A box far larger than what can show is worked on only
//     where it can show (WorkBox); the steps below use that part.
//  5. The shape surface, box-sized at target resolution (a line's holds the
//     target's pixels first, since the line paints no interior).
//  6. The builder paints the shape there, geometry moved to the box corner,
//     and returns the exact region it covers (none: -13).
//  7. The finished piece (surface, region, box, texture, opacity) goes to
//     VPaint::Write (VPaintWrite.cpp): texture on the target's grid, resize
//     to the output, blend over a copy of the target inside the region, the
//     two notifications around the write through the clip copy.
//  8. Every path: the DC restored (the pen deselected), pen, measuring
//     region and point copy released (ShapeCall's destructor).
// The call stops if the host freed the handle from its callback (Write):
// nothing more is drawn or told, and the result is 0.
#include "SmoothShape.h"
#include "VShape.h"
#include "WorkPiece.h"

namespace {

enum class Member { Line, Rectangle, RoundRect, Ellipse, Polygon, Bezier };

// The geometry of one call in target coordinates.
struct Figure {
    Member member;
    RECT rect;            // line: x1, y1, x2, y2; the rectangle kinds: l, t, r, b
    POINT *points;        // polygon, Bezier: the operation's own copy
    int count;
};

// What one call holds; released on every path.
struct ShapeCall {
    HDC dc = nullptr;
    int saved = 0;
    HPEN pen = nullptr;
    POINT *points = nullptr;

    ShapeCall() = default;
    ShapeCall(const ShapeCall &) = delete;
    ShapeCall &operator=(const ShapeCall &) = delete;
    ~ShapeCall()
    {
        if (saved) RestoreDC(dc, saved);
        if (pen) CoreDeleteObject(pen, ZAR_HERE);
        if (points) CoreFreeMemory(points, ZAR_HERE);
    }
};

// Whether every coordinate of the figure, grown by the border width, stays in
// GDI's space: the widened outline and the box lie within that margin.
bool FitsGdiSpace(const Figure &f, int width)
{
    long long lo = 0, hi = 0;
    auto take = [&](long long v, bool first) {
        if (first || v < lo) lo = v;
        if (first || v > hi) hi = v;
    };
    if (f.points) {
        for (int i = 0; i < f.count; ++i) {
            take(f.points[i].x, i == 0);
            take(f.points[i].y, false);
        }
    } else {
        take(f.rect.left, true);
        take(f.rect.top, false);
        take(f.rect.right, false);
        take(f.rect.bottom, false);
    }
    return lo - width >= -kGdiCoordinateLimit && hi + width <= kGdiCoordinateLimit;
}

// Whether the output rectangle of box (grown by the width for the line and
// the Bezier) stays in GDI's space, worked out in 64 bits.
bool OutputInGdiSpace(const PaintTarget &t, const RECT &box, int width)
{
    if (!t.OnDC()) return true; // the box itself, which the geometry bounds
    const long long margin = width;
    return t.ShownInGdiSpace(box.left - margin) && t.ShownInGdiSpace(box.top - margin) &&
           t.ShownInGdiSpace(box.right + margin) && t.ShownInGdiSpace(box.bottom + margin);
}

// Long outlines are measured in pieces. Wine turns a path into a region at
// a cost that grows much faster than the path (its edge table is kept sorted
// by insertion): one widened 10,000-edge polygon took 43 s, in pieces of 64
// edges 0.7 s. A piece is a run of at most kPieceEdges consecutive edges
// (Bezier segments); neighbours share one edge, and a polygon's last piece
// runs on over its first edge, so every vertex is an inner join of some
// piece, as it is in the whole outline. The box is the union of the pieces'
// boxes. That is the whole outline's box up to GDI's rounding: where a piece
// ends, its round cap is flattened differently from the round join there
// and can reach one pixel further (seen with pieces of 16 edges, not of
// 64); and where the outline runs back over itself across pieces, the
// alternate fill of one path would cancel what the builder paints anyway.
// Outlines of up to kPieceEdges edges are measured whole, exactly.
const int kPieceEdges = 64;

// Boxes of up to this many pixels are always worked on whole (WorkBox).
const long long kWholeBoxPixels = 256 * 256;

// Widens the path that trace builds and adds its region's box to box.
template <typename Trace> void AddWidenedBox(HDC dc, RECT &box, Trace trace)
{
    BeginPath(dc);
    trace();
    EndPath(dc);
    WidenPath(dc);
    HRGN measured = CorePathToRegion(dc, ZAR_HERE);
    if (!measured) return;
    RECT b;
    if (GetRgnBox(measured, &b) != NULLREGION) UnionRect(&box, &box, &b);
    CoreDeleteObject(measured, ZAR_HERE);
}

// The box of points p[first], p[first + 1], ... (count of them, indices
// taken modulo n).
RECT PointBox(const POINT *p, int n, int first, int count)
{
    RECT b = {p[first % n].x, p[first % n].y, p[first % n].x, p[first % n].y};
    for (int i = 1; i < count; ++i) {
        const POINT &q = p[(first + i) % n];
        if (q.x < b.left) b.left = q.x;
        if (q.x > b.right) b.right = q.x;
        if (q.y < b.top) b.top = q.y;
        if (q.y > b.bottom) b.bottom = q.y;
    }
    return b;
}

// The union of the widened boxes of pieces 0..count-1, widening only the
// pieces that can reach its edge. pointBox(i) is the box of piece i's
// points (a Bezier's control points included), widen(i) adds piece i's
// widened box to box. The measuring pen is round (or cosmetic at width 1,
// when the path itself is filled), so a piece's region lies within half
// the width of its points, plus a pixel of GDI's rounding on each side:
// inside its point box grown by reach. The pieces holding the outermost
// points are widened first; a piece whose grown point box lies inside the
// box they give cannot move it, so the result is the box of every piece
// widened (the 10,000-point star: the few pieces at each of its four
// outermost points).
template <typename Points, typename Widen>
void MeasureNearTheEdge(int count, int width, RECT &box, Points pointBox, Widen widen)
{
    RECT all = pointBox(0);
    int outermost[4] = {0, 0, 0, 0};
    for (int i = 1; i < count; ++i) {
        const RECT b = pointBox(i);
        if (b.left < all.left) all.left = b.left, outermost[0] = i;
        if (b.top < all.top) all.top = b.top, outermost[1] = i;
        if (b.right > all.right) all.right = b.right, outermost[2] = i;
        if (b.bottom > all.bottom) all.bottom = b.bottom, outermost[3] = i;
    }
    for (int k = 0; k < 4; ++k) {
        bool done = false;
        for (int j = 0; j < k; ++j) done |= outermost[j] == outermost[k];
        if (!done) widen(outermost[k]);
    }
    const long long reach = width / 2 + 3;
    for (int i = 0; i < count; ++i) {
        if (i == outermost[0] || i == outermost[1] || i == outermost[2] || i == outermost[3]) continue;
        const RECT b = pointBox(i);
        if (b.left - reach >= box.left && b.top - reach >= box.top && b.right + reach <= box.right &&
            b.bottom + reach <= box.bottom)
            continue;
        widen(i);
    }
}

// An outline of total edges (or Bezier segments) cut into pieces of at most
// kPieceEdges: piece i runs from s = i * (kPieceEdges - 1) to e, each
// piece's last edge the next one's first, so every join lies inside one.
struct OutlinePieces {
    int total;
    static constexpr int kStep = kPieceEdges - 1;
    int Count() const { return (total + kStep - 1) / kStep; }
    void Range(int i, int &s, int &e) const
    {
        s = i * kStep;
        e = s + kStep < total - 1 ? s + kStep : total - 1;
    }
};

void MeasurePolygon(HDC dc, const POINT *p, int n, int width, RECT &box)
{
    if (n <= kPieceEdges) {
        AddWidenedBox(dc, box, [&] {
            MoveToEx(dc, p[0].x, p[0].y, nullptr);
            PolylineTo(dc, p + 1, DWORD(n - 1));
            CloseFigure(dc);
        });
        return;
    }
    const OutlinePieces pieces = {n};
    MeasureNearTheEdge(
        pieces.Count(), width, box,
        [&](int i) {
            int s, e;
            pieces.Range(i, s, e);
            RECT b = PointBox(p, n, s, e - s + 2);
            if (e == n - 1) { // the closing join
                b.left = p[1].x < b.left ? p[1].x : b.left;
                b.top = p[1].y < b.top ? p[1].y : b.top;
                b.right = p[1].x > b.right ? p[1].x : b.right;
                b.bottom = p[1].y > b.bottom ? p[1].y : b.bottom;
            }
            return b;
        },
        [&](int i) {
            int s, e;
            pieces.Range(i, s, e);
            AddWidenedBox(dc, box, [&] {
                MoveToEx(dc, p[s].x, p[s].y, nullptr);
                for (int k = s; k <= e; ++k) LineTo(dc, p[(k + 1) % n].x, p[(k + 1) % n].y);
                if (e == n - 1) LineTo(dc, p[1].x, p[1].y); // the closing join
            });
        });
}

void MeasureBezier(HDC dc, const POINT *p, int count, int width, RECT &box)
{
    const int segments = (count - 1) / 3;
    if (segments <= kPieceEdges) {
        AddWidenedBox(dc, box, [&] { PolyBezier(dc, p, DWORD(count)); });
        return;
    }
    const OutlinePieces pieces = {segments};
    MeasureNearTheEdge(
        pieces.Count(), width, box,
        [&](int i) {
            int s, e;
            pieces.Range(i, s, e);
            return PointBox(p, count, 3 * s, 3 * (e - s + 1) + 1);
        },
        [&](int i) {
            int s, e;
            pieces.Range(i, s, e);
            AddWidenedBox(dc, box, [&] { PolyBezier(dc, p + 3 * s, DWORD(3 * (e - s + 1) + 1)); });
        });
}

// Step 2: the box of the widened outline (empty when nothing widens). The
// rectangle kinds measure the plain rectangle: corners and curves are not
// measured.
RECT MeasureBox(ShapeCall &call, const Figure &f, int width)
{
    call.saved = SaveDC(call.dc);
    call.pen = CoreCreatePen(PS_SOLID, width, 0, ZAR_HERE);
    if (call.pen) SelectObject(call.dc, call.pen);
    RECT box = {0, 0, 0, 0};
    const HDC dc = call.dc;
    const RECT &r = f.rect;
    switch (f.member) {
    case Member::Line:
        AddWidenedBox(dc, box, [&] {
            MoveToEx(dc, r.left, r.top, nullptr);
            LineTo(dc, r.right, r.bottom);
        });
        break;
    case Member::Rectangle:
    case Member::RoundRect:
    case Member::Ellipse:
        AddWidenedBox(dc, box, [&] {
            MoveToEx(dc, r.left, r.top, nullptr);
            LineTo(dc, r.right, r.top);
            LineTo(dc, r.right, r.bottom);
            LineTo(dc, r.left, r.bottom);
            LineTo(dc, r.left, r.top);
        });
        break;
    case Member::Polygon: MeasurePolygon(dc, f.points, f.count, width, box); break;
    case Member::Bezier: MeasureBezier(dc, f.points, f.count, width, box); break;
    }
    return box;
}

// Step 4: the part of box that is worked on. A box far larger than what
// can show (the target's area, and the clip region's box) is cut to what
// can show: the surfaces, the builder and the blend then cost what is
// seen, not what the shape spans (a 3,001-point Bezier over 10,000 x 9,000
// pixels of a 64 x 48 target). The cut is made only where it leaves the
// visible pixels as they are: at equal scale (a bitmap, or a DC at 100 %;
// a zoomed DC resamples the surface by the ratio of the box's sizes) and
// without an interior bitmap, a gradient or a pattern brush (each anchored
// at the surface's corner or the interior's box). Interiors, lines and
// straight dashes come out exactly as from the whole box; a curved border
// can differ by a pixel on its edge, as GDI flattens curves whose
// coordinates the cut leaves negative with another rounding. Within a few
// times the visible area the box is kept whole, as it always was.
RECT WorkBox(const VShape &tool, const PaintTarget &t, const VPaint *ctx, const RECT &box)
{
    if (t.OnDC() && t.scaleNum != t.scaleDen) return box;
    if (tool.interiorStyle == PNT_SHAPE_INTERIOR_BITMAP || tool.interiorStyle == PNT_SHAPE_INTERIOR_GRADIENT ||
        tool.borderBrushKind != PNT_SHAPE_BORDERBRUSH_COLOR)
        return box;
    RECT view = t.area, work;
    RECT clip;
    if (ctx->clipRegion && GetRgnBox(ctx->clipRegion, &clip) != ERROR && !IntersectRect(&view, &view, &clip))
        return box;
    if (!IntersectRect(&work, &box, &view)) return box;
    const long long whole = (long long)(box.right - box.left) * (box.bottom - box.top);
    const long long seen = (long long)(work.right - work.left) * (work.bottom - work.top);
    return whole > 4 * seen && whole > kWholeBoxPixels ? work : box;
}

// Step 6: the member's builder on the shape surface, geometry moved by
// (-dx, -dy) into the surface's coordinates.
HRGN Build(Dib *surface, const PntShapeProps *props, Figure &f, int dx, int dy)
{
    const RECT &r = f.rect;
    switch (f.member) {
    case Member::Line: return Dib::DrawLineShape(surface, props, r.left - dx, r.top - dy, r.right - dx, r.bottom - dy);
    case Member::Rectangle:
        return Dib::DrawRectShape(surface, props, r.left - dx, r.top - dy, r.right - dx, r.bottom - dy);
    case Member::RoundRect:
        return Dib::DrawRoundRectShape(surface, props, r.left - dx, r.top - dy, r.right - dx, r.bottom - dy);
    case Member::Ellipse:
        return Dib::DrawEllipseShape(surface, props, r.left - dx, r.top - dy, r.right - dx, r.bottom - dy);
    case Member::Polygon:
    case Member::Bezier:
        for (int i = 0; i < f.count; ++i) {
            f.points[i].x -= dx;
            f.points[i].y -= dy;
        }
        return f.member == Member::Polygon ? Dib::DrawPolygonShape(surface, props, f.points, f.count, true)
                                           : Dib::DrawBezierShape(surface, props, f.points, f.count, true);
    }
    return nullptr;
}

// The antialiased shape (SmoothShape.h): its box is that of its outlines
// (every pixel they reach in part, pen, caps and joins included) instead of
// the measured one, and the piece carries its coverage.
int RenderSmooth(VShape &tool, Figure &f, const PaintTarget &t)
{
    VPaint *ctx = tool.owner;
    const PntShapeProps props = tool.EffectiveProps();
    static const SmoothKind kinds[] = {SmoothKind::Line,    SmoothKind::Rectangle, SmoothKind::RoundRect,
                                       SmoothKind::Ellipse, SmoothKind::Polygon,   SmoothKind::Bezier};
    const SmoothFigure figure = {kinds[int(f.member)], f.rect, f.points, f.count};
    coverage::Area area;
    coverage::Rule rule;
    bool simple;
    if (!SmoothOutlines(area, figure, props, &rule, &simple)) return PNT_ERR_PAINT_FAILED;
    int l, tp, r, b;
    if (!area.Bounds(&l, &tp, &r, &b)) return PNT_ERR_INVALID_PARAMETER;
    const RECT box = {l, tp, r + 1, b + 1};
    if (!InGdiSpace(box) || !OutputInGdiSpace(t, box, 0)) return PNT_ERR_INVALID_PARAMETER;
    RECT tested = t.Output(box);
    if (!ctx->ClipRectToTarget(&tested, t)) return PNT_ERR_INVALID_PARAMETER;
    const RECT out = t.Output(box);
    if (out.right <= out.left || out.bottom <= out.top) return PNT_ERR_INVALID_PARAMETER;

    WorkPiece piece;
    piece.box = box;
    piece.opacity = tool.opacity;
    piece.texture = props.textureBitmap;
    if (!Dib::Create(&piece.surface, ctx, box.right - box.left, box.bottom - box.top, ctx->palette, nullptr))
        return PNT_ERR_INVALID_PARAMETER;
    if (!PaintSmoothShape(&piece.surface, props, area, rule, simple, box.left, box.top, &piece.coverage, &piece.region))
        return PNT_ERR_INVALID_PARAMETER;
    return ctx->Write(t, piece);
}

// Steps 1 to 7 for one figure (see the file's head).
int Render(VShape &tool, Figure &f, const PaintTarget &t, ShapeCall &call)
{
    VPaint *ctx = tool.owner;
    const int width = tool.borderWidth;
    if (f.member != Member::Line && !f.points) NormaliseRect(&f.rect);
    // Geometry and pen beyond GDI's space are refused, never passed on.
    if (!FitsGdiSpace(f, width)) return PNT_ERR_INVALID_PARAMETER;
    if (tool.antialias) return RenderSmooth(tool, f, t);

    call.dc = t.dc;
    RECT box = MeasureBox(call, f, width);
    if (IsRectEmpty(&box)) return PNT_ERR_INVALID_PARAMETER;
    // Taken back to display scale at a high zoom, the box can leave GDI's
    // space (or overflow MulDiv) although the geometry did not.
    if (!OutputInGdiSpace(t, box, width)) return PNT_ERR_INVALID_PARAMETER;
    RECT tested = t.Output(box);
    if (!ctx->ClipRectToTarget(&tested, t)) return PNT_ERR_INVALID_PARAMETER;
    if (f.member == Member::Line || f.member == Member::Bezier) InflateRect(&box, width / 2, width / 2);
    const RECT whole = box;
    box = WorkBox(tool, t, ctx, box);

    const RECT out = t.Output(box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    const int ow = out.right - out.left, oh = out.bottom - out.top;
    // At a small zoom a thin box can come out narrower than a display pixel.
    if (ow <= 0 || oh <= 0) return PNT_ERR_INVALID_PARAMETER;

    WorkPiece piece;
    piece.box = box;
    piece.told = whole;
    piece.opacity = tool.opacity;
    Dib::Create(&piece.surface, ctx, w, h, ctx->palette, nullptr);
    const PntShapeProps props = tool.EffectiveProps();
    piece.texture = props.textureBitmap;
    if (f.member == Member::Line) Dib::CopyFromDC(&piece.surface, call.dc, 0, 0, w, h, out.left, out.top, ow, oh);
    piece.region = Build(&piece.surface, &props, f, box.left, box.top);
    if (!piece.region) return PNT_ERR_INVALID_PARAMETER;
    return ctx->Write(t, piece);
}

int RenderRect(VShape &tool, Member member, const RECT *rect, const PaintTarget &t)
{
    Figure f = {member, *rect, nullptr, 0};
    ShapeCall call;
    return Render(tool, f, t, call);
}

// The polygon and the Bezier work on a second copy of the points of their
// own, which moves into the shape surface's coordinates.
int RenderPoints(VShape &tool, Member member, const POINT *points, int count, const PaintTarget &t)
{
    ShapeCall call;
    call.points = static_cast<POINT *>(CoreAllocMemory(DWORD(count), sizeof(POINT), ZAR_HERE));
    if (!call.points) return PNT_ERR_PAINT_FAILED;
    CoreCopyMemory(call.points, points, DWORD(count) * sizeof(POINT));
    Figure f = {member, {0, 0, 0, 0}, call.points, count};
    return Render(tool, f, t, call);
}

} // namespace

int VShape::DrawLine(int x1, int y1, int x2, int y2, const PaintTarget &target)
{
    Figure f = {Member::Line, {x1, y1, x2, y2}, nullptr, 0};
    ShapeCall call;
    return Render(*this, f, target, call);
}

int VShape::DrawRectangle(const RECT *rect, const PaintTarget &target)
{
    return RenderRect(*this, Member::Rectangle, rect, target);
}

int VShape::DrawRoundRect(const RECT *rect, const PaintTarget &target)
{
    return RenderRect(*this, Member::RoundRect, rect, target);
}

int VShape::DrawEllipse(const RECT *rect, const PaintTarget &target)
{
    return RenderRect(*this, Member::Ellipse, rect, target);
}

// At least 4 points: a closed triangle repeats its first point.
int VShape::DrawPolygon(const POINT *points, int count, const PaintTarget &target)
{
    if (count < 4) return PNT_ERR_INVALID_PARAMETER;
    return RenderPoints(*this, Member::Polygon, points, count, target);
}

// 3n + 1 points (signed remainder, so a count of 0 fails).
int VShape::DrawPolyBezier(const POINT *points, int count, const PaintTarget &target)
{
    if ((count - 1) % 3 != 0) return PNT_ERR_INVALID_PARAMETER;
    return RenderPoints(*this, Member::Bezier, points, count, target);
}
