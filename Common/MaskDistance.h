// MaskDistance — the exact Euclidean distance from each pixel centre of a
// mask to the nearest source pixel's centre, squared, in two separable
// passes (a pass down the columns, then the lower envelope of parabolas
// along each row, after Felzenszwalb and Huttenlocher): linear time, exact
// in integers, whatever the distances. Each pass works on a range of
// columns or rows, so callers may split it over threads.
//
// Source pixels: those whose byte is at least 128 (the selection), or with
// sourceBelow those below 128; with outsideIsSource the pixels just beyond
// the grid's edges count as sources too (shrinking works from them).
//
// Pure: no Win32 types.
#ifndef ZAR_MASK_DISTANCE_H
#define ZAR_MASK_DISTANCE_H

#include <stddef.h>
#include <stdint.h>

namespace distance {

struct Grid {
    const uint8_t *bits; // w x h, row stride w
    int w, h;
    bool sourceBelow;
    bool outsideIsSource;
    bool Source(int x, int y) const { return (bits[size_t(y) * w + x] >= 128) != sourceBelow; }
};

// The far value: no source in reach.
const uint32_t kFar = 0xFFFFFFFFu;

// Columns [x0, x1): column[y * w + x] = the distance along the column to
// the nearest source (kColumnFar when none).
const int32_t kColumnFar = 1 << 30;
void ColumnPass(const Grid &g, int x0, int x1, int32_t *column);
// Rows [y0, y1): squared[y * w + x] = the squared distance, at most kFar.
// scratch: 3 * (w + 2) words of the caller's (one per thread).
void RowPass(const Grid &g, const int32_t *column, int y0, int y1, uint32_t *squared, int64_t *scratch);

} // namespace distance

#endif
