// Geometric regions (V_PntRegionRect, ...RoundRect, ...Ellipse, ...Polygon)
// on the three paths, and the host region transforms V_PntRegionTranslate
// and V_PntRegionScale. TransformRegion is checked against GDI's own
// ExtCreateRegion, rectangle for rectangle, also on regions with many
// rectangles.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "VRegion.h"

namespace {

// Regions cross the boundary as plain GDI regions: the host makes its
// own with CreateRectRgn and deletes the ones it gets with DeleteObject.
HRGN HostRect(int l, int t, int r, int b) { return CreateRectRgn(l, t, r, b); }
void Free(HRGN &region)
{
    if (region) DeleteObject(region);
    region = nullptr;
}

const HRGN kUntouched = reinterpret_cast<HRGN>(UINT_PTR(0x5151));

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

struct NoAccessPage {
    void *p = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    ~NoAccessPage() { VirtualFree(p, 0, MEM_RELEASE); }
};

// Rectangles of a region as GDI stores them.
std::vector<BYTE> DataOf(HRGN region)
{
    std::vector<BYTE> data(GetRegionData(region, 0, nullptr));
    GetRegionData(region, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
    return data;
}

HRGN GdiTransform(HRGN region, const XFORM &x)
{
    std::vector<BYTE> data = DataOf(region);
    return ExtCreateRegion(&x, DWORD(data.size()), reinterpret_cast<RGNDATA *>(data.data()));
}

// The pixels of a region row by row: "y: x0-x1 x2-x3 ..." for every row
// that holds any, whatever rectangles GDI keeps them in.
std::vector<std::string> RowSpans(HRGN region)
{
    std::vector<BYTE> data = DataOf(region);
    const auto *header = reinterpret_cast<const RGNDATA *>(data.data());
    const auto *r = reinterpret_cast<const RECT *>(header->Buffer);
    std::vector<std::pair<LONG, std::pair<LONG, LONG>>> spans; // y, (x0, x1)
    for (DWORD i = 0; i < header->rdh.nCount; ++i)
        if (r[i].left < r[i].right)
            for (LONG y = r[i].top; y < r[i].bottom; ++y) spans.push_back({y, {r[i].left, r[i].right}});
    std::sort(spans.begin(), spans.end());
    std::vector<std::string> rows;
    for (size_t i = 0; i < spans.size();) {
        const LONG y = spans[i].first;
        std::string row = std::to_string(y) + ":";
        while (i < spans.size() && spans[i].first == y) {
            LONG x0 = spans[i].second.first, x1 = spans[i].second.second;
            for (++i; i < spans.size() && spans[i].first == y && spans[i].second.first <= x1; ++i)
                x1 = std::max(x1, spans[i].second.second);
            row += " " + std::to_string(x0) + "-" + std::to_string(x1);
        }
        rows.push_back(row);
    }
    return rows;
}

using BoxFn = int(WINAPI *)(PaintHandle *, HDC, const RECT *, HRGN *);
const BoxFn kBoxFns[] = {V_PntRegionRect, V_PntRegionRoundRect, V_PntRegionEllipse};

class RegionTest : public PaintTest {
protected:
    void Zoom(int zoom, int offsetX = 0, int offsetY = 0)
    {
        PntTransform t = {zoom, offsetX, offsetY};
        ASSERT_EQ(V_PntSetTransformation(h, &t), 1);
    }
    void AttachTarget()
    {
        target_ = MakeBitmap(64, 64);
        ASSERT_EQ(V_PntSetMetrics(h, 0, &target_, nullptr), 1);
    }
    void TearDown() override
    {
        if (h) V_PntFree(h), h = nullptr;
        CoreFreeBitmap(&target_);
        if (hostDC_) DeleteDC(hostDC_);
        PaintTest::TearDown();
    }
    HDC HostDC() { return hostDC_ ? hostDC_ : (hostDC_ = CreateCompatibleDC(nullptr)); }

    BitmapRecord target_ = {};
    HDC hostDC_ = nullptr;
};

// Bitmap target: caller pixels x 100 / zoom (rounded), plus the stored
// offsets (given in display pixels, kept as x 100 / zoom).
TEST_F(RegionTest, BitmapTargetMapsThroughZoomAndOffsets)
{
    struct Case {
        int zoom, offsetX, offsetY;
        RECT in, out;
    } cases[] = {
        {100, 10, 20, Rect(0, 0, 5, 5), Rect(10, 20, 15, 25)},
        {200, 50, -30, Rect(3, 3, 9, 9), Rect(27, -13, 30, -10)},
        {50, 0, 0, Rect(1, 1, 3, 3), Rect(2, 2, 6, 6)},
        {100, 0, 0, Rect(5, 0, 0, 5), Rect(0, 0, 5, 5)}, // right to left is handed on as given
    };
    AttachTarget();
    for (const Case &c : cases) {
        Zoom(c.zoom, c.offsetX, c.offsetY);
        HRGN rgn = kUntouched;
        ASSERT_EQ(V_PntRegionRect(h, nullptr, &c.in, &rgn), 1);
        EXPECT_EQ(RegionBox(rgn), c.out) << "zoom " << c.zoom;
        EXPECT_EQ(GetRegionData(rgn, 0, nullptr), sizeof(RGNDATAHEADER) + sizeof(RECT)); // one rectangle
        Free(rgn);
    }
}

TEST_F(RegionTest, RoundRectEllipseAndPolygonMatchTheirGdiShapes)
{
    AttachTarget();
    Zoom(100, 3, 4);
    PntRegionProps corners = {24, PNT_REGION_MASK_CORNER_WIDTH | PNT_REGION_MASK_CORNER_HEIGHT, 0, 0, 6, 4, 0, 0, nullptr};
    ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &corners), 1);
    RECT box = Rect(0, 0, 20, 12);
    POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    POINT triMoved[] = {{3, 4}, {13, 4}, {3, 14}};
    HRGN round = nullptr, ellipse = nullptr, poly = nullptr;
    ASSERT_EQ(V_PntRegionRoundRect(h, nullptr, &box, &round), 1);
    ASSERT_EQ(V_PntRegionEllipse(h, nullptr, &box, &ellipse), 1);
    ASSERT_EQ(V_PntRegionPolygon(h, nullptr, tri, 3, &poly), 1);
    HRGN wantRound = CreateRoundRectRgn(3, 4, 23, 16, 6, 4), wantEllipse = CreateEllipticRgn(3, 4, 23, 16);
    HRGN wantPoly = CreatePolygonRgn(triMoved, 3, WINDING);
    // Pixel for pixel: GDI's own round shapes keep one rectangle a row (and
    // empty ones), where regions are otherwise banded.
    EXPECT_EQ(RowSpans(round), RowSpans(wantRound));
    EXPECT_EQ(RowSpans(ellipse), RowSpans(wantEllipse));
    EXPECT_EQ(RegionRects(poly), RegionRects(wantPoly));
    for (HRGN r : {wantRound, wantEllipse, wantPoly}) DeleteObject(r);
    for (HRGN *r : {&round, &ellipse, &poly}) Free(*r);
}

// GDI's round rectangle by its documented rule (Zarview.h), pixel by pixel,
// in plain 64-bit arithmetic (enough for the small boxes it serves): the box
// normalised, right and bottom moved in by one, corner ellipse ew x eh; the
// corner rows' insets from the error walk, rows it does not reach taking the
// inset it ends with.
struct RoundRectRule {
    LONG left, top, right, bottom;
    LONGLONG ew, eh;
    std::vector<LONGLONG> inset; // of the corner ellipse's rows
    bool reached = true;         // the walk gave every row its inset

    RoundRectRule(LONG l, LONG t, LONG r, LONG b, LONG cw, LONG ch)
    {
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        left = l, top = t, right = r - 1, bottom = b - 1;
        ew = std::min<LONGLONG>(right - left, std::llabs(cw));
        eh = std::min<LONGLONG>(bottom - top, std::llabs(ch));
        if (ew < 2 || eh < 2) return;
        const LONGLONG a = ew - 1, bb = eh - 1;
        LONGLONG dx = 4 * bb * bb * (1 - a), dy = 4 * a * a * (1 + bb % 2), err = dx + dy + a * a * (bb % 2);
        LONGLONG x = 0, y = eh / 2;
        inset.assign(size_t(eh), -1);
        inset[size_t(y)] = 0;
        while (x <= ew / 2 && y < eh - 1) {
            const LONGLONG e2 = 2 * err;
            if (e2 >= dx) x += 1, dx += 8 * bb * bb, err += dx;
            if (e2 <= dy) y += 1, dy += 8 * a * a, err += dy, inset[size_t(y)] = x;
        }
        for (LONGLONG &i : inset)
            if (i < 0) i = x, reached = false;
    }
    bool In(LONG x, LONG y) const
    {
        if (ew < 2 || eh < 2) {
            return x >= std::min(left, right) && x < std::max(left, right) && y >= std::min(top, bottom) &&
                   y < std::max(top, bottom);
        }
        if (x < left || x >= right || y < top || y >= bottom) return false;
        const LONGLONG middle = eh / 2, below = bottom - eh;
        LONGLONG row;
        if (y < top + middle) row = eh - 1 - (y - top);
        else if (y <= below + middle) return true;
        else row = y - below;
        return x >= left + inset[size_t(row)] && x < right - inset[size_t(row)];
    }
    // The rows as RowSpans gives them, over the box.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (LONG y = std::min(top, bottom) - 1; y <= std::max(top, bottom) + 1; ++y) {
            std::string row = std::to_string(y) + ":";
            bool any = false;
            for (LONG x = std::min(left, right) - 1; x <= std::max(left, right) + 1;) {
                if (!In(x, y)) {
                    ++x;
                    continue;
                }
                LONG x0 = x;
                while (In(x, y)) ++x;
                row += " " + std::to_string(x0) + "-" + std::to_string(x);
                any = true;
            }
            if (any) rows.push_back(row);
        }
        return rows;
    }
};

// Ellipses and round rectangles over a table of boxes and corners, pixel
// for pixel: GDI's own region where it is sound, and the rule above where
// wine's leaves rows uninitialised (boxes 3 to 11 pixels wide): there it
// came back with garbage rectangles. The rule is checked against GDI on
// every sound box too.
TEST_F(RegionTest, EllipsesAndRoundRectsArePixelForPixelGdisRule)
{
    AttachTarget();
    int fromRule = 0, fromGdi = 0;
    auto check = [&](HRGN mine, HRGN gdi, const RoundRectRule &rule, const char *what, const RECT &box, int cw,
                     int ch) {
        std::vector<std::string> want = rule.Rows();
        EXPECT_EQ(RowSpans(mine), want) << what << " " << box << " corners " << cw << "x" << ch;
        RECT bounds;
        EXPECT_NE(GetRgnBox(mine, &bounds), ERROR);
        if (rule.reached) {
            EXPECT_EQ(RowSpans(gdi), want) << "GDI's " << what << " " << box << " corners " << cw << "x" << ch;
            ++fromGdi;
        } else {
            ++fromRule;
        }
        Free(mine);
        DeleteObject(gdi);
    };
    const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 21, 24, 31, 40};
    for (int w : sizes)
        for (int hgt : sizes)
            for (bool reversed : {false, true}) {
                RECT box = reversed ? Rect(-3 + w, 2 + hgt, -3, 2) : Rect(-3, 2, -3 + w, 2 + hgt);
                HRGN mine = nullptr;
                ASSERT_EQ(V_PntRegionEllipse(h, nullptr, &box, &mine), 1) << box;
                check(mine, CreateEllipticRgn(box.left, box.top, box.right, box.bottom),
                      RoundRectRule(box.left, box.top, box.right, box.bottom, box.right - box.left, box.bottom - box.top),
                      "ellipse", box, 0, 0);
            }
    const int corners[] = {-6, 0, 1, 2, 3, 4, 5, 7, 9, 12, 50};
    const int boxes[] = {1, 2, 3, 5, 8, 13, 30};
    for (int w : boxes)
        for (int hgt : boxes)
            for (int cw : corners)
                for (int ch : corners) {
                    PntRegionProps p = {24, PNT_REGION_MASK_CORNER_WIDTH | PNT_REGION_MASK_CORNER_HEIGHT, 0, 0, cw, ch};
                    ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &p), 1);
                    RECT box = Rect(4, -1, 4 + w, -1 + hgt);
                    HRGN mine = nullptr;
                    ASSERT_EQ(V_PntRegionRoundRect(h, nullptr, &box, &mine), 1) << box;
                    check(mine, CreateRoundRectRgn(box.left, box.top, box.right, box.bottom, cw, ch),
                          RoundRectRule(box.left, box.top, box.right, box.bottom, cw, ch), "round rectangle", box, cw,
                          ch);
                }
    EXPECT_GT(fromRule, 20);
    EXPECT_GT(fromGdi, 1000);
}

// Boxes whose walk overflowed wine's arithmetic (the half-axes' product
// beyond 32 and 64 bits) hung the process or gave 1 with a region GDI could
// not read. Now each comes back at once with a sound region of the right
// box, or, past the corner bound, 0 and no region.
TEST_F(RegionTest, HugeEllipsesAndRoundRectsComeBackAtOnce)
{
    target_ = MakeBitmap(64, 48);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target_, nullptr), 1);
    const int limit = 1 << 27, corner = PNT_REGION_MAX_CORNER;
    struct Case {
        RECT r;
        int result;
    } cases[] = {
        {Rect(22600, 11900, 7047600, 32800), 1},
        {Rect(0, 0, 7000000, 20000), 1},
        {Rect(226, 119, 70476, 328), 1},
        {Rect(0, 0, 2000000, 20000), 1},
        {Rect(-limit, 0, limit, 9), 1},
        {Rect(0, -limit, 7, limit), 1},
        {Rect(0, 0, limit, corner + 1), 1},     // one way past the bound only
        {Rect(0, 0, corner + 1, corner + 1), 1}, // a corner ellipse of the bound itself
        {Rect(0, 0, corner + 2, corner + 2), 0},
        {Rect(-limit, -limit, limit, limit), 0},
    };
    for (const Case &c : cases) {
        const DWORD start = GetTickCount();
        HRGN rgn = kUntouched;
        ASSERT_EQ(V_PntRegionEllipse(h, nullptr, &c.r, &rgn), c.result) << c.r;
        EXPECT_LT(GetTickCount() - start, 3000u) << c.r;
        if (c.result != 1) {
            EXPECT_EQ(rgn, nullptr);
            continue;
        }
        // GDI's box shrunk by one at the right and bottom; the middle row is
        // whole; rows are the same from the top and from the bottom (a
        // narrow ellipse's ends may be empty, as GDI's are).
        RECT box;
        ASSERT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION) << c.r;
        EXPECT_EQ(box.left, c.r.left) << c.r;
        EXPECT_EQ(box.right, c.r.right - 1) << c.r;
        EXPECT_GE(box.top, c.r.top) << c.r;
        EXPECT_EQ(box.top - c.r.top, c.r.bottom - 1 - box.bottom) << c.r;
        const LONG middle = c.r.top + (c.r.bottom - 1 - c.r.top) / 2;
        HRGN row = CreateRectRgn(c.r.left, middle, c.r.right - 1, middle + 1);
        EXPECT_EQ(CombineRgn(row, row, rgn, RGN_DIFF), NULLREGION) << c.r;
        DeleteObject(row);
        Free(rgn);
    }

    // Where wine's arithmetic holds (no term past 63 bits), its region is
    // the same, pixel for pixel.
    const RECT sound = Rect(0, 0, 2000000, 20000);
    HRGN mine = nullptr;
    ASSERT_EQ(V_PntRegionEllipse(h, nullptr, &sound, &mine), 1);
    HRGN gdi = CreateEllipticRgn(sound.left, sound.top, sound.right, sound.bottom);
    EXPECT_EQ(RowSpans(mine), RowSpans(gdi));
    DeleteObject(gdi);
    Free(mine);
}

// DC only: the region is made in target pixels and scaled by the zoom, so
// its edges land on whole target pixels of the DC.
TEST_F(RegionTest, DcOnlyPathSnapsToWholeTargetPixels)
{
    Zoom(200, 50, -30); // the offsets belong to the bitmap path only
    RECT r = Rect(3, 3, 9, 9);
    HRGN rgn = nullptr;
    ASSERT_EQ(V_PntRegionRect(h, HostDC(), &r, &rgn), 1);
    EXPECT_EQ(RegionRects(rgn), "(4,4,10,10)");
    Free(rgn);

    // A many-banded shape: the same as GDI's own transform of the unzoomed one.
    Zoom(300, 30, 60);
    RECT box = Rect(0, 0, 61, 40);
    ASSERT_EQ(V_PntRegionEllipse(h, HostDC(), &box, &rgn), 1);
    HRGN plain = CreateEllipticRgn(0, 0, 20, 13);
    const XFORM x3 = {3.0f, 0, 0, 3.0f, 0, 0};
    HRGN want = GdiTransform(plain, x3);
    EXPECT_EQ(RegionRects(rgn), RegionRects(want));
    DeleteObject(plain);
    DeleteObject(want);
    Free(rgn);

    POINT pts[] = {{0, 0}, {31, 0}, {31, 31}}, mapped[] = {{0, 0}, {10, 0}, {10, 10}};
    ASSERT_EQ(V_PntRegionPolygon(h, HostDC(), pts, 3, &rgn), 1);
    plain = CreatePolygonRgn(mapped, 3, WINDING);
    want = GdiTransform(plain, x3);
    EXPECT_EQ(RegionRects(rgn), RegionRects(want));
    DeleteObject(plain);
    DeleteObject(want);
    Free(rgn);
}

TEST_F(RegionTest, NoTargetAndNoDcCreatesNothing)
{
    RECT r = Rect(0, 0, 5, 5);
    POINT pts[] = {{0, 0}, {5, 0}, {0, 5}};
    for (BoxFn fn : kBoxFns) {
        HRGN rgn = kUntouched;
        EXPECT_EQ(fn(h, nullptr, &r, &rgn), 1);
        EXPECT_EQ(rgn, kUntouched);
    }
    HRGN rgn = kUntouched;
    EXPECT_EQ(V_PntRegionPolygon(h, nullptr, pts, 3, &rgn), 1);
    EXPECT_EQ(rgn, kUntouched);
}

// Zero width or height after mapping: 0 and a null handle, on both paths.
TEST_F(RegionTest, DegenerateBoxesGiveNullAndFailure)
{
    struct Case {
        int zoom;
        RECT r;
    } cases[] = {{100, Rect(0, 0, 0, 5)}, {100, Rect(2, 3, 9, 3)}, {400, Rect(0, 0, 1, 10)}, {100, Rect(4, 4, 4, 4)}};
    for (bool bitmapPath : {true, false}) {
        if (bitmapPath) AttachTarget();
        else ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), 1);
        for (const Case &c : cases) {
            Zoom(c.zoom);
            for (BoxFn fn : kBoxFns) {
                HRGN rgn = kUntouched;
                EXPECT_EQ(fn(h, HostDC(), &c.r, &rgn), 0) << c.zoom << " " << c.r;
                EXPECT_EQ(rgn, nullptr);
            }
        }
    }
}

TEST_F(RegionTest, BadPointersAndCounts)
{
    AttachTarget();
    NoAccessPage page;
    RECT r = Rect(0, 0, 5, 5);
    POINT pts[] = {{0, 0}, {5, 0}, {0, 5}};
    auto *unusable = static_cast<HRGN *>(page.p);
    for (BoxFn fn : kBoxFns) {
        EXPECT_EQ(fn(h, nullptr, &r, nullptr), -13);
        EXPECT_EQ(fn(h, nullptr, &r, unusable), -13);
        HRGN rgn = kUntouched;
        EXPECT_EQ(fn(h, nullptr, nullptr, &rgn), -13);
        EXPECT_EQ(fn(h, nullptr, static_cast<RECT *>(page.p), &rgn), -13);
        EXPECT_EQ(rgn, kUntouched);
    }
    struct Case {
        const POINT *points;
        int count;
        int result;
    } cases[] = {
        {pts, -1, -1},
        {pts, INT_MIN, -1},
        {pts, 0x20000000, -1},  // count x 8 does not fit 32 bits
        {pts, 0x1FFFFFFF, -13}, // fits, but the points are not there
        {nullptr, 3, -13},
        {static_cast<POINT *>(page.p), 3, -13},
    };
    for (const Case &c : cases) {
        HRGN rgn = kUntouched;
        EXPECT_EQ(V_PntRegionPolygon(h, nullptr, c.points, c.count, &rgn), c.result) << c.count;
        EXPECT_EQ(rgn, kUntouched);
    }
    EXPECT_EQ(V_PntRegionPolygon(h, nullptr, pts, 3, unusable), -13);
    EXPECT_EQ(V_PntRegionRect(nullptr, nullptr, &r, nullptr), 0); // the handle comes first
}

// Winding number of the point (x, y) under GDI's polygon rule: an edge
// counts when it crosses row y (top row in, bottom row out) at or left of x.
int Winding(const std::vector<POINT> &p, LONG x, LONG y)
{
    int w = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        POINT a = p[i], b = p[(i + 1) % p.size()];
        int dir = a.y < b.y ? 1 : -1;
        if (a.y > b.y) std::swap(a, b);
        if (y < a.y || y >= b.y) continue;
        long long dy = b.y - a.y, dx = b.x - a.x;
        if (LONGLONG(a.x) * dy + (y - a.y) * dx <= LONGLONG(x) * dy) w += dir;
    }
    return w;
}

// 100,000 random, self-crossing points used to take GDI minutes (its cost
// grows about as n^2.7); the region is now built in time that follows the
// rows its edges cross. Checked on sample pixels against the winding rule,
// and a polygon beyond the documented work bound is refused with -13.
TEST_F(RegionTest, HundredThousandSelfCrossingPointsAreBoundedWork)
{
    AttachTarget();
    std::vector<POINT> points(100000);
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (POINT &p : points) p = {LONG(next() % 1000), LONG(next() % 1000)};
    HRGN rgn = kUntouched;
    ASSERT_EQ(V_PntRegionPolygon(h, nullptr, points.data(), int(points.size()), &rgn), 1);
    for (int i = 0; i < 300; ++i) {
        LONG x = LONG(next() % 1010) - 5, y = LONG(next() % 1010) - 5;
        EXPECT_EQ(PtInRegion(rgn, x, y) != 0, Winding(points, x, y) != 0) << x << "," << y;
    }
    Free(rgn);

    // Four edges 2^27 rows high and two more rows: one past the bound.
    const LONG tall = 1 << 27;
    POINT spikes[] = {{0, 0}, {1, tall}, {2, 0}, {3, tall}, {4, 0}, {5, 1}};
    static_assert(4LL * tall + 2 == PNT_REGION_POLYGON_MAX_EDGE_ROWS + 2LL, "just past the bound");
    rgn = kUntouched;
    EXPECT_EQ(V_PntRegionPolygon(h, nullptr, spikes, 6, &rgn), -13);
    EXPECT_EQ(rgn, kUntouched);
}

// Coordinates beyond GDI's space (+-2^27 after mapping, and after zooming
// on the DC path) are refused as GDI refuses a region: 0 and a null handle.
// They used to reach the platform, whose elliptic region never returned
// for a box reaching INT_MAX and whose later calls crashed on
// (2, 2, INT_MAX, 12).
TEST_F(RegionTest, CoordinatesBeyondGdisSpaceAreRefusedNotPassedOn)
{
    const int limit = 1 << 27;
    struct Case {
        bool bitmap;
        int zoom, offsetX;
        RECT r;
        int result;
    } cases[] = {
        {true, 100, 0, Rect(0, 0, INT_MAX, INT_MAX), 0},
        {true, 100, 0, Rect(2, 2, INT_MAX, 12), 0},
        {true, 100, 0, Rect(INT_MIN, 2, 5, 12), 0},
        {true, 1, 0, Rect(0, 0, 5400000, 12), 0},         // x 100 at zoom 1 %
        {true, 100, limit, Rect(0, 0, 10, 10), 0},        // moved out by the offset
        {true, 100, 0, Rect(-limit, 0, limit, 12), 1},     // the edge of the space is in
        // DC only (the target is detached from here on).
        {false, 10000, 0, Rect(0, 0, limit + 200, 1000), 0}, // out once zoomed
        {false, 200, 0, Rect(0, 0, limit, 12), 1},
    };
    AttachTarget();
    for (const Case &c : cases) {
        if (!c.bitmap) {
            ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), 1);
        }
        Zoom(c.zoom, c.offsetX, 0);
        for (BoxFn fn : kBoxFns) {
            HRGN rgn = kUntouched;
            EXPECT_EQ(fn(h, HostDC(), &c.r, &rgn), c.result) << c.r << " zoom " << c.zoom;
            if (c.result == 0) {
                EXPECT_EQ(rgn, nullptr);
            } else {
                Free(rgn);
            }
        }
        POINT corners[] = {{c.r.left, c.r.top}, {c.r.right, c.r.top}, {c.r.right, c.r.bottom}};
        HRGN rgn = kUntouched;
        EXPECT_EQ(V_PntRegionPolygon(h, HostDC(), corners, 3, &rgn), c.result) << c.r << " zoom " << c.zoom;
        if (c.result == 0) {
            EXPECT_EQ(rgn, nullptr);
        } else {
            Free(rgn);
        }
    }

    // Moved or scaled beyond the space: -1 (the move cannot be made) and
    // the caller keeps its region.
    HRGN rgn = HostRect(0, 0, 10, 10);
    EXPECT_EQ(V_PntRegionTranslate(h, limit, 0, &rgn), -1);
    EXPECT_EQ(RegionRects(rgn), "(0,0,10,10)");
    Free(rgn);
    rgn = HostRect(limit / 2, 0, limit / 2 + 10, 10);
    EXPECT_EQ(V_PntRegionScale(h, 300, 100, 0x9, &rgn), -1);
    EXPECT_EQ(RegionBox(rgn), Rect(limit / 2, 0, limit / 2 + 10, 10));
    Free(rgn);
}

TEST_F(RegionTest, TranslateMovesTheRegionUnderANewHandle)
{
    HRGN rgn = HostRect(0, 0, 10, 10);
    HRGN old = rgn;
    ASSERT_EQ(V_PntRegionTranslate(h, 5, -3, &rgn), 1);
    EXPECT_NE(rgn, old);
    EXPECT_EQ(GetObjectType(old), 0u); // the old region is gone
    EXPECT_EQ(RegionRects(rgn), "(5,-3,15,7)");
    old = rgn;
    ASSERT_EQ(V_PntRegionTranslate(h, 0, 0, &rgn), 1);
    EXPECT_NE(rgn, old);
    EXPECT_EQ(RegionRects(rgn), "(5,-3,15,7)");
    Free(rgn);

    HRGN none = nullptr;
    EXPECT_EQ(V_PntRegionTranslate(h, 1, 1, nullptr), -13);
    EXPECT_EQ(V_PntRegionTranslate(h, 1, 1, &none), -1);
    EXPECT_EQ(V_PntRegionScale(h, 200, 200, 0x9, nullptr), -13);
    EXPECT_EQ(V_PntRegionScale(h, 200, 200, 0x9, &none), -1);
    EXPECT_EQ(none, nullptr);
}

// A handle that is no region (a stale value, a brush) cannot be moved or
// scaled: -1, the caller's handle as it was, and no misuse of the kernel's
// tracking (the fixture counts it).
TEST_F(RegionTest, HandleThatIsNoRegionIsRefusedWithoutTrackingMisuse)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    for (HRGN notRegion : {kUntouched, reinterpret_cast<HRGN>(brush)}) {
        HRGN rgn = notRegion;
        EXPECT_EQ(V_PntRegionTranslate(h, 1, 1, &rgn), -1);
        EXPECT_EQ(rgn, notRegion);
        EXPECT_EQ(V_PntRegionScale(h, 200, 200, 0x9, &rgn), -1);
        EXPECT_EQ(rgn, notRegion);
    }
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH)); // still the host's
    DeleteObject(brush);
}

// Scaling about the origin, then moving back so that the anchored edges or
// centres of the bounding box stay where they were.
TEST_F(RegionTest, ScaleKeepsTheAnchorInPlace)
{
    struct Case {
        RECT in;
        int xPercent, yPercent, anchor, result;
        RECT out;
    } cases[] = {
        {Rect(10, 10, 30, 20), 200, 200, 0x9, 1, Rect(10, 10, 50, 30)},
        {Rect(10, 10, 30, 20), 200, 200, 0x12, 1, Rect(0, 5, 40, 25)},
        {Rect(10, 10, 30, 20), 200, 200, 0x24, 1, Rect(-10, 0, 30, 20)},
        {Rect(10, 10, 30, 20), 200, 200, 0x9 | 0x40 | 0x1000, 1, Rect(10, 10, 50, 30)}, // high bits ignored
        // Width 5 becomes 10: centres left + 2 and left + 5 line up.
        {Rect(10, 0, 15, 4), 200, 100, 0xA, 1, Rect(7, 0, 17, 4)},
        {Rect(10, 10, 30, 20), 100, 100, 0x24, 1, Rect(10, 10, 30, 20)},
        // Invalid anchors: the region stays scaled about the origin.
        {Rect(10, 10, 30, 20), 200, 200, 0x3, -1, Rect(20, 20, 60, 40)},
        {Rect(10, 10, 30, 20), 200, 200, 0x1, -1, Rect(20, 20, 60, 40)},
        {Rect(10, 10, 30, 20), 200, 200, 0x38 | 0x1, -1, Rect(20, 20, 60, 40)},
        {Rect(10, 10, 30, 20), 200, 200, 0x8, -1, Rect(20, 20, 60, 40)},
    };
    for (const Case &c : cases) {
        HRGN rgn = HostRect(c.in.left, c.in.top, c.in.right, c.in.bottom);
        HRGN old = rgn;
        EXPECT_EQ(V_PntRegionScale(h, c.xPercent, c.yPercent, c.anchor, &rgn), c.result) << c.anchor;
        EXPECT_NE(rgn, old);
        EXPECT_EQ(RegionBox(rgn), c.out) << "anchor " << c.anchor;
        Free(rgn);
    }
}

// ---- TransformRegion against GDI ---------------------------------------

using TransformTest = LeakCheckedTest;

// Library-made copy of region, for TransformRegion to consume.
HRGN TrackedCopy(HRGN region)
{
    HRGN copy = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    return copy;
}

// A checkerboard of cells: bands of `columns` rectangles each.
HRGN Checkerboard(int columns, int rows, int cell)
{
    std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + sizeof(RECT) * (columns > rows ? columns : rows));
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    auto *rects = reinterpret_cast<RECT *>(data->Buffer);
    auto make = [&](int n, bool vertical) {
        data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(n), 0, {}};
        for (int i = 0; i < n; ++i)
            rects[i] = vertical ? Rect(2 * i * cell, 0, (2 * i + 1) * cell, 2 * rows * cell)
                                : Rect(0, 2 * i * cell, 2 * columns * cell, (2 * i + 1) * cell);
        return ExtCreateRegion(nullptr, DWORD(buffer.size()), data);
    };
    HRGN v = make(columns, true), hz = make(rows, false);
    CombineRgn(v, v, hz, RGN_XOR);
    DeleteObject(hz);
    return v;
}

// A ragged region: an ellipse, a polygon and a checkerboard patch, offset
// into negative coordinates.
HRGN Ragged()
{
    HRGN r = CreateEllipticRgn(-37, -21, 91, 57);
    POINT star[] = {{0, -40}, {13, 30}, {-30, -12}, {30, -12}, {-13, 30}};
    HRGN s = CreatePolygonRgn(star, 5, ALTERNATE), c = Checkerboard(9, 7, 3);
    OffsetRgn(c, -60, 20);
    CombineRgn(r, r, s, RGN_XOR);
    CombineRgn(r, r, c, RGN_OR);
    DeleteObject(s);
    DeleteObject(c);
    return r;
}

// A moved or scaled region that cannot be built (room for the old region's
// data, 3.2 MB, and a little more, but no address space left for the new one's 200,000
// rectangles) is -1 and the caller keeps the region it had, never 1 with a
// null handle.
TEST_F(RegionTest, ExhaustionKeepsTheCallersRegionAndFails)
{
    SKIP_UNLESS_ADDRESS_SPACE_CAN_RUN_OUT();
    HRGN board = Checkerboard(500, 400, 1);
    HRGN rgn = HostRect(0, 0, 0, 0);
    CombineRgn(rgn, board, nullptr, RGN_COPY);
    int scaled, moved;
    {
        AddressSpaceExhausted exhausted(12 << 20);
        scaled = V_PntRegionScale(h, 200, 200, 0x9, &rgn);
        moved = V_PntRegionTranslate(h, 3, 0, &rgn);
    }
    EXPECT_EQ(scaled, PNT_ERR_FAILED);
    EXPECT_EQ(moved, PNT_ERR_FAILED);
    ASSERT_NE(rgn, nullptr);
    EXPECT_TRUE(EqualRgn(rgn, board));
    Free(rgn);
    DeleteObject(board);
}

TEST_F(TransformTest, GivesGdisRegionRectForRect)
{
    const XFORM transforms[] = {
        {1, 0, 0, 1, 7, -3},       {1, 0, 0, 1, 0.5f, 0},  {1, 0, 0, 1, -2.5f, 1.5f}, {2, 0, 0, 2, 0, 0},
        {0.5f, 0, 0, 0.5f, 0, 0},  {0.33f, 0, 0, 3.3f, 0, 0}, {-1, 0, 0, 1, 0, 0},    {1.5f, 0, 0, -0.75f, 0, 0},
        {0.03f, 0, 0, 0.07f, 0, 0}, {0, 0, 0, 0, 0, 0},      {1.1f, 0, 0, 0.9f, 3.25f, -7.75f},
        {0.7071f, 0.7071f, -0.7071f, 0.7071f, 0, 0}, // not axis-aligned: GDI's own path
    };
    HRGN source = Ragged();
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    for (HRGN input : {source, empty}) {
        for (const XFORM &x : transforms) {
            HRGN mine = TrackedCopy(input);
            ASSERT_EQ(TransformRegion(&mine, &x), 1);
            HRGN gdi = GdiTransform(input, x);
            EXPECT_EQ(RegionRects(mine), RegionRects(gdi)) << "eM11 " << x.eM11 << " eM22 " << x.eM22;
            DeleteObject(gdi);
            CoreDeleteObject(mine, ZAR_HERE); // the library's own
        }
    }
    DeleteObject(source);
    DeleteObject(empty);
}

// Many rectangles through the library's own transform path (GDI's grows
// with the square of their count; the times are in bench_regions): the same
// region as GDI's, scaled and moved.
TEST_F(TransformTest, ScalingManyRectanglesMatchesGdi)
{
    const XFORM x2 = {2, 0, 0, 2, 0, 0};

    HRGN medium = Checkerboard(100, 50, 1); // 100 bands of 100 rectangles
    HRGN mine = TrackedCopy(medium);
    ASSERT_EQ(TransformRegion(&mine, &x2), 1);
    HRGN gdi = GdiTransform(medium, x2);
    EXPECT_EQ(RegionRects(mine), RegionRects(gdi));
    DeleteObject(gdi);
    CoreDeleteObject(mine, ZAR_HERE); // the library's own
    DeleteObject(medium);

    HRGN large = Checkerboard(500, 400, 1); // 800 bands of 500 rectangles
    mine = TrackedCopy(large);
    ASSERT_EQ(TransformRegion(&mine, &x2), 1);
    HRGN expected = Checkerboard(500, 400, 2);
    EXPECT_TRUE(EqualRgn(mine, expected));
    XFORM shift = {1, 0, 0, 1, 9, -4};
    ASSERT_EQ(TransformRegion(&mine, &shift), 1);
    OffsetRgn(expected, 9, -4);
    EXPECT_TRUE(EqualRgn(mine, expected));
    DeleteObject(expected);
    CoreDeleteObject(mine, ZAR_HERE); // the library's own
    DeleteObject(large);
}

} // namespace
