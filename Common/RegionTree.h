// TreeUnion — the union of many regions as a balanced tree.
//
// OR-ing piece after piece into one growing region copies that region each
// time, which costs the square of the pieces (wine's CombineRgn), while
// merging pieces of similar size, pairwise, costs n log n: every rectangle
// takes part in a logarithmic number of merges.
//
// Invariant: a binary counter; slot k (from the bottom) holds the union of
// 2^weight pieces, weights strictly falling towards the top, so at most
// log2(pieces) + 1 handles are alive at once. Every handle is tracked and
// the tree's own until Finish hands the union out.
//
// Why a second tree beside the display library's region builder
// (ViewRegionBuilder, which merges its leaves by the same binary counter):
// that builder takes rectangles, row by row, and is opaque until Finish.
// The border merges whole regions (widened paths, in any order) and must
// ask, while merging, whether a new piece shares a pixel with the union so
// far (Meets: two batches of a curved outline that meet are traced again
// as one path, Border in DibShapeParts.h), which only a tree whose slots
// can be read answers without finishing the union.
#ifndef ZAR_REGION_TREE_H
#define ZAR_REGION_TREE_H

#include "Zarcore.h"

class TreeUnion {
public:
    TreeUnion() = default;
    TreeUnion(const TreeUnion &) = delete;
    TreeUnion &operator=(const TreeUnion &) = delete;
    ~TreeUnion();

    // Takes over piece (a tracked region); false when it is null or a merge
    // fails.
    bool Add(HRGN piece);
    // The union of all pieces (an empty region when there were none), the
    // caller's; null when GDI fails. The tree is empty afterwards.
    HRGN Finish();
    // Regions alive in the tree now.
    int Live() const { return depth_; }
    // Whether region shares a pixel with the union so far; box is region's
    // bounding box (parts of the tree whose box misses it are not read).
    bool Meets(HRGN region, const RECT &box) const;
    // Deletes every piece: the tree is empty.
    void Clear();

private:
    struct Slot {
        HRGN region;
        unsigned weight;
    };
    Slot slots_[40] = {};
    int depth_ = 0;
};

#endif
