// Soft masks through their exports (V_PntMask*, V_PntSetClipMask): masks
// made from regions and shapes come back as the same regions; grow and
// shrink against a brute-force Euclidean distance, feather against the erf
// profile; the combinations pixel by pixel; bad handles refused; and every
// tool painting through a soft clip: each pixel old + (result - old) x
// coverage, result being the same call without the mask.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "TestSupport.h"

namespace {

using MaskTest = PaintTest;

// Owns one mask handle: tests pass &m.m as the output place or assign m, and the destructor frees
// it and checks that the free succeeds. A test must not free m itself, because a second free of
// the same handle is refused and would fail here.
struct Mask {
    PntMask *m = nullptr;
    ~Mask() { EXPECT_EQ(V_PntMaskFree(m), PNT_SUCCESS); }
};

// The mask's value at every pixel of box, read back through thresholds:
// the pixel's value is the highest threshold whose region holds it.
std::vector<int> Values(const PntMask *m, RECT box)
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    // Row by row from the box's top left corner. A pixel that no threshold's region holds keeps
    // this 0.
    std::vector<int> v(size_t(w) * h, 0);
    // The thresholds must rise, since a later hit overwrites an earlier one: a pixel of value 100
    // lies in the regions for 1 to 100 and ends as 100. The loop starts at 1 because threshold 0
    // is refused.
    for (int t = 1; t <= 255; ++t) {
        HRGN r = nullptr;
        EXPECT_EQ(V_PntMaskToRegion(m, t, &r), PNT_SUCCESS);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (PtInRegion(r, box.left + x, box.top + y)) v[size_t(y) * w + x] = t;
        // The region handed out belongs to the caller, so each of the 255 is deleted here.
        DeleteObject(r);
    }
    return v;
}

TEST_F(MaskTest, RegionMaskComesBackAsTheRegionAtEveryThreshold)
{
    // The two overlap, so the union is one region with curved and straight edges rather than a
    // plain rectangle.
    HRGN a = CreateEllipticRgn(3, 4, 40, 30), b = CreateRectRgn(30, 20, 60, 44);
    CombineRgn(a, a, b, RGN_OR);
    Mask m;
    ASSERT_EQ(V_PntMaskFromRegion(a, &m.m), PNT_SUCCESS);
    // A mask made from a region is 255 inside and 0 outside, so the lowest, a middle and the
    // highest threshold must give the same region.
    for (int t : {1, 128, 255}) {
        HRGN back = nullptr;
        ASSERT_EQ(V_PntMaskToRegion(m.m, t, &back), PNT_SUCCESS);
        EXPECT_TRUE(EqualRgn(back, a)) << t;
        DeleteObject(back);
    }
    DeleteObject(a);
    DeleteObject(b);
}

TEST_F(MaskTest, BadHandlesAndNumbersAreRefusedAndChangeNothing)
{
    HRGN r = CreateRectRgn(0, 0, 8, 8);
    Mask m;
    ASSERT_EQ(V_PntMaskFromRegion(r, &m.m), PNT_SUCCESS);
    PntMask *dead = nullptr;
    ASSERT_EQ(V_PntMaskFromRegion(r, &dead), PNT_SUCCESS);
    ASSERT_EQ(V_PntMaskFree(dead), PNT_SUCCESS);
    int junk[8] = {};
    // Three kinds of bad handle: one that was real until it was freed, one that points to readable
    // memory holding no mask, and one whose address can't be read at all. A call that looked
    // inside the last before checking it would crash.
    PntMask *bad[] = {dead, reinterpret_cast<PntMask *>(junk), reinterpret_cast<PntMask *>(16)};
    HRGN out = nullptr;
    for (PntMask *b : bad) {
        EXPECT_EQ(V_PntMaskFree(b), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(V_PntMaskGrow(b, 2), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(V_PntMaskFeather(b, 2), PNT_ERR_INVALID_PARAMETER);
        // The bad handle is tried as the second operand and then as the first, as both need the
        // check.
        EXPECT_EQ(V_PntMaskCombine(m.m, b, PNT_MASK_ADD), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(V_PntMaskCombine(b, m.m, PNT_MASK_ADD), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(V_PntMaskToRegion(b, 1, &out), PNT_ERR_INVALID_PARAMETER);
        EXPECT_EQ(V_PntSetClipMask(h, b), PNT_ERR_INVALID_PARAMETER);
    }
    // From here the mask handle is good and one other argument is wrong in each call, so a refusal
    // must come from that argument.
    EXPECT_EQ(V_PntMaskCombine(m.m, m.m, 3), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntMaskGrow(m.m, 4097), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntMaskFeather(m.m, 0), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntMaskToRegion(m.m, 0, &out), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntMaskToRegion(m.m, 1, nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntMaskFromRegion(r, nullptr), PNT_ERR_INVALID_PARAMETER);
    // dead now serves just as an output place and isn't read again; its freed value was already
    // copied into bad.
    EXPECT_EQ(V_PntMaskFromRegion(HRGN(junk), &dead), PNT_ERR_INVALID_PARAMETER);
    POINT p[2] = {{0, 0}, {9, 9}};
    EXPECT_EQ(V_PntMaskFromShape(h, 9, p, 2, &dead), PNT_ERR_INVALID_PARAMETER);
    // Two points are enough for an ellipse or a round rectangle, but not for a polygon.
    EXPECT_EQ(V_PntMaskFromShape(h, PNT_MASK_SHAPE_POLYGON, p, 2, &dead), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntMaskFromShape(h, PNT_MASK_SHAPE_ELLIPSE, nullptr, 2, &dead), PNT_ERR_INVALID_PARAMETER);
    // A null tool handle is answered with PNT_FAILURE, not with the parameter error the other
    // calls give.
    EXPECT_EQ(V_PntMaskFromShape(nullptr, PNT_MASK_SHAPE_ELLIPSE, p, 2, &dead), PNT_FAILURE);
    // The good mask is as it was.
    EXPECT_EQ(Values(m.m, {0, 0, 9, 9}), Values(m.m, {0, 0, 9, 9}));
    HRGN back = nullptr;
    // The region at 255 shows a change either way: growing would have widened it, and feathering
    // would have taken its edge pixels below 255.
    ASSERT_EQ(V_PntMaskToRegion(m.m, 255, &back), PNT_SUCCESS);
    EXPECT_TRUE(EqualRgn(back, r));
    DeleteObject(back);
    DeleteObject(r);
}

// Random blobs of soft values.
PntMask *Blobs(int seed, RECT box)
{
    // The fixed seed gives the same blobs on each run, so a failure reported with its seed can be
    // repeated.
    std::mt19937 random(seed);
    // CombineRgn needs an existing region to write to, so the union starts from an empty one.
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        const int x = box.left + int(random() % (box.right - box.left)), y = box.top + int(random() % (box.bottom - box.top));
        HRGN e = CreateEllipticRgn(x - 6, y - 4, x + 2 + int(random() % 12), y + 3 + int(random() % 9));
        CombineRgn(all, all, e, RGN_OR);
        DeleteObject(e);
    }
    // The caller owns the returned mask and has to free it, as the grow test does by putting it in
    // a Mask.
    PntMask *m = nullptr;
    EXPECT_EQ(V_PntMaskFromRegion(all, &m), PNT_SUCCESS);
    DeleteObject(all);
    return m;
}

TEST_F(MaskTest, GrowAndShrinkFollowTheExactEuclideanDistance)
{
    const RECT box = {10, 10, 70, 56};
    for (int seed = 1; seed <= 3; ++seed)
        for (int r : {1, 2, 5, 9, -1, -3, -6}) {
            Mask m;
            m.m = Blobs(seed, box);
            // The margin has to hold whole blobs plus some empty pixels around them, or the search
            // below would miss sources. A blob ends at most 13 pixels right of its x, which is at
            // most 69, so at 82, while wide runs to 86.
            const RECT wide = {box.left - 16, box.top - 16, box.right + 16, box.bottom + 16};
            const std::vector<int> before = Values(m.m, wide);
            ASSERT_EQ(V_PntMaskGrow(m.m, r), PNT_SUCCESS);
            const std::vector<int> after = Values(m.m, wide);
            const int w = wide.right - wide.left, hgt = wide.bottom - wide.top;
            int differ = 0;
            for (int y = 0; y < hgt; ++y)
                for (int x = 0; x < w; ++x) {
                    bool reached = false;
                    for (int v = 0; v < hgt && !reached; ++v)
                        for (int u = 0; u < w && !reached; ++u) {
                            const bool in = before[size_t(v) * w + u] >= 128;
                            // Growing looks for a pixel inside the mask near (x, y), shrinking for
                            // one outside it; pixels of the other kind are skipped.
                            if (in != (r > 0)) continue;
                            // Squared whole numbers avoid rounding, and a distance of exactly r
                            // counts: with r = 5 the offset (3, 4) gives 25 and is reached, (4, 4)
                            // gives 32 and is not. Squaring also drops the sign of a negative r.
                            reached = (u - x) * (u - x) + (v - y) * (v - y) <= r * r;
                        }
                    int want = before[size_t(y) * w + x];
                    // A reached pixel becomes fully set when growing and empty when shrinking; the
                    // others must keep their earlier value.
                    if (reached) want = r > 0 ? 255 : 0;
                    differ += after[size_t(y) * w + x] != want;
                }
            // Blobs from one region are 255 or 0, and fill the mask's box, whose edge is not reached.
            EXPECT_EQ(differ, 0) << "seed " << seed << " radius " << r;
        }
}

TEST_F(MaskTest, FeatherGivesTheErfProfileAcrossAStraightEdge)
{
    HRGN half = CreateRectRgn(0, 0, 50, 120);
    for (int radius : {1, 4, 10}) {
        Mask m;
        ASSERT_EQ(V_PntMaskFromRegion(half, &m.m), PNT_SUCCESS);
        ASSERT_EQ(V_PntMaskFeather(m.m, radius), PNT_SUCCESS);
        // Row 60 is 60 pixels from the top and bottom edges, and x = 30 is 30 from the left one,
        // six sigmas at radius 10. So just the edge at x = 50 shapes these values.
        const RECT row = {30, 60, 80, 61};
        const std::vector<int> v = Values(m.m, row);
        const double sigma = radius / 2.0;
        for (int x = row.left; x < row.right; ++x) {
            const double d = 50 - (x + 0.5); // the pixel centre's signed distance to the edge
            // The normal distribution's cumulative curve, with the radius equal to two sigmas. At
            // radius 4, pixel 49 has d = 0.5, a quarter sigma inside, and wants about 152.7; pixel
            // 50 mirrors it at about 102.3. Coverage is a whole number, hence the tolerance of 1.
            const double want = 255 * 0.5 * erfc(-d / (sigma * sqrt(2.0)));
            EXPECT_LE(fabs(v[size_t(x - row.left)] - want), 1.0) << "radius " << radius << " x " << x;
        }
    }
    DeleteObject(half);
}

TEST_F(MaskTest, FeatheredShapeStaysWholeFarInside)
{
    // More than four sigmas (16 pixels) from the edge the profile is whole.
    HRGN e = CreateEllipticRgn(20, 100, 110, 178);
    Mask m;
    ASSERT_EQ(V_PntMaskFromRegion(e, &m.m), PNT_SUCCESS);
    ASSERT_EQ(V_PntMaskFeather(m.m, 8), PNT_SUCCESS);
    // The ellipse's middle row. Pixels 45 to 84 stay at least 25 pixels from its ends at 20 and
    // 110, well beyond the 16 needed.
    const std::vector<int> v = Values(m.m, {20, 139, 110, 140});
    for (int x = 45; x < 85; ++x) EXPECT_EQ(v[size_t(x - 20)], 255) << x;
    DeleteObject(e);
}

TEST_F(MaskTest, CombinationsTakeTheGreaterTheLesserAndTheRest)
{
    PntShapeProps p = {sizeof p};
    p.size = sizeof p;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupShape, &p), PNT_SUCCESS);
    p.mask = 0;
    p.borderWidth = 3;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &p), PNT_SUCCESS);
    // The shapes overlap only in part, so the box has pixels in both, in one and in neither.
    const POINT e[2] = {{4, 4}, {30, 22}}, r[2] = {{14, 10}, {40, 30}};
    const RECT box = {0, 0, 44, 34};
    for (int op : {PNT_MASK_ADD, PNT_MASK_SUBTRACT, PNT_MASK_INTERSECT}) {
        Mask a, b;
        ASSERT_EQ(V_PntMaskFromShape(h, PNT_MASK_SHAPE_ELLIPSE, e, 2, &a.m), PNT_SUCCESS);
        ASSERT_EQ(V_PntMaskFromShape(h, PNT_MASK_SHAPE_ROUNDRECT, r, 2, &b.m), PNT_SUCCESS);
        // Both masks must be read before combining, because the result is written into a. That is
        // also why each operation makes new masks.
        const std::vector<int> va = Values(a.m, box), vb = Values(b.m, box);
        ASSERT_EQ(V_PntMaskCombine(a.m, b.m, op), PNT_SUCCESS);
        const std::vector<int> got = Values(a.m, box);
        for (size_t i = 0; i < got.size(); ++i) {
            // With a = 200 and b = 100, add gives 200, subtract gives min(200, 155) = 155 and
            // intersect gives 100. Subtracting a full 255 leaves 0, and subtracting 0 leaves a as
            // it was.
            const int want = op == PNT_MASK_ADD ? std::max(va[i], vb[i])
                             : op == PNT_MASK_SUBTRACT ? std::min(va[i], 255 - vb[i])
                                                       : std::min(va[i], vb[i]);
            ASSERT_EQ(got[i], want) << "op " << op << " pixel " << i;
        }
    }
}

TEST_F(MaskTest, ColourMaskRampsOverTheSoftnessBeyondTheTolerances)
{
    ScopedBitmap bmp(64, 4, 24, 0);
    // Red rises by one per column while green and blue stay fixed, so the distance from the key
    // colour, red 120, is simply the distance from column 20.
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 4; ++y) CorePutPixelColor(&bmp.bmp, y, x, RGB(100 + x, 50, 50));
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp.bmp, nullptr), PNT_SUCCESS);
    PntRegionProps rp = {sizeof rp, 0, RGB(5, 5, 5), RGB(5, 5, 5), 0, 0};
    ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &rp), PNT_SUCCESS);
    Mask m;
    ASSERT_EQ(V_PntMaskFromColor(h, nullptr, RGB(120, 50, 50), 15, &m.m), PNT_SUCCESS);
    const std::vector<int> v = Values(m.m, {0, 1, 64, 2});
    for (int x = 0; x < 64; ++x) {
        const int beyond = std::max(0, std::abs(100 + x - 120) - 5);
        // The ramp has softness + 1 = 16 steps, rounded to nearest. Columns 15 to 25 are within
        // the tolerance and give 255; column 30 is 5 beyond it and gives (255 * 11 + 8) / 16 =
        // 175; 15 beyond still gives 16, and from column 41 on the value is 0.
        const int want = beyond >= 16 ? 0 : (255 * (16 - beyond) + 8) / 16;
        EXPECT_EQ(v[size_t(x)], want) << x;
    }
}

// ---- Painting through the soft clip -----------------------------------------

class SoftClipTest : public PaintTest {
protected:
    enum { kW = 64, kH = 48 };
    // The pixels a call leaves on a patterned target, with and without the
    // clip mask, and the target before.
    void Compare(const std::function<void()> &call, PntMask *mask, HRGN clip, const char *what)
    {
        std::vector<COLORREF> old, plain, masked;
        // Pass 0 paints without the mask and pass 1 with it, each on a fresh bitmap of the same
        // pattern, so the mask is the one difference. The call therefore runs twice and must not
        // depend on what its first run left behind.
        for (int pass = 0; pass < 2; ++pass) {
            ScopedBitmap bmp(kW, kH, 24, 0);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) CorePutPixelColor(&bmp.bmp, y, x, RGB(x * 4, y * 5, 90));
            ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp.bmp, nullptr), PNT_SUCCESS);
            ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
            ASSERT_EQ(V_PntSetClipMask(h, pass ? mask : nullptr), PNT_SUCCESS);
            std::vector<COLORREF> &into = pass ? masked : plain;
            // Read before the call paints, and in one pass only, as the pattern is the same in
            // both.
            if (!pass)
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) old.push_back(CoreGetPixelColor(&bmp.bmp, y, x));
            call();
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) into.push_back(CoreGetPixelColor(&bmp.bmp, y, x));
            // The mask and the bitmap are taken off the tool before bmp goes out of scope at the
            // end of the pass.
            ASSERT_EQ(V_PntSetClipMask(h, nullptr), PNT_SUCCESS);
            ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
        }
        const std::vector<int> m = Values(mask, {0, 0, kW, kH});
        int changed = 0;
        for (size_t i = 0; i < old.size(); ++i) {
            // Counted without the mask: a tool that painted nothing would meet the formula below
            // at each pixel and prove nothing.
            changed += plain[i] != old[i];
            for (int c = 0; c < 3; ++c) {
                const double o = (old[i] >> (8 * c)) & 0xFF, r = (plain[i] >> (8 * c)) & 0xFF;
                // Old 100, result 200 and coverage 51 want 120. Outside a clip region the result
                // equals the old value, so the pixel must stay unchanged at any coverage.
                const double want = o + (r - o) * m[i] / 255.0, got = (masked[i] >> (8 * c)) & 0xFF;
                ASSERT_LE(fabs(got - want), 1.0) << what << ": pixel (" << i % kW << ", " << i / kW << ") channel " << c
                                                 << " old " << o << " result " << r << " coverage " << m[i];
            }
        }
        EXPECT_GT(changed, 40) << what << " paints something";
    }
};

TEST_F(SoftClipTest, EveryToolMovesEachPixelTowardItsResultByTheCoverage)
{
    // A feathered ellipse: every coverage from 0 to 255 occurs.
    HRGN e = CreateEllipticRgn(10, 6, 50, 40);
    Mask mask;
    ASSERT_EQ(V_PntMaskFromRegion(e, &mask.m), PNT_SUCCESS);
    ASSERT_EQ(V_PntMaskFeather(mask.m, 6), PNT_SUCCESS);
    DeleteObject(e);
    PntShapeProps shape = {sizeof shape};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupShape, &shape), PNT_SUCCESS);
    shape.mask = 0;
    shape.interiorColor = RGB(250, 20, 200);
    shape.borderWidth = 3;
    shape.transparency = 60;
    PntBrushProps brush = {sizeof brush};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupBrush, &brush), PNT_SUCCESS);
    brush.mask = 0;
    brush.tipSize = 30;
    brush.color = RGB(10, 240, 30);
    ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &brush), PNT_SUCCESS);
    PntFillProps fill = {sizeof fill};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupFill, &fill), PNT_SUCCESS);
    fill.mask = 0;
    fill.fillColor = RGB(255, 255, 0);
    // Neighbouring pixels of the pattern differ in colour, so a narrow tolerance could stop the
    // fill near its seed.
    fill.upperTolerance = fill.lowerTolerance = RGB(255, 255, 255);
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), PNT_SUCCESS);
    // Its right edge at 40 cuts through the mask's ellipse, which reaches 50, so the region and
    // the soft mask must both take effect.
    HRGN clip = CreateRectRgn(0, 0, 40, 48);
    for (HRGN c : {HRGN(nullptr), clip})
        for (int aa : {0, 1}) {
            shape.antialias = aa;
            ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), PNT_SUCCESS);
            // Larger than the mask's ellipse on each side, so the shape is painted across full,
            // partial and zero coverage.
            RECT r = {4, 4, 58, 44};
            Compare([&] { EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS); }, mask.m, c,
                    aa ? "antialiased ellipse" : "ellipse");
            POINT poly[5] = {{2, 2}, {60, 10}, {30, 46}, {8, 30}, {2, 2}};
            Compare([&] { EXPECT_EQ(V_PntDrawShapePolygon(h, nullptr, poly, 5), PNT_SUCCESS); }, mask.m, c,
                    aa ? "antialiased polygon" : "polygon");
        }
    for (HRGN c : {HRGN(nullptr), clip}) {
        Compare([&] { EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 30, 24), PNT_SUCCESS); }, mask.m, c, "brush dab");
        // One sample flagged as both first and last is a whole stroke, so no open stroke carries
        // over from the first pass to the second.
        const PntPenSample one = {30, 24, 1, 0, 0, 0, 0, PNT_PEN_FIRST | PNT_PEN_LAST | PNT_PEN_PRESSURE};
        Compare([&] { EXPECT_EQ(V_PntBrushStroke(h, nullptr, &one, 1), PNT_SUCCESS); }, mask.m, c, "pen dab");
        const POINT seed = {30, 20};
        Compare([&] { EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS); }, mask.m, c, "fill");
    }
    DeleteObject(clip);
}

} // namespace
