// Pen strokes (V_PntBrushStroke): widths along the size curve, exact opacity
// along the centre line at any spacing, sub-pixel dabs against the disc's
// area, the same pixels however the samples are split into calls, the
// stabiliser against a plain weighted mean, bad samples and records, and
// MoveTo / LineTo unchanged by the pen fields. References are written here:
// a numeric integral of the disc per pixel, a Gaussian weighted mean, the
// stroke's own formula 1 - (1 - a) on the centre line.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "PenDabWeights.h"
#include "PenLayer.h"
#include "PenStabiliser.h"
#include "TestSupport.h"

namespace {

PntPenSample Sample(double x, double y, DWORD time, DWORD flags = 0, double pressure = 1)
{
    PntPenSample s = {};
    s.x = float(x), s.y = float(y);
    s.pressure = float(pressure);
    s.time = time;
    s.flags = flags;
    return s;
}

// A curve head and its points packed as the record holds them.
struct Curve {
    DWORD head = 0, points[4] = {};
    Curve(int input, std::initializer_list<std::pair<int, int>> xy)
    {
        int i = 0;
        for (auto p : xy) {
            points[i / 2] |= DWORD(p.first | p.second << 8) << (16 * (i % 2));
            ++i;
        }
        head = DWORD(input | i << 8);
    }
};

void SetSizeCurve(PntBrushProps &p, const Curve &c)
{
    p.penSizeCurve = c.head;
    p.penSizePoints01 = c.points[0], p.penSizePoints23 = c.points[1];
    p.penSizePoints45 = c.points[2], p.penSizePoints67 = c.points[3];
}

class PenTest : public PaintTest {
protected:
    void TearDown() override
    {
        if (h) V_PntFree(h);
        h = nullptr;
        target.reset();
        PaintTest::TearDown();
    }
    void Attach(int w, int hgt)
    {
        target.reset(new ScopedBitmap(w, hgt, 24, 0xFFFFFF));
        ASSERT_EQ(V_PntSetMetrics(h, 0, &*target, nullptr), PNT_SUCCESS);
    }
    PntBrushProps Props()
    {
        PntBrushProps p = {};
        p.size = sizeof p;
        EXPECT_EQ(V_PntGetProperty(h, PntGroupBrush, &p), PNT_SUCCESS);
        return p;
    }
    // The brush as set by change (the newest record, every field applied).
    void Brush(const std::function<void(PntBrushProps &)> &change)
    {
        PntBrushProps p = Props();
        change(p);
        p.size = sizeof p;
        p.mask = 0;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &p), PNT_SUCCESS);
    }
    int Stroke(const std::vector<PntPenSample> &s, HDC dc = nullptr)
    {
        return V_PntBrushStroke(h, dc, s.data(), int(s.size()));
    }
    int Red(int x, int y) const { return GetRValue(CoreGetPixelColor(&target->bmp, y, x)); }
    std::vector<BYTE> Bytes() const
    {
        int stride = 0;
        const BYTE *bits = CoreGetBits(&target->bmp, &stride);
        return std::vector<BYTE>(bits, bits + size_t(stride) * CoreDisplayedHeight(&target->bmp));
    }
    std::unique_ptr<ScopedBitmap> target;
};

// A horizontal stroke from (x0, y) to (x1, y), a sample every step pixels,
// pressure from p0 to p1.
std::vector<PntPenSample> Line(double x0, double x1, double y, double step, double p0 = 1, double p1 = 1)
{
    std::vector<PntPenSample> s;
    const int n = int(std::lround((x1 - x0) / step));
    for (int i = 0; i <= n; ++i) {
        DWORD flags = PNT_PEN_PRESSURE | (i == 0 ? PNT_PEN_FIRST : 0) | (i == n ? PNT_PEN_LAST : 0);
        s.push_back(Sample(x0 + i * step, y, DWORD(2 * i), flags, p0 + (p1 - p0) * i / n));
    }
    return s;
}

// The area of the disc inside pixel (i, j), integrated numerically over x
// (the chord of the disc within the pixel's rows at each x).
double DiscAreaReference(double cx, double cy, double r, int i, int j)
{
    const int n = 4000;
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const double x = i + (k + 0.5) / n, u = x - cx;
        if (std::fabs(u) >= r) continue;
        const double half = std::sqrt(r * r - u * u);
        const double top = std::fmax(double(j), cy - half), bottom = std::fmin(double(j + 1), cy + half);
        if (bottom > top) sum += bottom - top;
    }
    return sum / n;
}

} // namespace

// ---- Dynamics and coverage ----------------------------------------------

// Pressure rises linearly along a straight stroke; the size curve maps it to
// 0.2 .. 1 of the tip. Each column's paint, summed across the stroke, is
// the stroke's width there.
TEST_F(PenTest, WidthFollowsTheSizeCurveAlongARisingPressureStroke)
{
    Attach(460, 100);
    Brush([](PntBrushProps &p) {
        p.tipSize = 41;
        p.solid = 1;
        p.penSpacing = 10;
        SetSizeCurve(p, Curve(PNT_PEN_INPUT_PRESSURE, {{0, 51}, {255, 255}}));
    });
    ASSERT_EQ(Stroke(Line(20, 420, 50, 2, 0, 1)), PNT_SUCCESS);
    for (int x = 60; x <= 380; x += 20) {
        double width = 0;
        for (int y = 0; y < 100; ++y) width += (255 - Red(x, y)) / 255.0;
        const double pressure = (x - 20) / 400.0;
        const double expected = 41 * (0.2 + 0.8 * pressure);
        EXPECT_NEAR(width, expected, 0.5) << "column " << x;
    }
}

// Along a straight stroke the centre line shows the set opacity whatever
// the spacing: n dabs overlap there and the stroke lays 1 - (1 - a) in all.
TEST_F(PenTest, CentreLineOpacityIsTheSetOpacityAtEverySpacing)
{
    struct Case {
        DWORD percent, transparency;
    };
    const Case cases[] = {{5, 128}, {10, 128}, {25, 128}, {50, 128}, {100, 128}, {200, 128},
                          {5, 40},  {25, 200}, {50, 0},   {100, 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "spacing " << c.percent << " %, transparency " << c.transparency);
        Attach(320, 60);
        Brush([&](PntBrushProps &p) {
            p.tipSize = 21;
            p.solid = 1;
            p.transparency = c.transparency;
            p.penSpacing = c.percent;
        });
        ASSERT_EQ(Stroke(Line(10, 300, 30, 1)), PNT_SUCCESS);
        const int expected = c.transparency; // 255 - (255 - transparency) on white
        if (c.percent <= 100) {
            for (int x = 40; x <= 270; ++x) ASSERT_NEAR(Red(x, 30), expected, 1) << "column " << x;
        } else {
            // Apart, each dab shows the opacity at its centre.
            const double step = 21 * c.percent / 100.0;
            for (double cx = 10.5; cx < 270; cx += step) ASSERT_NEAR(Red(int(cx), 30), expected, 1) << cx;
        }
    }
}

// One dab centred between pixels: each pixel is painted by the disc's area
// in it.
TEST_F(PenTest, SubPixelDabPaintsTheDiscAreaOfEachPixel)
{
    struct Case {
        double x, y;
        int tipSize;
    };
    const Case cases[] = {{20.3, 17.8, 9}, {31.0, 30.5, 5}, {40.77, 12.13, 15}, {10.2, 40.9, 1}, {25.5, 25.5, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y << " size " << c.tipSize);
        Attach(64, 64);
        Brush([&](PntBrushProps &p) {
            p.tipSize = c.tipSize;
            p.solid = 1;
            p.penSpacing = 100; // no other dab overlaps it: it carries the whole opacity
        });
        ASSERT_EQ(Stroke({Sample(c.x, c.y, 0, PNT_PEN_FIRST | PNT_PEN_LAST)}), PNT_SUCCESS);
        const double cx = c.x + 0.5, cy = c.y + 0.5, r = c.tipSize / 2.0;
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i) {
                const double area = DiscAreaReference(cx, cy, r, i, j);
                ASSERT_NEAR(Red(i, j), 255 * (1 - area), 1.0) << "pixel " << i << ", " << j;
            }
    }
}

// A mouse has no pressure: it is simulated from speed, so a slow stretch of
// one stroke comes out wider than a fast one under a pressure size curve.
TEST_F(PenTest, MouseSamplesGetPressureFromTheirSpeed)
{
    Attach(400, 80);
    Brush([](PntBrushProps &p) {
        p.tipSize = 31;
        p.solid = 1;
        p.penSpacing = 10;
        p.penSpeedScale = 1000; // 1 pixel a millisecond
        SetSizeCurve(p, Curve(PNT_PEN_INPUT_PRESSURE, {{0, 0}, {255, 255}}));
    });
    std::vector<PntPenSample> s;
    DWORD t = 0;
    for (int x = 20; x <= 380; x += 2) {
        t += x < 200 ? 20 : 2; // 0.1, then 1 pixel a millisecond
        s.push_back(Sample(x, 40, t, x == 20 ? PNT_PEN_FIRST : x == 380 ? PNT_PEN_LAST : 0));
    }
    ASSERT_EQ(Stroke(s), PNT_SUCCESS);
    auto width = [&](int x) {
        double w = 0;
        for (int y = 0; y < 80; ++y) w += (255 - Red(x, y)) / 255.0;
        return w;
    };
    // 1 - speed / 2: 0.95 of the tip slow, half of it fast.
    EXPECT_NEAR(width(120), 31 * 0.95, 0.6);
    EXPECT_NEAR(width(300), 31 * 0.5, 0.6);
}

// ---- Calls and notifications ----------------------------------------------

// The same samples give the same bytes and the same notices in one call,
// one sample a call, or split at random, with every dynamic on.
TEST_F(PenTest, SameSamplesSamePixelsHoweverTheCallsSplitThem)
{
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 1.2);
    std::vector<PntPenSample> s;
    for (int i = 0; i <= 240; ++i) {
        const double a = i / 40.0;
        PntPenSample p = Sample(100 + 70 * std::cos(a) + noise(random), 80 + 50 * std::sin(a) + noise(random),
                                DWORD(3 * i), PNT_PEN_PRESSURE | PNT_PEN_TILT, 0.5 + 0.5 * std::sin(a * 3));
        p.tiltX = float(30 * std::cos(a)), p.tiltY = float(-20);
        if (i == 0) p.flags |= PNT_PEN_FIRST;
        if (i == 240) p.flags |= PNT_PEN_LAST;
        s.push_back(p);
    }
    for (DWORD mode : {PNT_PEN_STABILISER_OFF, PNT_PEN_STABILISER_WEIGHTED, PNT_PEN_STABILISER_STRING}) {
        SCOPED_TRACE(testing::Message() << "stabiliser " << mode);
        std::vector<std::vector<BYTE>> pictures;
        std::vector<std::vector<Notice>> heard;
        // Splits 0..2 with a callback listening; 3 in one call without one
        // (the target's rows are then taken once for the call, and the
        // dabs' bytes worked out when it ends), 4 split at random without
        // one.
        for (int split = 0; split < 5; ++split) {
            V_PntFree(h);
            ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
            Attach(220, 160);
            std::vector<Notice> notices;
            if (split < 3) {
                ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notices), PNT_SUCCESS);
            }
            Brush([&](PntBrushProps &p) {
                p.tipSize = 17;
                p.hardness = 3;
                p.transparency = 90;
                p.penSpacing = 15;
                p.penTaperStart = 30;
                p.penTaperEnd = 40;
                p.penStabiliser = mode;
                p.penStabiliserAmount = 12;
                SetSizeCurve(p, Curve(PNT_PEN_INPUT_PRESSURE, {{0, 40}, {128, 200}, {255, 255}}));
                p.penOpacityCurve = Curve(PNT_PEN_INPUT_TILT, {{0, 255}, {255, 100}}).head;
                p.penOpacityPoints01 = Curve(PNT_PEN_INPUT_TILT, {{0, 255}, {255, 100}}).points[0];
            });
            size_t at = 0;
            while (at < s.size()) {
                size_t n = split == 0 || split == 3 ? s.size() : split == 1 ? 1 : 1 + random() % 17;
                if (split == 4) n = 1 + random() % 40;
                if (n > s.size() - at) n = s.size() - at;
                ASSERT_EQ(V_PntBrushStroke(h, nullptr, s.data() + at, int(n)), PNT_SUCCESS);
                at += n;
            }
            pictures.push_back(Bytes());
            heard.push_back(notices);
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "one sample a call";
        EXPECT_TRUE(pictures[0] == pictures[2]) << "random splits";
        EXPECT_TRUE(pictures[0] == pictures[3]) << "no callback";
        EXPECT_TRUE(pictures[0] == pictures[4]) << "no callback, random splits";
        ASSERT_EQ(heard[0].size(), heard[1].size());
        ASSERT_EQ(heard[0].size(), heard[2].size());
        for (size_t i = 0; i < heard[0].size(); ++i) {
            EXPECT_TRUE(heard[0][i].rect == heard[1][i].rect && heard[0][i].phase == heard[1][i].phase);
            EXPECT_TRUE(heard[0][i].rect == heard[2][i].rect && heard[0][i].phase == heard[2][i].phase);
        }
        EXPECT_GT(heard[0].size(), 20u);
    }
}

// Without a callback a pen call gathers its repaints of the display and
// works its dabs' bytes out only before a repaint shows them; with one,
// every dab is written and repainted at once. Target and display must end
// the same either way: on a display GDI paints and on a DIB section whose
// rows are copied, clipped or not, zoomed in and out and scrolled, for
// strokes that cross themselves, turn back, grow and shrink, sent in one
// call or several. On a premultiplied target, whose every repaint
// composites once more, the pen keeps a repaint per notice (on a display
// GDI paints: a DIB section's row repaint there is the brush's own). The display starts
// with a picture of its own, so a repaint of anything but the dabs' boxes
// shows.
TEST_F(PenTest, HeldBytesAndGatheredRepaintsLeaveWhatPaintingEachDabLeaves)
{
    const DisplayPattern pattern = {64, 64, 4, 4};
    PaintHandle *quiet = nullptr; // no callback
    ASSERT_EQ(V_PntInit(&quiet), PNT_SUCCESS);
    std::vector<Notice> notices;
    ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notices), PNT_SUCCESS);
    std::vector<PntPenSample> loop, zigzag;
    for (int i = 0; i <= 80; ++i) {
        const double a = i / 12.0;
        loop.push_back(Sample(32 + 22 * std::cos(a) + 0.37, 30 + 14 * std::sin(2 * a) + 0.11, DWORD(2 * i),
                              PNT_PEN_PRESSURE | (i == 0 ? PNT_PEN_FIRST : i == 80 ? PNT_PEN_LAST : 0),
                              0.5 + 0.5 * std::sin(a * 3)));
        zigzag.push_back(Sample(4 + 0.7 * i, 10 + (i / 10 % 2 ? 40 - 4 * (i % 10) : 4 * (i % 10)), DWORD(3 * i),
                                PNT_PEN_PRESSURE | (i == 0 ? PNT_PEN_FIRST : i == 80 ? PNT_PEN_LAST : 0),
                                i / 80.0));
    }
    struct Case {
        const std::vector<PntPenSample> *samples;
        DWORD tip, spacing, stabiliser;
        int calls;
    } cases[] = {{&loop, 9, 10, PNT_PEN_STABILISER_OFF, 1}, {&loop, 17, 25, PNT_PEN_STABILISER_WEIGHTED, 5},
                 {&zigzag, 5, 0, PNT_PEN_STABILISER_OFF, 3}, {&zigzag, 13, 15, PNT_PEN_STABILISER_STRING, 1}};
    HDC screen = GetDC(nullptr);
    // A premultiplied 32-bit target, whose every repaint composites once
    // more: the pen repaints at each notice there, with a callback or not.
    for (bool layer : {false, true}) {
        // The handles move to the new target before the old one goes.
        std::unique_ptr<ScopedBitmap> next(new ScopedBitmap(64, 64, layer ? 32 : 24, 0xFFFFFF));
        for (PaintHandle *painter : {h, quiet}) {
            ASSERT_EQ(V_PntSetMetrics(painter, 0, &*next, nullptr), PNT_SUCCESS);
            ASSERT_EQ(V_PntSetTargetAlpha(painter, layer ? PNT_ALPHA_PREMULTIPLIED : PNT_ALPHA_IGNORED), PNT_SUCCESS);
        }
        target = std::move(next);
        for (int zoom : {100, 50, 200, 300, 75})
            for (bool section : {false, true})
                for (bool clipped : {false, true})
                    for (const Case &c : cases) {
                        if (layer && (section || (zoom != 100 && zoom != 200))) continue;
                        SCOPED_TRACE(testing::Message() << (section ? "section" : "device bitmap")
                                                        << (clipped ? ", clipped" : "") << ", case " << &c - cases
                                                        << ", zoom " << zoom << (layer ? ", premultiplied" : ""));
                        for (PaintHandle *painter : {h, quiet}) {
                            const PntTransform view = {zoom, zoom == 100 ? 0 : 3, zoom == 100 ? 0 : -2};
                            ASSERT_EQ(V_PntSetTransformation(painter, &view), PNT_SUCCESS);
                            PntBrushProps p = {};
                            p.size = sizeof p;
                            ASSERT_EQ(V_PntGetProperty(painter, PntGroupBrush, &p), PNT_SUCCESS);
                            p.tipSize = c.tip;
                            p.hardness = 3;
                            p.color = RGB(200, 40, 90);
                            p.transparency = 100;
                            p.penSpacing = c.spacing;
                            p.penStabiliser = c.stabiliser;
                            p.penStabiliserAmount = 6;
                            SetSizeCurve(p, Curve(PNT_PEN_INPUT_PRESSURE, {{0, 60}, {255, 255}}));
                            p.mask = 0;
                            ASSERT_EQ(V_PntSetProperty(painter, PntGroupBrush, &p), PNT_SUCCESS);
                        }
                        HDC display = CreateCompatibleDC(screen);
                        HBITMAP bitmap = pattern.Bitmap(display, screen, section);
                        ASSERT_TRUE(bitmap);
                        HGDIOBJ old = SelectObject(display, bitmap);
                        std::vector<BYTE> picture;
                        auto paint = [&](PaintHandle *painter) {
                            CoreFillBitmap(&target->bmp, RGB(255, 255, 255));
                            pattern.Paint(display);
                            if (clipped) IntersectClipRect(display, 3, 4, 40, 45);
                            const std::vector<PntPenSample> &s = *c.samples;
                            const size_t part = s.size() / c.calls + 1;
                            for (size_t at = 0; at < s.size(); at += part) {
                                const int n = int(std::min(part, s.size() - at));
                                EXPECT_EQ(V_PntBrushStroke(painter, display, s.data() + at, n), PNT_SUCCESS);
                            }
                            SelectClipRgn(display, nullptr);
                            picture = Bytes();
                            return pattern.Read(display);
                        };
                        const std::vector<COLORREF> shown = paint(quiet);
                        const std::vector<BYTE> quietPicture = picture;
                        pattern.ExpectSame(shown, paint(h), 20);
                        EXPECT_TRUE(quietPicture == picture);
                        SelectObject(display, old);
                        DeleteObject(bitmap);
                        DeleteDC(display);
                    }
    }
    ReleaseDC(nullptr, screen);
    V_PntFree(quiet);
}

// Every dab is heard before and after it lands, with its box: the disc's
// pixels, cut at the target; nothing changes outside the boxes heard.
TEST_F(PenTest, EachDabIsNotifiedBeforeAndAfterWithItsBox)
{
    Attach(80, 60);
    std::vector<Notice> notices;
    ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notices), PNT_SUCCESS);
    Brush([](PntBrushProps &p) {
        p.tipSize = 9;
        p.solid = 1;
        p.penSpacing = 100;
    });
    // From off the left edge, dabs 9 pixels apart.
    ASSERT_EQ(Stroke(Line(-2.25, 60.75, 20.25, 0.75)), PNT_SUCCESS);
    ASSERT_GE(notices.size(), 14u);
    ASSERT_EQ(notices.size() % 2, 0u);
    std::vector<bool> covered(80 * 60, false);
    for (size_t i = 0; i < notices.size(); i += 2) {
        EXPECT_EQ(notices[i].phase, PNT_NOTIFY_BEFORE);
        EXPECT_EQ(notices[i + 1].phase, PNT_NOTIFY_AFTER);
        EXPECT_TRUE(notices[i].rect == notices[i + 1].rect);
        EXPECT_EQ(notices[i].kind, PNT_TARGET_BITMAP);
        const RECT &r = notices[i].rect;
        // The dab k lies at -2.25 + 0.5 + 9 k, radius 4.5: box floor .. ceil.
        const double cx = -1.75 + 9.0 * double(i / 2), cy = 20.75;
        const RECT box = {LONG(std::max(0.0, std::floor(cx - 4.5))), LONG(std::floor(cy - 4.5)),
                          LONG(std::ceil(cx + 4.5)), LONG(std::ceil(cy + 4.5))};
        EXPECT_TRUE(r == box) << "dab " << i / 2 << ": " << r << " against " << box;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) covered[y * 80 + x] = true;
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (!covered[y * 80 + x]) {
                ASSERT_EQ(Red(x, y), 255) << x << ", " << y;
            }
}

// A stabilised stroke lags the pen but ends on the pen's last point; until
// the last sample comes it has not reached it.
TEST_F(PenTest, StabilisedStrokeEndsOnTheLastPenPoint)
{
    for (DWORD mode : {PNT_PEN_STABILISER_WEIGHTED, PNT_PEN_STABILISER_STRING}) {
        SCOPED_TRACE(testing::Message() << "stabiliser " << mode);
        Attach(200, 60);
        Brush([&](PntBrushProps &p) {
            p.tipSize = 5;
            p.solid = 1;
            p.penStabiliser = mode;
            p.penStabiliserAmount = 30;
        });
        std::vector<PntPenSample> s = Line(10, 150, 30, 5);
        s.back().flags &= ~PNT_PEN_LAST;
        // A sharp turn at the end: the smoothed path cuts it.
        s.push_back(Sample(150, 50, 400, PNT_PEN_PRESSURE, 1));
        ASSERT_EQ(Stroke(s), PNT_SUCCESS);
        if (mode == PNT_PEN_STABILISER_STRING) {
            EXPECT_EQ(Red(150, 50), 255) << "the string holds it back";
        }
        PntPenSample last = Sample(150, 50, 402, PNT_PEN_PRESSURE | PNT_PEN_LAST, 1);
        ASSERT_EQ(Stroke({last}), PNT_SUCCESS);
        EXPECT_EQ(Red(150, 50), 0) << "the stroke reaches the last point";
    }
}

// A bitmap tip has no sub-pixel form: a pen dab is today's dab at the
// pixel under the sample, with the stroke's opacity.
TEST_F(PenTest, BitmapTipStampsTodaysDabAtTheNearestPixel)
{
    ScopedBitmap tip(7, 5, 24, RGB(200, 30, 40));
    CorePutPixelColor(&tip.bmp, 2, 3, 0); // one transparent pixel
    std::vector<BYTE> pictures[2];
    for (int pen = 0; pen < 2; ++pen) {
        V_PntFree(h);
        ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
        Attach(48, 40);
        Brush([&](PntBrushProps &p) {
            p.tipKind = PNT_BRUSH_TIP_BITMAP;
            p.tipBitmap = &tip.bmp;
            p.tipTransparentColor = 0;
            p.transparency = 100;
            p.penSpacing = 100;
        });
        if (pen) ASSERT_EQ(Stroke({Sample(20.4, 17.2, 0, PNT_PEN_FIRST | PNT_PEN_LAST)}), PNT_SUCCESS);
        else ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 20, 17), PNT_SUCCESS);
        pictures[pen] = Bytes();
        Brush([](PntBrushProps &p) { p.tipBitmap = nullptr; });
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_EQ(Red(20, 17), 255) << "the transparent pixel";
    EXPECT_NE(Red(19, 17), 255);
}

// A host DC without a target bitmap, and a clip region, get the pixels of
// the bitmap target (where the clip lets them through).
TEST_F(PenTest, HostDCAndClipRegionPaintTheSamePixels)
{
    std::vector<PntPenSample> s;
    for (int i = 0; i <= 60; ++i)
        s.push_back(Sample(10 + 1.7 * i, 12 + 0.9 * i + 6 * std::sin(i / 7.0), DWORD(4 * i),
                           PNT_PEN_PRESSURE | (i == 0 ? PNT_PEN_FIRST : i == 60 ? PNT_PEN_LAST : 0),
                           0.3 + 0.01 * i));
    auto brush = [](PntBrushProps &p) {
        p.tipSize = 13;
        p.hardness = 4;
        p.transparency = 50;
        p.penSpacing = 20;
        SetSizeCurve(p, Curve(PNT_PEN_INPUT_PRESSURE, {{0, 0}, {255, 255}}));
    };
    Attach(128, 96);
    Brush(brush);
    ASSERT_EQ(Stroke(s), PNT_SUCCESS);
    V_PntFree(h);
    ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
    {
        HostDC host(128, 96);
        const RECT extents = {0, 0, 128, 96};
        ASSERT_EQ(V_PntSetDCExtents(h, &extents), PNT_SUCCESS);
        Brush(brush);
        ASSERT_EQ(Stroke(s, host.dc), PNT_SUCCESS);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(host.At(x, y), CoreGetPixelColor(&target->bmp, y, x)) << x << ", " << y;
    }
    V_PntFree(h);
    ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
    const std::vector<BYTE> full = Bytes();
    ScopedBitmap clipped(128, 96, 24, 0xFFFFFF);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &clipped, nullptr), PNT_SUCCESS);
    HRGN clip = CreateRectRgn(40, 0, 90, 96);
    ASSERT_EQ(V_PntSetClipRgn(h, clip), PNT_SUCCESS);
    DeleteObject(clip);
    Brush(brush);
    ASSERT_EQ(Stroke(s), PNT_SUCCESS);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            const COLORREF want = x >= 40 && x < 90 ? CoreGetPixelColor(&target->bmp, y, x) : 0xFFFFFF;
            ASSERT_EQ(CoreGetPixelColor(&clipped.bmp, y, x), want) << x << ", " << y;
        }
    V_PntFree(h);
    h = nullptr;
}

// ---- A dab's weights ---------------------------------------------------------

// A disc's set-up works its area terms four lanes at a time with AVX2 where
// the processor has it, two without: every pixel's area must be the same
// double either way.
TEST(DiscCoverageSetUp, WideAndNarrowGiveTheSameAreas)
{
    if (!DiscCoverage::wide) GTEST_SKIP() << "no AVX2 here";
    static DiscCoverage wide, narrow;
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 300; ++n) {
        const double r = n % 30 == 0 ? 40 * unit(random) : 0.05 + 12 * unit(random) * unit(random);
        const double cx = -50 + 100 * unit(random), cy = -50 + 100 * unit(random);
        DiscCoverage::wide = false;
        ASSERT_TRUE(narrow.Prepare(cx, cy, r));
        DiscCoverage::wide = true;
        ASSERT_TRUE(wide.Prepare(cx, cy, r));
        for (int j = narrow.y0; j < narrow.y1; ++j)
            for (int i = narrow.x0; i < narrow.x1; ++i) {
                const double a = wide.At(i, j), b = narrow.At(i, j);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "pixel " << i << ", " << j << " of " << cx << ", " << cy
                                                            << " radius " << r;
            }
    }
}

// The weights gathered in chunks (the ramp over many rows at once, eight
// pixels a step with AVX2 or four without, each edge's area terms worked
// once for the two rows beside it) must be, float for float, those of each
// row worked alone: discs at random sub-pixel centres from a fraction of
// a pixel to wider than a chunk, hard and soft, solid, cut by the box.
TEST(PenDabWeightsRows, ChunkedRowsAreTheWeightsOfEachRowAlone)
{
    static DiscCoverage disc;
    static PenDabWeights weights;
    static float alone[DiscCoverage::kMaxSide];
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0, 1);
    const bool hasWide = PenDabWeights::wide;
    int rows = 0;
    for (int n = 0; n < 400; ++n) {
        const double r = n % 50 == 0 ? 60 + 40 * unit(random) : 0.2 + 14 * unit(random) * unit(random);
        const double cx = -20 + 140 * unit(random), cy = -20 + 140 * unit(random);
        ASSERT_TRUE(disc.Prepare(cx, cy, r));
        const PenDabWeights::Dab d = {&disc, cx, cy, r, float(0.3 + 20 * unit(random)), float(1 / r), n % 7 != 0};
        const int left = std::max(disc.x0, 0), top = std::max(disc.y0, 0);
        const int right = std::min(disc.x1, 100), bottom = std::min(disc.y1, 100);
        for (bool wide : {false, true}) {
            if (wide && !hasWide) continue;
            PenDabWeights::wide = wide;
            int next = top;
            weights.Rows(d, left, top, right, bottom, [&](int y, int a, int b, const float *w) {
                int wantA = 0, wantB = 0;
                while (next < y) ASSERT_FALSE(PenDabWeights::RowAlone(d, next++, left, right, &wantA, &wantB, alone));
                ASSERT_TRUE(PenDabWeights::RowAlone(d, next++, left, right, &wantA, &wantB, alone)) << "row " << y;
                ASSERT_EQ(a, wantA);
                ASSERT_EQ(b, wantB);
                ASSERT_EQ(std::memcmp(w, alone, sizeof(float) * size_t(b - a)), 0)
                    << "row " << y << " of the disc at " << cx << ", " << cy << " radius " << r;
                ++rows;
            });
            int a, b;
            while (next < bottom) ASSERT_FALSE(PenDabWeights::RowAlone(d, next++, left, right, &a, &b, alone));
        }
    }
    PenDabWeights::wide = hasWide;
    EXPECT_GT(rows, 4000);
}

// The stabiliser's fit sums its samples with their weights worked four at
// a time; they must be the plain loop's doubles, for histories of any
// length and spacing (samples piled on one point, spread past the reach),
// the ring wrapped, and amounts from a hair to wider than the history.
TEST(PenStabiliserSums, SameDoublesAsThePlainLoop)
{
    const int n = PenStabiliser::kHistory;
    std::vector<double> x(n), y(n), s(n);
    std::mt19937 random(8);
    std::uniform_real_distribution<double> unit(0, 1);
    const double amounts[] = {1e-9, 0.3, 1, 4, 20, 150, 1e6};
    for (int round = 0; round < 300; ++round) {
        const int head = int(random() % n), count = 1 + int(random() % n);
        const double step = round % 5 == 0 ? 0 : 3 * unit(random);
        // Path distance grows toward the newest sample.
        double at = 1000 * unit(random);
        for (int k = count - 1; k >= 0; --k) {
            const int i = (head - k + n) % n;
            at += step * unit(random);
            s[i] = at, x[i] = 100 * unit(random), y[i] = -50 + 100 * unit(random);
        }
        const PenFitHistory h = {x.data(), y.data(), s.data(), head, count, amounts[round % 7]};
        PenFitSums fast, plain;
        SumPenFit(h, &fast);
        SumPenFitAlone(h, &plain);
        ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << "round " << round;
    }
    // An amount so small that 1 / (2 sigma^2) is infinite: weights of 0.
    const double tinyX[3] = {1, 2, 3}, tinyY[3] = {4, 5, 6}, tinyS[3] = {0, 1e-162, 3e-162};
    PenFitSums fast, plain;
    SumPenFit({tinyX, tinyY, tinyS, 2, 3, 1e-162}, &fast);
    SumPenFitAlone({tinyX, tinyY, tinyS, 2, 3, 1e-162}, &plain);
    EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0);
}

// ---- The layer holding its bytes ------------------------------------------

namespace {

// Zeroed blocks, every seventh refused: layer N's own count, so that two
// layers given the same rows are refused the same tiles.
template <int N> void *SometimesRefused(size_t bytes)
{
    static int calls = 0;
    return ++calls % 7 == 0 ? nullptr : calloc(1, bytes);
}

// Random dabs laid both ways, compared at every flush.
void LayHeldAndAtOnce()
{
    const int kWidth = 90, kHeight = 40, kLeft = -37, kTop = -5;
    std::mt19937 random(11);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<uint8_t> laid(3 * kWidth * kHeight), kept;
    for (uint8_t &b : laid) b = uint8_t(below(256));
    kept = laid;
    PenLayer reference(SometimesRefused<0>, free), held(SometimesRefused<1>, free);
    // Pixel (x, y), x from kLeft and y from kTop, at bits + y * stride + 3 * x.
    held.Hold(kept.data() - 3 * kLeft + 3 * kWidth * -kTop, 3 * kWidth);
    uint8_t color[3] = {20, 200, 90};
    float w[kWidth];
    int compared = 0;
    for (int dab = 0; dab < 6000; ++dab) {
        const int action = below(64);
        if (action == 0) {
            reference.Clear();
            held.Clear();
        } else if (action <= 2) { // between two calls: flushed, then the host draws
            held.Flush();
            ASSERT_TRUE(laid == kept) << "dab " << dab;
            ++compared;
            for (int n = below(30); n > 0; --n) {
                const size_t at = size_t(below(int(laid.size())));
                laid[at] = kept[at] = uint8_t(below(256));
            }
        } else if (action == 3) {
            color[below(3)] = uint8_t(below(256));
        } else {
            const int y = below(kHeight), x = below(kWidth), count = 1 + below(kWidth - x);
            for (int k = 0; k < count; ++k) {
                const int kind = below(4);
                w[k] = kind == 0 ? 0.0f : kind == 1 ? 1.0f : float(below(65536)) / 65535.0f;
            }
            const PenLayer::Dab terms(1 + below(4000) / 100.0, below(1001) / 1000.0, color);
            reference.LayRow(kTop + y, kLeft + x, count, &laid[3 * (y * kWidth + x)], w, terms);
            held.LayHeld(kTop + y, kLeft + x, count, w, terms);
        }
    }
    held.EndHold();
    EXPECT_TRUE(laid == kept);
    EXPECT_GT(compared, 100);
}

} // namespace

// Held (LayHeld, then Flush, eight pixels a step with AVX2 or four
// without), the layer must leave exactly the bytes that laying each dab at
// once (LayRow) leaves: rows crossing tile edges and x 0, weights of 0, 1
// and between, several opacities, overlaps and colours, the host drawing
// between two calls, strokes cleared and started over, and tiles refused
// for want of memory.
TEST(PenLayerHolding, FlushedBytesAreThoseOfLayingEachDab)
{
    const bool hasWide = PenLayer::wide;
    for (bool wide : {false, true}) {
        if (wide && !hasWide) continue;
        SCOPED_TRACE(wide ? "AVX2" : "SSE2");
        PenLayer::wide = wide;
        LayHeldAndAtOnce();
    }
    PenLayer::wide = hasWide;
}
// ---- Stabiliser -------------------------------------------------------------

namespace {

struct Point {
    double x, y;
};

// The plain weighted mode of the peer: each output the mean of the recent
// pen points weighted by a Gaussian of their path distance back from the
// newest (sigma), up to 3 sigma.
std::vector<Point> WeightedMean(const std::vector<Point> &raw, double sigma)
{
    std::vector<Point> out;
    for (size_t k = 0; k < raw.size(); ++k) {
        double d = 0, sw = 0, sx = 0, sy = 0;
        for (size_t i = k + 1; i-- > 0;) {
            const double w = std::exp(-d * d / (2 * sigma * sigma));
            sw += w, sx += w * raw[i].x, sy += w * raw[i].y;
            if (i > 0) d += std::hypot(raw[i].x - raw[i - 1].x, raw[i].y - raw[i - 1].y);
            if (d > 3 * sigma) break;
        }
        out.push_back({sx / sw, sy / sw});
    }
    return out;
}

// Mean lag (path length from each output's nearest true point to the
// pen's true position then) and residual jitter (RMS distance from the
// true path), after the first 60 samples.
struct Quality {
    double lag, jitter;
};
Quality Measure(bool circle, double radius, double step, const std::vector<Point> &out)
{
    double lag = 0, sq = 0;
    int n = 0;
    for (size_t k = 60; k < out.size(); ++k) {
        double off, along;
        if (circle) {
            double a = std::atan2(out[k].y, out[k].x);
            const double a0 = k * step / radius;
            a += 2 * M_PI * std::round((a0 - a) / (2 * M_PI));
            off = std::hypot(out[k].x, out[k].y) - radius, along = a * radius;
        } else {
            off = out[k].y, along = out[k].x;
        }
        lag += k * step - along, sq += off * off, ++n;
    }
    return {lag / n, std::sqrt(sq / n)};
}

} // namespace

// On a noisy line and a noisy circle the stabiliser's jitter is at most 0.7
// of the weighted mean's at the same mean lag (its reach found by bisection).
TEST(PenStabiliserQuality, LessJitterThanAWeightedMeanAtEqualLag)
{
    for (bool circle : {false, true}) {
        SCOPED_TRACE(circle ? "circle" : "line");
        std::mt19937 random(circle ? 2 : 1);
        std::normal_distribution<double> noise(0, 1.5);
        const double step = 2, radius = 150;
        std::vector<Point> raw;
        for (int k = 0; k < 600; ++k) {
            const double t = k * step;
            const Point p = circle ? Point{radius * std::cos(t / radius), radius * std::sin(t / radius)} : Point{t, 0};
            raw.push_back({p.x + noise(random), p.y + noise(random)});
        }
        PenStabiliser stabiliser;
        stabiliser.Start(PenStabiliser::kWeighted, 40);
        std::vector<Point> ours;
        for (const Point &p : raw) {
            Point q;
            stabiliser.Feed(p.x, p.y, &q.x, &q.y);
            ours.push_back(q);
        }
        const Quality mine = Measure(circle, radius, step, ours);
        double lo = 0.01, hi = 200;
        Quality peer = {};
        for (int i = 0; i < 50; ++i) {
            const double sigma = std::sqrt(lo * hi);
            peer = Measure(circle, radius, step, WeightedMean(raw, sigma));
            (peer.lag < std::fabs(mine.lag) ? lo : hi) = sigma;
        }
        EXPECT_NEAR(peer.lag, std::fabs(mine.lag), 0.05);
        EXPECT_LE(mine.jitter, 0.7 * peer.jitter) << "lag " << mine.lag << ": " << mine.jitter << " against "
                                                 << peer.jitter;
        Point end;
        EXPECT_TRUE(stabiliser.Finish(&end.x, &end.y));
        EXPECT_EQ(end.x, raw.back().x);
        EXPECT_EQ(end.y, raw.back().y);
    }
}

// ---- Bad input and today's strokes -------------------------------------

// Bad counts, pointers and samples give -13 and leave the picture and the
// stroke as they were: the stroke then goes on exactly as without them.
TEST_F(PenTest, BadSamplesAreRefusedAndChangeNothing)
{
    const std::vector<PntPenSample> good = Line(10, 50, 20, 2);
    const std::vector<PntPenSample> first(good.begin(), good.begin() + 10), rest(good.begin() + 10, good.end());
    Attach(64, 40);
    Brush([](PntBrushProps &p) { p.tipSize = 7; });
    ASSERT_EQ(Stroke(first), PNT_SUCCESS);
    ASSERT_EQ(Stroke(rest), PNT_SUCCESS);
    const std::vector<BYTE> expected = Bytes();

    V_PntFree(h);
    ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
    Attach(64, 40);
    Brush([](PntBrushProps &p) { p.tipSize = 7; });
    ASSERT_EQ(Stroke(first), PNT_SUCCESS);
    const std::vector<BYTE> before = Bytes();
    const float nan = std::nanf("");
    struct Bad {
        const char *name;
        std::function<void(PntPenSample &)> spoil;
    };
    const Bad bads[] = {
        {"x not a number", [&](PntPenSample &s) { s.x = nan; }},
        {"y infinite", [](PntPenSample &s) { s.y = INFINITY; }},
        {"beyond GDI's space", [](PntPenSample &s) { s.x = 3e8f; }},
        {"pressure above 1", [](PntPenSample &s) { s.pressure = 1.5f; }},
        {"pressure not a number", [&](PntPenSample &s) { s.pressure = nan; }},
        {"tilt 91", [](PntPenSample &s) { s.flags |= PNT_PEN_TILT, s.tiltY = 91; }},
        {"twist -1", [](PntPenSample &s) { s.flags |= PNT_PEN_TWIST, s.twist = -1; }},
        {"unknown flag", [](PntPenSample &s) { s.flags |= 0x100; }},
    };
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.name);
        std::vector<PntPenSample> s = rest;
        b.spoil(s[s.size() / 2]);
        EXPECT_EQ(Stroke(s), PNT_ERR_INVALID_PARAMETER);
        EXPECT_TRUE(Bytes() == before);
    }
    EXPECT_EQ(V_PntBrushStroke(h, nullptr, rest.data(), -1), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntBrushStroke(h, nullptr, rest.data(), PNT_PEN_SAMPLES_MAX + 1), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntBrushStroke(h, nullptr, nullptr, 3), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntBrushStroke(h, nullptr, nullptr, 0), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushStroke(nullptr, nullptr, rest.data(), 1), PNT_FAILURE);
    {
        // Samples running into memory that cannot be read.
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        BYTE *pages = static_cast<BYTE *>(VirtualAlloc(nullptr, 2 * info.dwPageSize, MEM_RESERVE, PAGE_NOACCESS));
        ASSERT_TRUE(pages);
        ASSERT_TRUE(VirtualAlloc(pages, info.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
        PntPenSample *edge = reinterpret_cast<PntPenSample *>(pages + info.dwPageSize) - 1;
        *edge = rest[0];
        EXPECT_EQ(V_PntBrushStroke(h, nullptr, edge, 2), PNT_ERR_INVALID_PARAMETER);
        VirtualFree(pages, 0, MEM_RELEASE);
    }
    EXPECT_TRUE(Bytes() == before);
    ASSERT_EQ(Stroke(rest), PNT_SUCCESS);
    EXPECT_TRUE(Bytes() == expected);
}

// Pen fields out of range, and curves that break their rules, are refused
// at their field.
TEST_F(PenTest, BadPenFieldsAreRefused)
{
    struct Case {
        const char *name;
        std::function<void(PntBrushProps &)> change;
    };
    const Case cases[] = {
        {"spacing 1001 %", [](PntBrushProps &p) { p.penSpacing = 1001; }},
        {"taper 10001", [](PntBrushProps &p) { p.penTaperEnd = 10001; }},
        {"stabiliser 3", [](PntBrushProps &p) { p.penStabiliser = 3; }},
        {"stabiliser amount 1001", [](PntBrushProps &p) { p.penStabiliserAmount = 1001; }},
        {"speed scale above its maximum", [](PntBrushProps &p) { p.penSpeedScale = PNT_PEN_SPEED_SCALE_MAX + 1; }},
        {"input 4", [](PntBrushProps &p) { p.penSizeCurve = 4 | 2 << 8; }},
        {"nine points", [](PntBrushProps &p) { p.penOpacityCurve = 1 | 9 << 8; }},
        {"x falling", [](PntBrushProps &p) {
             const Curve c(PNT_PEN_INPUT_SPEED, {{0, 0}, {200, 10}, {100, 20}});
             p.penHardnessCurve = c.head, p.penHardnessPoints01 = c.points[0], p.penHardnessPoints23 = c.points[1];
         }},
        {"head's high bits", [](PntBrushProps &p) { p.penSpacingCurve = 0x10000; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PntBrushProps p = Props();
        c.change(p);
        p.mask = 0;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupBrush, &p), PNT_FAILURE);
    }
    PntVersion v = {};
    v.size = PNT_VERSION_SIZE_V1;
    ASSERT_EQ(V_PntGetVersion(&v), PNT_SUCCESS);
    EXPECT_TRUE(v.capabilities & PNT_CAP_PEN);
    EXPECT_EQ(v.recordSize[PntGroupBrush], sizeof(PntBrushProps));
}

// MoveTo and LineTo paint and notify exactly as before whatever the pen
// fields hold; a pen stroke in between leaves their stroke where it was.
TEST_F(PenTest, MoveToAndLineToIgnoreThePenFields)
{
    auto paint = [&](bool pen, std::vector<Notice> &notices) {
        V_PntFree(h);
        ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
        Attach(96, 64);
        ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notices), PNT_SUCCESS);
        Brush([&](PntBrushProps &p) {
            p.tipSize = 11;
            p.hardness = 2;
            p.spacing = 3;
            p.transparency = 70;
            p.fadeDistance = 60;
            if (!pen) return;
            p.penSpacing = 25, p.penTaperStart = 9, p.penTaperEnd = 9;
            p.penStabiliser = PNT_PEN_STABILISER_STRING, p.penStabiliserAmount = 5, p.penSpeedScale = 77;
            SetSizeCurve(p, Curve(PNT_PEN_INPUT_SPEED, {{0, 10}, {255, 20}}));
        });
        ASSERT_EQ(V_PntBrushMoveTo(h, nullptr, 10, 10), PNT_SUCCESS);
        ASSERT_EQ(V_PntBrushLineTo(h, nullptr, 50, 30), PNT_SUCCESS);
        if (pen) {
            std::vector<Notice> ignored;
            V_PntSetCallback(h, RecordNotice, &ignored);
            ASSERT_EQ(Stroke(Line(60, 90, 55, 3)), PNT_SUCCESS);
            V_PntSetCallback(h, RecordNotice, &notices);
            // Undo the pen stroke's pixels: only the LineTo's matter here.
            for (int y = 40; y < 64; ++y)
                for (int x = 50; x < 96; ++x) CorePutPixelColor(&target->bmp, y, x, 0xFFFFFF);
        }
        ASSERT_EQ(V_PntBrushLineTo(h, nullptr, 80, 12), PNT_SUCCESS);
    };
    std::vector<Notice> plain, withPen;
    paint(false, plain);
    const std::vector<BYTE> expected = Bytes();
    paint(true, withPen);
    EXPECT_TRUE(Bytes() == expected);
    ASSERT_EQ(plain.size(), withPen.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(plain[i].rect == withPen[i].rect) << i;
}
