// Region transforms: TransformRegion and the host exports that move and
// scale a region about an anchor.
//
// GDI rebuilds a region under a world transform by mapping the four corners
// of every rectangle of its data, x' = floor(x*eM11 + y*eM21 + eDx + 0.5)
// (y' likewise with eM12, eM22, eDy), and OR-ing the polygons one by one,
// which costs the square of the rectangle count. For the transforms this
// library uses (translations and axis-aligned scales) every rectangle stays
// a rectangle, so the same corners are computed here and the rectangles are
// united by the display library's region builder; a whole-pixel
// translation is a plain offset of a copy. Both give exactly the region GDI
// would build. Other transforms go to GDI as they are.
#include "VRegion.h"

#include <math.h>

#include <initializer_list>

#include "Probe.h"
#include "Zarview.h"

namespace {

// GDI's rounding of a transformed coordinate. Values beyond the int range
// come out as the conversion instruction leaves them: INT_MIN.
LONG RoundLikeGdi(double value)
{
    // floor(value + 0.5) without the library call (four a rectangle): in
    // range the conversion truncates toward zero exactly, one less below 0.
    const double r = value + 0.5;
    if (!(r >= -2147483648.0 && r < 2147483648.0)) return LONG(0x80000000u);
    const LONG t = LONG(r);
    return double(t) > r ? t - 1 : t;
}

bool IsAxisAligned(const XFORM &f) { return f.eM12 == 0.0f && f.eM21 == 0.0f; }

bool InGdiSpace(LONGLONG c) { return c >= -kGdiCoordinateLimit && c <= kGdiCoordinateLimit; }

// A translation by whole pixels that keeps every coordinate inside GDI's
// space: GDI's corner mapping then adds exactly (eDx, eDy). (Beyond it the
// rectangle path refuses the region.)
bool WholeOffset(HRGN region, const XFORM &f, int *dx, int *dy)
{
    if (f.eM11 != 1.0f || f.eM22 != 1.0f || !IsAxisAligned(f)) return false;
    if (f.eDx != floorf(f.eDx) || f.eDy != floorf(f.eDy)) return false;
    if (fabsf(f.eDx) > 1073741824.0f || fabsf(f.eDy) > 1073741824.0f) return false;
    RECT box;
    if (GetRgnBox(region, &box) == ERROR) return false;
    long long ox = (long long)f.eDx, oy = (long long)f.eDy;
    if (!InGdiSpace(box.left + ox) || !InGdiSpace(box.right + ox) || !InGdiSpace(box.top + oy) ||
        !InGdiSpace(box.bottom + oy))
        return false;
    *dx = int(ox), *dy = int(oy);
    return true;
}

// Replaces *region by an offset copy; false (nothing changed) when GDI
// refuses the copy.
bool OffsetCopy(HRGN *region, int dx, int dy)
{
    HRGN copy = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    if (!copy) return false;
    if (CombineRgn(copy, *region, nullptr, RGN_COPY) == ERROR || OffsetRgn(copy, dx, dy) == ERROR) {
        CoreDeleteObject(copy, ZAR_HERE);
        return false;
    }
    CoreDeleteObject(*region, ZAR_HERE);
    *region = copy;
    return true;
}

// The region GDI builds from data under an axis-aligned transform: each
// rectangle's corners mapped, normalised, empty ones dropped, all united;
// null when a corner lands beyond GDI's coordinate space (GDI's region code
// is not given such values) or the region cannot be built.
HRGN MapRectangles(const RGNDATA *data, const XFORM &f)
{
    // Each axis maps monotonically, so the bounding box's corners are the
    // extremes of every mapped corner.
    const RECT &b = data->rdh.rcBound;
    for (double x : {double(b.left), double(b.right)})
        for (double y : {double(b.top), double(b.bottom)})
            if (!InGdiSpace(RoundLikeGdi(x * f.eM11 + f.eDx)) || !InGdiSpace(RoundLikeGdi(y * f.eM22 + f.eDy)))
                return nullptr;
    ViewRegionBuilder *builder = ViewBeginRegion();
    if (!builder) return nullptr;
    const RECT *r = reinterpret_cast<const RECT *>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i, ++r) {
        double l = r->left, t = r->top, rt = r->right, b = r->bottom;
        LONG x0 = RoundLikeGdi(l * f.eM11 + t * f.eM21 + f.eDx);
        LONG y0 = RoundLikeGdi(l * f.eM12 + t * f.eM22 + f.eDy);
        LONG x1 = RoundLikeGdi(rt * f.eM11 + b * f.eM21 + f.eDx);
        LONG y1 = RoundLikeGdi(rt * f.eM12 + b * f.eM22 + f.eDy);
        if (x0 == x1 || y0 == y1) continue;
        RECT mapped = {x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
        if (!ViewAddRegionRect(builder, &mapped)) break; // failed: Finish gives null
    }
    return ViewFinishRegion(builder);
}

} // namespace

// Rebuilds *region from its data under xform; the old region is deleted and
// the new one stored in its place. 1; 0 with the region unchanged when its
// data cannot be read or buffered or the new region cannot be built (memory
// or GDI ran out): a failure is never a success with a lost region.
int TransformRegion(HRGN *region, const XFORM *xform)
{
    if (!region || !*region || !xform) return 0;
    int dx, dy;
    if (WholeOffset(*region, *xform, &dx, &dy) && OffsetCopy(region, dx, dy)) return 1;

    DWORD size = GetRegionData(*region, 0, nullptr);
    if (size == 0) return 0;
    auto *data = static_cast<RGNDATA *>(CoreAllocMemory(size, 1, ZAR_HERE));
    if (!data) return 0;
    if (GetRegionData(*region, size, data) == 0) {
        CoreFreeMemory(data, ZAR_HERE);
        return 0;
    }
    HRGN made = IsAxisAligned(*xform) ? MapRectangles(data, *xform)
                                      : CoreExtCreateRegion(xform, size, data, ZAR_HERE);
    CoreFreeMemory(data, ZAR_HERE);
    if (!made) return 0; // could not be built: the caller keeps the old region
    CoreDeleteObject(*region, ZAR_HERE);
    *region = made;
    return 1;
}

// V_PntRegionTranslate: moves the caller's region by (dx, dy), replacing
// its handle (the old region is deleted). 1; -13 for an unusable region
// pointer; -1 for a null region or a move that could not be built (the
// caller's region then stays as it was).
int VRegion::Translate(int dx, int dy, HRGN *region)
{
    if (!IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    if (!*region) return PNT_ERR_FAILED;
    XFORM xform = {1.0f, 0.0f, 0.0f, 1.0f, FLOAT(dx), FLOAT(dy)};
    return TransformRegion(region, &xform) == 1 ? PNT_SUCCESS : PNT_ERR_FAILED;
}

// Shift that brings the anchored edge (or centre) of the scaled box back to
// where it was in the old one; false for an anchor group that is not
// exactly one of its three bits. Centres use half sizes truncated to zero.
static bool AnchorShift(int group, int low, int high, LONG lo0, LONG hi0, LONG lo1, LONG hi1, int *shift)
{
    long long d;
    if (group == low) d = (long long)lo1 - lo0;
    else if (group == 2 * low) d = ((long long)lo1 + ((long long)hi1 - lo1) / 2) - ((long long)lo0 + ((long long)hi0 - lo0) / 2);
    else if (group == high) d = (long long)hi1 - hi0;
    else return false;
    *shift = int(d);
    return true;
}

// V_PntRegionScale: scales the caller's region by xPercent / yPercent about
// the origin, then moves it so that the anchored edges or centres of its
// bounding box stay in place. 1; -13 for an unusable region pointer; -1 for
// a null region, a scaled region that cannot be built (the caller's region
// stays as it was), or an invalid anchor — checked after scaling, so the
// caller then holds the region scaled about the origin.
int VRegion::Scale(int xPercent, int yPercent, int anchor, HRGN *region)
{
    if (!IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    if (!*region) return PNT_ERR_FAILED;
    RECT box0 = {};
    GetRgnBox(*region, &box0);
    XFORM xform = {FLOAT(xPercent / 100.0), 0.0f, 0.0f, FLOAT(yPercent / 100.0), 0.0f, 0.0f};
    if (TransformRegion(region, &xform) != 1) return PNT_ERR_FAILED;
    RECT box1 = {};
    if (*region) GetRgnBox(*region, &box1);

    int dx, dy;
    if (!AnchorShift(anchor & 0x7, PNT_SCALE_ANCHOR_LEFT, PNT_SCALE_ANCHOR_RIGHT, box0.left, box0.right,
                     box1.left, box1.right, &dx))
        return PNT_ERR_FAILED;
    if (!AnchorShift(anchor & 0x38, PNT_SCALE_ANCHOR_TOP, PNT_SCALE_ANCHOR_BOTTOM, box0.top, box0.bottom,
                     box1.top, box1.bottom, &dy))
        return PNT_ERR_FAILED;
    if (*region) OffsetRgn(*region, -dx, -dy);
    return PNT_SUCCESS;
}
