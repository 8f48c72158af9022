// Regions from horizontal runs and rectangles, in time about n log n in their
// number: the streaming builder (ViewBeginRegion, ViewAddRegionRun,
// ViewAddRegionRect, ViewFinishRegion) and the one-shot ViewRegionFromRuns.
// Wine's ExtCreateRegion inserts rectangles one at a time and OR-ing into
// one growing region copies it each time, both quadratic; so rectangles are
// cut into small leaves and the leaves merged pairwise as a balanced tree.
#include <new>

#include "CoreTesting.h"
#include "ViewInternal.h"

namespace view {

RegionBuilder::RegionBuilder()
{
    leaf_.Reset(sizeof(RGNDATAHEADER) + LeafRects * sizeof(RECT));
    if (!leaf_.Data()) failed_ = true;
}

RegionBuilder::~RegionBuilder()
{
    for (int i = 0; i < depth_; ++i) CoreDeleteObject(stack_[i], ZAR_HERE);
}

void RegionBuilder::AddRow(LONG y, const LONG *runs, int count, int stride)
{
    if (!failed_) bands_.AddRow(y, runs, count, stride);
}

void RegionBuilder::AddRun(LONG y, LONG x0, LONG x1)
{
    if (!failed_) bands_.AddRun(y, x0, x1);
}

void RegionBuilder::AddRect(const RECT &r)
{
    if (!Ready() || r.left >= r.right || r.top >= r.bottom) return;
    bands_.CloseRow();
    bands_.FlushBand();
    added_ = true;
    PutRect(r);
}

bool RegionBuilder::Put(LONG left, LONG top, LONG right, LONG bottom)
{
    PutRect({left, top, right, bottom});
    return !failed_;
}

void RegionBuilder::PutRect(const RECT &r)
{
    if (failed_) return;
    auto *data = reinterpret_cast<RGNDATA *>(leaf_.Data());
    reinterpret_cast<RECT *>(data->Buffer)[leafCount_++] = r;
    if (leafCount_ == LeafRects) EmitLeaf();
}

void RegionBuilder::EmitLeaf()
{
    if (!leafCount_ || failed_) return;
    auto *data = reinterpret_cast<RGNDATA *>(leaf_.Data());
    auto *rects = reinterpret_cast<const RECT *>(data->Buffer);
    RECT bound = rects[0];
    for (DWORD i = 1; i < leafCount_; ++i) {
        if (rects[i].left < bound.left) bound.left = rects[i].left;
        if (rects[i].top < bound.top) bound.top = rects[i].top;
        if (rects[i].right > bound.right) bound.right = rects[i].right;
        if (rects[i].bottom > bound.bottom) bound.bottom = rects[i].bottom;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = leafCount_;
    data->rdh.nRgnSize = leafCount_ * sizeof(RECT);
    data->rdh.rcBound = bound;
    HRGN leaf = CoreExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + leafCount_ * sizeof(RECT), data, ZAR_HERE);
    leafCount_ = 0;
    if (!leaf) {
        failed_ = true;
        return;
    }
    Push(leaf, 0);
}

// Binary counter: two regions of the same level merge into one of the next,
// so merged regions always have similar sizes.
void RegionBuilder::Push(HRGN region, int level)
{
    while (depth_ && levels_[depth_ - 1] == level) {
        HRGN below = stack_[depth_ - 1];
        if (CombineRgn(below, below, region, RGN_OR) == ERROR) failed_ = true;
        CoreDeleteObject(region, ZAR_HERE);
        region = below;
        --depth_;
        ++level;
    }
    if (depth_ == MaxLevels) {  // cannot happen below 2^40 leaves
        CoreDeleteObject(region, ZAR_HERE);
        failed_ = true;
        return;
    }
    stack_[depth_] = region;
    levels_[depth_] = level;
    ++depth_;
}

HRGN RegionBuilder::Finish()
{
    bands_.CloseRow();
    bands_.FlushBand();
    if (!bands_.Ready()) failed_ = true;
    EmitLeaf();
    // The remaining levels hold regions of falling size from the bottom up;
    // fold them from the top, smallest first.
    while (depth_ > 1) {
        HRGN top = stack_[--depth_];
        HRGN below = stack_[depth_ - 1];
        if (CombineRgn(below, below, top, RGN_OR) == ERROR) failed_ = true;
        CoreDeleteObject(top, ZAR_HERE);
    }
    HRGN result = depth_ ? stack_[0] : nullptr;
    depth_ = 0;
    if (failed_) {
        if (result) CoreDeleteObject(result, ZAR_HERE);
        result = nullptr;
    } else if (!result) {
        result = NewRegion();
    }
    ZAR_CHECK_REGION(result);
    failed_ = !leaf_.Data();
    added_ = false;
    bands_.Reset();
    leafCount_ = 0;
    return result;
}

} // namespace view

// The handle of the streaming exports: a tag, so that a pointer the library
// did not hand out (or one already finished) is refused.
struct ViewRegionBuilder {
    enum : DWORD { kLive = 0x6E6C6952 }; // "Rlin"
    DWORD tag = kLive;
    view::RegionBuilder builder;
};

namespace {

ViewRegionBuilder *Live(ViewRegionBuilder *b)
{
    return view::Readable(b, sizeof(DWORD)) && b->tag == ViewRegionBuilder::kLive ? b : nullptr;
}

void Release(ViewRegionBuilder *b)
{
    b->~ViewRegionBuilder();
    b->tag = 0;
    CoreFreeMemory(b, ZAR_HERE);
}

} // namespace

ViewRegionBuilder *WINAPI ViewBeginRegion(void)
{
    void *memory = CoreAllocMemory(1, sizeof(ViewRegionBuilder), ZAR_HERE);
    if (!memory) return nullptr;
    auto *b = new (memory) ViewRegionBuilder;
    if (!b->builder.Ready()) {
        Release(b);
        return nullptr;
    }
    return b;
}

int WINAPI ViewAddRegionRun(ViewRegionBuilder *builder, LONG y, LONG x0, LONG x1)
{
    ViewRegionBuilder *b = Live(builder);
    if (!b) return 0;
    b->builder.AddRun(y, x0, x1);
    return b->builder.Ready() ? 1 : 0;
}

int WINAPI ViewAddRegionRect(ViewRegionBuilder *builder, const RECT *rect)
{
    ViewRegionBuilder *b = Live(builder);
    if (!b || !view::Readable(rect, sizeof(RECT))) return 0;
    b->builder.AddRect(*rect);
    return b->builder.Ready() ? 1 : 0;
}

HRGN WINAPI ViewFinishRegion(ViewRegionBuilder *builder)
{
    ViewRegionBuilder *b = Live(builder);
    if (!b) return nullptr;
    HRGN region = b->builder.Finish();
    Release(b);
    return region;
}

HRGN WINAPI ViewRegionFromRuns(const LONG *runs, int count)
{
    if (count <= 0 || count > 0x7FFFFFFF / 12 || !view::Readable(runs, UINT_PTR(count) * 12)) return nullptr;
    view::RegionBuilder builder;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && runs[3 * j] == runs[3 * i]) ++j;
        builder.AddRow(runs[3 * i], runs + 3 * i + 1, j - i, 3);
        i = j;
    }
    if (builder.Empty()) return nullptr;
    return builder.Finish();
}
