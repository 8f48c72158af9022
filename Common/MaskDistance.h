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
// the nearest source; kColumnFar when none lies within 65534 rows (farther
// than any distance the masks ask about).
const uint16_t kColumnFar = 0xFFFF;
void ColumnPass(const Grid &g, int x0, int x1, uint16_t *column);
// Both ways at once, for a grid whose pixels need their distance to the
// other side: column[] = for a selected pixel (128 and up) the distance to
// the nearest unselected one along the column (the outside of the grid
// counting as unselected), for an unselected pixel the distance to the
// nearest selected one. The grid {bits, w, h, false, false} then reads the
// distances to the selection from it, {bits, w, h, true, true} those to
// what lies outside it: a pixel's value for the other grid is 0, as it is a
// source there.
void ColumnPassBoth(const uint8_t *bits, int w, int h, int x0, int x1, uint16_t *column);
// Row y: squared[x] = the squared distance of pixel (x, y), exact up to
// reach^2; beyond that it is some value above reach^2 (kFar at most), as
// the sources farther than reach along a column are left out. scratch:
// 4 * (w + 2) words of the caller's (one per thread).
void RowPass(const Grid &g, const uint16_t *column, int y, int reach, uint32_t *squared, int64_t *scratch);

} // namespace distance

#endif
