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

int VRegion::SetProps(VPaint *context, const PntRegionProps *record)
{
    if (!IsReadable(record, sizeof(PntRegionProps))) return PNT_ERR_INVALID_PARAMETER;
    owner = context;
    const DWORD m = record->mask;
    if (Applies(m, PNT_REGION_MASK_UPPER_TOLERANCE)) props.upperTolerance = upperTolerance = record->upperTolerance;
    if (Applies(m, PNT_REGION_MASK_LOWER_TOLERANCE)) props.lowerTolerance = lowerTolerance = record->lowerTolerance;
    if (Applies(m, PNT_REGION_MASK_CORNER_WIDTH)) props.cornerWidth = cornerWidth = record->cornerWidth;
    if (Applies(m, PNT_REGION_MASK_CORNER_HEIGHT)) props.cornerHeight = cornerHeight = record->cornerHeight;
    props.size = sizeof(PntRegionProps);
    props.mask = 0;
    return PNT_SUCCESS;
}

namespace {

// From target pixels to the DC's zoomed pixels. A region that cannot be
// buffered stays unscaled; one GDI refuses comes back null.
void ScaleRegionByZoom(const VPaint *ctx, HRGN *region)
{
    XFORM xform = {};
    xform.eM11 = xform.eM22 = FLOAT(ctx->zoom / 100.0);
    TransformRegion(region, &xform);
}

// Hands a freshly created region to the caller: null (GDI refused) is a
// failure; on the DC path it is scaled first, and a refusal of the scaled
// copy still counts as success with a null handle.
int Deliver(const VPaint *ctx, HRGN made, const PaintTarget &t, HRGN *region)
{
    if (!made) {
        *region = nullptr;
        return PNT_FAILURE;
    }
    if (t.OnDC()) ScaleRegionByZoom(ctx, &made);
    *region = made;
    return PNT_SUCCESS;
}

enum BoxShape { kBoxRect, kBoxRoundRect, kBoxEllipse };

// The three box shapes share everything but the GDI creator. The box is
// mapped member by member and not normalised: right < left is handed on.
int BoxRegion(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region, BoxShape shape)
{
    if (!IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(rect, sizeof(RECT))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;

    const RECT box = t.Map(*rect);
    const int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
    if (left == right || top == bottom) {
        *region = nullptr;
        return PNT_FAILURE;
    }

    HRGN made = nullptr;
    switch (shape) {
    case kBoxRect: made = CoreCreateRectRgn(left, top, right, bottom, ZAR_HERE); break;
    case kBoxRoundRect: {
        made = CoreCreateRoundRectRgn(left, top, right, bottom, ctx->region->cornerWidth,
                                      ctx->region->cornerHeight, ZAR_HERE);
        break;
    }
    case kBoxEllipse: made = CoreCreateEllipticRgn(left, top, right, bottom, ZAR_HERE); break;
    }
    return Deliver(ctx, made, t, region);
}

} // namespace

// V_PntRegionRect: the rectangle as a region. region receives the new
// region (the caller's to delete). 1; 0 for a zero-width or zero-height box
// after mapping (region set to null); -13 for an unusable region or rect.
int VRegion::RegionRect(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region)
{
    return BoxRegion(ctx, hdc, rect, region, kBoxRect);
}

// V_PntRegionRoundRect: as RegionRect, corners rounded by the tool's
// cornerWidth x cornerHeight (target pixels).
int VRegion::RegionRoundRect(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region)
{
    return BoxRegion(ctx, hdc, rect, region, kBoxRoundRect);
}

// V_PntRegionEllipse: as RegionRect, the ellipse inscribed in the box.
int VRegion::RegionEllipse(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region)
{
    return BoxRegion(ctx, hdc, rect, region, kBoxEllipse);
}

// V_PntRegionPolygon: the polygon (winding fill) through count points.
// 1; 0 when GDI makes no region of the points (region set to null); -1 for a
// negative count, one whose buffer would not fit 32 bits, or no memory;
// -13 for an unusable region or points pointer. GDI alone decides whether
// the points enclose anything.
int VRegion::RegionPolygon(VPaint *ctx, HDC hdc, const POINT *points, int count, HRGN *region)
{
    if (!IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    if (count < 0 || unsigned(count) > 0xFFFFFFFFu / sizeof(POINT)) return PNT_ERR_FAILED;
    if (!IsReadable(points, UINT_PTR(count) * sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;

    // At least one element, so that an empty polygon is GDI's verdict rather
    // than a failed zero-byte allocation.
    auto *mapped = static_cast<POINT *>(CoreAllocMemory(count ? DWORD(count) : 1, sizeof(POINT), ZAR_HERE));
    if (!mapped) return PNT_ERR_FAILED;
    for (int i = 0; i < count; ++i) mapped[i] = t.Map(points[i].x, points[i].y);
    HRGN made = CoreCreatePolygonRgn(mapped, count, WINDING, ZAR_HERE);
    CoreFreeMemory(mapped, ZAR_HERE);
    return Deliver(ctx, made, t, region);
}
