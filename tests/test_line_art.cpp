// Fills and colour regions for line art (PntFillProps and PntRegionProps
// version 2): grow and shrink against a brute-force Euclidean distance, the
// feather against the erf profile, the soft edge on closed-form line art
// with exactly computed coverage, and the reference picture. Also the two
// pure modules beneath them, DistanceTransform and Feather, on their own.
#include <math.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "DistanceTransform.h"
#include "Feather.h"
#include "TestSupport.h"

namespace {

// ---- Masks and brute force -----------------------------------------------

struct Mask {
    // One bit per cell, 32 to a word, with each row rounded up to whole words: a width of 87 gives
    // (87 + 31) / 32 = 3 words, so 9 bits of the last word lie past the width.
    int w, h, words;
    std::vector<uint32_t> bits;
    Mask(int width, int height) : w(width), h(height), words((width + 31) / 32), bits(size_t(words) * height) {}
    // x >> 5 picks the word and x & 31 the bit, lowest bit first: x = 40 is bit 8 of word 1. There
    // is no range check, so callers keep x and y inside the grid.
    bool Get(int x, int y) const { return (bits[size_t(y) * words + (x >> 5)] >> (x & 31)) & 1; }
    void Set(int x, int y) { bits[size_t(y) * words + (x >> 5)] |= 1u << (x & 31); }
    // Hands out a view that points into bits, so the Mask has to outlive whatever reads through
    // it.
    dt::BitRows Rows() const { return {bits.data(), w, h, words}; }
};

// Whether any cell (x', y') with want(x', y') lies within sqrt(r2) of (x, y).
bool AnyWithin(int x, int y, int r2, int w, int h, const std::function<bool(int, int)> &want)
{
    // The window is one cell wider than the root, so a square root rounded down cannot cut off a
    // cell. The integer comparison below decides: for r2 = 49 the scan spans 8 cells each way, but
    // a cell at distance 8 fails 64 <= 49.
    const int r = int(sqrt(double(r2))) + 1;
    for (int yy = std::max(0, y - r); yy < std::min(h, y + r + 1); ++yy)
        for (int xx = std::max(0, x - r); xx < std::min(w, x + r + 1); ++xx)
            if ((xx - x) * (xx - x) + (yy - y) * (yy - y) <= r2 && want(xx, yy)) return true;
    return false;
}

// The grown (r > 0) or shrunk (r < 0) set by the definition, cell by cell.
bool BruteGrown(int x, int y, int r, int w, int h, const std::function<bool(int, int)> &in)
{
    // A cell of the set is at distance 0 from itself, so growing keeps the whole set.
    if (r > 0) return AnyWithin(x, y, r * r, w, h, in);
    if (!in(x, y)) return false;
    // Shrinking keeps a cell when no clear cell is in reach. AnyWithin clamps to the grid, so the
    // outside never counts as clear and the set does not wear away along the picture's border. A
    // radius of 0 also ends here and returns the set unchanged.
    return !AnyWithin(x, y, r * r, w, h, [&](int xx, int yy) { return !in(xx, yy); });
}

// Random blobs: discs of random radii, some touching, on a grid of w x h.
template <typename F> void Blobs(int w, int h, unsigned seed, int count, F set)
{
    // Reseeding makes the picture a function of the arguments, so a failure reported for one seed
    // can be run again.
    srand(seed);
    for (int i = 0; i < count; ++i) {
        // Centres fall inside the grid and radii run from 1 to 9; discs reaching over the border
        // are cut there. Where discs overlap, set is called again for the same cell, so it has to
        // tolerate repeats.
        const int cx = rand() % w, cy = rand() % h, r = 1 + rand() % 9;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y);
    }
}

// Positive radii grow and negative ones shrink. 64 is the end of the accepted range in both
// directions, as the tests that expect 65 and -65 to fail show.
const int kRadii[] = {1, 2, 7, 64, -1, -2, -7, -64};

// Runs dt::Grow on four random pictures at each radius and counts the cells that differ from
// BruteGrown, so a failure reports how far off the result is and not just its first cell.
TEST(DistanceTransform, GrowAndShrinkMatchTheBruteForceDistanceOfEveryCell)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const int w = 70 + int(seed) * 17, h = 50 + int(seed) * 9; // widths off and on word edges
        Mask m(w, h);
        Blobs(w, h, seed, 6 + int(seed) * 4, [&](int x, int y) { m.Set(x, y); });
        // Sized once for the largest radius and shared by the smaller ones. What one radius leaves
        // in it must not affect the next.
        std::vector<char> scratch(dt::ScratchBytes(w, 64));
        for (int r : kRadii) {
            Mask out(w, h);
            dt::Grow(m.Rows(), r, out.bits.data(), scratch.data());
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differ += out.Get(x, y) != BruteGrown(x, y, r, w, h, [&](int a, int b) { return m.Get(a, b); });
            EXPECT_EQ(differ, 0) << "seed " << seed << " r " << r;
            // With a width that fills its last word there are no spare bits, and the shift by 0
            // would test real cells; hence the condition on w & 31. At w = 87 the shift by 23
            // leaves just the 9 unused bits.
            for (int y = 0; y < h && (w & 31); ++y) // bits past the width stay clear
                EXPECT_EQ(out.bits[size_t(y) * out.words + out.words - 1] >> (w & 31), 0u);
        }
    }
}

// Compares each squared distance with a search of the whole grid. Past the limit the transform
// reports one fixed value, limit * limit + 1, here 145, however far the nearest set cell is.
TEST(DistanceTransform, SquaredDistancesAreExactUpToTheLimitAndFarBeyond)
{
    const int w = 61, h = 47, limit = 12;
    Mask m(w, h);
    Blobs(w, h, 9, 5, [&](int x, int y) { m.Set(x, y); });
    std::vector<char> scratch(dt::ScratchBytes(w, limit));
    int differ = 0;
    // The callback receives one row at a time, d holding w squared distances to the nearest set
    // cell.
    dt::SquaredDistances(m.Rows(), true, limit, scratch.data(), [&](int y, const int32_t *d) {
        for (int x = 0; x < w; ++x) {
            // Starting from the cap gives the expected value for cells with nothing in reach: a
            // nearest set cell 13 away has 169, and the minimum stays at 145.
            int best = limit * limit + 1;
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx)
                    if (m.Get(xx, yy)) best = std::min(best, (xx - x) * (xx - x) + (yy - y) * (yy - y));
            differ += d[x] != std::min(best, limit * limit + 1);
        }
    });
    EXPECT_EQ(differ, 0);
}

// The soft masks' transform: bytes (set from 128), 16-bit column distances,
// columns worked in pieces as the workers split them, every side, the
// outside counting as clear or as nothing; against the definition.
TEST(DistanceTransform, EverySideAndEdgeOfByteGridsIsExact)
{
    struct Case {
        dt::Side side;
        // True when the cells just outside the grid count as clear; false when they are no source
        // at all.
        bool edgeClear;
        int limit;
    };
    // The limit of 300 is longer than the diagonal of the largest grid here, 106 x 62. Its cap,
    // 300 * 300 + 1 = 90001, is past what 16 bits hold, so it exercises 16-bit column distances
    // together with 32-bit squared results.
    const Case cases[] = {{dt::kToSet, false, 9},    {dt::kToClear, true, 9}, {dt::kToOther, true, 14},
                          {dt::kToOther, false, 14}, {dt::kToClear, false, 3}, {dt::kToSet, false, 300}};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const int w = 37 + int(seed) * 23, h = 29 + int(seed) * 11;
        std::vector<uint8_t> bytes(size_t(w) * h);
        srand(seed);
        for (uint8_t &b : bytes) b = uint8_t(rand() % 128); // clear, at every level below half
        // Draws a fresh level from 128 to 255 on each call, so overlapping discs rewrite a byte
        // but it stays on the set side. These rand calls interleave with those in Blobs, and the
        // picture is still fixed by the seed.
        Blobs(w, h, seed, 4 + int(seed) * 3, [&](int x, int y) { bytes[size_t(y) * w + x] = uint8_t(128 + rand() % 128); });
        auto set = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && bytes[size_t(y) * w + x] >= 128; };
        for (const Case &c : cases) {
            const dt::Pass<dt::ByteRows, uint16_t> t = {{bytes.data(), w, h}, c.side, c.edgeClear, c.limit};
            std::vector<uint16_t> g(size_t(w) * h);
            // Fills g in strips of 13 columns over the full height; at w = 60 the last strip is 8
            // wide. The strips write into one shared grid, and all must be done before Row, which
            // is handed a full-width row of it.
            for (int x0 = 0; x0 < w; x0 += 13) t.Columns(0, h, x0, std::min(w, x0 + 13), g.data());
            std::vector<int32_t> work(dt::RowInts(w)), d(w);
            const int beyond = c.limit * c.limit + 1;
            int differ = 0;
            for (int y = 0; y < h; ++y) {
                t.Row(y, g.data() + size_t(y) * w, work.data(), d.data());
                for (int x = 0; x < w; ++x) {
                    const bool mine = set(x, y);
                    // The kind of cell being searched for: set for kToSet, clear for kToClear, and
                    // for kToOther the opposite of the cell itself, so there it changes from cell
                    // to cell.
                    const bool wantSet = c.side == dt::kToSet || (c.side == dt::kToOther && !mine);
                    // A cell that is already of the wanted kind has distance 0. With kToOther this
                    // cannot happen, so the smallest result there is 1.
                    int best = mine == wantSet ? 0 : beyond;
                    if (best != 0)
                        for (int yy = -1; yy <= h; ++yy)
                            for (int xx = -1; xx <= w; ++xx) {
                                // The loops run one cell past each side. That ring is enough for
                                // the outside, since the nearest outside cell lies straight across
                                // an edge: from x = 0 it is xx = -1, at squared distance 1.
                                const bool outside = xx < 0 || yy < 0 || xx == w || yy == h;
                                // The outside can be a source just when it counts as clear and a
                                // clear cell is wanted; a set cell is never found there.
                                const bool source = outside ? c.edgeClear && !wantSet : set(xx, yy) == wantSet;
                                if (source) best = std::min(best, (xx - x) * (xx - x) + (yy - y) * (yy - y));
                            }
                    differ += d[x] != best;
                }
            }
            EXPECT_EQ(differ, 0) << "seed " << seed << " side " << c.side << " edge " << c.edgeClear;
        }
    }
}

// The normal distribution's cumulative curve with a standard deviation of f / 3, at signed
// distance s from the edge, positive inside. It gives 0.5 on the edge and about 0.999 at s = f.
// For f = 3 and s = 0.5 it is about 0.69, or 176 of 255 levels.
double Erf01(double s, int f) { return 0.5 * (1.0 + erf(s / (f / 3.0 * sqrt(2.0)))); }

// Feathers a half plane and compares each level with Erf01. The expected value depends on the
// distance across the edge alone, so the test also requires that the grid's own borders add no
// ramp.
TEST(Feather, AStraightEdgeRampsAsTheErfProfile)
{
    // Edges across rows and across columns, both ways round.
    for (int f : {1, 2, 5, 16, 64}) {
        for (int axis = 0; axis < 2; ++axis) {
            // The edge is more than 64 cells from both ends, so the widest ramp fits on either
            // side of it.
            const int n = 300, edge = 151;
            // The strip is 7 cells thick along the edge: axis 0 puts the ramp along a row, axis 1
            // down the columns.
            Mask m(axis ? 7 : n, axis ? n : 7);
            for (int y = 0; y < m.h; ++y)
                for (int x = 0; x < m.w; ++x)
                    if ((axis ? y : x) >= edge) m.Set(x, y);
            std::vector<char> scratch(feather::CoverageScratchBytes(m.w, f));
            double worst = 0;
            feather::Coverage(m.Rows(), f, scratch.data(), [&](int y, const uint8_t *c) {
                for (int x = 0; x < m.w; ++x) {
                    // Distances are taken at cell centres, while the edge lies between cells 150
                    // and 151, which therefore get -0.5 and 0.5.
                    const double s = (axis ? y : x) + 0.5 - edge;
                    worst = std::max(worst, fabs(c[x] - 255.0 * Erf01(s, f)));
                }
            });
            // Half a level is the largest error that rounding the exact profile to a byte can
            // cause, which leaves no room for any other.
            EXPECT_LE(worst, 0.5) << "f " << f << " axis " << axis;
        }
    }
}

// ---- Closed-form line art --------------------------------------------------

// Exact coverage of pixel (px, py) by a set given per column x as the
// y-intervals it holds (intervals(x) adds [y0, y1) pieces), integrated over
// x by the midpoint rule on 2048 strips: the integrand is continuous and
// piecewise smooth, so the error is far below a level of 255.
// A pixel that no edge comes near is covered or not as a whole: one strip.
double Coverage(int px, int py, const std::function<void(double, std::vector<std::pair<double, double>> &)> &intervals,
                bool nearEdge)
{
    const int n = nearEdge ? 2048 : 1;
    double sum = 0;
    std::vector<std::pair<double, double>> pieces;
    for (int i = 0; i < n; ++i) {
        // The midpoint of strip i. With n = 1 this is the pixel's centre column, which is enough
        // where no edge crosses the pixel.
        const double x = px + (i + 0.5) / n;
        pieces.clear();
        intervals(x, pieces);
        for (auto &p : pieces) {
            // Clips each piece to the pixel's row: [3.25, 10) on row 3 adds 0.75. The pieces of
            // one column must not overlap, or the shared part would count twice.
            const double a = std::max(p.first, double(py)), b = std::min(p.second, double(py + 1));
            if (b > a) sum += b - a;
        }
    }
    return sum / n;
}

// The three parts of a scene: the paper on the seed's side, the line, and
// the paper beyond it, as y-intervals per column.
struct Scene {
    // Names the scene in failure messages.
    const char *name;
    double width; // the line's
    // The three parts tile the plane without overlap, so their coverages of a pixel add up to 1.
    // The solid disc has nothing beyond its line and leaves that part empty.
    std::function<void(double, std::vector<std::pair<double, double>> &)> seedSide, line, beyond;
    // A pixel well inside the seed's side, where the fill starts.
    POINT seed;
    std::function<double(double, double)> edgeDistance; // of a point to the nearest edge
};

// Takes the place of infinity in the open-ended intervals. It lies far outside the 80-pixel
// pictures, so clipping to a pixel removes it, and being finite it can go through the arithmetic
// of BandColumn.
const double kBig = 1e6;

// Inside of a disc of radius r about (cx, cy), per column.
void DiscColumn(double cx, double cy, double r, double x, std::vector<std::pair<double, double>> &out)
{
    const double dx = x - cx;
    // A column that misses the disc adds no piece, and returning here keeps the square root's
    // argument positive.
    if (fabs(dx) >= r) return;
    // Half the chord in this column: r = 5 and dx = 3 give 4.
    const double hh = sqrt(r * r - dx * dx);
    out.push_back({cy - hh, cy + hh});
}
// Outside of it.
void OutsideDiscColumn(double cx, double cy, double r, double x, std::vector<std::pair<double, double>> &out)
{
    const double dx = x - cx;
    // A column clear of the disc is outside over its whole height; otherwise the chord splits it
    // into one piece above and one below.
    if (fabs(dx) >= r) {
        out.push_back({-kBig, kBig});
        return;
    }
    const double hh = sqrt(r * r - dx * dx);
    out.push_back({-kBig, cy - hh});
    out.push_back({cy + hh, kBig});
}
// The ring r0 <= |p - c| < r1.
void RingColumn(double cx, double cy, double r0, double r1, double x, std::vector<std::pair<double, double>> &out)
{
    const double dx = x - cx;
    if (fabs(dx) >= r1) return;
    const double h1 = sqrt(r1 * r1 - dx * dx);
    // Between the two radii the column passes beside the hole and meets the ring in one piece.
    // With r0 = 3 and r1 = 5, dx = 4 gives a single piece reaching 3 each way, while dx = 0 gives
    // two pieces of length 2.
    if (fabs(dx) >= r0) {
        out.push_back({cy - h1, cy + h1});
        return;
    }
    const double h0 = sqrt(r0 * r0 - dx * dx);
    out.push_back({cy - h1, cy - h0});
    out.push_back({cy + h0, cy + h1});
}
// The band a <= n.p < b for n = (cos t, sin t), per column (sin t > 0).
void BandColumn(double t, double a, double b, double x, std::vector<std::pair<double, double>> &out)
{
    const double c = cos(t), s = sin(t);
    // Solves c * x + s * y = a, and the same for b, for y. Dividing by a positive sine keeps the
    // two ends in order; a negative one would swap them and the piece would count as empty.
    out.push_back({(a - c * x) / s, (b - c * x) / s});
}

// Builds rings filled from either side, straight lines at six angles for each width, and one solid
// disc. The lambdas capture by value because the scenes outlive the variables of this function.
std::vector<Scene> Scenes()
{
    std::vector<Scene> out;
    // An off-grid centre makes the circles cut pixels at many different fractions.
    const double cx = 40.3, cy = 39.6;
    for (double w : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 6.0, 8.0}) {
        const double r0 = 17.2, r1 = r0 + w;
        auto ring = [=](double x, double y) {
            const double d = hypot(x - cx, y - cy);
            return std::min(fabs(d - r0), fabs(d - r1));
        };
        out.push_back({"ring, inside filled", w, [=](double x, auto &o) { DiscColumn(cx, cy, r0, x, o); },
                       [=](double x, auto &o) { RingColumn(cx, cy, r0, r1, x, o); },
                       [=](double x, auto &o) { OutsideDiscColumn(cx, cy, r1, x, o); }, {40, 40}, ring});
        // The same ring with the roles of its two sides exchanged: the seed at (1, 1) is outside,
        // and the disc within is the paper beyond.
        out.push_back({"ring, outside filled", w, [=](double x, auto &o) { OutsideDiscColumn(cx, cy, r1, x, o); },
                       [=](double x, auto &o) { RingColumn(cx, cy, r0, r1, x, o); },
                       [=](double x, auto &o) { DiscColumn(cx, cy, r0, x, o); }, {1, 1}, ring});
        for (double deg : {90.0, 80.0, 60.0, 45.0, 33.0, 12.0}) {
            // a is the near edge of a band centred on (40, 40) and then pushed 0.37 along its
            // normal, off the pixel grid. At 90 degrees and width 4 it is 40 - 2 + 0.37 = 38.37,
            // so the line covers y from 38.37 to 42.37.
            const double t = deg * M_PI / 180.0, a = 40.0 * cos(t) + 40.0 * sin(t) - w / 2 + 0.37;
            out.push_back({"thick line", w, [=](double x, auto &o) { BandColumn(t, -kBig, a, x, o); },
                           [=](double x, auto &o) { BandColumn(t, a, a + w, x, o); },
                           [=](double x, auto &o) { BandColumn(t, a + w, kBig, x, o); }, {2, 2},
                           [=](double x, double y) {
                               const double d = cos(t) * x + sin(t) * y;
                               return std::min(fabs(d - a), fabs(d - a - w));
                           }});
        }
    }
    // A solid disc of the line colour, filled around.
    out.push_back({"disc", 2 * 9.4, [=](double x, auto &o) { OutsideDiscColumn(cx, cy, 9.4, x, o); },
                   [=](double x, auto &o) { DiscColumn(cx, cy, 9.4, x, o); }, [](double, auto &) {}, {1, 1},
                   [=](double x, double y) { return fabs(hypot(x - cx, y - cy) - 9.4); }});
    return out;
}

// A COLORREF keeps red in its lowest byte, so k = 0, 1, 2 are red, green and blue: channel 1 of
// kFill is 40.
int Channel(COLORREF c, int k) { return (c >> (8 * k)) & 0xFF; }

using LineArtTest = ToolTest<PntFillProps, PntGroupFill>;

// The fill has a different level in each channel, so channels mixed up in the blend show as
// errors.
const COLORREF kPaper = RGB(255, 255, 255), kLine = RGB(0, 0, 0), kFill = RGB(200, 40, 90);

// Draws each scene from its exact coverages, fills it with the soft edge, and compares the result
// with the same three coverages mixed from the fill, line and paper colours. The fill sees just
// the grey picture, so it has to recover the shares from it.
TEST_F(LineArtTest, SoftEdgeGivesEveryRimPixelItsPaperShareOfTheFill)
{
    const int n = 80;
    std::map<double, double> thinWorst; // by width, in levels
    for (const Scene &sc : Scenes()) {
        ScopedBitmap bmp(n, n, 24, kPaper);
        std::vector<double> seedSide(n * n), line(n * n), beyond(n * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int i = y * n + x;
                // The half diagonal is about 0.707, so a pixel whose centre is 0.75 or more from
                // the nearest edge lies wholly in one part, and one strip gives its coverage
                // exactly.
                const bool edge = sc.edgeDistance(x + 0.5, y + 0.5) < 0.75; // a pixel's half diagonal
                seedSide[i] = Coverage(x, y, sc.seedSide, edge);
                line[i] = Coverage(x, y, sc.line, edge);
                // Taken as the remainder, so the three shares add up to 1 without a third
                // integration.
                beyond[i] = 1 - seedSide[i] - line[i];
                // The picture: line over paper, rounded to the byte.
                const double paper = seedSide[i] + beyond[i];
                // Rounds to the nearest level: a paper share of 0.25 is 63.75 and becomes 64.
                BYTE v = BYTE(floor(255.0 * paper + 0.5));
                CorePutPixelColor(&bmp.bmp, y, x, RGB(v, v, v));
            }
        Target(&bmp);
        PntFillProps p = Props();
        p.size = sizeof p;
        p.fillColor = kFill;
        p.lineArt = PNT_FILL_SOFT_EDGE;
        Set(p);
        POINT seed = sc.seed;
        ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS) << sc.name;
        double worst = 0;
        // Counts pixels lying more than half on the seed's side whose red and green are still
        // within 8 levels of white, the light halo a plain fill would leave along a line.
        int paperLeft = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int i = y * n + x;
                const COLORREF got = CoreGetPixelColor(&bmp.bmp, y, x);
                for (int k = 0; k < 3; ++k) {
                    // The ideal pixel, share by share. One that is half line and half seed side
                    // should have red 0.5 * 0 + 0.5 * 200 = 100.
                    const double want = line[i] * Channel(kLine, k) + seedSide[i] * Channel(kFill, k) +
                                        beyond[i] * Channel(kPaper, k);
                    worst = std::max(worst, fabs(Channel(got, k) - want));
                }
                // No paper left on the seed's side.
                if (seedSide[i] > 0.5 && abs(Channel(got, 0) - 255) <= 8 && abs(Channel(got, 1) - 255) <= 8) ++paperLeft;
            }
        EXPECT_EQ(paperLeft, 0) << sc.name << " width " << sc.width;
        // The one-level bound holds from a width of 2.5; for thinner lines the worst error is
        // collected per width and printed, not checked.
        if (sc.width >= 2.5) EXPECT_LE(worst, 1.0) << sc.name << " width " << sc.width;
        else thinWorst[sc.width] = std::max(thinWorst[sc.width], worst);
        // Detaches the picture before bmp is destroyed at the end of this pass. Here h is the
        // fixture's handle, not a height.
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    }
    // Thinner lines hold no pixel of pure line colour; how far they come off.
    for (auto &t : thinWorst) std::printf("soft edge, %.1f px lines: worst error %.0f levels\n", t.first, t.second);
}

// ---- Grow and shrink through the exports ------------------------------------

// A picture of dark blobs on white, and the 4-connected white area around a
// seed found by the test itself.
struct BlobPicture {
    int w, h;
    // dark is fixed by the constructor; area is all zero until Flood has run.
    std::vector<char> dark, area;
    BlobPicture(int width, int height, unsigned seed) : w(width), h(height), dark(size_t(w) * h), area(size_t(w) * h)
    {
        Blobs(w, h, seed, 14, [&](int x, int y) { dark[size_t(y) * w + x] = 1; });
    }
    // Rewrites each pixel from dark, so it also restores a picture that a fill has painted over.
    void Draw(BitmapRecord *b) const
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) CorePutPixelColor(b, y, x, dark[size_t(y) * w + x] ? RGB(20, 20, 20) : kPaper);
    }
    // Marks the paper connected to the first clear pixel of the top row and returns that pixel, so
    // the library's search can start from the same seed. It has to run before In means anything.
    POINT Flood()
    {
        POINT s = {0, 0};
        while (dark[size_t(s.y) * w + s.x]) s.x++;
        std::vector<POINT> stack = {s};
        area[size_t(s.y) * w + s.x] = 1;
        while (!stack.empty()) {
            POINT p = stack.back();
            stack.pop_back();
            const POINT next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
            for (POINT q : next) {
                if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h) continue;
                char &a = area[size_t(q.y) * w + q.x];
                if (a || dark[size_t(q.y) * w + q.x]) continue;
                // Marking a pixel when it is pushed, not when it is popped, keeps it from entering
                // the stack twice through two neighbours.
                a = 1;
                stack.push_back(q);
            }
        }
        return s;
    }
    bool In(int x, int y) const { return area[size_t(y) * w + x] != 0; }
};

using RegionGrowTest = PaintTest;

// The region for each radius must hold exactly the pixels that BruteGrown derives from the test's
// own flood, compared point by point with PtInRegion.
TEST_F(RegionGrowTest, WandRegionGrownOrShrunkIsTheBruteForceSetOfEveryPixel)
{
    BlobPicture pic(150, 110, 5);
    ScopedBitmap bmp(pic.w, pic.h, 24, kPaper);
    pic.Draw(&bmp.bmp);
    POINT seed = pic.Flood();
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    for (int r : kRadii) {
        PntRegionProps p = {};
    // The mask names the one field being set, so the rest of the zeroed record is not applied.
    p.size = sizeof p, p.mask = PNT_REGION_MASK_GROW;
        p.grow = r;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &p), PNT_SUCCESS);
        // Reset for each radius, so that a call which yields no region leaves null to test for
        // below.
        HRGN region = nullptr;
        const int got = V_PntRegionSurface(h, nullptr, &seed, &region);
        int differ = 0, expected = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                const bool want = BruteGrown(x, y, r, pic.w, pic.h, [&](int a, int b) { return pic.In(a, b); });
                expected += want;
                // A missing region counts as empty, which is the right answer when the shrunk set
                // has no pixels.
                differ += want != (region && PtInRegion(region, x, y));
            }
        if (expected) EXPECT_EQ(got, PNT_SUCCESS) << "r " << r;
        else EXPECT_EQ(got, PNT_ERR_INVALID_PARAMETER) << "r " << r; // shrunk to nothing: no region
        EXPECT_EQ(differ, 0) << "r " << r;
        // The caller owns the returned region and has to delete it, as a GDI object.
        if (region) DeleteObject(region);
    }
}

// Applies growth by 3 to the two other ways of making a region: all pixels of one colour, and the
// flood bounded by a colour. Pixels are either dark or paper, so the border flood from this seed
// covers the same area as pic.Flood.
TEST_F(RegionGrowTest, ColourSelectAndBorderFloodGrowToo)
{
    BlobPicture pic(90, 70, 8);
    ScopedBitmap bmp(pic.w, pic.h, 24, kPaper);
    pic.Draw(&bmp.bmp);
    POINT seed = pic.Flood();
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    PntRegionProps p = {};
    p.size = sizeof p, p.mask = PNT_REGION_MASK_GROW;
    p.grow = 3;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &p), PNT_SUCCESS);
    HRGN color = nullptr, border = nullptr;
    ASSERT_EQ(V_PntRegionColor(h, nullptr, RGB(20, 20, 20), &color), PNT_SUCCESS);
    ASSERT_EQ(V_PntRegionBorder(h, nullptr, &seed, RGB(20, 20, 20), &border), PNT_SUCCESS);
    int differ = 0;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            // The colour region is measured against the dark pixels, the border region against the
            // flooded paper.
            differ += BruteGrown(x, y, 3, pic.w, pic.h, [&](int a, int b) { return pic.dark[size_t(b) * pic.w + a] != 0; }) !=
                      (PtInRegion(color, x, y) != 0);
            differ += BruteGrown(x, y, 3, pic.w, pic.h, [&](int a, int b) { return pic.In(a, b); }) !=
                      (PtInRegion(border, x, y) != 0);
        }
    EXPECT_EQ(differ, 0);
    DeleteObject(color);
    DeleteObject(border);
    // Out of range: the set fails at that field.
    p.grow = 65;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupRegion, &p), PNT_FAILURE);
}

// The same comparison for painting. With growth allowed under the lines, the dark pixels do not
// hold the fill back, and the painted pixels must be the plain Euclidean set.
TEST_F(LineArtTest, FillGrownUnderLinesPaintsTheBruteForceSet)
{
    BlobPicture pic(130, 100, 3);
    ScopedBitmap bmp(pic.w, pic.h, 24, kPaper);
    pic.Draw(&bmp.bmp);
    POINT seed = pic.Flood();
    Target(&bmp);
    for (int r : kRadii) {
        // The previous radius painted over the picture, so it is drawn afresh; otherwise the seed
        // would stand on fill colour.
        pic.Draw(&bmp.bmp);
        PntFillProps p = Props();
        p.size = sizeof p;
        p.fillColor = kFill;
        p.grow = r;
        p.lineArt = PNT_FILL_GROW_UNDER_LINES;
        Set(p);
        const int got = V_PntFillSurface(h, nullptr, &seed);
        int differ = 0, expected = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                const bool want = BruteGrown(x, y, r, pic.w, pic.h, [&](int a, int b) { return pic.In(a, b); });
                expected += want;
                // The picture holds just dark and paper pixels, neither equal to kFill, so a pixel
                // of that colour was painted by this call.
                differ += want != (CoreGetPixelColor(&bmp.bmp, y, x) == kFill);
            }
        // A set shrunk to nothing makes the fill return PNT_FAILURE, where the region call in the
        // same case returns PNT_ERR_INVALID_PARAMETER.
        EXPECT_EQ(got, expected ? PNT_SUCCESS : PNT_FAILURE) << "r " << r;
        EXPECT_EQ(differ, 0) << "r " << r;
    }
}

TEST_F(LineArtTest, GrowthStopsAtLinePixelsButTakesTheirHalfPaperFringe)
{
    // A black line 4 px wide from x = 20.5 to 24.5 (antialiased halves at
    // 20 and 24) between two paper areas.
    ScopedBitmap bmp(50, 12, 24, kPaper);
    for (int y = 0; y < 12; ++y) {
        CorePutPixelColor(&bmp.bmp, y, 20, RGB(128, 128, 128));
        for (int x = 21; x < 24; ++x) CorePutPixelColor(&bmp.bmp, y, x, kLine);
        CorePutPixelColor(&bmp.bmp, y, 24, RGB(128, 128, 128));
    }
    Target(&bmp);
    PntFillProps p = Props();
    p.size = sizeof p;
    p.fillColor = kFill;
    // The area ends at x = 19, so a growth of 8 could reach x = 27, past the whole line.
    p.grow = 8;
    Set(p);
    POINT seed = {3, 3};
    ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    for (int x = 0; x < 50; ++x) {
        // Without the flag the growth takes the grey pixel at 20 and stops at the black ones from
        // 21 on. The far fringe at 24 and the paper behind it stay as they were, although they are
        // within 8.
        const COLORREF want = x <= 20 ? kFill : x < 24 ? kLine : x == 24 ? RGB(128, 128, 128) : kPaper;
        EXPECT_EQ(CoreGetPixelColor(&bmp.bmp, 5, x), want) << "x " << x;
    }
    // Under the lines: everything within 8 of the area.
    ScopedBitmap again(50, 12, 24, kPaper);
    for (int y = 0; y < 12; ++y)
        for (int x = 20; x < 25; ++x) CorePutPixelColor(&again.bmp, y, x, kLine);
    Target(&again);
    // p still holds the growth of 8; just the flag changes.
    p.lineArt = PNT_FILL_GROW_UNDER_LINES;
    Set(p);
    ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    // 19 + 8 = 27 is the last pixel painted: the growth passes the line at 20 to 24 and goes on
    // over three pixels of the paper behind it.
    for (int x = 0; x < 50; ++x) EXPECT_EQ(CoreGetPixelColor(&again.bmp, 5, x), x < 28 ? kFill : kPaper) << "x " << x;
}

// ---- Feather through the export --------------------------------------------

TEST_F(LineArtTest, FeatheredFillRampsAsTheErfProfileAcrossTheEdge)
{
    for (int f : {3, 10, 64}) {
        // Black area on the left, its edge at x = 100; the right part a
        // colour the search does not enter.
        const int w = 240;
        ScopedBitmap bmp(w, 6, 24, RGB(0, 0, 0));
        // The two sides differ by one level of blue and both have red 0, so after a white fill the
        // red channel shows the fill's coverage directly.
        for (int y = 0; y < 6; ++y)
            for (int x = 100; x < w; ++x) CorePutPixelColor(&bmp.bmp, y, x, RGB(0, 0, 1));
        Target(&bmp);
        PntFillProps p = Props();
        p.size = sizeof p;
        p.fillColor = RGB(255, 255, 255);
        p.feather = f;
        Set(p);
        POINT seed = {5, 2};
        // Drops earlier notices, so the check after the loop sees those of this fill alone.
        notes.clear();
        ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
        double worst = 0;
        for (int x = 0; x < w; ++x) {
            // The area is on the left, so the distance is positive for x below 100. For f = 10 the
            // pixel at x = 100 has s = -0.5, which gives about 0.44, or 112 levels.
            const double want = 255.0 * Erf01(100 - (x + 0.5), f);
            worst = std::max(worst, fabs(Channel(CoreGetPixelColor(&bmp.bmp, 3, x), 0) - want));
        }
        EXPECT_LE(worst, 1.0) << "f " << f;
        // The notice covers the ramp outside the area.
        ExpectNotes(PNT_TARGET_BITMAP, {0, 0, std::min(w, 100 + f + 1), 6});
    }
}

// A picture large enough that the steps run in parts on several threads
// (where the machine has them): every row must still be the profile.
TEST_F(LineArtTest, LargeFillsRunInPartsPaintEveryRowAsTheProfileSays)
{
    const int n = 2048, edge = 1000;
    ScopedBitmap bmp(n, n, 24, RGB(0, 0, 0));
    int stride = 0;
    // Pixels are written and read through the bits, which spares a call for each of the four
    // million pixels.
    BYTE *bits = CoreGetBits(&bmp.bmp, &stride);
    auto draw = [&] {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                BYTE *p = bits + size_t(y) * stride + 3 * x;
                // The bytes of a 24-bit pixel run blue, green, red, so this sets blue to 1 to the
                // right of the edge.
                p[0] = x >= edge ? 1 : 0, p[1] = p[2] = 0;
            }
    };
    Target(&bmp);
    POINT seed = {5, 5};
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass needs the picture as it was before the first fill.
        draw();
        PntFillProps p = Props();
        p.size = sizeof p;
        p.fillColor = RGB(255, 255, 255);
        p.feather = pass == 0 ? 20 : 0;
        p.grow = pass == 1 ? 7 : 0;
        p.lineArt = PNT_FILL_GROW_UNDER_LINES;
        Set(p);
        ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
        int wrongRows = 0;
        for (int y = 0; y < n; ++y) {
            bool wrong = false;
            for (int x = 0; x < n && !wrong; ++x) {
                const int red = bits[size_t(y) * stride + 3 * x + 2];
                // Feathering follows the profile around x = 1000. Growing by 7 carries full white
                // from the last area pixel, 999, to 1006, with black from 1007 on.
                const double want = pass == 0 ? 255.0 * Erf01(edge - (x + 0.5), 20) : x < edge + 7 ? 255 : 0;
                wrong = fabs(red - want) > 1.0;
            }
            wrongRows += wrong;
        }
        EXPECT_EQ(wrongRows, 0) << (pass == 0 ? "feather" : "grow");
    }
}

// ---- Reference picture -----------------------------------------------------

TEST_F(LineArtTest, AreaFoundInTheReferenceIsFilledInTheTarget)
{
    // Lines on the reference only; the target is a blank colour layer.
    ScopedBitmap lines(40, 30, 24, kPaper), layer(40, 30, 24, RGB(10, 20, 30));
    for (int y = 0; y < 30; ++y) CorePutPixelColor(&lines.bmp, y, 15, kLine);
    Target(&layer);
    PntFillProps p = Props();
    p.size = sizeof p;
    p.fillColor = kFill;
    p.referenceBitmap = &lines;
    Set(p);
    POINT seed = {3, 3};
    ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(CoreGetPixelColor(&layer.bmp, 7, x), x < 15 ? kFill : RGB(10, 20, 30)) << "x " << x;
    EXPECT_EQ(CoreGetPixelColor(&lines.bmp, 7, 3), kPaper); // the reference is only read
    // The notice names the target and the box painted there, with the right and bottom ends
    // exclusive: columns 0 to 14 give 15.
    ExpectNotes(PNT_TARGET_BITMAP, {0, 0, 15, 30});

    // The wand and the border flood search it too.
    PntRegionProps r = {};
    r.size = sizeof r, r.mask = PNT_REGION_MASK_REFERENCE;
    r.referenceBitmap = &lines;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &r), PNT_SUCCESS);
    HRGN wand = nullptr, border = nullptr;
    POINT right = {30, 3};
    ASSERT_EQ(V_PntRegionSurface(h, nullptr, &right, &wand), PNT_SUCCESS);
    // The target still has one colour on its unpainted part, so a left side of 16 comes from the
    // line in the reference.
    EXPECT_EQ(RegionBox(wand), (RECT{16, 0, 40, 30}));
    ASSERT_EQ(V_PntRegionBorder(h, nullptr, &seed, kLine, &border), PNT_SUCCESS);
    EXPECT_EQ(RegionBox(border), (RECT{0, 0, 15, 30}));
    DeleteObject(wand);
    DeleteObject(border);
}

// Tries a reference one column too narrow, one of another depth, a zeroed record and a pointer
// that is no record at all. Each must be refused by fill, colour replace and wand, with no notice
// and no changed pixel.
TEST_F(LineArtTest, ReferenceThatDoesNotFitTheTargetIsRefusedWithNothingPainted)
{
    ScopedBitmap layer(40, 30, 24, RGB(10, 20, 30)), small(39, 30, 24, kPaper), sixteen(40, 30, 16, kPaper);
    BitmapRecord empty = {};
    Target(&layer);
    HostDC host(40, 30);
    for (BitmapRecord *ref : {&small.bmp, &sixteen.bmp, &empty, reinterpret_cast<BitmapRecord *>(16)}) {
        PntFillProps p = Props();
        p.size = sizeof p;
        p.referenceBitmap = ref;
        Set(p);
        POINT seed = {3, 3};
        notes.clear();
        EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_ERR_BAD_BITMAP);
        EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(10, 20, 30)), PNT_ERR_BAD_BITMAP);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(CoreGetPixelColor(&layer.bmp, 3, 3), RGB(10, 20, 30));
        PntRegionProps r = {};
    r.size = sizeof r, r.mask = PNT_REGION_MASK_REFERENCE;
        r.referenceBitmap = ref;
        // Setting the reference succeeds even when it does not fit; the check comes when an
        // operation uses it.
        ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &r), PNT_SUCCESS);
        HRGN region = nullptr;
        EXPECT_EQ(V_PntRegionSurface(h, nullptr, &seed, &region), PNT_ERR_BAD_BITMAP);
        EXPECT_EQ(region, nullptr);
    }
    // A DC target has no picture a reference could match.
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    RECT extents = {0, 0, 40, 30};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    PntFillProps p = Props();
    p.size = sizeof p;
    // This layer matches the extents of 40 x 30, so the refusal comes from the target being a DC
    // and not from a difference in size.
    p.referenceBitmap = &layer;
    Set(p);
    POINT seed = {3, 3};
    EXPECT_EQ(V_PntFillSurface(h, host.dc, &seed), PNT_ERR_BAD_BITMAP);
    EXPECT_EQ(host.At(3, 3), RGB(255, 255, 255));
}

// ---- Records ---------------------------------------------------------------

// Version 2 with its new fields at their defaults paints what version 1
// paints, pixel for pixel and notice for notice.
TEST_F(LineArtTest, SecondVersionAtItsDefaultsPaintsAsTheFirst)
{
    BlobPicture pic(120, 90, 11);
    std::vector<COLORREF> first, second;
    std::vector<Notice> firstNotes;
    // The size field tells the library which version of the record it is given; the other settings
    // are the same in both runs.
    for (DWORD size : {DWORD(PNT_FILL_PROPS_SIZE_V1), DWORD(PNT_FILL_PROPS_SIZE_V2)}) {
        ScopedBitmap bmp(pic.w, pic.h, 24, kPaper);
        pic.Draw(&bmp.bmp);
        Target(&bmp);
        PntFillProps p = Props();
        p.size = size;
        p.fillColor = kFill;
        p.upperTolerance = p.lowerTolerance = RGB(30, 30, 30);
        p.transparency = 70;
        Set(p);
        notes.clear();
        // The middle of the picture may fall on a blob or on paper, and the result is not checked:
        // what counts is that both runs do the same.
        POINT seed = {pic.w / 2, pic.h / 2};
        V_PntFillSurface(h, nullptr, &seed);
        ASSERT_EQ(V_PntFillColorReplace(h, nullptr, RGB(20, 20, 20)), PNT_SUCCESS);
        std::vector<COLORREF> &out = size == PNT_FILL_PROPS_SIZE_V1 ? first : second;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) out.push_back(CoreGetPixelColor(&bmp.bmp, y, x));
        if (size == PNT_FILL_PROPS_SIZE_V1) firstNotes = notes;
        else {
            ASSERT_EQ(notes.size(), firstNotes.size());
            // The number of notices is compared first, so that indexing firstNotes here stays in
            // range.
            for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].rect, firstNotes[i].rect);
        }
        ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
    }
    EXPECT_EQ(first, second);
}

TEST_F(LineArtTest, SettingsOutOfRangeFailTheSetAtTheirField)
{
    // Each case puts one field just outside its range and names that field in the mask, so the
    // failure can be pinned to it.
    const struct {
        DWORD mask;
        DWORD lineArt;
        int grow, feather;
    } cases[] = {{PNT_FILL_MASK_LINE_ART, 0x4, 0, 0},  {PNT_FILL_MASK_GROW, 0, 65, 0}, {PNT_FILL_MASK_GROW, 0, -65, 0},
                 {PNT_FILL_MASK_FEATHER, 0, 0, -1}, {PNT_FILL_MASK_FEATHER, 0, 0, 65}};
    for (const auto &c : cases) {
        PntFillProps p = {};
        p.size = sizeof p, p.mask = c.mask;
        p.lineArt = c.lineArt, p.grow = c.grow, p.feather = c.feather;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &p), PNT_FAILURE) << c.mask;
        // Reads the settings back to show that the refused value was not stored: the three fields
        // are still 0.
        PntFillProps back = Props();
        EXPECT_EQ(back.lineArt, 0u);
        EXPECT_EQ(back.grow, 0);
        EXPECT_EQ(back.feather, 0);
    }
    PntVersion v = {};
    v.size = PNT_VERSION_SIZE_V1;
    ASSERT_EQ(V_PntGetVersion(&v), PNT_SUCCESS);
    EXPECT_TRUE(v.capabilities & PNT_CAP_LINEART);
    // recordSize is indexed by property group and gives the size of that group's record.
    EXPECT_EQ(v.recordSize[PntGroupFill], DWORD(PNT_FILL_PROPS_SIZE));
    EXPECT_EQ(v.recordSize[PntGroupRegion], DWORD(PNT_REGION_PROPS_SIZE));
}

} // namespace

// ---- Parts at once give the one thread's result ------------------------------

namespace {

// Splitting the rows must not change a bit, because callers may hand bands to different threads.
// The bands here run one after another, and their result is compared with a single call over all
// rows.
TEST(DistanceTransform, RowsRunInAnyBandsGiveTheSameBits)
{
    const int w = 300, h = 700; // several chunks
    Mask m(w, h);
    Blobs(w, h, 21, 60, [&](int x, int y) { m.Set(x, y); });
    for (int r : {5, -9, 64}) {
        // Growing measures the distance to set cells and shrinking the distance to clear ones; the
        // limit is the radius without its sign.
        const dt::Transform t = {m.Rows(), r > 0, r > 0 ? r : -r};
        std::vector<uint8_t> buffer(t.ChunkBytes());
        std::vector<int32_t> work(dt::RowInts(w) + w);
        Mask whole(w, h), bands(w, h);
        dt::GrowRows(t, r, whole.bits.data(), 0, h, buffer.data(), work.data());
        for (int y0 = 0; y0 < h;) { // bands of odd heights, across chunk edges
            // 97 does not divide 700, so the last band is the 21 rows from 679, and the other cuts
            // fall on odd and even rows alike.
            const int y1 = std::min(h, y0 + 97);
            dt::GrowRows(t, r, bands.bits.data(), y0, y1, buffer.data(), work.data());
            y0 = y1;
        }
        EXPECT_EQ(whole.bits, bands.bits) << "r " << r;
    }
}

// The same check for the feather. Rows within 40 of a cut depend on mask cells on its other side,
// so a band that looked at just its own rows would differ here.
TEST(Feather, RowsRunInAnyBandsGiveTheSameLevels)
{
    const int w = 200, h = 500, f = 40;
    Mask m(w, h);
    Blobs(w, h, 22, 40, [&](int x, int y) { m.Set(x, y); });
    const feather::Ramp ramp(m.Rows(), f);
    std::vector<uint8_t> work(ramp.WorkBytes()), whole(size_t(w) * h), bands(size_t(w) * h);
    auto into = [&](std::vector<uint8_t> &out) {
        // Captures out by reference, so the vector has to outlive the returned callback. Each row
        // goes to its own place by y, whatever the order of the calls.
        return [&out, w](int y, const uint8_t *c) { std::copy(c, c + w, out.begin() + size_t(y) * w); };
    };
    ramp.Rows(0, h, work.data(), into(whole));
    // Bands of 61 rows, the last one 12 rows from 488. One Ramp and one work buffer serve them all
    // in turn.
    for (int y0 = 0; y0 < h; y0 += 61) ramp.Rows(y0, std::min(h, y0 + 61), work.data(), into(bands));
    EXPECT_EQ(whole, bands);
}

} // namespace
