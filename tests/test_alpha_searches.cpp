// Colour searches and the pick on premultiplied 32-bit targets, through the
// exports: V_PntRegionSurface, V_PntRegionBorder, V_PntRegionColor,
// V_PntFillSurface, V_PntFillBorder, V_PntFillColorReplace,
// V_PntMaskFromColor and V_PntPickColorAlpha, each against a brute-force
// reference written here from the documented rule (straight colour c * 255
// / A to the nearest, halves up; alpha within the alpha tolerance; a pixel
// of alpha 0 without colour; the host's colours opaque), and the same
// exports without the mode against the byte rule of a plain 32-bit target.
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ColorTest.h"
#include "TestSupport.h"

namespace {

struct Pixel {
    BYTE b, g, r, a;
};

// A picture of straight colours and alphas in 4 x 4 blocks (so that areas
// form), premultiplied as (c A + 127) / 255; alpha 0 keeps garbage colour
// bytes.
std::vector<Pixel> MakePicture(int w, int h, unsigned seed, int block = 4)
{
    const COLORREF colors[] = {RGB(200, 30, 30), RGB(201, 31, 29), RGB(30, 200, 90), RGB(90, 90, 250)};
    const BYTE alphas[] = {0, 0, 128, 130, 255, 255};
    std::mt19937 rng(seed);
    const int bw = (w + block - 1) / block, bh = (h + block - 1) / block;
    std::vector<int> cells(size_t(bw) * bh);
    for (int &c : cells) c = int(rng() % (4 * 6));
    std::vector<Pixel> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = cells[size_t(y / block) * bw + x / block];
            const COLORREF s = colors[c % 4];
            const int a = alphas[c / 4];
            auto pre = [&](int v) { return BYTE((v * a + 127) / 255); };
            Pixel &p = px[size_t(y) * w + x];
            if (a == 0) p = {BYTE(10 + rng() % 240), BYTE(10 + rng() % 240), BYTE(10 + rng() % 240), 0};
            else p = {pre(GetBValue(s)), pre(GetGValue(s)), pre(GetRValue(s)), BYTE(a)};
        }
    return px;
}

void Store(BitmapRecord *b, const std::vector<Pixel> &px, int w, int h)
{
    int stride = 0;
    BYTE *rows = CoreGetBits(b, &stride);
    ASSERT_TRUE(rows);
    for (int y = 0; y < h; ++y) memcpy(rows + size_t(y) * stride, &px[size_t(y) * w], size_t(w) * 4);
}

int Straight(int c, int a)
{
    if (!a) return 0;
    const int s = (510 * c + a) / (2 * a);
    return s > 255 ? 255 : s;
}

// The rule of a search: colour tolerances per channel (upper, lower as the
// records lay them out), and on a premultiplied picture alpha within
// alphaTolerance, the colour compared only when both alphas are above 0.
struct Rule {
    DWORD upper = 0, lower = 0, alphaTolerance = 0;
    bool premultiplied = true;

    bool ColorIn(COLORREF c, COLORREF ref) const
    {
        for (int ch = 0; ch < 3; ++ch) {
            const int v = (c >> (8 * ch)) & 0xFF, r = (ref >> (8 * ch)) & 0xFF;
            if (v < r - int((lower >> (8 * ch)) & 0xFF) || v > r + int((upper >> (8 * ch)) & 0xFF)) return false;
        }
        return true;
    }
    // Pixel p against a reference colour (straight) of alpha refAlpha.
    bool Matches(const Pixel &p, COLORREF ref, int refAlpha) const
    {
        if (!premultiplied) return ColorIn(RGB(p.r, p.g, p.b), ref);
        if (std::abs(int(p.a) - refAlpha) > int(alphaTolerance)) return false;
        if (!p.a || !refAlpha) return true;
        return ColorIn(RGB(Straight(p.r, p.a), Straight(p.g, p.a), Straight(p.b, p.a)), ref);
    }
    COLORREF StraightOf(const Pixel &p) const
    {
        return premultiplied ? RGB(Straight(p.r, p.a), Straight(p.g, p.a), Straight(p.b, p.a)) : RGB(p.r, p.g, p.b);
    }
};

// Row-major '#' for selected pixels.
std::string Flood(const std::vector<Pixel> &px, int w, int h, POINT seed, const std::function<bool(const Pixel &)> &in)
{
    std::string s(size_t(w) * h, '.');
    std::deque<POINT> todo = {seed};
    s[size_t(seed.y) * w + seed.x] = '#';
    while (!todo.empty()) {
        const POINT p = todo.front();
        todo.pop_front();
        const POINT next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const POINT &q : next) {
            if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h) continue;
            char &c = s[size_t(q.y) * w + q.x];
            if (c == '#' || !in(px[size_t(q.y) * w + q.x])) continue;
            c = '#';
            todo.push_back(q);
        }
    }
    return s;
}

std::string Every(const std::vector<Pixel> &px, const std::function<bool(const Pixel &)> &in)
{
    std::string s;
    for (const Pixel &p : px) s += in(p) ? '#' : '.';
    return s;
}

std::string Coverage(HRGN r, int w, int h)
{
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += r && PtInRegion(r, x, y) ? '#' : '.';
    return s;
}

// The pixels a fill changed.
std::string Changed(const BitmapRecord *b, const std::vector<Pixel> &before, int w, int h)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(b, &stride);
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += memcmp(rows + size_t(y) * stride + 4 * x, &before[size_t(y) * w + x], 4) ? '#' : '.';
    return s;
}

class AlphaSearchTest : public PaintTest {
protected:
    void Tolerances(const Rule &rule)
    {
        PntRegionProps r = {};
        r.size = sizeof r;
        r.mask = PNT_REGION_MASK_UPPER_TOLERANCE | PNT_REGION_MASK_LOWER_TOLERANCE | PNT_REGION_MASK_ALPHA_TOLERANCE;
        r.upperTolerance = rule.upper;
        r.lowerTolerance = rule.lower;
        r.alphaTolerance = rule.alphaTolerance;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupRegion, &r), PNT_SUCCESS);
        PntFillProps f = {};
        f.size = sizeof f;
        f.mask = PNT_FILL_MASK_UPPER_TOLERANCE | PNT_FILL_MASK_LOWER_TOLERANCE | PNT_FILL_MASK_ALPHA_TOLERANCE |
                 PNT_FILL_MASK_COLOR;
        f.upperTolerance = rule.upper;
        f.lowerTolerance = rule.lower;
        f.alphaTolerance = rule.alphaTolerance;
        f.fillColor = RGB(1, 2, 3);
        ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
    }
    // Every search export on the picture, each against its reference.
    void ExpectSearches(BitmapRecord *b, const std::vector<Pixel> &px, int w, int hgt, const Rule &rule, POINT seed)
    {
        Tolerances(rule);
        const Pixel &s = px[size_t(seed.y) * w + seed.x];
        const COLORREF seedColor = rule.StraightOf(s);
        const int seedAlpha = rule.premultiplied ? s.a : 255;
        const COLORREF named = RGB(200, 30, 30);
        const std::string surface = Flood(px, w, hgt, seed, [&](const Pixel &p) { return rule.Matches(p, seedColor, seedAlpha); });
        const std::string border = Flood(px, w, hgt, seed, [&](const Pixel &p) { return !rule.Matches(p, named, 255); });
        const std::string color = Every(px, [&](const Pixel &p) { return rule.Matches(p, named, 255); });
        HRGN r = nullptr;
        ASSERT_EQ(V_PntRegionSurface(h, nullptr, &seed, &r), PNT_SUCCESS);
        EXPECT_EQ(Coverage(r, w, hgt), surface) << "region surface";
        DeleteObject(r);
        r = nullptr;
        ASSERT_EQ(V_PntRegionBorder(h, nullptr, &seed, named, &r), PNT_SUCCESS);
        EXPECT_EQ(Coverage(r, w, hgt), border) << "region border";
        DeleteObject(r);
        r = nullptr;
        const bool any = color.find('#') != std::string::npos;
        EXPECT_EQ(V_PntRegionColor(h, nullptr, named, &r), any ? PNT_SUCCESS : PNT_FAILURE);
        EXPECT_EQ(Coverage(r, w, hgt), color) << "region colour";
        if (r) DeleteObject(r);
        PntMask *mask = nullptr;
        ASSERT_EQ(V_PntMaskFromColor(h, nullptr, named, 0, &mask), PNT_SUCCESS);
        r = nullptr;
        ASSERT_EQ(V_PntMaskToRegion(mask, 128, &r), PNT_SUCCESS);
        EXPECT_EQ(Coverage(r, w, hgt), color) << "mask from colour";
        if (r) DeleteObject(r);
        V_PntMaskFree(mask);
        // The fills paint the area they found (and change every pixel of it:
        // no picture pixel is the fill's colour).
        EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
        EXPECT_EQ(Changed(b, px, w, hgt), surface) << "fill surface";
        Store(b, px, w, hgt);
        EXPECT_EQ(V_PntFillBorder(h, nullptr, &seed, named), PNT_SUCCESS);
        EXPECT_EQ(Changed(b, px, w, hgt), border) << "fill border";
        Store(b, px, w, hgt);
        V_PntFillColorReplace(h, nullptr, named);
        EXPECT_EQ(Changed(b, px, w, hgt), color) << "fill colour replace";
        Store(b, px, w, hgt);
    }
};

} // namespace

// Straight colours, alpha tolerance, and transparent pixels of any colour
// bytes matching each other, on seeds of each kind (transparent, half,
// opaque) and tolerances that join neighbouring colours and alphas.
TEST_F(AlphaSearchTest, SearchesCompareStraightColoursAndAlpha)
{
    const int w = 48, hgt = 40;
    struct Case {
        DWORD upper, lower, alphaTolerance;
        POINT seed;
    } cases[] = {
        {0, 0, 0, {1, 1}},          {0, 0, 0, {20, 17}},          {0x010101, 0x010101, 0, {33, 9}},
        {0, 0, 2, {5, 30}},         {0x020202, 0x020202, 2, {44, 38}}, {0, 0, 130, {12, 22}},
        {0x404040, 0x404040, 255, {25, 5}},
    };
    ScopedBitmap bmp(w, hgt, 32);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    for (unsigned picture = 1; picture <= 3; ++picture) {
        const std::vector<Pixel> px = MakePicture(w, hgt, picture);
        Store(&bmp, px, w, hgt);
        for (const Case &c : cases) {
            SCOPED_TRACE("picture " + std::to_string(picture) + ", case " + std::to_string(&c - cases));
            Rule rule;
            rule.upper = c.upper, rule.lower = c.lower, rule.alphaTolerance = c.alphaTolerance;
            ExpectSearches(&bmp, px, w, hgt, rule, c.seed);
        }
    }
}

// Large pictures take the labelling and the worker threads: the same
// selection as the rule's.
TEST_F(AlphaSearchTest, LargeSearchesOnWorkersSelectAsTheRule)
{
    const int w = 1280, hgt = 1280;
    ScopedBitmap bmp(w, hgt, 32);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    const std::vector<Pixel> px = MakePicture(w, hgt, 7, 3);
    Store(&bmp, px, w, hgt);
    Rule rule;
    rule.alphaTolerance = 255; // colours alone decide, transparent joins everything
    Tolerances(rule);
    const POINT seed = {0, 0};
    const Pixel &s = px[0];
    const std::string surface =
        Flood(px, w, hgt, seed, [&](const Pixel &p) { return rule.Matches(p, rule.StraightOf(s), s.a); });
    EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    EXPECT_EQ(Changed(&bmp, px, w, hgt), surface);
    Store(&bmp, px, w, hgt);
    const COLORREF named = RGB(30, 200, 90);
    V_PntFillColorReplace(h, nullptr, named);
    EXPECT_EQ(Changed(&bmp, px, w, hgt), Every(px, [&](const Pixel &p) { return rule.Matches(p, named, 255); }));
}

// The colour test's word of 32 pixels (PremultipliedTest::Word, which
// takes a whole word of one alpha at once) against its pixel test and its
// word by alpha: rows of one pixel repeated, and the same with the last
// pixel's alpha changed, for every alpha and every byte of each channel
// around the reference's premultiplied colour.
TEST(AlphaSearchWords, WordGivesEachPixelsTest)
{
    struct Case {
        uint32_t upper, lower;
        int alphaTolerance;
        bool negate;
    } cases[] = {{0, 0, 0, false}, {0x141414, 0x141414, 0, false}, {0x052805, 0x280528, 3, true}};
    const uint32_t reference = RGB(230, 20, 120);
    long wrong = 0;
    for (const Case &c : cases)
        for (int refAlpha : {0, 128, 255}) {
            PremultipliedTest t;
            t.Set(reference, refAlpha, c.upper, c.lower, c.alphaTolerance, c.negate);
            for (int a = 0; a < 256; ++a)
                for (int channel = 0; channel < 3; ++channel)
                    for (int v = 0; v < 256; ++v) {
                        uint8_t px[4] = {uint8_t((GetBValue(reference) * a + 127) / 255),
                                         uint8_t((GetGValue(reference) * a + 127) / 255),
                                         uint8_t((GetRValue(reference) * a + 127) / 255), uint8_t(a)};
                        px[channel] = uint8_t(v);
                        uint8_t row[128];
                        for (int k = 0; k < 32; ++k) memcpy(row + 4 * k, px, 4);
                        const uint32_t all = t.Test(px) ? ~0u : 0u;
                        wrong += t.Word(row) != all || t.WordByAlpha(row) != all;
                        row[127] = uint8_t(a ^ 1);
                        const uint32_t last = (all & 0x7FFFFFFF) | uint32_t(t.Test(row + 124)) << 31;
                        wrong += t.Word(row) != last || t.WordByAlpha(row) != last;
                    }
        }
    EXPECT_EQ(wrong, 0);
}

// Without the mode a 32-bit target's fourth byte is no alpha: the searches
// compare its colour bytes as they always did; with the mode a 24-bit
// target is searched as before too.
TEST_F(AlphaSearchTest, WithoutTheModeSearchesCompareTheBytes)
{
    const int w = 48, hgt = 40;
    ScopedBitmap bmp(w, hgt, 32);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    const std::vector<Pixel> px = MakePicture(w, hgt, 5);
    Store(&bmp, px, w, hgt);
    Rule rule;
    rule.premultiplied = false;
    rule.upper = rule.lower = 0x010101;
    for (POINT seed : {POINT{1, 1}, POINT{30, 20}}) ExpectSearches(&bmp, px, w, hgt, rule, seed);

    ScopedBitmap plain(w, hgt, 24);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &plain, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel &p = px[size_t(y) * w + x];
            CorePutPixelColor(&plain, y, x, RGB(p.r, p.g, p.b));
        }
    POINT seed = {30, 20};
    Tolerances(rule);
    HRGN r = nullptr;
    ASSERT_EQ(V_PntRegionSurface(h, nullptr, &seed, &r), PNT_SUCCESS);
    const Pixel &s = px[size_t(seed.y) * w + seed.x];
    EXPECT_EQ(Coverage(r, w, hgt),
              Flood(px, w, hgt, seed, [&](const Pixel &p) { return rule.Matches(p, RGB(s.r, s.g, s.b), 255); }));
    DeleteObject(r);
}

// The pick: the straight colour and the alpha of transparent (garbage
// bytes), half and opaque pixels, at zoom as V_PntPickColor
// maps them; without the mode the colour bytes as V_PntPickColor reads
// them, and alpha 255.
TEST_F(AlphaSearchTest, PickGivesTheStraightColourAndTheAlpha)
{
    ScopedBitmap bmp(8, 4, 32);
    const std::vector<Pixel> px = {
        {99, 77, 55, 0}, {64, 32, 128, 128}, {1, 0, 1, 2}, {10, 20, 30, 255}, {0, 0, 0, 1}, {3, 3, 3, 3},
        {100, 50, 25, 200}, {255, 255, 255, 255}};
    std::vector<Pixel> picture(32, Pixel{0, 0, 0, 0});
    for (size_t i = 0; i < px.size(); ++i) picture[8 + i] = px[i];
    Store(&bmp, picture, 8, 4);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    for (int mode : {PNT_ALPHA_PREMULTIPLIED, PNT_ALPHA_IGNORED}) {
        ASSERT_EQ(V_PntSetTargetAlpha(h, mode), PNT_SUCCESS);
        for (size_t i = 0; i < px.size(); ++i) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", pixel " + std::to_string(i));
            const Pixel &p = px[i];
            COLORREF color = 1, plain = 2;
            BYTE alpha = 7;
            ASSERT_EQ(V_PntPickColorAlpha(h, nullptr, int(i), 1, &color, &alpha), PNT_SUCCESS);
            ASSERT_EQ(V_PntPickColor(h, nullptr, int(i), 1, &plain), PNT_SUCCESS);
            if (mode == PNT_ALPHA_PREMULTIPLIED) {
                EXPECT_EQ(color, RGB(Straight(p.r, p.a), Straight(p.g, p.a), Straight(p.b, p.a)));
                EXPECT_EQ(alpha, p.a);
            } else {
                EXPECT_EQ(color, plain);
                EXPECT_EQ(color, RGB(p.r, p.g, p.b));
                EXPECT_EQ(alpha, 255);
            }
            ASSERT_EQ(V_PntPickColorAlpha(h, nullptr, int(i), 1, &color, nullptr), PNT_SUCCESS);
        }
    }
    // Worked values of the rounding: 64 at 128 is 127.5, up to 128.
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    COLORREF color = 0;
    BYTE alpha = 0;
    ASSERT_EQ(V_PntPickColorAlpha(h, nullptr, 1, 1, &color, &alpha), PNT_SUCCESS);
    EXPECT_EQ(color, RGB(255, 64, 128));
    EXPECT_EQ(alpha, 128);
    // Zoom 200 maps as V_PntPickColor: display (12, 2) is pixel (6, 1).
    PntTransform t = {200, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &t), PNT_SUCCESS);
    ASSERT_EQ(V_PntPickColorAlpha(h, nullptr, 12, 2, &color, &alpha), PNT_SUCCESS);
    EXPECT_EQ(color, RGB(Straight(25, 200), Straight(50, 200), Straight(100, 200)));
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(V_PntPickColorAlpha(h, nullptr, 20, 2, &color, &alpha), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntPickColorAlpha(h, nullptr, 0, 0, nullptr, &alpha), PNT_ERR_INVALID_PARAMETER);
}

// Line art on a transparent layer: a fill that grows by 1 and stops at
// lines takes a line's rim pixel when it is at least half paper, weighing
// alpha as a fourth channel: a black line pixel of alpha c over transparent
// paper is (1 - c / 255) paper, so alpha 100 joins and alpha 160 does not
// (its straight colour, black, is the paper's colour bytes).
TEST_F(AlphaSearchTest, LineArtRimWeighsAlpha)
{
    const int w = 40, hgt = 30;
    ScopedBitmap bmp(w, hgt, 32);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &bmp, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    PntFillProps f = {};
    f.size = sizeof f;
    f.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_GROW;
    f.fillColor = RGB(1, 2, 3);
    f.grow = 1;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
    for (BYTE rim : {BYTE(100), BYTE(160)}) {
        SCOPED_TRACE(int(rim));
        std::vector<Pixel> px(size_t(w) * hgt, Pixel{0, 0, 0, 0});
        for (int y = 0; y < hgt; ++y) {
            px[size_t(y) * w + 19].a = rim;
            px[size_t(y) * w + 20].a = 255;
            px[size_t(y) * w + 21].a = 160;
        }
        Store(&bmp, px, w, hgt);
        POINT seed = {5, 5};
        ASSERT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
        const int last = rim <= 127 ? 19 : 18;
        std::string want;
        for (int y = 0; y < hgt; ++y)
            for (int x = 0; x < w; ++x) want += x <= last ? '#' : '.';
        EXPECT_EQ(Changed(&bmp, px, w, hgt), want);
    }
}
