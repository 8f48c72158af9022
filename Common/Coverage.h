// Coverage — the exact area of filled outlines inside each pixel, 8 bits a
// pixel: what antialiased shapes and soft masks are made of.
//
// Pixel (x, y) is the unit square [x, x + 1] x [y, y + 1]. Outlines are
// closed polygons in two layers, each with its own fill rule; a point lies
// in a layer when the winding of that layer's outlines there passes the
// rule. The rasteriser gives, per pixel, the area of the union of both
// layers and the area of layer 1 alone.
//
// The method is the font rasterisers' signed-area accumulation over the
// boundary of the covered set, which is exact only where that boundary never
// overlaps itself. Pieces that overlap (a stroke made of one quadrilateral
// per segment and a wedge per join) would count twice, so every pixel row is
// first cut into strips at the edges' ends and crossings: inside a strip the
// edges keep their order, the set's boundary is found by walking the
// windings, and only those boundary edges are accumulated. So the areas are
// exact for any outlines, whatever their overlaps and fill rules. Only a
// row where too many edge pieces meet along x (above 4096 pairs plus 16 a
// piece: a long outline crossing itself, whose crossings grow with the
// square of its edges) is measured instead on 16 lines, each exact along
// x: within 1/32 of a pixel's area.
//
// Pure: no Win32 types, so it can be built and fuzzed natively.
#ifndef ZAR_COVERAGE_H
#define ZAR_COVERAGE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace coverage {

struct Point {
    double x, y;
};

enum class Rule { NonZero, EvenOdd };

class Area {
public:
    // One closed polygon (the last point joins the first) into layer 0 or 1.
    // Horizontal edges carry no area and are dropped. False when memory
    // ran out (the area is then unusable).
    bool AddPolygon(const Point *points, size_t count, int layer);
    bool Empty() const { return edges_.empty(); }
    // The box of every edge: floor of the least corner, ceiling of the
    // greatest; false when there is no edge.
    bool Bounds(int *left, int *top, int *right, int *bottom) const;
    void Clear() { edges_.clear(); }

    struct Edge {
        double x0, y0, x1, y1; // y0 < y1
        double slope;          // dx / dy
        int dir;               // +1 when the outline ran downwards
        int layer;
    };
    const std::vector<Edge> &Edges() const { return edges_; }

private:
    std::vector<Edge> edges_;
};

// Rasterises area onto a w x h grid whose pixel (0, 0) is the square at
// (originX, originY). all: the union's coverage, 0..255 per pixel (row
// stride w); layer1: layer 1's alone (may be null). False when memory ran
// out (nothing meaningful written).
bool Rasterise(const Area &area, Rule rule0, Rule rule1, double originX, double originY, int w, int h,
               uint8_t *all, uint8_t *layer1);

// The fast path for outlines that never overlap: each layer's edges
// accumulated as they stand, as font rasterisers do, the coverage of a
// pixel being the absolute accumulated area (clamped to 1). Exact only
// where each layer's winding is 0 or +-1 everywhere: the caller vouches for
// that. all: layer 0's coverage, layer1: layer 1's (may be null).
bool RasteriseSimple(const Area &area, double originX, double originY, int w, int h, uint8_t *all, uint8_t *layer1);

} // namespace coverage

#endif
