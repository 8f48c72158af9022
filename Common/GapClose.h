// GapClose — the part of a filled area that no narrow opening of its
// boundary separates from the seed: what a gap-closing fill or selection
// keeps of the plain 4-connected area.
//
// The area is cut where it narrows: d(p) is the distance from pixel p to the
// nearest pixel outside the area (inside the searched rectangle; beyond it
// nothing blocks). Flooding the area from its widest pixels down, two parts
// that meet at a pixel with d <= (gap + 2) / 2 stay apart when each of them
// reaches at least kGapDepth pixels wider than that meeting point: the
// meeting point is the narrowest place of an opening no wider than gap, and
// the line where the two parts meet runs across it. Everything else joins:
// corners and corridors narrower than gap belong to the part they open onto,
// and wiggles of a jagged line shallower than kGapDepth cut nothing. Each
// opening is then shut by the line between its two nearest blockers, and the
// seed's side of those lines is kept, up to and with the lines. So an
// opening of gap pixels or fewer never lets the area through, one of gap + 4
// or more always does (at any angle), and an area with no narrower
// opening is kept whole.
//
// Plain C++: no Win32 types, so that it can be tested and fuzzed natively.
#ifndef ZAR_GAPCLOSE_H
#define ZAR_GAPCLOSE_H

#include <stddef.h>
#include <stdint.h>

enum { kGapCloseMax = 64, kGapDepth = 2 };

// Where the work memory comes from (the library's tracked allocator; a
// test's malloc). alloc returns null when memory runs out.
struct GapMemory {
    void *(*alloc)(size_t bytes, void *user);
    void (*release)(void *block, void *user);
    void *user;
};

// bits: height rows of rowWords words, bit x % 32 of word x / 32 of row y set
// for each pixel of the area (4-connected, holding the seed), as the plain
// search found it. Keeps only the seed's part for gap 1..kGapCloseMax (0
// leaves the area as it is). False, with bits unchanged, when the work
// memory cannot be had.
bool CloseGaps(uint32_t *bits, int rowWords, int width, int height, int seedX, int seedY, int gap,
               const GapMemory &memory);

// How the narrow pixels are joined: all in one order and the seed's side
// found by one flood (the reference that the tests hold the fast paths to),
// cluster by cluster (where the memory for it can be had), or auto: by
// clusters where they pay (many of them, none holding most of the pixels,
// stretches cheaper than the order). Off the reference, a large window's
// seed side is labelled in bands. All close the same openings.
enum { GAP_CLOSE_AUTO = 0, GAP_CLOSE_REFERENCE = 1, GAP_CLOSE_CLUSTERS = 2 };
void SetGapClosePath(int path);

#endif
