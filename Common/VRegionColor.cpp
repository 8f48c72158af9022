// Colour-based regions: the area around a seed whose colours match the
// seed's (V_PntRegionSurface), the area around a seed up to a border colour
// (V_PntRegionBorder), and every pixel of a colour (V_PntRegionColor). The
// searches themselves are in ColorArea.cpp; here their selection becomes a
// GDI region, built from its runs row by row.
#include "AreaSteps.h"
#include "ColorArea.h"
#include "Probe.h"
#include "Zarview.h"

// The runs of every selected row, fed to the display library's region
// builder.
HRGN ColorAreaRegion(const ColorArea &area)
{
    if (!area.bits || area.Empty()) return nullptr;
    ViewRegionBuilder *builder = ViewBeginRegion();
    if (!builder) return nullptr;
    int from = area.box.left - area.left, to = area.box.right - area.left;
    for (int y = area.box.top - area.top; y < area.box.bottom - area.top; ++y) {
        LONG gy = area.top + y;
        ForEachRun(area.Row(y), from, to,
                   [&](int x0, int x1) { ViewAddRegionRun(builder, gy, area.left + x0, area.left + x1); });
    }
    return ViewFinishRegion(builder);
}

// ---- Region builders -----------------------------------------------------

// 1 with the region, 0 when nothing was found, PNT_ERR_FAILED when the
// search or the region could not be built: running out is not absence;
// PNT_ERR_BAD_BITMAP for a reference picture that does not fit the target.
// The tool's grow (or shrink) is plain geometry here: a selection has no
// paint to spare.
static int BuildRegion(int kind, const RECT *area, const VRegion *tolerances, HDC dc, POINT seed,
                       COLORREF color, HRGN *result)
{
    *result = nullptr;
    ColorSearch search;
    search.kind = kind;
    search.ctx = tolerances->owner;
    search.dc = dc;
    search.area = *area;
    search.seed = seed;
    search.color = color;
    search.upperTolerance = tolerances->upperTolerance;
    search.lowerTolerance = tolerances->lowerTolerance;
    search.alphaTolerance = tolerances->alphaTolerance;
    // Target pixels; a host DC is read at display scale.
    const VPaint *ctx = tolerances->owner;
    search.gap = ctx && dc != ctx->dc ? ScaleCoordinate(tolerances->gapSize, ctx->scaleDen, ctx->scaleNum)
                                      : tolerances->gapSize;
    if (tolerances->referenceBitmap) {
        if (!ReferenceFits(search.ctx, dc, tolerances->referenceBitmap)) return PNT_ERR_BAD_BITMAP;
        search.source = tolerances->referenceBitmap;
    }
    ColorArea found;
    int searched = FindColorArea(search, &found);
    if (searched != 1) return searched;
    Crew crew(tolerances->grow ? BandsFor(size_t(found.width) * found.height) : 1);
    if (!GrowArea(&found, tolerances->grow, &crew)) return PNT_ERR_FAILED;
    if (found.Empty()) return 0;
    *result = ColorAreaRegion(found);
    return *result ? 1 : PNT_ERR_FAILED;
}

int RegionFromSurface(const RECT *area, const VRegion *tolerances, HDC dc, POINT seed, HRGN *result)
{
    return BuildRegion(COLOR_AREA_SURFACE, area, tolerances, dc, seed, 0, result);
}

int RegionFromBorder(const RECT *area, POINT seed, const VRegion *tolerances, HDC dc, COLORREF border,
                     HRGN *result)
{
    return BuildRegion(COLOR_AREA_BORDER, area, tolerances, dc, seed, border, result);
}

int RegionFromColor(const RECT *area, const VRegion *tolerances, HDC dc, COLORREF color, HRGN *result)
{
    POINT unused = {-1, -1};
    return BuildRegion(COLOR_AREA_COLOR, area, tolerances, dc, unused, color, result);
}

// ---- Exports -------------------------------------------------------------

namespace {

// An export's result from a builder's: 1 stays, "nothing found" is the
// export's own code, and a region that could not be built PNT_ERR_FAILED.
int Result(int built, int none)
{
    if (built == 1) return PNT_SUCCESS;
    if (built == PNT_ERR_BAD_BITMAP) return built;
    return built == 0 ? none : PNT_ERR_FAILED;
}

// The host's region variable: it is written, so it must be writable as well
// as readable.
bool UsableRegionPointer(HRGN *region)
{
    return IsReadable(region, sizeof(HRGN)) && IsWritable(region, sizeof(HRGN));
}

} // namespace

// V_PntRegionSurface: the region around seed (display coordinates) whose
// colours match the colour under it, within the region tool's tolerances.
// 1 with a new region in *region (the caller deletes it), or 1 and nothing
// done without a target; -13 for an unusable region or seed pointer, or a
// seed outside the target; -1 (*region null) when the search or the region
// cannot be built (memory or GDI ran out).
int VRegion::RegionSurface(VPaint *ctx, HDC hdc, const POINT *seed, HRGN *region)
{
    if (!UsableRegionPointer(region)) return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(seed, sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    return Result(RegionFromSurface(&t.area, ctx->region, t.dc, t.SnapToDC(seed->x, seed->y), region),
                  PNT_ERR_INVALID_PARAMETER);
}

// V_PntRegionBorder: the region around seed bounded by pixels of the border
// colour (palette-mapped), within the tolerances. Results as RegionSurface.
int VRegion::RegionBorder(VPaint *ctx, HDC hdc, const POINT *seed, COLORREF border, HRGN *region)
{
    if (!UsableRegionPointer(region)) return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(seed, sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    if (ctx->palette) border = NearestPaletteColor(ctx->palette, border);
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    return Result(RegionFromBorder(&t.area, t.SnapToDC(seed->x, seed->y), ctx->region, t.dc, border, region),
                  PNT_ERR_INVALID_PARAMETER);
}

// V_PntRegionColor: every pixel of the target within the tolerances of the
// colour (palette-mapped), connected or not. 1 with a new region, or 1 and
// nothing done without a target; 0 with *region null when no pixel matches;
// -1 with *region null when the region cannot be built; -13 for an unusable
// region pointer.
int VRegion::RegionColor(VPaint *ctx, HDC hdc, COLORREF color, HRGN *region)
{
    if (!UsableRegionPointer(region)) return PNT_ERR_INVALID_PARAMETER;
    if (ctx->palette) color = NearestPaletteColor(ctx->palette, color);
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    return Result(RegionFromColor(&t.area, ctx->region, t.dc, color, region), PNT_FAILURE);
}
