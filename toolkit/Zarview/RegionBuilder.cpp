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
    if (failed_) return;
    // Same runs as the pending band, on the line right below it: grow the band.
    if (bandRuns_ && y == bandBottom_) {
        int i = 0, k = 0;
        for (; i < count; ++i) {
            LONG x0 = runs[i * stride], x1 = runs[i * stride + 1];
            if (x0 >= x1) continue;
            if (k >= bandRuns_ || band_[2 * k] != x0 || band_[2 * k + 1] != x1) break;
            ++k;
        }
        if (i == count && k == bandRuns_) {
            ++bandBottom_;
            return;
        }
    }
    FlushBand();
    if (!band_.Grow(size_t(count) * 2 + 2)) {
        failed_ = true;
        return;
    }
    int k = 0;
    for (int i = 0; i < count; ++i) {
        LONG x0 = runs[i * stride], x1 = runs[i * stride + 1];
        if (x0 >= x1) continue;
        band_[2 * k] = x0;
        band_[2 * k + 1] = x1;
        ++k;
    }
    if (k) added_ = true;
    bandRuns_ = k;
    bandTop_ = y;
    bandBottom_ = y + 1;
}

void RegionBuilder::AddRun(LONG y, LONG x0, LONG x1)
{
    if (failed_ || x0 >= x1) return;
    if (rowRuns_ && y != rowY_) CloseRow();
    if (!row_.Grow(size_t(rowRuns_) * 2 + 2)) {
        failed_ = true;
        return;
    }
    rowY_ = y;
    row_[2 * rowRuns_] = x0;
    row_[2 * rowRuns_ + 1] = x1;
    ++rowRuns_;
}

void RegionBuilder::CloseRow()
{
    if (!rowRuns_) return;
    AddRow(rowY_, row_.Data(), rowRuns_, 2);
    rowRuns_ = 0;
}

void RegionBuilder::AddRect(const RECT &r)
{
    if (failed_ || r.left >= r.right || r.top >= r.bottom) return;
    CloseRow();
    FlushBand();
    added_ = true;
    PutRect(r);
}

void RegionBuilder::FlushBand()
{
    for (int k = 0; k < bandRuns_ && !failed_; ++k) PutRect({band_[2 * k], bandTop_, band_[2 * k + 1], bandBottom_});
    bandRuns_ = 0;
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
    CloseRow();
    FlushBand();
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
    rowRuns_ = bandRuns_ = 0;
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
