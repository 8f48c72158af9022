// The draw-shape fronts: V_PntDrawShapeLine, V_PntDrawShapeRectangle,
// V_PntDrawShapeRoundRect, V_PntDrawShapeEllipse, V_PntDrawShapePolygon and
// V_PntDrawShapePolyBezier reach these after the handle check (the frame
// keeps the call's HDC as displayDC meanwhile).
//
// Each front, in this order: checks what it can before mapping (equal line
// end points, an unusable or empty rectangle, which it normalises in place
// for the caller), chooses the target (VPaint::Target), maps every caller
// coordinate with it (x 100 / zoom, plus the offsets on a bitmap target;
// for a polygon or Bezier in a tracked copy of the points), refuses
// coordinates beyond GDI's space, and hands over to the shape tool's
// operation (VShapeRender.cpp) with the target: drawing DC, kind, and the
// texture anchor (the offsets on a DC target, (0, 0) on a bitmap).
#include "Probe.h"
#include "VShape.h"

namespace {

// Swaps the sides of a rectangle given right to left or bottom to top.
// Writes only when a swap is needed, so a read-only normalised RECT is fine.
bool NormaliseInPlace(RECT *rect)
{
    RECT r = *rect;
    if (r.right >= r.left && r.bottom >= r.top) return true;
    if (!IsWritable(rect, sizeof(RECT))) return false;
    if (r.right < r.left) {
        rect->left = r.right;
        rect->right = r.left;
    }
    if (r.bottom < r.top) {
        rect->top = r.bottom;
        rect->bottom = r.top;
    }
    return true;
}

// The common front of the three rectangle kinds.
template <typename Operation> int RectangleFront(VPaint *ctx, HDC hdc, RECT *rect, Operation operation)
{
    if (!IsReadable(rect, sizeof(RECT)) || !NormaliseInPlace(rect)) return PNT_ERR_INVALID_PARAMETER;
    if (rect->left == rect->right || rect->top == rect->bottom) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_ERR_PAINT_FAILED;
    if (!t.MapsIntoGdiSpace(rect->left, rect->top) || !t.MapsIntoGdiSpace(rect->right, rect->bottom))
        return PNT_ERR_INVALID_PARAMETER;
    const RECT mapped = t.Map(*rect);
    return operation(&mapped, t);
}

// Owns the front's copy of the points (tracked memory) for one call.
struct PointCopy {
    POINT *points = nullptr;
    ~PointCopy()
    {
        if (points) CoreFreeMemory(points, ZAR_HERE);
    }
};

// The common front of the polygon and the Bezier: the points copied (a
// count from 0x20000000 up, compared unsigned, would not fit in 32 bits of
// bytes and is refused like a failed allocation; so is a negative one) and
// mapped in the copy.
template <typename Operation>
int PointsFront(VPaint *ctx, HDC hdc, const POINT *points, int count, Operation operation)
{
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_ERR_PAINT_FAILED;
    if (DWORD(count) >= 0x20000000u) return PNT_ERR_FAILED;
    PointCopy copy;
    // One element more than needed, so that a count of 0 still allocates.
    copy.points = static_cast<POINT *>(CoreAllocMemory(DWORD(count) + 1, sizeof(POINT), ZAR_HERE));
    if (!copy.points) return PNT_ERR_FAILED;
    // Every byte the copy reads is probed first.
    if (count > 0 && !IsReadable(points, DWORD(count) * sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    for (int i = 0; i < count; ++i) {
        if (!t.MapsIntoGdiSpace(points[i].x, points[i].y)) return PNT_ERR_INVALID_PARAMETER;
        copy.points[i] = t.Map(points[i].x, points[i].y);
    }
    return operation(copy.points, count, t);
}

} // namespace

// V_PntDrawShapeLine: a line from (x1, y1) to (x2, y2), display coordinates.
// 1; -13 equal end points or nothing visible; -600 no target.
int VPaint::DrawShapeLine(HDC hdc, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = Target(hdc);
    if (!t.Exists()) return PNT_ERR_PAINT_FAILED;
    if (!t.MapsIntoGdiSpace(x1, y1) || !t.MapsIntoGdiSpace(x2, y2)) return PNT_ERR_INVALID_PARAMETER;
    const POINT a = t.Map(x1, y1), b = t.Map(x2, y2);
    return shape->DrawLine(a.x, a.y, b.x, b.y, t);
}

// V_PntDrawShapeRectangle: the rectangle, normalised in place for the
// caller. 1; -13 unreadable, zero width or height, or nothing visible; -600
// no target.
int VPaint::DrawShapeRectangle(HDC hdc, RECT *rect)
{
    return RectangleFront(this, hdc, rect,
                          [&](const RECT *r, const PaintTarget &t) { return shape->DrawRectangle(r, t); });
}

// V_PntDrawShapeRoundRect: as the rectangle, with the shape's corners.
int VPaint::DrawShapeRoundRect(HDC hdc, RECT *rect)
{
    return RectangleFront(this, hdc, rect,
                          [&](const RECT *r, const PaintTarget &t) { return shape->DrawRoundRect(r, t); });
}

// V_PntDrawShapeEllipse: the ellipse inscribed in the rectangle, which is
// normalised in place for the caller. Results as the rectangle.
int VPaint::DrawShapeEllipse(HDC hdc, RECT *rect)
{
    return RectangleFront(this, hdc, rect,
                          [&](const RECT *r, const PaintTarget &t) { return shape->DrawEllipse(r, t); });
}

// V_PntDrawShapePolygon: the closed polygon through count points (at least
// 4; close a triangle by repeating its first point). 1; -13 unreadable
// points, fewer than 4, or nothing visible; -1 negative or huge count, or
// no memory for the copy; -600 no target.
int VPaint::DrawShapePolygon(HDC hdc, const POINT *points, int count)
{
    return PointsFront(this, hdc, points, count,
                       [&](const POINT *p, int n, const PaintTarget &t) { return shape->DrawPolygon(p, n, t); });
}

// V_PntDrawShapePolyBezier: cubic segments through 3n + 1 points. Results
// as the polygon; a count that is not 3n + 1 gives -13.
int VPaint::DrawShapePolyBezier(HDC hdc, const POINT *points, int count)
{
    return PointsFront(this, hdc, points, count,
                       [&](const POINT *p, int n, const PaintTarget &t) { return shape->DrawPolyBezier(p, n, t); });
}
