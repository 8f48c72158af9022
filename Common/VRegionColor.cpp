// Colour-based regions: the area around a seed whose colours match the
// seed's (V_PntRegionSurface), the area around a seed up to a border colour
// (V_PntRegionBorder), and every pixel of a colour (V_PntRegionColor). The
// searches themselves are in ColorArea.cpp; here their selection becomes a
// GDI region, built from its runs row by row.
#include "ColorArea.h"
#include "Probe.h"
#include "RegionTree.h"
#include "Zarview.h"

namespace {

// Feeds rows of runs to the display library in bounded batches and merges the
// batch regions as a balanced tree, so memory stays small and no GDI call
// sees a large region built up piece by piece.
class RunRegion {
public:
    ~RunRegion()
    {
        if (runs_) CoreFreeMemory(runs_, ZAR_HERE);
    }
    bool Init()
    {
        runs_ = static_cast<LONG *>(CoreAllocMemory(kBatch * 3, sizeof(LONG), ZAR_HERE));
        return runs_ != nullptr;
    }
    void Add(LONG y, LONG x0, LONG x1)
    {
        LONG *r = runs_ + 3 * count_;
        r[0] = y;
        r[1] = x0;
        r[2] = x1;
        if (++count_ == kBatch) Flush();
    }
    // Batches end on row boundaries where they can, so that the library sees
    // whole bands.
    void EndRow()
    {
        if (count_ >= kBatch - kBatch / 8) Flush();
    }
    // The union of all runs; null when there were none or GDI failed.
    HRGN Finish()
    {
        Flush();
        HRGN result = tree_.Finish();
        if (result && (failed_ || pieces_ == 0)) {
            CoreDeleteObject(result, ZAR_HERE);
            result = nullptr;
        }
        return result;
    }

private:
    enum { kBatch = 16384 };
    void Flush()
    {
        if (!count_) return;
        HRGN piece = failed_ ? nullptr : ViewRegionFromRuns(runs_, count_);
        count_ = 0;
        if (!piece || !tree_.Add(piece)) {
            failed_ = true;
            return;
        }
        ++pieces_;
    }

    LONG *runs_ = nullptr;
    int count_ = 0;
    bool failed_ = false;
    int pieces_ = 0;
    TreeUnion tree_;
};

} // namespace

HRGN ColorAreaRegion(const ColorArea &area)
{
    if (!area.bits || area.Empty()) return nullptr;
    RunRegion builder;
    if (!builder.Init()) return nullptr;
    int from = area.box.left - area.left, to = area.box.right - area.left;
    for (int y = area.box.top - area.top; y < area.box.bottom - area.top; ++y) {
        LONG gy = area.top + y;
        ForEachRun(area.Row(y), from, to, [&](int x0, int x1) { builder.Add(gy, area.left + x0, area.left + x1); });
        builder.EndRow();
    }
    return builder.Finish();
}

// ---- Region builders -----------------------------------------------------

static int BuildRegion(int kind, const RECT *area, const VRegion *tolerances, HDC dc, POINT seed,
                       COLORREF colour, HRGN *result)
{
    *result = nullptr;
    ColorArea found;
    if (!FindColorArea(kind, area, tolerances, dc, seed, colour, &found)) return 0;
    *result = ColorAreaRegion(found);
    return *result ? 1 : 0;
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

int RegionFromColor(const RECT *area, const VRegion *tolerances, HDC dc, COLORREF colour, HRGN *result)
{
    POINT unused = {-1, -1};
    return BuildRegion(COLOR_AREA_COLOR, area, tolerances, dc, unused, colour, result);
}

// ---- Exports -------------------------------------------------------------

namespace {

// Where a region export reads: the target bitmap through the context's DC
// (seed moved by the offsets), or the host's DC within the DC extents (seed
// snapped to the zoom grid). False when there is neither.
struct RegionTarget {
    RECT area;
    POINT seed;
    HDC dc;
};

bool ChooseTarget(VPaint *ctx, HDC hdc, POINT seed, RegionTarget *t)
{
    POINT mapped = {ctx->ToTarget(seed.x), ctx->ToTarget(seed.y)};
    if (ctx->dc) {
        t->area = {0, 0, DisplayedWidth(ctx->bitmap), DisplayedHeight(ctx->bitmap)};
        t->seed = {mapped.x + ctx->offsetX, mapped.y + ctx->offsetY};
        t->dc = ctx->dc;
        return true;
    }
    if (hdc) {
        t->area = ctx->dcExtents;
        t->seed = {ctx->ToDisplay(mapped.x), ctx->ToDisplay(mapped.y)};
        t->dc = hdc;
        return true;
    }
    return false;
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
// seed outside the target.
int VRegion::RegionSurface(VPaint *ctx, HDC hdc, const POINT *seed, HRGN *region)
{
    if (!UsableRegionPointer(region)) return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(seed, sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    RegionTarget t;
    if (!ChooseTarget(ctx, hdc, *seed, &t)) return PNT_SUCCESS;
    if (!ctx->region) return PNT_ERR_INVALID_PARAMETER;
    return RegionFromSurface(&t.area, ctx->region, t.dc, t.seed, region) ? PNT_SUCCESS
                                                                          : PNT_ERR_INVALID_PARAMETER;
}

// V_PntRegionBorder: the region around seed bounded by pixels of the border
// colour (palette-mapped), within the tolerances. Results as RegionSurface.
int VRegion::RegionBorder(VPaint *ctx, HDC hdc, const POINT *seed, COLORREF border, HRGN *region)
{
    if (!UsableRegionPointer(region)) return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(seed, sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    if (ctx->palette) border = NearestPaletteColor(ctx->palette, border);
    RegionTarget t;
    if (!ChooseTarget(ctx, hdc, *seed, &t)) return PNT_SUCCESS;
    if (!ctx->region) return PNT_ERR_INVALID_PARAMETER;
    return RegionFromBorder(&t.area, t.seed, ctx->region, t.dc, border, region) ? PNT_SUCCESS
                                                                                 : PNT_ERR_INVALID_PARAMETER;
}

// V_PntRegionColor: every pixel of the target within the tolerances of the
// colour (palette-mapped), connected or not. 1 with a new region, or 1 and
// nothing done without a target; 0 with *region null when no pixel matches;
// -13 for an unusable region pointer.
int VRegion::RegionColor(VPaint *ctx, HDC hdc, COLORREF colour, HRGN *region)
{
    if (!UsableRegionPointer(region)) return PNT_ERR_INVALID_PARAMETER;
    if (ctx->palette) colour = NearestPaletteColor(ctx->palette, colour);
    RegionTarget t;
    if (!ChooseTarget(ctx, hdc, {0, 0}, &t)) return PNT_SUCCESS;
    if (!ctx->region) return PNT_FAILURE;
    return RegionFromColor(&t.area, ctx->region, t.dc, colour, region) ? PNT_SUCCESS : PNT_FAILURE;
}
