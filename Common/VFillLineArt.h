// VFillLineArt — the fill's steps for line art between the search and the
// write: the area grown or shrunk, its soft rim and its feathered coverage
// (AreaSteps.h), and how the row writer paints them. Every setting at its
// default leaves the area and the write exactly as a plain fill's.
#ifndef ZAR_VFILL_LINE_ART_H
#define ZAR_VFILL_LINE_ART_H

#include "AreaSteps.h"
#include "VFill.h"

class FillArt {
public:
    // Grows or shrinks *found, then, when the fill writes the target's rows
    // (rows), finds the soft rim and the feathered coverage, and the box
    // they reach (*box, from found's box). clip: the clip region's copy, or
    // null. False when memory runs out.
    bool Prepare(const VFill &f, const ColorSearch &search, ColorArea *found, bool rows, HRGN clip, RECT *box);
    // Whether the write needs more than the area's bits.
    bool Paints() const { return soft_ || feathered_; }
    // The pixels of full coverage (the feathered area's inside, or the area).
    const ColorArea &Solid(const ColorArea &found) const { return feathered_ ? solid_ : found; }

    // The pixels beside the solid ones, through writer: writer.Source(x, y)
    // is the fill's colour there, writer.Target(x, y) the target's, and
    // writer.Put(x, y, colour, level) blends colour over the target at the
    // fill's opacity times level / 255.
    template <typename W> void Write(W &writer) const;

private:
    bool InClip(int x, int y) const
    {
        if (!clipped_) return true;
        const int i = (y - box_.top) * clipWords_ + ((x - box_.left) >> 5);
        return (clipBits_.Get()[i] >> ((x - box_.left) & 31)) & 1;
    }
    COLORREF Soft(const RimPixel &p, COLORREF fill, COLORREF target) const;

    // Tracked memory held for the write.
    class Block {
    public:
        Block() = default;
        ~Block();
        Block(const Block &) = delete;
        Block &operator=(const Block &) = delete;
        bool Alloc(size_t words);
        uint32_t *Get() const { return p_; }

    private:
        uint32_t *p_ = nullptr;
    };

    bool soft_ = false, feathered_ = false, referenced_ = false;
    int left_ = 0, top_ = 0; // the area's grid corner
    RECT box_ = {0, 0, 0, 0};
    SearchedPicture picture_;
    SoftRim rim_;
    CoverageMap coverage_;
    ColorArea solid_;
    bool clipped_ = false;
    int clipWords_ = 0;
    Block clipBits_;
};

template <typename W> void FillArt::Write(W &writer) const
{
    const RimPixel *rim = rim_.Pixels(), *end = rim + rim_.Count();
    if (!feathered_) {
        for (; rim < end; ++rim) {
            const int x = left_ + rim->x, y = top_ + rim->y;
            if (InClip(x, y)) writer.Put(x, y, Soft(*rim, writer.Source(x, y), writer.Target(x, y)), 255);
        }
        return;
    }
    for (int y = box_.top; y < box_.bottom; ++y) {
        const uint8_t *c = coverage_.Row(y);
        const uint32_t *solid = solid_.bits ? solid_.Row(y - top_) : nullptr;
        for (int x = box_.left; x < box_.right; ++x) {
            const int level = c[x - box_.left];
            const int gx = x - left_;
            const bool onRim = rim < end && rim->y == y - top_ && rim->x == gx;
            if (onRim) {
                if (level && InClip(x, y)) writer.Put(x, y, Soft(*rim, writer.Source(x, y), writer.Target(x, y)), level);
                ++rim;
                continue;
            }
            if (!level || (solid && ((solid[gx >> 5] >> (gx & 31)) & 1)) || !InClip(x, y)) continue;
            writer.Put(x, y, writer.Source(x, y), level);
        }
    }
}

#endif
