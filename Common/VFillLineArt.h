// VFillLineArt — the fill's steps for line art between the search and the
// write: the area grown or shrunk, its soft rim and its feather
// (AreaSteps.h, Feather.h), and how the row writer paints them. Every
// setting at its default leaves the area and the write exactly as a plain
// fill's.
#ifndef ZAR_VFILL_LINE_ART_H
#define ZAR_VFILL_LINE_ART_H

#include <algorithm>

#include "AreaSteps.h"
#include "Feather.h"
#include "ParallelBands.h"
#include "VFill.h"

class FillArt {
public:
    ~FillArt();
    // Grows or shrinks *found, then, when the fill writes the target's rows
    // (rows), finds the soft rim and readies the feather, and the box they
    // reach (*box, from found's box). Everything that can fail happens here,
    // before the host is told. clip: the clip region's copy, or null; crew:
    // the workers the steps may use. False when memory runs out.
    bool Prepare(const VFill &f, const ColorSearch &search, ColorArea *found, bool rows, HRGN clip, RECT *box,
                 Crew *crew);
    // Whether the steps may want a crew: a setting that is not at its default.
    static bool Wanted(const VFill &f) { return f.grow || f.feather || (f.lineArt & PNT_FILL_SOFT_EDGE); }
    // Whether the write needs more than the area's bits, and whether the
    // area's bits are written by Write (feathered) rather than before it.
    bool Paints() const { return soft_ || feathered_; }
    bool WritesArea() const { return feathered_; }

    // The pixels of the rim and the feather through writer, after the area
    // (unless WritesArea): writer.Source(x, y) is the fill's colour there,
    // writer.Target(x, y) the target's, writer.Put(x, y, colour, level)
    // blends colour over the target at the fill's opacity times level / 255,
    // writer.Span(y, x0, x1) writes the fill over a run as a plain fill
    // does; writer.SharedReads() says whether its calls may run on several
    // threads at once.
    template <typename W> void Write(W &writer, Crew *crew) const;

private:
    template <typename W> void WriteRows(W &writer, int y0, int y1, int part) const;
    bool InClip(int x, int y) const
    {
        if (!clipped_) return true;
        const int i = (y - box_.top) * clipWords_ + ((x - box_.left) >> 5);
        return (clip_[i] >> ((x - box_.left) & 31)) & 1;
    }
    COLORREF Soft(const RimPixel &p, COLORREF fill, COLORREF target) const;
    // Memory held for the write (tracked).
    void *Hold(size_t bytes);

    bool soft_ = false, feathered_ = false, referenced_ = false;
    const ColorArea *area_ = nullptr;
    RECT box_ = {0, 0, 0, 0};
    SearchedPicture picture_;
    SoftRim rim_;
    // The feather: its ramp over the grid part around the box, and work
    // memory for each part of the write.
    dt::BitRows featherGrid_ = {};
    int gridX_ = 0, gridY_ = 0; // the grid part's corner, in the area's grid
    feather::Ramp *ramp_ = nullptr;
    uint8_t *featherWork_ = nullptr;
    size_t featherWorkBytes_ = 0;
    bool clipped_ = false;
    int clipWords_ = 0;
    uint32_t *clip_ = nullptr;
    void *held_[4] = {};
};

template <typename W> void FillArt::Write(W &writer, Crew *crew) const
{
    // Parts of rows at once, when the writer's reads fill no cache.
    const int rows = box_.bottom - box_.top;
    const size_t work = feathered_ ? size_t(rows) * (box_.right - box_.left) * 4 : rim_.Count() * 64;
    ForBands(crew, rows, writer.SharedReads() ? BandsFor(work) : 1, 1,
             [&](int part, int y0, int y1) { WriteRows(writer, box_.top + y0, box_.top + y1, part); });
}

template <typename W> void FillArt::WriteRows(W &writer, int y0, int y1, int part) const
{
    const int left = area_->left, top = area_->top;
    // The rim pixels of these rows.
    const RimPixel *rim = rim_.Pixels(), *end = rim + rim_.Count();
    rim = std::lower_bound(rim, end, y0 - top, [](const RimPixel &p, int y) { return p.y < y; });
    if (!feathered_) {
        for (; rim < end && rim->y < y1 - top; ++rim) {
            const int x = left + rim->x, y = top + rim->y;
            if (InClip(x, y)) writer.Put(x, y, Soft(*rim, writer.Source(x, y), writer.Target(x, y)), 255);
        }
        return;
    }
    // Feathered: per row the levels, full ones written as runs.
    const int gy = top + gridY_, gx = left + gridX_;
    ramp_->Rows(y0 - gy, y1 - gy, featherWork_ + part * featherWorkBytes_, [&](int ry, const uint8_t *levels) {
        const int y = gy + ry;
        int run = -1;
        for (int x = box_.left; x <= box_.right; ++x) {
            const bool full = x < box_.right && levels[x - gx] == 255 && InClip(x, y) &&
                              !(rim < end && rim->y == y - top && rim->x == x - left);
            if (full) {
                if (run < 0) run = x;
                continue;
            }
            if (run >= 0) writer.Span(y, run, x);
            run = -1;
            if (x == box_.right) break;
            const int level = levels[x - gx];
            if (rim < end && rim->y == y - top && rim->x == x - left) {
                if (level && InClip(x, y)) writer.Put(x, y, Soft(*rim, writer.Source(x, y), writer.Target(x, y)), level);
                ++rim;
            } else if (level && InClip(x, y)) {
                writer.Put(x, y, writer.Source(x, y), level);
            }
        }
    });
    writer.Finish();
}

#endif
