// DistanceTransform — exact Euclidean distances on a grid of cells, for
// growing, shrinking and feathering masks: the line-art fills' masks, kept
// as bits, and the soft masks, kept as bytes (a cell set from 128 up). Pure
// arithmetic on caller-owned memory: no allocation, no platform types, so
// it can be fuzzed natively.
//
// The method is Felzenszwalb and Huttenlocher's: the squared distance
// D(x, y) = min over source cells (x', y') of (x - x')^2 + (y - y')^2 is
// separable. A pass down each column gives g(x, y), the distance to the
// nearest source cell of that column; a pass along each row then takes the
// lower envelope of the parabolas (x - x')^2 + g(x', y)^2. The envelope's
// breakpoints are worked out with integer separators (Meijster's), so
// every distance is exact, and each pass is linear in the number of cells.
//
// Every use needs distances up to a limit R only (a grow's radius, a
// feather's reach). g is therefore capped at R + 1, and a cell farther than
// R from every source reads as "far" (R^2 + 1). Cost per cell does not
// depend on R.
#ifndef ZAR_DISTANCE_TRANSFORM_H
#define ZAR_DISTANCE_TRANSFORM_H

#include <stddef.h>
#include <stdint.h>

namespace dt {

// A grid of cells kept as bits: bit x % 32 of word x / 32 of row y
// (rowWords 32-bit words a row) is cell (x, y); bits at and past width are
// ignored on input.
struct BitRows {
    const uint32_t *bits;
    int width, height, rowWords;
    bool Get(int x, int y) const { return (bits[size_t(y) * rowWords + (x >> 5)] >> (x & 31)) & 1; }
    // Cells 32 i to 32 i + 31 of row y, as bits (those past width arbitrary).
    uint32_t Word(int i, int y) const { return bits[size_t(y) * rowWords + i]; }
};

// A grid of cells kept as bytes, a row of width after another: a cell is
// set when its byte is 128 or more (a soft mask's selection).
struct ByteRows {
    const uint8_t *bytes;
    int width, height;
    bool Get(int x, int y) const { return bytes[size_t(y) * width + x] >= 128; }
    uint32_t Word(int i, int y) const;
};

// What a pass measures each cell's distance to.
enum Side {
    kToSet,   // the nearest set cell (set cells read 0)
    kToClear, // the nearest clear cell (clear cells read 0)
    kToOther, // the nearest cell of the other kind, whichever the cell is
};

// The largest limits: column distances are kept as bytes, or as 16-bit
// words for the soft masks' reach.
constexpr int kMaxLimit = 254;
constexpr int kMaxWideLimit = 16000;

// One transform of a grid (Rows: BitRows or ByteRows) with column distances
// kept as Cell (uint8_t up to kMaxLimit, uint16_t up to kMaxWideLimit):
// the squared distance of every cell to the nearest source of side, up to
// limit; a cell with none within limit reads limit^2 + 1. The cells just
// beyond the grid's edges count as clear with edgeClear, else as neither.
// Both halves work on parts of the grid, so callers may split them over
// threads or run a tall grid by chunks of rows.
template <typename Rows, typename Cell> struct Pass {
    Rows mask;
    Side side;
    bool edgeClear;
    int limit;

    // The column distances of the cells [x0, x1) of rows [a, b) into g (row
    // a first, rows of width cells), as if no row lay beyond [a, b) but the
    // grid's edge: the rows within limit + 1 of the rows wanted suffice.
    void Columns(int a, int b, int x0, int x1, Cell *g) const;
    // Row y's squared distances into d[0..width), from its column distances
    // g. work: RowInts(width) ints.
    void Row(int y, const Cell *g, int32_t *work, int32_t *d) const;
};
inline size_t RowInts(int width) { return 3 * (size_t(width) + 2); }

// The line-art masks' transform, run by chunks of rows: the squared
// distance from every cell to the nearest cell whose bit equals to (or,
// with toOther, of the other kind), up to limit (0 <= limit <= kMaxLimit).
// Cells beyond the grid count as neither. A chunk's column distances need
// only the mask rows within limit + 1 above and below it (a source farther
// away is beyond the limit anyway), so the work memory is a few hundred rows
// whatever the grid's height, and chunks (or bands of them) may run at once.
constexpr int kChunkRows = 128;
struct Transform {
    BitRows mask;
    bool to;
    int limit;
    bool toOther = false;

    Pass<BitRows, uint8_t> Passes() const { return {mask, toOther ? kToOther : to ? kToSet : kToClear, false, limit}; }
    // Bytes of a chunk's column buffer.
    size_t ChunkBytes() const { return size_t(mask.width) * (kChunkRows + 2 * (limit + 1)); }
    // The column distances of rows [y0, y1) (at most kChunkRows), computed
    // into buffer (ChunkBytes()): returns row y0's, a row of width bytes
    // after another.
    const uint8_t *Columns(int y0, int y1, uint8_t *buffer) const;
    // Row y's distances into d[0..width), from its column distances g.
    // work: RowInts(width) ints.
    void Row(int y, const uint8_t *g, int32_t *work, int32_t *d) const { Passes().Row(y, g, work, d); }
    // Calls row(y, g) for y in [y0, y1) in order, g row y's column distances.
    template <typename F> void Rows(int y0, int y1, uint8_t *buffer, F row) const
    {
        for (int c = y0; c < y1; c += kChunkRows) {
            const int e = c + kChunkRows < y1 ? c + kChunkRows : y1;
            const uint8_t *g = Columns(c, e, buffer);
            for (int y = c; y < e; ++y) row(y, g + size_t(y - c) * mask.width);
        }
    }
};

// Rows [y0, y1) of the mask grown (r > 0) or shrunk (r < 0) by |r| into out
// (same shape; may not be the mask; bits past the width written clear), with
// t = {mask, r > 0, |r|}: grown, a cell is set when its centre lies within r
// of a set cell's centre; shrunk, a set cell stays when no clear cell lies
// within |r| (cells beyond the grid are not clear: the grid's edge does not
// eat into the mask). buffer: t.ChunkBytes(); work: RowInts(width) + width
// ints.
void GrowRows(const Transform &t, int r, uint32_t *out, int y0, int y1, uint8_t *buffer, int32_t *work);

// All of it on one thread (r = 0 copies). scratch: ScratchBytes(width, |r|).
size_t ScratchBytes(int width, int limit);
void Grow(const BitRows &in, int r, uint32_t *out, void *scratch);
// Calls row(y, d) for every row y, in increasing y (d as Transform::Row).
// scratch: ScratchBytes(width, limit).
template <typename F> void SquaredDistances(const BitRows &mask, bool to, int limit, void *scratch, F row)
{
    const Transform t = {mask, to, limit};
    uint8_t *buffer = static_cast<uint8_t *>(scratch);
    int32_t *work = reinterpret_cast<int32_t *>(buffer + ((t.ChunkBytes() + 15) & ~size_t(15)));
    int32_t *d = work + RowInts(mask.width);
    t.Rows(0, mask.height, buffer, [&](int y, const uint8_t *g) {
        t.Row(y, g, work, d);
        row(y, static_cast<const int32_t *>(d));
    });
}

} // namespace dt

#endif
