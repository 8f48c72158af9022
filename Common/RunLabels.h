// RunLabels — the 4-connected component of one pixel in a bit-per-pixel
// image, found by labelling its row runs instead of flooding them: every run
// of set bits gets an index, runs that share a column with a run of the row
// above are joined (union-find, the smaller index is the root), and the
// component is the runs whose root is the seed run's root. Unlike a flood,
// the work splits into bands of rows that label independently and are then
// joined at their edges, so bands may run on different threads.
//
// Invariant: runs are numbered in row-major order; first[y] is the index of
// row y's first run and first[height] the number of runs. parent[i] <= i for
// every run, equal for a root, so a pass in increasing index order flattens
// any band. Plain C++: no Windows header, so the labelling can be tested and
// fuzzed natively.
//
// Order of the steps, for bands [b0, b1), [b1, b2), ...:
//   CountRuns for every row -> first[] (a prefix sum);
//   LabelBand for each band (in parallel);
//   JoinAt(b1), JoinAt(b2), ... (one thread);
//   RootOf the seed run, then KeepOnly for each band (in parallel, read only
//   but for the band's own rows of the image).
#ifndef ZAR_RUNLABELS_H
#define ZAR_RUNLABELS_H

#include <stddef.h>
#include <stdint.h>

#include "UnionFind.h"

// The number of runs of set bits in a row of `words` 32-bit words.
int CountRuns(const uint32_t *row, int words);

// The runs of a row as pairs x0, x1 (exclusive) into xs; returns how many.
// xs holds room for (32 * words + 1) / 2 pairs; bits past the row's width
// must be clear.
int RowRuns(const uint32_t *row, int words, int *xs);

class RunLabels {
public:
    // bits: height rows of rowWords words; first: height + 1 indices as
    // above; parent: first[height] entries, written by the labelling.
    RunLabels(uint32_t *bits, int rowWords, int height, const uint32_t *first, uint32_t *parent)
        : bits_(bits), words_(rowWords), height_(height), first_(first), parent_(parent)
    {
    }

    // Ints of scratch KeepOnly needs for a band.
    int ScratchInts() const { return 2 * (32 * words_ + 2); }

    // Labels rows [y0, y1) on their own: runs connected through these rows
    // share a root inside the band, and every entry points at it. Both
    // return how many pairs of roots they joined, so that the number of
    // components is the number of runs less every band's and join's count.
    uint32_t LabelBand(int y0, int y1);
    // Joins the band starting at row y (> 0) to row y - 1.
    uint32_t JoinAt(int y);

    // The run holding pixel (x, y), whose bit must be set.
    uint32_t RunAt(int x, int y) const;
    uint32_t RootOf(uint32_t i) const
    {
        while (parent_[i] != i) i = parent_[i];
        return i;
    }

    // Clears, in rows [y0, y1), every run whose root is not `root`, and
    // widens the box [*x0, *x1) x [*y0, *y1) to hold the runs kept.
    void KeepOnly(uint32_t root, int y0, int y1, int *scratch, int box[4]);

private:
    uint32_t *Row(int y) const { return bits_ + size_t(y) * words_; }
    uint32_t Find(uint32_t i) { return FindRoot(parent_, i); }
    // 1 when a and b had different roots.
    uint32_t Join(uint32_t a, uint32_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a == b) return 0;
        if (a < b) parent_[b] = a;
        else parent_[a] = b;
        return 1;
    }
    // Joins every run of row y to the runs of row y - 1 that share a column
    // with it; fresh: row y's runs are still roots of their own, which the
    // rows of a band being labelled are and a band's first row at its join
    // is not.
    template <bool fresh> uint32_t JoinRows(int y);

    uint32_t *bits_;
    int words_, height_;
    const uint32_t *first_;
    uint32_t *parent_;
};

#endif
