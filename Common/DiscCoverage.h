// DiscCoverage — the exact area of a disc inside each pixel of its box, for
// sub-pixel dabs with antialiased rims. Pixel (i, j) is the unit square
// [i, i + 1) x [j, j + 1); the disc has centre (cx, cy) and radius r in the
// same continuous units. Pure arithmetic (no Win32), fuzzed natively.
//
// Method: G(u, v), the disc's area left of u and above v (centre at the
// origin), is a sum of terms of S(t) = integral of sqrt(r^2 - t^2), which
// has a closed form; a pixel's area is G at its four corners combined.
// S is needed only at the column edges (once per dab) and at the two chord
// ends of each row edge (once per row), so a rim pixel costs a few adds.
#ifndef ZAR_DISC_COVERAGE_H
#define ZAR_DISC_COVERAGE_H

struct DiscCoverage {
    // The box of pixels the disc touches: [x0, x1) x [y0, y1).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // Prepares a disc; false when its box would exceed kMaxSide pixels a side
    // or the numbers are not finite.
    static const int kMaxSide = 1024;
    // The set-up's series run four lanes at a time with AVX2 where the
    // processor has it (the same doubles; off only to compare the two).
    static bool wide;
    bool Prepare(double cx, double cy, double r);
    // Coverage of pixel (i, j) of the box, 0..1.
    double At(int i, int j) const;
    // Coverage of pixels [i0, i1) of row j, into out[0 .. i1 - i0): each
    // column edge's G worked out once for the two row edges.
    void Row(int j, int i0, int i1, float *out) const;
    // Row's parts, for rows that share their edges: G at row edge `edge`
    // (0 .. y1 - y0, the top of row y0 + edge) for column edges c0 .. c1
    // (0 .. x1 - x0, the left of column x0 + c) into g[c0 .. c1]; and from the Gs at a row's top and bottom edges,
    // the coverage of its pixels [i0, i1) as Row gives it (each G and each
    // difference the same double).
    void EdgeG(int edge, int c0, int c1, double *g) const;
    // The chord's half-width at row edge `edge`: sqrt(r^2 - v^2), 0 beyond
    // the disc.
    double HalfChord(int edge) const { return rowW_[edge]; }
    void RowFromEdges(int i0, int i1, const double *top, const double *bottom, float *out) const;

private:
    double cx_ = 0, cy_ = 0, r_ = 0;
    double colS_[kMaxSide + 1];    // S at each column edge (clamped to +-r)
    double colU_[kMaxSide + 1];    // column edge - cx, clamped to +-r
    double rowV_[kMaxSide + 1];    // row edge - cy
    double rowW_[kMaxSide + 1];    // chord half-width at the row edge (0 beyond the disc)
    double rowSW_[kMaxSide + 1];   // S(w) at the row edge
    double S(double t) const;
    double G(int column, int row) const;
};

// The area of disc (cx, cy, r) inside the square [x, x + 1) x [y, y + 1),
// one pixel at a time (the same formula, no tables).
double DiscPixelArea(double cx, double cy, double r, double x, double y);

#endif
