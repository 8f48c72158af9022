// SmoothShape — the antialiased shape: the six figures as outlines for the
// coverage rasteriser (interior in layer 0, border pieces in layer 1), and
// the shape painted on its surface with the coverage it writes through.
//
// Geometry: a coordinate names a pixel's centre, so pixel (x, y) is the
// square from (x - 0.5, y - 0.5) to (x + 0.5, y + 0.5), and a border of odd
// width on integer coordinates covers whole pixels. The border is the pen's
// stroke centred on the outline (round, square or flat caps; round, bevel
// or miter joins, miter limit 10), figure by figure as the aliased builders
// trace it (DibShapes.cpp), dashes restarting where theirs do; the interior
// is the outline filled (the polygon by the alternate rule, the others by
// winding). Curves are exact: the ellipse and the round rectangle's corners
// are true elliptic arcs, the Bezier the true cubic.
#ifndef ZAR_SMOOTH_SHAPE_H
#define ZAR_SMOOTH_SHAPE_H

#include "Coverage.h"
#include "Dib.h"
#include "Zarview.h"

enum class SmoothKind { Line, Rectangle, RoundRect, Ellipse, Polygon, Bezier };

struct SmoothFigure {
    SmoothKind kind;
    RECT rect;           // line: x1, y1, x2, y2; the rectangle kinds: l, t, r, b (normalised)
    const POINT *points; // polygon, Bezier
    int count;
};

// The figure's outlines into area (coordinates as given); *interiorRule the
// rule of layer 0. With *simple set, the outlines never overlap and layer 0
// is the whole shape's outline, layer 1 the border's, for the rasteriser's
// fast path (coverage::RasteriseSimple): a solid ellipse border thinner
// than the ellipse's tightest curve is the ring between its two offset
// curves. False when memory ran out.
bool SmoothOutlines(coverage::Area &area, const SmoothFigure &f, const PntShapeProps &props,
                    coverage::Rule *interiorRule, bool *simple);
// The coverage of area as SmoothOutlines made it: all (the union) and
// layer1 (the border alone, may be null), w x h from pixel (x0, y0).
bool RasteriseShape(const coverage::Area &area, coverage::Rule interiorRule, bool simple, int x0, int y0, int w,
                    int h, BYTE *all, BYTE *layer1);

// Paints the shape of area on surface, whose pixel (0, 0) is pixel (x0, y0)
// of area's coordinates: the interior by interiorStyle, the border brush
// over it weighed by the border's share of each pixel. *coverage: the
// union's coverage, one byte a pixel, rows of the surface's width (tracked,
// the caller's); *region: the surface's rectangle, which the coverage
// weighs (tracked, the caller's).
// False when nothing is covered or something could not be made.
bool PaintSmoothShape(Dib *surface, const PntShapeProps &props, const coverage::Area &area,
                      coverage::Rule interiorRule, bool simple, int x0, int y0, BYTE **coverage, HRGN *region);

// The pixels of a coverage map (w x h bytes, row stride w) at threshold or
// more, moved by (dx, dy), as a new tracked region (empty when none), or
// null when it could not be made.
HRGN RegionOfCoverage(const BYTE *bits, int w, int h, int threshold, int dx, int dy);
// One row of that: the runs of row (w bytes) at threshold or more, as row y
// of builder, moved by dx.
void AddCoverageRow(ViewRegionBuilder *builder, const BYTE *row, int w, int threshold, LONG y, LONG dx);

#endif
