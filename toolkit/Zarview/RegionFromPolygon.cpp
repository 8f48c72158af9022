// ViewRegionFromPolygon: GDI's polygon region, scan-converted here in time
// that follows the work (edge rows and the region's rectangles), not the
// square of the point count as wine's CreatePolygonRgn does with many
// crossing edges.
//
// The scan and GDI's pixel rule it follows: PolygonScan.h.
#include "PolygonScan.h"
#include "ViewInternal.h"

namespace {

// The rows the edges cross, summed: the scan's work.
LONGLONG EdgeRows(const POINT *p, int count)
{
    LONGLONG rows = 0;
    for (int i = 0; i < count; ++i) {
        LONG d = p[i].y - p[i + 1 < count ? i + 1 : 0].y;
        rows += d < 0 ? -LONGLONG(d) : LONGLONG(d);
    }
    return rows;
}

bool InViewSpace(const POINT &p)
{
    return p.x >= -VIEW_COORDINATE_LIMIT && p.x <= VIEW_COORDINATE_LIMIT && p.y >= -VIEW_COORDINATE_LIMIT &&
           p.y <= VIEW_COORDINATE_LIMIT;
}

} // namespace

int WINAPI ViewRegionFromPolygon(const POINT *points, int count, int fillMode, HRGN *out)
{
    if (!view::Writable(out, sizeof(HRGN))) return 0;
    *out = nullptr;
    if (count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return 0;
    if (count > 0 && (unsigned(count) > 0x7FFFFFFFu / sizeof(POINT) ||
                      !view::Readable(points, UINT_PTR(count) * sizeof(POINT))))
        return 0;
    for (int i = 0; i < count; ++i)
        if (!InViewSpace(points[i])) return 0;
    if (EdgeRows(points, count) > VIEW_POLYGON_MAX_EDGE_ROWS) return 0;

    view::RegionBuilder builder;
    view::PolygonScan<LONG, POINT, view::Buffer> scan(fillMode == ALTERNATE);
    if (!builder.Ready() || !scan.Edges(points, count) || !scan.Scan(builder)) return -1;
    *out = builder.Finish();
    return *out ? 1 : -1;
}
