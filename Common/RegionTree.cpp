// TreeUnion: the balanced-tree union of region pieces (RegionTree.h).
#include "RegionTree.h"

namespace {

// into |= from; from is deleted either way, into too on failure.
bool Merge(HRGN into, HRGN from)
{
    bool ok = CombineRgn(into, into, from, RGN_OR) != ERROR;
    CoreDeleteObject(from, ZAR_HERE);
    if (!ok) CoreDeleteObject(into, ZAR_HERE);
    return ok;
}

} // namespace

TreeUnion::~TreeUnion() { Clear(); }

void TreeUnion::Clear()
{
    while (depth_ > 0) CoreDeleteObject(slots_[--depth_].region, ZAR_HERE);
}

bool TreeUnion::Meets(HRGN region, const RECT &box) const
{
    bool meets = false;
    HRGN common = nullptr;
    for (int i = 0; i < depth_ && !meets; ++i) {
        RECT slotBox, both;
        if (GetRgnBox(slots_[i].region, &slotBox) == NULLREGION || !IntersectRect(&both, &slotBox, &box)) continue;
        if (!common && !(common = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE))) return true; // cannot tell: assume so
        meets = CombineRgn(common, slots_[i].region, region, RGN_AND) != NULLREGION;
    }
    if (common) CoreDeleteObject(common, ZAR_HERE);
    return meets;
}

bool TreeUnion::Add(HRGN piece)
{
    if (!piece) return false;
    unsigned weight = 1;
    while (depth_ > 0 && slots_[depth_ - 1].weight == weight) {
        HRGN older = slots_[--depth_].region;
        if (!Merge(older, piece)) return false;
        piece = older;
        weight *= 2;
    }
    // 40 slots hold 2^40 pieces; more cannot be made.
    if (depth_ == 40) {
        CoreDeleteObject(piece, ZAR_HERE);
        return false;
    }
    slots_[depth_++] = {piece, weight};
    return true;
}

// The remaining slots hold unions of falling size from the bottom up; they
// are folded from the top, smallest first.
HRGN TreeUnion::Finish()
{
    if (depth_ == 0) return CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    HRGN result = slots_[--depth_].region;
    while (depth_ > 0) {
        HRGN older = slots_[--depth_].region;
        if (!Merge(older, result)) {
            while (depth_ > 0) CoreDeleteObject(slots_[--depth_].region, ZAR_HERE);
            return nullptr;
        }
        result = older;
    }
    return result;
}
