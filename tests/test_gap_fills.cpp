// Gap-closing colour regions and fills (gapSize of the region and fill
// records, version 2) through the exports: closed-form line art (rings and
// boxes with gaps of 1 to 64 pixels at several angles, thin and thick, hard
// and antialiased lines, corridors and corners inside), the plain area where
// no opening is narrow enough, and the published gap-distance method
// (GapReference.cpp) on random line art.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "GapClose.h"
#include "GapReference.h"
#include "PaintHandle.h"
#include "VPaint.h"
#include "VRegion.h"
#include "Workers.h"
#include "TestSupport.h"

namespace {

const int kGaps[] = {1, 2, 5, 16, 32, 64};

// A picture as ink per pixel, 0 (paper) to 255 (full ink), painted grey on
// white: 255 - ink in every channel.
struct Art {
    int w, h;
    std::vector<uint8_t> ink;
    Art(int width, int height) : w(width), h(height), ink(size_t(width) * height, 0) {}
    uint8_t &at(int x, int y) { return ink[size_t(y) * w + x]; }
    // Ink where the signed distance to a stroke's edge (negative inside)
    // says so: hard, or antialiased by the pixel's coverage.
    void Stroke(const std::function<double(double, double)> &edge, bool smooth)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = edge(x + 0.5, y + 0.5);
                int v = smooth ? int(std::lround(std::min(1.0, std::max(0.0, 0.5 - d)) * 255)) : (d <= 0 ? 255 : 0);
                if (v > at(x, y)) at(x, y) = uint8_t(v);
            }
    }
    void Erase(const std::function<bool(double, double)> &where)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (where(x + 0.5, y + 0.5)) at(x, y) = 0;
    }
    void PaintInto(BitmapRecord *b) const
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int g = 255 - ink[size_t(y) * w + x];
                CorePutPixelColor(b, y, x, RGB(g, g, g));
            }
    }
};

// The slot of a gap: pixel centres less than width / 2 from the ray from
// (cx, cy) at angle degrees, on its forward side; the ray moves half a pixel
// sideways for an odd width, so that along a row or column the slot is
// exactly width pixels wide (cx and cy lie on pixel corners).
std::function<bool(double, double)> Slot(double cx, double cy, double degrees, int width, double length = 1e9)
{
    const double a = degrees * 3.14159265358979 / 180, ux = std::cos(a), uy = std::sin(a);
    const double shift = width % 2 ? 0.5 : 0;
    return [=](double x, double y) {
        const double along = (x - cx) * ux + (y - cy) * uy, across = -(x - cx) * uy + (y - cy) * ux + shift;
        return along > 0 && along < length && std::fabs(across) < width / 2.0;
    };
}

using Mask = std::vector<uint8_t>;

Mask RegionMask(HRGN r, int w, int h)
{
    Mask m(size_t(w) * h, 0);
    if (!r) return m;
    DWORD size = GetRegionData(r, 0, nullptr);
    std::vector<BYTE> data(size);
    GetRegionData(r, size, reinterpret_cast<RGNDATA *>(data.data()));
    const RGNDATA *d = reinterpret_cast<const RGNDATA *>(data.data());
    const RECT *rects = reinterpret_cast<const RECT *>(d->Buffer);
    for (DWORD i = 0; i < d->rdh.nCount; ++i)
        for (int y = std::max(0L, rects[i].top); y < std::min(LONG(h), rects[i].bottom); ++y)
            for (int x = std::max(0L, rects[i].left); x < std::min(LONG(w), rects[i].right); ++x) m[size_t(y) * w + x] = 1;
    return m;
}

size_t Count(const Mask &m) { return size_t(std::count(m.begin(), m.end(), 1)); }

class GapTest : public PaintTest {
protected:
    void Region(int gap, DWORD tolerance = 0)
    {
        PntRegionProps p = {PNT_REGION_PROPS_SIZE_V2, 0, tolerance, tolerance, 0, 0, gap};
        ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &p), PNT_SUCCESS);
    }
    // The region of V_PntRegionSurface from (x, y) with the gap, as a mask.
    Mask Surface(int w, int ht, int x, int y, int gap, DWORD tolerance = 0)
    {
        Region(gap, tolerance);
        POINT seed = {x, y};
        HRGN r = nullptr;
        EXPECT_EQ(V_PntRegionSurface(h, nullptr, &seed, &r), PNT_SUCCESS);
        Mask m = RegionMask(r, w, ht);
        if (r) DeleteObject(r);
        return m;
    }
};

// ---- Rings ---------------------------------------------------------------

struct Ring {
    double cx, cy, radius, thickness;
    double slotAngle = 0, slotWidth = 0; // the opening, as Slot draws it
    // Pixels safely inside the stroke's inner edge and the opening's line
    // (the chord between the stroke's ends), and beyond its outer edge.
    bool Inside(int x, int y) const
    {
        const double px = x + 0.5 - cx, py = y + 0.5 - cy;
        if (std::hypot(px, py) >= radius - thickness / 2 - 1) return false;
        const double a = slotAngle * 3.14159265358979 / 180, ux = std::cos(a), uy = std::sin(a);
        const double along = px * ux + py * uy, across = -px * uy + py * ux;
        const double half = slotWidth / 2 + thickness, chord = std::sqrt(std::max(0.0, radius * radius - half * half));
        return !(std::fabs(across) < half && along > chord - thickness / 2 - 1.5);
    }
    bool Beyond(int x, int y) const { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius + thickness / 2 + 1; }
};

// For every gap G: a ring with an opening of w <= G pixels holds a fill
// from its centre inside its stroke (nothing beyond the stroke's outer edge,
// where the opening's line lies), fills all of its inside, and holds a fill
// from outside out of it; with w >= G + 4 the area is the plain one (a slot
// drawn at an angle is a pixel narrower in places than its width).
TEST_F(GapTest, RingsHoldTheFillAtEveryGapUpToGAndOpenBeyondIt)
{
    const int size = 240;
    const double angles[] = {0, 30, 45, 100};
    for (double thickness : {1.0, 3.0, 8.0})
        for (bool smooth : {false, true})
            for (int w : {1, 2, 5, 16, 32, 64})
                for (double angle : angles) {
                    Ring ring = {size / 2.0, size / 2.0, 80, thickness, angle, double(w)};
                    Art art(size, size);
                    art.Stroke([&](double x, double y) { return std::fabs(std::hypot(x - ring.cx, y - ring.cy) - ring.radius) - thickness / 2; },
                               smooth);
                    art.Erase(Slot(ring.cx, ring.cy, angle, w));
                    ScopedBitmap bmp(size, size, 24, RGB(255, 255, 255));
                    art.PaintInto(&bmp);
                    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
                    const Mask plainIn = Surface(size, size, size / 2, size / 2, 0);
                    const Mask plainOut = Surface(size, size, 2, 2, 0);
                    for (int G : kGaps) {
                        SCOPED_TRACE(testing::Message() << "thickness " << thickness << (smooth ? " smooth" : " hard")
                                                        << " opening " << w << " at " << angle << " gap " << G);
                        const Mask in = Surface(size, size, size / 2, size / 2, G);
                        const Mask out = Surface(size, size, 2, 2, G);
                        if (w <= G) {
                            int leaks = 0, missed = 0, entered = 0, lost = 0;
                            for (int y = 0; y < size; ++y)
                                for (int x = 0; x < size; ++x) {
                                    const size_t i = size_t(y) * size + x;
                                    if (ring.Beyond(x, y) && in[i]) ++leaks;
                                    if (ring.Inside(x, y) && !in[i]) ++missed;
                                    if (ring.Inside(x, y) && out[i]) ++entered;
                                    if (ring.Beyond(x, y) && plainOut[i] && !out[i]) ++lost;
                                }
                            EXPECT_EQ(leaks, 0);
                            EXPECT_EQ(missed, 0);
                            EXPECT_EQ(entered, 0);
                            EXPECT_EQ(lost, 0);
                        } else if (w >= G + 4) {
                            EXPECT_TRUE(in == plainIn);
                            EXPECT_TRUE(out == plainOut);
                        }
                        if (HasFatalFailure() || ::testing::Test::HasFailure()) return;
                    }
                }
}

// ---- Rooms with corridors and corners ------------------------------------

// A room carved out of a block of ink: a box, a dead-end corridor of width
// c off its side, a sharp wedge corner (about 11 degrees) off its bottom,
// and an opening of w pixels through the block's wall to the paper outside.
struct Room {
    int size = 260;
    int left = 60, top = 60, right = 180, bottom = 150; // the box
    int wall = 12;                                       // block beyond the box and corridor
    int c;                                               // corridor width
    bool Box(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool Corridor(int x, int y) const { return x >= right && x < right + 50 && y >= 100 && y < 100 + c; }
    bool Wedge(int x, int y) const
    {
        // Apex at (100, 230), base on the box's bottom edge, 20 px wide.
        if (y < bottom || y >= 230) return false;
        const double half = 10.0 * (230 - (y + 0.5)) / (230 - bottom);
        return std::fabs(x + 0.5 - 100) < half;
    }
    bool Carved(int x, int y) const { return Box(x, y) || Corridor(x, y) || Wedge(x, y); }
    bool Block(int x, int y) const
    {
        return x >= left - wall && x < right + 50 + wall && y >= top - wall && y < 230 + wall;
    }
};

// A corridor and a corner narrower than the gap open onto the room: a fill
// from the room takes all of them, and nothing through the opening in the
// wall when that is no wider than the gap.
TEST_F(GapTest, CorridorsAndCornersNarrowerThanTheGapAreFilledAndTheOpeningHolds)
{
    for (int G : {5, 16, 32}) // a room of 90 rows holds deeper parts than the gap's opening
        for (int c : {1, G / 2 > 1 ? G / 2 : 2, G - 1})
            for (int w : {0, 1, G}) {
                SCOPED_TRACE(testing::Message() << "gap " << G << " corridor " << c << " opening " << w);
                Room room;
                room.c = c;
                Art art(room.size, room.size);
                for (int y = 0; y < room.size; ++y)
                    for (int x = 0; x < room.size; ++x)
                        if (room.Block(x, y) && !room.Carved(x, y)) art.at(x, y) = 255;
                // The opening: straight up through the top wall.
                if (w > 0) art.Erase([&](double x, double y) { return y < room.top + 1 && std::fabs(x - 120) < w / 2.0; });
                ScopedBitmap bmp(room.size, room.size, 24, RGB(255, 255, 255));
                art.PaintInto(&bmp);
                ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
                const Mask plain = Surface(room.size, room.size, 120, 110, 0);
                const Mask got = Surface(room.size, room.size, 120, 110, G);
                int missed = 0, leaked = 0;
                for (int y = 0; y < room.size; ++y)
                    for (int x = 0; x < room.size; ++x) {
                        const size_t i = size_t(y) * room.size + x;
                        if (room.Carved(x, y) && !got[i]) ++missed;
                        if (!room.Block(x, y) && got[i]) ++leaked;
                    }
                EXPECT_EQ(missed, 0);
                EXPECT_EQ(leaked, 0);
                if (w == 0) {
                    EXPECT_TRUE(got == plain); // nothing to close: the plain area
                }
            }
}

// ---- The other seeded exports ----------------------------------------------

// The border search and both fills close the same openings: a black ring
// with a 5-pixel opening, on paper of two colours (so the surface search
// would stop at their seam while the border search runs on).
TEST_F(GapTest, BorderSearchAndFillsCloseTheSameOpenings)
{
    const int size = 200;
    Ring ring = {100, 100, 60, 3};
    Art art(size, size);
    art.Stroke([&](double x, double y) { return std::fabs(std::hypot(x - ring.cx, y - ring.cy) - ring.radius) - 1.5; }, false);
    art.Erase(Slot(100, 100, 20, 5));
    ScopedBitmap bmp(size, size, 24, RGB(255, 255, 255));
    art.PaintInto(&bmp);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    const Mask surface = Surface(size, size, 100, 100, 8);
    ASSERT_GT(Count(surface), 0u);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) EXPECT_FALSE(ring.Beyond(x, y) && surface[size_t(y) * size + x]);

    // The border search up to black gives the same area on this paper.
    POINT seed = {100, 100};
    HRGN r = nullptr;
    ASSERT_EQ(V_PntRegionBorder(h, nullptr, &seed, RGB(0, 0, 0), &r), PNT_SUCCESS);
    EXPECT_TRUE(RegionMask(r, size, size) == surface);
    DeleteObject(r);

    // The fills paint exactly that area.
    for (bool border : {false, true}) {
        art.PaintInto(&bmp);
        PntFillProps f = {};
        f.size = PNT_FILL_PROPS_SIZE_V2;
        f.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_GAP_SIZE;
        f.fillColor = RGB(255, 0, 0);
        f.gapSize = 8;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
        ASSERT_EQ(border ? V_PntFillBorder(h, nullptr, &seed, RGB(0, 0, 0)) : V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if ((CoreGetPixelColor(&bmp, y, x) == RGB(255, 0, 0)) != (surface[size_t(y) * size + x] != 0)) ++wrong;
        EXPECT_EQ(wrong, 0) << (border ? "border fill" : "surface fill");
    }
}

// On a host DC the search reads display pixels: the gap is target pixels,
// so at zoom 200 a gap of 5 closes an opening 8 display pixels wide, and one
// of 2 (4 display pixels) does not.
TEST_F(GapTest, OnAHostDCTheGapIsTakenAtTheZoom)
{
    const int size = 200;
    Ring ring = {100, 100, 60, 3, 0, 8};
    Art art(size, size);
    art.Stroke([&](double x, double y) { return std::fabs(std::hypot(x - ring.cx, y - ring.cy) - ring.radius) - 1.5; }, false);
    art.Erase(Slot(100, 100, 0, 8));
    ScopedBitmap bmp(size, size, 24, RGB(255, 255, 255));
    art.PaintInto(&bmp);
    HDC dc = CoreCreateBitmapDC(&bmp);
    ASSERT_NE(dc, nullptr);
    RECT extents = {0, 0, size, size};
    ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
    PntTransform zoom = {200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), PNT_SUCCESS);
    auto region = [&](int gap) {
        Region(gap);
        POINT seed = {100, 100}; // display (100, 100): target (50, 50), read at DC pixel (100, 100)
        HRGN r = nullptr;
        EXPECT_EQ(V_PntRegionSurface(h, dc, &seed, &r), PNT_SUCCESS);
        Mask m = RegionMask(r, size, size);
        if (r) DeleteObject(r);
        return m;
    };
    const Mask plain = region(0), closed = region(5), open = region(2);
    int leaks = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) leaks += ring.Beyond(x, y) && closed[size_t(y) * size + x];
    EXPECT_EQ(leaks, 0);
    EXPECT_GT(Count(plain), Count(closed));
    EXPECT_TRUE(open == plain);
    CoreDeleteBitmapDC(dc);
}

// ---- The record ------------------------------------------------------------

TEST_F(GapTest, GapSizeIsAVersionTwoFieldOfBothRecords)
{
    PntVersion v = {};
    v.size = PNT_VERSION_SIZE_V1;
    ASSERT_EQ(V_PntGetVersion(&v), PNT_SUCCESS);
    EXPECT_TRUE(v.capabilities & PNT_CAP_GAP_CLOSE);

    PntFillProps f = {};
    f.size = PNT_FILL_PROPS_SIZE_V2;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
    EXPECT_EQ(f.size, DWORD(PNT_FILL_PROPS_SIZE_V2));
    EXPECT_EQ(f.gapSize, 0);
    for (int bad : {-1, PNT_GAP_SIZE_MAX + 1}) {
        f.mask = PNT_FILL_MASK_GAP_SIZE;
        f.gapSize = bad;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_FAILURE) << bad;
    }
    f.gapSize = PNT_GAP_SIZE_MAX;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
    PntFillProps back = {};
    back.size = PNT_FILL_PROPS_SIZE_V2;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupFill, &back), PNT_SUCCESS);
    EXPECT_EQ(back.gapSize, PNT_GAP_SIZE_MAX);
    // A version-1 record leaves the gap alone.
    PntFillProps v1 = {};
    v1.mask = PNT_FILL_MASK_COLOR;
    v1.fillColor = RGB(1, 2, 3);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &v1), PNT_SUCCESS);
    ASSERT_EQ(V_PntGetProperty(h, PntGroupFill, &back), PNT_SUCCESS);
    EXPECT_EQ(back.gapSize, PNT_GAP_SIZE_MAX);
    EXPECT_EQ(back.fillColor, RGB(1, 2, 3));

    PntRegionProps r = {PNT_REGION_PROPS_SIZE_V2, PNT_REGION_MASK_GAP_SIZE, 0, 0, 0, 0, 65};
    EXPECT_EQ(V_PntSetProperty(h, PntGroupRegion, &r), PNT_FAILURE);
    r.gapSize = 7;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupRegion, &r), PNT_SUCCESS);
    PntRegionProps rb = {};
    rb.size = PNT_REGION_PROPS_SIZE_V2;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupRegion, &rb), PNT_SUCCESS);
    EXPECT_EQ(rb.gapSize, 7);
    rb.size = PNT_REGION_PROPS_SIZE_V1;
    rb.gapSize = -5;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupRegion, &rb), PNT_SUCCESS);
    EXPECT_EQ(rb.gapSize, -5); // version 1 writes no gap
}

// ---- Random line art against the published method -------------------------

// Cells of a grid of solid walls, each holding one closed shape (an ellipse
// outline or a box, hard or antialiased, 1 to 6 pixels thick) with a few
// openings either no wider than the gap or at least 4 pixels wider, and a
// few strokes from its outline inward (corners and corridors). Every cell
// leaves at least gap + 6 pixels between its shape and its walls, so the
// only narrow openings are the drawn ones.
Art RandomArt(unsigned seed, int G, int cells, int cell)
{
    srand(seed);
    auto rnd = [](int lo, int hi) { return lo + rand() % (hi - lo + 1); };
    const int size = cells * cell;
    Art art(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x % cell < 2 || y % cell < 2 || x >= size - 2 || y >= size - 2) art.at(x, y) = 255;
    for (int cy = 0; cy < cells; ++cy)
        for (int cx = 0; cx < cells; ++cx) {
            const double margin = G + 8, span = cell / 2.0 - margin;
            const double ox = cx * cell + cell / 2.0, oy = cy * cell + cell / 2.0;
            const double ax = span * rnd(60, 100) / 100.0, ay = span * rnd(60, 100) / 100.0;
            const double t = rnd(1, 6);
            const bool smooth = rand() % 2, ellipse = rand() % 2;
            art.Stroke(
                [&](double x, double y) {
                    if (ellipse) {
                        // Distance to an ellipse outline, near enough for a stroke.
                        const double dx = (x - ox) / ax, dy = (y - oy) / ay, r = std::hypot(dx, dy);
                        const double grad = std::hypot(dx / ax, dy / ay);
                        return std::fabs(r - 1) / (grad > 0 ? grad / (r > 0 ? r : 1) : 1) - t / 2;
                    }
                    const double dx = std::fabs(x - ox) - ax, dy = std::fabs(y - oy) - ay;
                    const double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
                    return std::fabs(outside > 0 ? outside : std::max(dx, dy)) - t / 2;
                },
                smooth);
            // Strokes inward from the outline.
            for (int k = rnd(0, 3); k > 0; --k) {
                const double a = rnd(0, 359) * 3.14159265358979 / 180, len = rnd(10, 40), tt = rnd(1, 3);
                const double sx = ox + ax * std::cos(a), sy = oy + ay * std::sin(a);
                const double ex = sx - len * std::cos(a + rnd(-40, 40) * 0.01), ey = sy - len * std::sin(a + rnd(-40, 40) * 0.01);
                art.Stroke(
                    [&](double x, double y) {
                        const double vx = ex - sx, vy = ey - sy, l2 = vx * vx + vy * vy;
                        double s = ((x - sx) * vx + (y - sy) * vy) / l2;
                        s = std::max(0.0, std::min(1.0, s));
                        return std::hypot(x - sx - s * vx, y - sy - s * vy) - tt / 2;
                    },
                    smooth);
            }
            for (int k = rnd(1, 2); k > 0; --k) {
                const int w = rand() % 2 ? rnd(1, G) : G + rnd(4, 10);
                art.Erase(Slot(ox, oy, rnd(0, 359), w, std::max(ax, ay) + t + 2));
            }
        }
    return art;
}

// Where the two methods differ, the difference lies within the narrow
// strip along the lines that both treat as openings and corners: the
// reference stops on an opening's first narrowest line and wherever the
// width rises again, even by a jagged line's pixel, and runs along a thick
// line's opening to its far end; this method cuts only between parts at
// least kGapDepth (2) pixels deeper than the opening, and where the two
// parts meet. Away from the lines (more than (G + 2) / 2 + 3 pixels) they
// agree pixel for pixel: neither lets the area out or keeps a room from it.
TEST_F(GapTest, AgreesWithThePublishedMethodAwayFromTheLines)
{
    const int cells = 2, cell = 170, size = cells * cell;
    for (int G : {2, 5, 12, 20})
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << "gap " << G << " seed " << seed);
            Art art = RandomArt(seed * 7919 + unsigned(G), G, cells, cell);
            ScopedBitmap bmp(size, size, 24, RGB(255, 255, 255));
            art.PaintInto(&bmp);
            ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
            // Paper only (tolerance 0), so the plain area is white.
            std::vector<int> nearest(size_t(size) * size);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Distance to the nearest ink, brute force within reach.
                    const int reach = (G + 2) / 2 + 4;
                    int best = reach * reach + 1;
                    for (int dy = -reach; dy <= reach; ++dy)
                        for (int dx = -reach; dx <= reach; ++dx) {
                            const int qx = x + dx, qy = y + dy;
                            if (qx < 0 || qy < 0 || qx >= size || qy >= size || !art.at(qx, qy)) continue;
                            best = std::min(best, dx * dx + dy * dy);
                        }
                    nearest[size_t(y) * size + x] = best;
                }
            const double strip = (G + 2) / 2.0 + 3;
            for (int cyx = 0; cyx < cells * cells; ++cyx) {
                const int sx = (cyx % cells) * cell + cell / 2, sy = (cyx / cells) * cell + cell / 2;
                for (POINT p : {POINT{sx, sy}, POINT{(cyx % cells) * cell + 6, (cyx / cells) * cell + 6}}) {
                    if (art.at(p.x, p.y)) continue;
                    const Mask plain = Surface(size, size, p.x, p.y, 0);
                    const Mask got = Surface(size, size, p.x, p.y, G);
                    const std::vector<uint8_t> want = ReferenceGapFill(plain, size, size, p.x, p.y, G);
                    int apart = 0;
                    for (size_t i = 0; i < plain.size(); ++i)
                        if ((got[i] != 0) != (want[i] != 0) && nearest[i] > strip * strip) ++apart;
                    EXPECT_EQ(apart, 0) << "seed at " << p.x << "," << p.y << ": " << Count(got) << " against "
                                      << Count(want);
                    // Both stay inside the plain area.
                    for (size_t i = 0; i < plain.size(); ++i) ASSERT_FALSE(got[i] && !plain[i]);
                }
            }
        }
}

// A version-2 record with gap 0 paints today's pixels: the same fill with
// a version-1 record and with it, on random line art.
TEST_F(GapTest, GapZeroIsThePlainFill)
{
    const int size = 340;
    Art art = RandomArt(42, 8, 2, 170);
    ScopedBitmap a(size, size, 24, RGB(255, 255, 255)), b(size, size, 24, RGB(255, 255, 255));
    art.PaintInto(&a);
    art.PaintInto(&b);
    POINT seed = {85, 85};
    PntFillProps v1 = {};
    v1.mask = PNT_FILL_MASK_COLOR;
    v1.fillColor = RGB(0, 128, 255);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &a, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &v1), PNT_SUCCESS);
    ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    PntFillProps v2 = v1;
    v2.size = PNT_FILL_PROPS_SIZE_V2;
    v2.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_GAP_SIZE;
    v2.gapSize = 0;
    ASSERT_EQ(V_PntSetMetrics(h, 0, &b, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &v2), PNT_SUCCESS);
    ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    EXPECT_EQ(memcmp(a.bmp.pixels, b.bmp.pixels, size_t(a.bmp.stride) * size), 0);
}

// The worker threads split the distances, the wide runs and the sort into
// bands of rows (fewer rows than the distances reach, on the smaller
// windows): the same area as one thread, on random line art and on a strip
// of fewer rows than there are bands.
TEST_F(GapTest, WorkerThreadsCloseTheSameOpeningsAsOneThread)
{
    struct Case {
        int w, ht, seed;
    };
    for (const Case &c : {Case{340, 340, 3}, Case{340, 170, 11}, Case{340, 6, 5}})
        for (int G : {3, 16, 64}) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.ht << " gap " << G);
            Art art = RandomArt(unsigned(c.seed * 31 + G), G, 2, 170);
            Art cut(c.w, c.ht);
            for (int y = 0; y < c.ht; ++y)
                for (int x = 0; x < c.w; ++x) cut.at(x, y) = art.at(x, y);
            ScopedBitmap bmp(c.w, c.ht, 24, RGB(255, 255, 255));
            cut.PaintInto(&bmp);
            ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
            Region(G, 0);
            // The worker switch reaches only the code linked into this test,
            // so the search runs there, on the handle's own context.
            auto surface = [&](POINT seed, int use) {
                SetWorkerUse(use);
                HRGN r = nullptr;
                EXPECT_EQ(VRegion::RegionSurface(h->context, nullptr, &seed, &r), PNT_SUCCESS);
                SetWorkerUse(WORKERS_AUTO);
                if (r) CoreDisownObject(r, ZAR_HERE);
                Mask m = RegionMask(r, c.w, c.ht);
                if (r) DeleteObject(r);
                return m;
            };
            for (POINT p : {POINT{2, 2}, POINT{85, 85}, POINT{c.w - 3, c.ht - 3}}) {
                if (p.y >= c.ht || cut.at(p.x, p.y)) continue;
                const Mask one = surface(p, WORKERS_OFF);
                const Mask many = surface(p, WORKERS_ALWAYS);
                EXPECT_GT(Count(one), 0u);
                EXPECT_TRUE(one == many) << "seed at " << p.x << "," << p.y << ": " << Count(many) << " against "
                                         << Count(one);
            }
        }
}

// The narrow pixels joined cluster by cluster, on the worker threads and
// on one, close the same openings as the reference's one order over all of
// them (itself on both): on random line art (a cluster per shape, the paper
// shared), crossing strokes, spray (one cluster, or many small ones), and a
// strip of 8 rows (a band a row). The gap closing is called directly: the
// choice is not the exports' to make, and the test's own switches reach only
// the code linked into it.
TEST_F(GapTest, ClustersCloseTheSameOpeningsAsOneOrder)
{
    enum { kShapes, kStrokes, kSpray };
    struct Case {
        int w, ht, seed, kind, every;
    };
    const GapMemory memory = {[](size_t bytes, void *) { return malloc(bytes); }, [](void *p, void *) { free(p); },
                              nullptr};
    for (const Case &c : {Case{340, 340, 7, kShapes, 0}, Case{340, 170, 13, kShapes, 0}, Case{340, 8, 5, kSpray, 4},
                          Case{400, 300, 3, kStrokes, 0}, Case{300, 300, 11, kStrokes, 0}, Case{200, 200, 9, kSpray, 6},
                          Case{240, 200, 4, kSpray, 15}, Case{512, 512, 21, kSpray, 12}}) {
        int closed = 0; // fills that some opening narrowed
        for (int G : {1, 2, 9, 30, 64}) {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.ht << " kind " << c.kind << " gap " << G);
            Art art(c.w, c.ht);
            srand(unsigned(c.seed * 37 + G));
            auto rnd = [](int lo, int hi) { return lo + rand() % (hi - lo + 1); };
            if (c.kind == kShapes) {
                const Art shapes = RandomArt(unsigned(c.seed * 37 + G), G, 2, 170);
                for (int y = 0; y < c.ht; ++y)
                    for (int x = 0; x < c.w; ++x) art.at(x, y) = shapes.ink[size_t(y) * shapes.w + x];
            } else if (c.kind == kStrokes) {
                for (int k = 0; k < 24; ++k) {
                    const double ax = rnd(0, c.w), ay = rnd(0, c.ht), bx = rnd(0, c.w), by = rnd(0, c.ht), t = rnd(1, 6);
                    art.Stroke(
                        [&](double x, double y) {
                            const double vx = bx - ax, vy = by - ay, l2 = vx * vx + vy * vy + 1e-9;
                            const double s = std::max(0.0, std::min(1.0, ((x - ax) * vx + (y - ay) * vy) / l2));
                            return std::hypot(x - ax - s * vx, y - ay - s * vy) - t / 2;
                        },
                        k % 2);
                }
            } else {
                for (uint8_t &v : art.ink) v = rand() % c.every ? 0 : 255;
            }
            ScopedBitmap bmp(c.w, c.ht, 24, RGB(255, 255, 255));
            art.PaintInto(&bmp);
            ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
            for (POINT p : {POINT{2, 2}, POINT{85, 85}, POINT{c.w - 3, c.ht - 3}}) {
                if (p.y >= c.ht || art.at(p.x, p.y)) continue;
                const Mask plain = Surface(c.w, c.ht, p.x, p.y, 0);
                const int rowWords = (c.w + 31) / 32;
                std::vector<uint32_t> bits(size_t(rowWords) * c.ht, 0);
                for (int y = 0; y < c.ht; ++y)
                    for (int x = 0; x < c.w; ++x)
                        if (plain[size_t(y) * c.w + x]) bits[size_t(y) * rowWords + x / 32] |= 1u << (x % 32);
                auto close = [&](int path, int use) {
                    std::vector<uint32_t> out = bits;
                    SetGapClosePath(path);
                    SetWorkerUse(use);
                    EXPECT_TRUE(CloseGaps(out.data(), rowWords, c.w, c.ht, p.x, p.y, G, memory));
                    SetGapClosePath(GAP_CLOSE_AUTO);
                    SetWorkerUse(WORKERS_AUTO);
                    return out;
                };
                const std::vector<uint32_t> want = close(GAP_CLOSE_REFERENCE, WORKERS_OFF);
                closed += want != bits;
                for (int path : {GAP_CLOSE_REFERENCE, GAP_CLOSE_CLUSTERS, GAP_CLOSE_AUTO})
                    for (int use : {WORKERS_OFF, WORKERS_ALWAYS}) {
                        if (path == GAP_CLOSE_REFERENCE && use == WORKERS_OFF) continue;
                        EXPECT_TRUE(close(path, use) == want) << "seed at " << p.x << "," << p.y << ", path " << path
                                                              << (use == WORKERS_OFF ? "" : ", threads");
                    }
            }
        }
        EXPECT_GT(closed, 0) << c.w << " x " << c.ht << " kind " << c.kind;
    }
}

} // namespace
