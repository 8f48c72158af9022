// DistanceTransform — exact Euclidean distances on a grid of cells, for
// growing, shrinking and feathering masks. Pure arithmetic on caller-owned
// memory: no allocation, no platform types, so it can be fuzzed natively.
//
// A mask is a grid of width x height cells kept as bits: bit x % 32 of word
// x / 32 of row y (rowWords 32-bit words a row) is cell (x, y); bits at and
// past width are ignored on input and written clear on output.
//
// The method is Felzenszwalb and Huttenlocher's: the squared distance
// D(x, y) = min over marked cells (x', y') of (x - x')^2 + (y - y')^2 is
// separable. A pass down each column gives g(x, y), the distance to the
// nearest marked cell of that column; a pass along each row then takes the
// lower envelope of the parabolas (x - x')^2 + g(x', y)^2. The envelope's
// breakpoints are worked out with integer separators (Meijster's), so
// every distance is exact, and each pass is linear in the number of cells.
//
// Every use here needs distances up to a limit R only (|grow| <= 64, half
// a feather). g is therefore capped at R + 1 and kept as a byte, and a cell
// farther than R from every marked cell reads as "far" (R^2 + 1). Cost per
// cell does not depend on R.
#ifndef ZAR_DISTANCE_TRANSFORM_H
#define ZAR_DISTANCE_TRANSFORM_H

#include <stddef.h>
#include <stdint.h>

namespace dt {

// The largest distance limit the transforms take.
constexpr int kMaxLimit = 254;

// A mask's rows, read-only.
struct BitRows {
    const uint32_t *bits;
    int width, height, rowWords;
    bool Get(int x, int y) const { return (bits[size_t(y) * rowWords + (x >> 5)] >> (x & 31)) & 1; }
};

// Bytes of scratch memory the transforms need for a grid of this size.
size_t ScratchBytes(int width, int height);

// For every row y, in increasing y, calls row(y, d) with d[x] the squared
// distance from cell (x, y) to the nearest cell whose bit equals `to`, or
// limit^2 + 1 when there is none within limit (0 <= limit <= kMaxLimit).
// Cells beyond the grid count as neither. scratch: ScratchBytes(width,
// height) bytes.
template <typename F> void SquaredDistances(const BitRows &mask, bool to, int limit, void *scratch, F row);

// The mask grown (r > 0) or shrunk (r < 0) by |r| <= kMaxLimit cells into
// out (same shape; may not be in): grown, a cell is set when its centre lies
// within r of a set cell's centre; shrunk, a set cell stays when no clear
// cell lies within |r| (cells beyond the grid are not clear: the grid's edge
// does not eat into the mask). r = 0 copies.
void Grow(const BitRows &in, int r, uint32_t *out, void *scratch);

// ---- implementation ------------------------------------------------------

namespace detail {
// Column pass: g[y * width + x] = min(distance to the nearest cell of
// column x whose bit equals to, cap).
void ColumnDistances(const BitRows &mask, bool to, uint8_t cap, uint8_t *g);
// Row pass over row y of the column distances g: d[x] = the lower envelope,
// or far where it exceeds limit^2. sites, bounds: width ints each.
void RowEnvelope(const BitRows &mask, bool to, int y, const uint8_t *g, int limit, int32_t *sites,
                 int32_t *bounds, int32_t *d);
} // namespace detail

template <typename F> void SquaredDistances(const BitRows &mask, bool to, int limit, void *scratch, F row)
{
    const int w = mask.width, h = mask.height;
    uint8_t *g = static_cast<uint8_t *>(scratch);
    int32_t *ints = reinterpret_cast<int32_t *>(g + ((size_t(w) * h + 15) & ~size_t(15)));
    detail::ColumnDistances(mask, to, uint8_t(limit + 1), g);
    for (int y = 0; y < h; ++y) {
        detail::RowEnvelope(mask, to, y, g + size_t(y) * w, limit, ints, ints + w, ints + 2 * size_t(w));
        row(y, static_cast<const int32_t *>(ints + 2 * size_t(w)));
    }
}

} // namespace dt

#endif
