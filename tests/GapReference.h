// The published gap-distance method of gap-closing fills, written plainly
// from its description, as the tests' oracle and the benchmarks' peer:
//  - every pair of blocking pixels at most gap + 1 apart (centre to centre)
//    whose straight line crosses only open pixels marks the pixels of that
//    line with its length (each pixel keeps the shortest line through it);
//  - a 4-connected flood from the seed then enters a neighbour only when
//    the neighbour lies on no longer line than the pixel it
//    comes from (pixels on no line count as infinitely wide): the flood runs
//    down into openings and stops where they widen again, so it halts on an
//    opening's narrowest line. Stopping there already is what the method's
//    "unseeping" pass restores when its flood runs on past that line;
//  - a seed on a line first climbs to where its way uphill ends, so that a
//    click into a corner fills the area the corner belongs to.
#ifndef ZAR_TESTS_GAPREFERENCE_H
#define ZAR_TESTS_GAPREFERENCE_H

#include <stdint.h>
#include <vector>

// open: width x height, nonzero for each pixel of the plain area (which
// holds the seed); pixels outside the picture block nothing. Returns the
// filled pixels (1), a subset of the area.
std::vector<uint8_t> ReferenceGapFill(const std::vector<uint8_t> &open, int width, int height, int seedX,
                                      int seedY, int gap);

#endif
