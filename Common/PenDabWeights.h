// PenDabWeights — a round pen dab's weight at each pixel of its rows: the
// disc's exact area in the pixel (DiscCoverage.h; 1 for the pixels wholly
// inside its rim) times the hardness ramp max(0, 1 - e^(k (d / R - 1))) at
// the pixel's centre, d its distance from the dab's. Pure arithmetic (no
// Win32).
//
// The ramp costs a root and the exponential's chain of steps per pixel; a
// row of a small dab is only a few groups of four, each waiting on the one
// before. So Rows gathers the rows' coverage into chunks and runs the ramp
// over a whole chunk at once, eight pixels at a time with AVX2 where the
// processor has it, and RowAlone, the plain reference, works one row at a
// time as the pen always did. Each weight is the same float either way: a
// pixel's distance is formed as the row's four-pixel groups form it.
#ifndef ZAR_PEN_DAB_WEIGHTS_H
#define ZAR_PEN_DAB_WEIGHTS_H

#include "DiscCoverage.h"

struct PenDabWeights {
    struct Dab {
        const DiscCoverage *disc; // prepared for the dab
        double cx, cy, r;         // its centre and radius, as prepared
        float k, invR;            // the ramp's k and 1 / r
        bool ramp;                // false for a solid tip: coverage alone
    };
    // Pixels [*a, *b) of row y inside [left, right) that the disc touches,
    // and their weights into w[0 .. *b - *a); false when there are none.
    static bool RowAlone(const Dab &d, int y, int left, int right, int *a, int *b, float *w);
    // lay(y, a, b, w) for every row y of [top, bottom) the disc touches
    // inside [left, right), in order, w their weights as RowAlone's.
    template <typename Lay> void Rows(const Dab &d, int left, int top, int right, int bottom, Lay &&lay);

    // The ramp runs eight pixels at a time with AVX2 where the processor
    // has it (the same weights; off only to compare the two).
    static bool wide;

private:
    static const int kChunk = 2048, kRoom = kChunk + DiscCoverage::kMaxSide + 8;
    struct Span {
        int y, a, b, at;
    };
    // A row's pixels touching the disc, [a, b), and those wholly inside,
    // [ia, ib); b = a when none.
    struct Extent {
        int a, ia, ib, b;
    };
    float w_[kRoom], dx_[kRoom], dy2_[kRoom];
    Span spans_[DiscCoverage::kMaxSide];
    Extent rows_[DiscCoverage::kMaxSide];
    int top_ = 0, bottom_ = 0, at_ = 0, spans_n_ = 0;
    // G at two row edges (DiscCoverage::EdgeG), the lower kept for the next
    // row: each edge worked once, on the columns of both its rows' rims.
    double g_[2][DiscCoverage::kMaxSide + 1];
    int gEdge_[2] = {-1, -1};
    static bool Measure(const Dab &d, int y, int left, int right, Extent *e, bool alone);
    static void RowCoverage(const Dab &d, int y, const Extent &e, float *w);
    void Begin(const Dab &d, int left, int top, int right, int bottom);
    const double *EdgeG(const Dab &d, int y, int slot);
    void Gather(const Dab &d, int y);
    void RampChunk(float k, float invR);
};

template <typename Lay> void PenDabWeights::Rows(const Dab &d, int left, int top, int right, int bottom, Lay &&lay)
{
    auto flush = [&] {
        if (d.ramp) RampChunk(d.k, d.invR);
        for (int i = 0; i < spans_n_; ++i) lay(spans_[i].y, spans_[i].a, spans_[i].b, w_ + spans_[i].at);
        at_ = spans_n_ = 0;
    };
    Begin(d, left, top, right, bottom);
    for (int y = top_; y < bottom_; ++y) {
        if (rows_[y - top_].b == rows_[y - top_].a) continue;
        if (at_ >= kChunk) flush();
        Gather(d, y);
    }
    flush();
}

#endif
