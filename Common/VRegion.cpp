// VRegion properties and the geometric regions.
//
// The target and the mapping of the caller's coordinates come from
// VPaint::Target (PaintTarget.h). On a bitmap the region is made in bitmap
// pixels; on a DC it is made in target pixels, then scaled by zoom / 100
// into the DC's pixels, so its edges fall on whole target pixels; with no
// target nothing is created, and that is a success.
// A returned region belongs to the caller; the caller's previous handle is
// overwritten, never read or deleted.
#include "VRegion.h"

#include "Probe.h"
#include "ToolProps.h"
#include "Zarview.h"

// The polygon bound the header promises is the display library's, and GDI's
// space is the one its converter takes.
static_assert(PNT_REGION_POLYGON_MAX_EDGE_ROWS == VIEW_POLYGON_MAX_EDGE_ROWS, "one polygon bound");
static_assert(kGdiCoordinateLimit == VIEW_COORDINATE_LIMIT, "one coordinate space");
static_assert(PNT_REGION_MAX_CORNER == VIEW_ROUNDRECT_MAX_CORNER, "one corner bound");

int VRegion::SetProps(VPaint *context, const RecordIn<PntRegionProps> &record)
{
    owner = context;
    if (record.Applies(region_field::upperTolerance)) props.upperTolerance = upperTolerance = record.r.upperTolerance;
    if (record.Applies(region_field::lowerTolerance)) props.lowerTolerance = lowerTolerance = record.r.lowerTolerance;
    if (record.Applies(region_field::cornerWidth)) props.cornerWidth = cornerWidth = record.r.cornerWidth;
    if (record.Applies(region_field::cornerHeight)) props.cornerHeight = cornerHeight = record.r.cornerHeight;
    if (record.Applies(region_field::gapSize)) {
        if (record.Refuses(region_field::gapSize, record.r.gapSize)) return PNT_FAILURE;
        props.gapSize = gapSize = record.r.gapSize;
    }
    if (record.Applies(region_field::grow)) {
        if (record.Refuses(region_field::grow, record.r.grow)) return PNT_FAILURE;
        props.grow = grow = record.r.grow;
    }
    if (record.Applies(region_field::referenceBitmap))
        props.referenceBitmap = referenceBitmap = record.r.referenceBitmap;
    if (record.Applies(region_field::alphaTolerance)) {
        if (record.Refuses(region_field::alphaTolerance, record.r.alphaTolerance)) return PNT_FAILURE;
        props.alphaTolerance = alphaTolerance = record.r.alphaTolerance;
        props.reserved3 = reserved3 = record.r.reserved3;
    }
    props.size = sizeof(PntRegionProps);
    props.mask = 0;
    return PNT_SUCCESS;
}

namespace {

// From target pixels to the DC's zoomed pixels; false (region unscaled)
// when the scaled region cannot be built.
bool ScaleRegionByZoom(const VPaint *ctx, HRGN *region)
{
    XFORM xform = {};
    xform.eM11 = xform.eM22 = FLOAT(ctx->zoom / 100.0);
    return TransformRegion(region, &xform) == 1;
}

// Hands a freshly created region to the caller: null (GDI refused) is a
// failure; on the DC path it is scaled first, and a scaled copy that cannot
// be built is -1 with a null handle (an unscaled region would lie in the
// wrong coordinates).
int Deliver(const VPaint *ctx, HRGN made, const PaintTarget &t, HRGN *region)
{
    if (!made) {
        *region = nullptr;
        return PNT_FAILURE;
    }
    if (t.OnDC() && !ScaleRegionByZoom(ctx, &made)) {
        CoreDeleteObject(made, ZAR_HERE);
        *region = nullptr;
        return PNT_ERR_FAILED;
    }
    *region = made;
    return PNT_SUCCESS;
}

// Caller coordinate c in target pixels (moved by offset, the target's own),
// or false when it lies beyond GDI's coordinate space there or, on the DC
// path, once scaled by the zoom: the platform's region code hangs or
// corrupts memory on such values, so they are refused as GDI would.
bool MapCoordinate(const PaintTarget &target, int c, int offset, int *out)
{
    // MulDiv gives -1 for a product beyond the int range, so the range is
    // judged on the exact product; the value is ToTarget's.
    LONGLONG scaled = LONGLONG(c) * target.scaleNum / target.scaleDen;
    if (scaled < -kGdiCoordinateLimit - 1 || scaled > kGdiCoordinateLimit + 1) return false;
    LONGLONG t = LONGLONG(target.ToTarget(c)) + offset;
    LONGLONG shown = target.OnDC() ? t * target.scaleDen / target.scaleNum : t;
    if (t < -kGdiCoordinateLimit || t > kGdiCoordinateLimit) return false;
    if (shown < -kGdiCoordinateLimit || shown > kGdiCoordinateLimit) return false;
    *out = int(t);
    return true;
}

enum BoxShape { kBoxRect, kBoxRoundRect, kBoxEllipse };

// The three box shapes share everything but the creator. The box is mapped
// member by member and not normalised: right < left is handed on. Round
// rectangles and ellipses are GDI's, scan-converted by the display library
// in exact arithmetic (wine's own overflows on large boxes and leaves rows
// of small ones uninitialised).
int BoxRegion(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region, BoxShape shape)
{
    if (!IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(rect, sizeof(RECT))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;

    int left, top, right, bottom;
    bool inSpace = MapCoordinate(t, rect->left, t.offset.x, &left) && MapCoordinate(t, rect->top, t.offset.y, &top) &&
                   MapCoordinate(t, rect->right, t.offset.x, &right) &&
                   MapCoordinate(t, rect->bottom, t.offset.y, &bottom);
    if (!inSpace || left == right || top == bottom) {
        *region = nullptr;
        return PNT_FAILURE;
    }

    HRGN made = nullptr;
    int built = 1;
    switch (shape) {
    case kBoxRect: made = CoreCreateRectRgn(left, top, right, bottom, ZAR_HERE); break;
    case kBoxRoundRect:
        built = ViewRegionFromRoundRect(left, top, right, bottom, ctx->region->cornerWidth, ctx->region->cornerHeight,
                                        &made);
        break;
    case kBoxEllipse: built = ViewRegionFromRoundRect(left, top, right, bottom, right - left, bottom - top, &made); break;
    }
    if (built < 0) {
        *region = nullptr;
        return PNT_ERR_FAILED;
    }
    return Deliver(ctx, made, t, region);
}

} // namespace

// V_PntRegionRect: the rectangle as a region. region receives the new
// region (the caller's to delete). 1; 0 for a zero-width or zero-height box
// after mapping, or one reaching beyond GDI's coordinate space (+-2^27,
// after mapping and, on the DC path, after zooming) (region set to null);
// -13 for an unusable region or rect.
int VRegion::RegionRect(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region)
{
    return BoxRegion(ctx, hdc, rect, region, kBoxRect);
}

// V_PntRegionRoundRect: as RegionRect, corners rounded by the tool's
// cornerWidth x cornerHeight (target pixels; GDI bounds them by the box),
// pixel for pixel CreateRoundRectRgn's region. Besides RegionRect's codes:
// 0 (region null) for corners more than PNT_REGION_MAX_CORNER pixels both
// wide and high; -1 (region null) when memory ran out.
int VRegion::RegionRoundRect(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region)
{
    return BoxRegion(ctx, hdc, rect, region, kBoxRoundRect);
}

// V_PntRegionEllipse: as RegionRect, the ellipse inscribed in the box,
// pixel for pixel CreateEllipticRgn's region; codes as RegionRoundRect's
// (the whole box is the corner).
int VRegion::RegionEllipse(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region)
{
    return BoxRegion(ctx, hdc, rect, region, kBoxEllipse);
}

// V_PntRegionPolygon: the polygon (winding fill) through count points,
// scan-converted by the display library pixel for pixel as CreatePolygonRgn
// would, in time that follows the rows its edges cross, not a power of the
// point count. 1, an empty region when the points enclose nothing; 0 when
// a point lies beyond GDI's coordinate space as RegionRect says (region
// set to null);
// -1 for a negative count, one whose buffer would not fit 32 bits, or no
// memory (handle untouched); -13 for an unusable region or points pointer,
// or a polygon whose edges cross more than PNT_REGION_POLYGON_MAX_EDGE_ROWS
// rows in all (handle untouched).
int VRegion::RegionPolygon(VPaint *ctx, HDC hdc, const POINT *points, int count, HRGN *region)
{
    if (!IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    if (count < 0 || unsigned(count) > 0xFFFFFFFFu / sizeof(POINT)) return PNT_ERR_FAILED;
    if (!IsReadable(points, UINT_PTR(count) * sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;

    // At least one element, so that an empty polygon is an empty region
    // rather than a failed zero-byte allocation.
    auto *mapped = static_cast<POINT *>(CoreAllocMemory(count ? DWORD(count) : 1, sizeof(POINT), ZAR_HERE));
    if (!mapped) return PNT_ERR_FAILED;
    bool inSpace = true;
    for (int i = 0; i < count && inSpace; ++i) {
        int x = 0, y = 0;
        inSpace = MapCoordinate(t, points[i].x, t.offset.x, &x) && MapCoordinate(t, points[i].y, t.offset.y, &y);
        mapped[i] = {x, y};
    }
    HRGN made = nullptr;
    int built = inSpace ? ViewRegionFromPolygon(mapped, count, WINDING, &made) : 0;
    CoreFreeMemory(mapped, ZAR_HERE);
    if (!inSpace) {
        *region = nullptr;
        return PNT_FAILURE;
    }
    if (built == 0) return PNT_ERR_INVALID_PARAMETER; // beyond the work bound
    if (built < 0) return PNT_ERR_FAILED;
    return Deliver(ctx, made, t, region);
}
