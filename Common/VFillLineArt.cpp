// The fill's line-art steps (see the header). Order: grow or shrink the
// found area (both writers), then, for the row writer only, the soft rim
// and the feathered coverage of the final area.
#include "VFillLineArt.h"

#include <math.h>
#include <string.h>

#include "Probe.h"
#include "RegionRects.h"

FillArt::Block::~Block()
{
    if (p_) CoreFreeMemory(p_, ZAR_HERE);
}

bool FillArt::Block::Alloc(size_t words)
{
    if (!words || words > 0x1FFFFFFF) return false;
    p_ = static_cast<uint32_t *>(CoreAllocMemory(DWORD(words), 4, ZAR_HERE));
    if (p_) memset(p_, 0, words * 4);
    return p_ != nullptr;
}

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

int Mix(int base, int fill, float a) { return int(floorf(base + a * float(fill - base) + 0.5f)); }

} // namespace

COLORREF FillArt::Soft(const RimPixel &p, COLORREF fill, COLORREF target) const
{
    // (1 - a) L + a F on one picture; over a reference, the target's pixel
    // takes the place of the line.
    const COLORREF base = referenced_ ? target : p.line;
    return RGB(Mix(GetRValue(base), GetRValue(fill), p.share), Mix(GetGValue(base), GetGValue(fill), p.share),
               Mix(GetBValue(base), GetBValue(fill), p.share));
}

bool FillArt::Prepare(const VFill &f, const ColorSearch &search, ColorArea *found, bool rows, HRGN clip, RECT *box)
{
    left_ = found->left;
    top_ = found->top;
    referenced_ = search.source != nullptr;
    const BitmapRecord *picture = SearchedBitmap(search);
    const bool softWanted = rows && (f.lineArt & PNT_FILL_SOFT_EDGE);
    const bool stops = f.grow > 0 && !(f.lineArt & PNT_FILL_GROW_UNDER_LINES);
    const bool readable = (softWanted || stops) && picture && picture_.Open(picture, *found, search);
    if (f.grow && !GrowArea(found, f.grow, stops && readable ? &picture_ : nullptr)) return false;
    *box = found->box;
    if (found->Empty()) return true;
    soft_ = softWanted && readable;
    feathered_ = rows && f.feather > 0;
    if (!Paints()) return true;

    int margin = soft_ ? 2 : 0;
    if (feathered_ && f.feather + 1 > margin) margin = f.feather + 1;
    box_ = *box = Widened(*found, margin);
    if (soft_ && !rim_.Find(*found, picture_)) return false;
    if (feathered_) {
        if (!coverage_.Feather(*found, f.feather, box_)) return false;
        // The solid pixels: the area's, where the coverage is full.
        solid_.left = found->left, solid_.top = found->top;
        solid_.width = found->width, solid_.height = found->height, solid_.rowWords = found->rowWords;
        const size_t n = size_t(found->rowWords) * found->height;
        solid_.bits = static_cast<uint32_t *>(CoreAllocMemory(DWORD(n), 4, ZAR_HERE));
        if (!solid_.bits) return false;
        memcpy(solid_.bits, found->bits, n * 4);
        for (int y = found->box.top; y < found->box.bottom; ++y) {
            uint32_t *row = solid_.bits + size_t(y - top_) * solid_.rowWords;
            const uint8_t *c = coverage_.Row(y);
            for (int x = found->box.left; x < found->box.right; ++x)
                if (c[x - box_.left] != 255) row[(x - left_) >> 5] &= ~(1u << ((x - left_) & 31));
        }
        UpdateAreaBox(&solid_);
    }
    if (clip) {
        // The clip region as bits over the box: the pixels written one by
        // one test it there.
        RegionRectList rects;
        clipWords_ = (box_.right - box_.left + 31) >> 5;
        if (!rects.Read(clip) || !clipBits_.Alloc(size_t(clipWords_) * (box_.bottom - box_.top))) return false;
        clipped_ = true;
        for (DWORD i = 0; i < rects.Count(); ++i) {
            RECT r = rects.Rects()[i];
            if (!IntersectRect(&r, &r, &box_)) continue;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    const int bx = x - box_.left;
                    clipBits_.Get()[(y - box_.top) * clipWords_ + (bx >> 5)] |= 1u << (bx & 31);
                }
        }
    }
    return true;
}
