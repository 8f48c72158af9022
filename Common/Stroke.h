// Stroke — outlines for the coverage rasteriser (Coverage.h): curves
// flattened into polylines, and a pen's stroke of a polyline as convex
// pieces (one quadrilateral per segment, a wedge per join, a cap per end),
// dashes included. The pieces overlap; the rasteriser's union makes them
// one shape, so no piece needs to know its neighbours.
//
// Pure: no Win32 types.
#ifndef ZAR_STROKE_H
#define ZAR_STROKE_H

#include <vector>

#include "Coverage.h"

namespace coverage {

// How far a flattened curve may stray from the true one, in pixels: well
// below what one 8-bit step of coverage measures.
const double kFlatness = 0.004;

enum class Cap { Round, Square, Flat };
enum class Join { Round, Bevel, Miter };

struct Pen {
    double width;
    Cap cap;
    Join join;
    double miterLimit; // miter length over width, beyond which a join bevels
};

// Dashes are cut by the flattened length, which falls short of the curve's
// by about a third of the flatness per unit of radius; a dashed curve is
// flattened this much finer, so that its dashes end within 1/1000 pixel of
// where the true curve's would.
const double kDashedFlatness = kFlatness / 16;

// Appends the cubic from p0 (not appended) through c1, c2 to p3.
void FlattenCubic(std::vector<Point> &out, Point p0, Point c1, Point c2, Point p3, double flatness = kFlatness);
// Appends the arc of the ellipse centred at c with radii rx, ry from angle
// a0 to a1 (radians, y down; both ends appended).
void FlattenArc(std::vector<Point> &out, Point c, double rx, double ry, double a0, double a1,
                double flatness = kFlatness);

// Strokes one open figure (a polyline) with pen into layer of area; dash:
// on and off lengths, alternating from an on length, restarting at the
// figure's start (null or 0 entries: solid). False when memory ran out.
bool StrokeFigure(Area &area, const Point *points, size_t count, const Pen &pen, const double *dash, int dashCount,
                  int layer);

} // namespace coverage

#endif
