// AreaSteps — what happens to a found colour area between the search and
// the write: the reference picture it may be searched in, grow and shrink
// (exact Euclidean, DistanceTransform.h), and for line art the soft rim and
// the feathered coverage (Feather.h). Each step takes the area as bits and
// leaves it as bits, so both writers of the fill and the region builder
// take its result as they take a plain search's.
#ifndef ZAR_AREA_STEPS_H
#define ZAR_AREA_STEPS_H

#include "ColorArea.h"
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
    COLORREF At(int x, int y) const { return map_->Map(rows_.Read(rows_.Row(y0_ + y), x0_ + x)); }
    COLORREF Paper() const { return paper_; }
    bool Eligible(COLORREF c) const
    {
        return ColorInTolerance(c, reference_, upper_, lower_) != negate_;
    }
    // The paper share a of area pixel (x, y) outside area: p = (1 - a) L + a W
    // solved by least squares, held to 0..1; L, the line colour, is the
    // colour farthest from W among the pixels within 2 of it outside area.
    float PaperShare(const ColorArea &area, int x, int y, COLORREF *line) const;

private:
    PixelRows rows_;
    int x0_ = 0, y0_ = 0;
    PaletteMap *map_ = nullptr;
    PaletteMap own_;
    COLORREF paper_ = 0, reference_ = 0;
    DWORD upper_ = 0, lower_ = 0;
    bool negate_ = false;
};

// Grows (r > 0) or shrinks (r < 0) the area within its grid, |r| <=
// dt::kMaxLimit. With stopAtLines, a grown pixel joins only when reached
// from the area through joined pixels that the search may enter or whose
// paper share is at least 1/2. False when memory runs out (area unchanged).
bool GrowArea(ColorArea *area, int r, const SearchedPicture *stopAtLines);

// A pixel of the soft rim: area coordinates, paper share, line colour.
struct RimPixel {
    int x, y;
    float share;
    COLORREF line;
};

// The soft rim of an area: the pixels within 2 of it, outside it, that the
// search may not enter, in row order, with their paper shares.
class SoftRim {
public:
    SoftRim() = default;
    ~SoftRim();
    SoftRim(const SoftRim &) = delete;
    SoftRim &operator=(const SoftRim &) = delete;
    bool Find(const ColorArea &area, const SearchedPicture &picture);
    const RimPixel *Pixels() const { return pixels_; }
    size_t Count() const { return count_; }

private:
    RimPixel *pixels_ = nullptr;
    size_t count_ = 0;
};

// The feathered coverage of an area over box (device-context coordinates,
// inside the area's grid): levels 0..255; Row(y)[x - box.left].
class CoverageMap {
public:
    CoverageMap() = default;
    ~CoverageMap();
    CoverageMap(const CoverageMap &) = delete;
    CoverageMap &operator=(const CoverageMap &) = delete;
    bool Feather(const ColorArea &area, int f, const RECT &box);
    const uint8_t *Row(int y) const { return levels_ + size_t(y - box_.top) * (box_.right - box_.left); }

private:
    uint8_t *levels_ = nullptr;
    RECT box_ = {0, 0, 0, 0};
};

// Recomputes area->box from its bits.
void UpdateAreaBox(ColorArea *area);

#endif
