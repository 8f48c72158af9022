// A disc's exact area per pixel (DiscCoverage.h) at any centre and radius:
// every pixel 0..1, the box's pixels adding up to pi r^2, and a few pixels
// against the area integrated numerically here (the chord within the
// pixel's rows at each of many x). A pen dab's weights worked in chunks
// (PenDabWeights.h) must be those of each row worked alone, to the bit.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "DiscCoverage.h"
#include "FuzzInput.h"
#include "PenDabWeights.h"

// Compares two ways of getting the same numbers, for one disc and one dab per input. The disc is
// prepared first, since its box bounds the loops that follow. Its rows are summed and compared
// with single pixels, up to three pixels go against Integrated, and the same disc then feeds the
// dab's weights. Those are checked row by row inside the callback, once for each setting of the
// shared wide switch.
long fuzzAllocationsLeft = -1;

namespace {

// Midpoint rule over n columns of pixel (i, j): each column adds the length of the circle's chord
// clipped to [j, j + 1], so the mean is the covered fraction, 0..1.
double Integrated(double cx, double cy, double r, int i, int j)
{
    const int n = 4000;
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const double u = i + (k + 0.5) / n - cx;
        // Columns beyond the circle have no chord; skipping them also keeps the square root's
        // argument positive.
        if (std::fabs(u) >= r) continue;
        const double half = std::sqrt(r * r - u * u);
        const double top = std::fmax(double(j), cy - half), bottom = std::fmin(double(j + 1), cy + half);
        if (bottom > top) sum += bottom - top;
    }
    return sum / n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const double cx = double(in.I32() % 200000) / 97.0, cy = double(in.I32() % 200000) / 89.0;
    const double r = double(in.U32() % 120000) / 1000.0;
    static DiscCoverage disc;
    FUZZ_CHECK(disc.Prepare(cx, cy, r), "prepare %g %g %g", cx, cy, r);
    static float row[DiscCoverage::kMaxSide];
    double sum = 0;
    for (int j = disc.y0; j < disc.y1; ++j) {
        const int w = disc.x1 - disc.x0;
        disc.Row(j, disc.x0, disc.x1, row);
        for (int i = 0; i < w; ++i) {
            FUZZ_CHECK(row[i] >= 0 && row[i] <= 1, "pixel %d, %d: %g", disc.x0 + i, j, double(row[i]));
            FUZZ_CHECK(std::fabs(row[i] - disc.At(disc.x0 + i, j)) < 1e-6, "row and pixel differ at %d, %d",
                       disc.x0 + i, j);
            sum += row[i];
        }
    }
    const double area = M_PI * r * r;
    // The 1 + keeps some tolerance as the radius nears 0; at r = 10 the area is 314.16 and the sum
    // may be off by about 0.0315.
    FUZZ_CHECK(std::fabs(sum - area) <= 1e-4 * (1 + area), "sum %.9g against pi r^2 %.9g (r %g)", sum, area, r);
    for (int k = 0; k < 3 && in.More(); ++k) {
        const int i = disc.x0 + int(in.U16() % unsigned(disc.x1 - disc.x0));
        const int j = disc.y0 + int(in.U16() % unsigned(disc.y1 - disc.y0));
        const double want = Integrated(cx, cy, r, i, j);
        // Looser than the row check's 1e-6, because the reference is itself a finite sum.
        FUZZ_CHECK(std::fabs(disc.At(i, j) - want) < 1e-3, "pixel %d, %d: %.6f against %.6f", i, j, disc.At(i, j),
                   want);
    }
    static PenDabWeights weights;
    static float alone[DiscCoverage::kMaxSide];
    const PenDabWeights::Dab d = {&disc, cx, cy, r, float(in.U16() / 1000.0), float(1 / r), in.U8() % 4 != 0};
    const int left = disc.x0 + int(in.U8() % 4), top = disc.y0 + int(in.U8() % 4);
    const int right = disc.x1 - int(in.U8() % 4), bottom = disc.y1 - int(in.U8() % 4);
    // The list is built before the loop changes the switch, so the second pass uses the setting
    // found on entry.
    for (bool wide : {false, PenDabWeights::wide}) {
        const bool had = PenDabWeights::wide;
        PenDabWeights::wide = wide;
        int next = top;
        weights.Rows(d, left, top, right, bottom, [&](int y, int a, int b, const float *w) {
            int wantA = 0, wantB = 0;
            // Rows passed over must be ones RowAlone finds empty: with next at 10 and y at 12,
            // rows 10 and 11 must return false, then row 12 true.
            while (next < y)
                FUZZ_CHECK(!PenDabWeights::RowAlone(d, next++, left, right, &wantA, &wantB, alone), "row %d left out",
                           next - 1);
            FUZZ_CHECK(PenDabWeights::RowAlone(d, next++, left, right, &wantA, &wantB, alone), "row %d added", y);
            FUZZ_CHECK(a == wantA && b == wantB, "row %d: [%d, %d) against [%d, %d)", y, a, b, wantA, wantB);
            FUZZ_CHECK(std::memcmp(w, alone, sizeof(float) * size_t(b - a)) == 0, "row %d's weights differ", y);
        });
        // The switch is static, so it is put back for the next input.
        PenDabWeights::wide = had;
    }
    return 0;
}
