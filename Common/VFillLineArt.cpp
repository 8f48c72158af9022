// The fill's line-art steps (see the header). Order: grow or shrink the
// found area (both writers), then, for the row writer only, the soft rim of
// the final area and its feather. The feather's levels are worked out row
// by row as the write goes (from memory taken here), so no picture-sized
// coverage is ever held.
#include "VFillLineArt.h"

#include <new>
#include <string.h>

#include "ParallelBands.h"
#include "Probe.h"
#include "RegionRects.h"

namespace {

// The picture the search read, when it is a bitmap: the reference, or the
// target read through the context's own DC.
const BitmapRecord *SearchedBitmap(const ColorSearch &search)
{
    if (search.source) return search.source;
    return search.ctx && search.dc && search.dc == search.ctx->dc ? search.ctx->bitmap : nullptr;
}

RECT Widened(const ColorArea &a, int margin)
{
    RECT r = {a.box.left - margin, a.box.top - margin, a.box.right + margin, a.box.bottom + margin};
    if (r.left < a.left) r.left = a.left;
    if (r.top < a.top) r.top = a.top;
    if (r.right > a.left + a.width) r.right = a.left + a.width;
    if (r.bottom > a.top + a.height) r.bottom = a.top + a.height;
    return r;
}

// base + a (fill - base), rounded; a in 0..1. (Integer rounding: a float
// floor is a library call on x86.)
int Mix(int base, int fill, float a)
{
    const int a16 = int(a * 65536.0f + 0.5f);
    return base + (((fill - base) * a16 + 32768) >> 16);
}

} // namespace

FillArt::~FillArt()
{
    if (ramp_) {
        ramp_->~Ramp();
        CoreFreeMemory(ramp_, ZAR_HERE);
    }
    for (void *p : held_)
        if (p) CoreFreeMemory(p, ZAR_HERE);
}

void *FillArt::Hold(size_t bytes)
{
    for (void *&p : held_) {
        if (p) continue;
        if (!bytes || bytes >= 0x7FFFFFFF) return nullptr;
        p = CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE);
        return p;
    }
    return nullptr;
}

COLORREF FillArt::Soft(const RimPixel &p, COLORREF fill, COLORREF target) const
{
    // (1 - a) L + a F on one picture; over a reference, the target's pixel
    // takes the place of the line.
    const COLORREF base = referenced_ ? target : p.line;
    return RGB(Mix(GetRValue(base), GetRValue(fill), p.share), Mix(GetGValue(base), GetGValue(fill), p.share),
               Mix(GetBValue(base), GetBValue(fill), p.share));
}

bool FillArt::Prepare(const VFill &f, const ColorSearch &search, ColorArea *found, bool rows, HRGN clip, RECT *box,
                      Crew *crew)
{
    area_ = found;
    referenced_ = search.source != nullptr;
    const BitmapRecord *picture = SearchedBitmap(search);
    const bool softWanted = rows && (f.lineArt & PNT_FILL_SOFT_EDGE);
    const bool stops = f.grow > 0 && !(f.lineArt & PNT_FILL_GROW_UNDER_LINES);
    const bool readable = (softWanted || stops) && picture && picture_.Open(picture, *found, search);
    if (stops && readable) {
        // Growth that stops at line pixels reaches no farther than the rim.
        SoftRim grown;
        if (!grown.Find(*found, picture_, crew) || !GrowIntoRim(found, f.grow, grown)) return false;
    } else if (f.grow && !GrowArea(found, f.grow, crew)) {
        return false;
    }
    *box = found->box;
    if (found->Empty()) return true;
    soft_ = softWanted && readable;
    feathered_ = rows && f.feather > 0;
    if (!Paints()) return true;

    int margin = soft_ ? 2 : 0;
    if (feathered_ && f.feather + 1 > margin) margin = f.feather + 1;
    box_ = *box = Widened(*found, margin);
    if (soft_ && !rim_.Find(*found, picture_, crew)) return false;
    if (feathered_) {
        // The grid part whose cells decide the box's levels: within f + 2.
        const int m = f.feather + 2;
        const int l = box_.left - found->left - m, t = box_.top - found->top - m;
        const int r = box_.right - found->left + m, b = box_.bottom - found->top + m;
        gridX_ = (l > 0 ? l : 0) & ~31;
        gridY_ = t > 0 ? t : 0;
        const int x1 = r < found->width ? r : found->width, y1 = b < found->height ? b : found->height;
        featherGrid_ = {found->bits + size_t(gridY_) * found->rowWords + (gridX_ >> 5), x1 - gridX_, y1 - gridY_,
                        found->rowWords};
        void *rampMem = CoreAllocMemory(1, sizeof(feather::Ramp), ZAR_HERE);
        if (!rampMem) return false;
        ramp_ = new (rampMem) feather::Ramp(featherGrid_, f.feather);
        featherWorkBytes_ = (ramp_->WorkBytes() + 15) & ~size_t(15);
        const int parts = crew ? crew->Parts() : 1;
        featherWork_ = static_cast<uint8_t *>(Hold(featherWorkBytes_ * parts));
        if (!featherWork_) return false;
    }
    if (clip) {
        // The clip region as bits over the box: the pixels written one by
        // one test it there.
        RegionRectList rects;
        clipWords_ = (box_.right - box_.left + 31) >> 5;
        const size_t words = size_t(clipWords_) * (box_.bottom - box_.top);
        if (!rects.Read(clip) || !(clip_ = static_cast<uint32_t *>(Hold(words * 4)))) return false;
        memset(clip_, 0, words * 4);
        clipped_ = true;
        for (DWORD i = 0; i < rects.Count(); ++i) {
            RECT r = rects.Rects()[i];
            if (!IntersectRect(&r, &r, &box_)) continue;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    const int bx = x - box_.left;
                    clip_[(y - box_.top) * clipWords_ + (bx >> 5)] |= 1u << (bx & 31);
                }
        }
    }
    return true;
}
