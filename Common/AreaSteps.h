// AreaSteps — what happens to a found colour area between the search and
// the write: the reference picture it may be searched in, grow and shrink
// (exact Euclidean, DistanceTransform.h), and for line art the soft rim
// (the feather's levels are made by the fill as it writes, VFillLineArt.h).
// Grow and shrink take the area as bits and leave it as bits, so both
// writers of the fill and the region builder take their result as they take
// a plain search's.
#ifndef ZAR_AREA_STEPS_H
#define ZAR_AREA_STEPS_H

#include "ColorArea.h"
#include "ColorTest.h"
#include "ParallelBands.h"
#include "PixelRows.h"

// Whether ref may be searched in place of the target bitmap, read through
// dc: a readable record with an image of a depth the search reads by rows
// and the target bitmap's displayed size. A dc that is not the context's
// own DC on its target bitmap (a DC target) has no picture to match.
bool ReferenceFits(const VPaint *ctx, HDC dc, const BitmapRecord *ref);

// The picture an area was searched in, read by area coordinates, and how
// the search judged its colours: the paper colour W, and whether a colour
// is one the search may enter.
class SearchedPicture {
public:
    // False when picture's rows cannot be read.
    bool Open(const BitmapRecord *picture, const ColorArea &area, const ColorSearch &search);
    // On a premultiplied picture (PremultipliedSearch) the pixel's bytes as
    // they are, its alpha in the top byte, so that the paper share below
    // weighs alpha as a fourth channel (a line over transparent paper mixes
    // in premultiplied space).
    COLORREF At(int x, int y) const
    {
        if (premultiplied_) {
            const BYTE *p = rows_.Row(y0_ + y) + (x0_ + x) * 4;
            return RGB(p[2], p[1], p[0]) | COLORREF(p[3]) << 24;
        }
        if (step_) {
            const BYTE *p = rows_.Row(y0_ + y) + (x0_ + x) * step_;
            return RGB(p[2], p[1], p[0]);
        }
        return map_->Map(rows_.Read(rows_.Row(y0_ + y), x0_ + x));
    }
    // Whether reads may run on several threads at once (no palette cache
    // is filled).
    bool SharedReads() const { return !map_->Active(); }
    COLORREF Paper() const { return paper_; }
    // ColorInTolerance against the search's reference, bounds worked out
    // once; on a premultiplied picture the search's PremultipliedTest.
    bool Eligible(COLORREF c) const
    {
        if (premultiplied_) {
            const int a = int(c >> 24);
            const COLORREF straight = RGB(StraightChannel(GetRValue(c), a), StraightChannel(GetGValue(c), a),
                                          StraightChannel(GetBValue(c), a));
            return pm_.TestStraight(a, map_->Map(straight));
        }
        const bool in = unsigned(int(c & 0xFF) - lo_[0]) <= span_[0] &&
                        unsigned(int((c >> 8) & 0xFF) - lo_[1]) <= span_[1] &&
                        unsigned(int((c >> 16) & 0xFF) - lo_[2]) <= span_[2];
        return in != negate_;
    }
    // The paper share a of area pixel (x, y) outside area: p = (1 - a) L + a W
    // solved by least squares, held to 0..1; L, the line colour, is the
    // colour farthest from W among the pixels within 2 of it outside area.
    // *nearerOther (when given): whether paper the area does not hold lies
    // nearer to the pixel than the area does.
    // *nearest (when given): the squared distance to the nearest area pixel.
    float PaperShare(const ColorArea &area, int x, int y, COLORREF *line, bool *nearerOther = nullptr,
                     int *nearest = nullptr) const;

private:
    PixelRows rows_;
    int x0_ = 0, y0_ = 0;
    int step_ = 0; // bytes a pixel when read straight from 24- or 32-bit rows
    PaletteMap *map_ = nullptr;
    PaletteMap own_;
    COLORREF paper_ = 0;
    int lo_[3] = {0, 0, 0};
    unsigned span_[3] = {0, 0, 0};
    bool negate_ = false;
    bool premultiplied_ = false;
    PremultipliedTest pm_;
    // The squared distance of two colours, alpha too on a premultiplied
    // picture.
    int Distance2(COLORREF a, COLORREF b) const;
};

// Grows (r > 0) or shrinks (r < 0) the area within its grid by exact
// Euclidean distance, |r| <= dt::kMaxLimit. crew (or null): the workers its
// bands of rows may run on. False when memory runs out (area unchanged).
bool GrowArea(ColorArea *area, int r, Crew *crew);

// A pixel of the soft rim: area coordinates, paper share, line colour.
struct RimPixel {
    int x, y;
    float share;
    COLORREF line;
    int nearest; // squared distance to the area: 1, 2 or 4
};

// The soft rim of an area: the pixels within 2 of it, outside it, that the
// search may not enter, in row order, with their paper shares.
class SoftRim {
public:
    SoftRim() = default;
    ~SoftRim();
    SoftRim(const SoftRim &) = delete;
    SoftRim &operator=(const SoftRim &) = delete;
    bool Find(const ColorArea &area, const SearchedPicture &picture, Crew *crew);
    const RimPixel *Pixels() const { return pixels_; }
    size_t Count() const { return count_; }

private:
    RimPixel *pixels_ = nullptr;
    size_t count_ = 0;
};

// Grows the area by r > 0 into its rim only, where growth stops at line
// pixels: the rim pixels within r of it that are at least half paper.
bool GrowIntoRim(ColorArea *area, int r, const SoftRim &rim);

// Recomputes area->box from its bits.
void UpdateAreaBox(ColorArea *area);

#endif
