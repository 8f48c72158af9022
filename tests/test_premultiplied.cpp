// Premultiplied targets through the exports (V_PntSetTargetAlpha and the
// brush and fill records' composite): every tool paints source-over and
// erases destination-out on B, G, R, A.
//
// The header's rule is that each tool blends every byte of a layer pixel by
// the one-channel function f(d, s, w) it uses on a 24-bit target, with the
// source (colour, 255) to paint and (0, 0, 0, 0) to erase. So each case
// paints a 24-bit target twice as a reference: once with its own colours
// over the layer's colour bytes (what B, G, R must become), once in white
// over a grey of the layer's alpha (f(A, 255, w): what A must become); to
// erase, in black over each (f(d, 0, w)). Where the weight is known in
// closed form (a fill, a solid dab's centre) the test computes the result
// itself. Also: colour <= alpha everywhere, a 32-bit target without the
// mode is painted as a 24-bit one, erasing a target without alpha changes
// nothing but is told.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RandomCalls.h"
#include "TestSupport.h"

namespace {

enum { kW = 48, kH = 36 };

struct Px {
    BYTE b, g, r, a;
};

void FillRaw(BitmapRecord *bmp, const std::function<Px(int, int)> &at)
{
    int stride = 0;
    BYTE *rows = CoreGetBits(bmp, &stride);
    const int bytes = bmp->bitsPerPixel / 8;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            BYTE *p = rows + ptrdiff_t(y) * stride + x * bytes;
            const Px v = at(x, y);
            p[0] = v.b, p[1] = v.g, p[2] = v.r;
            if (bytes == 4) p[3] = v.a;
        }
}

std::vector<Px> ReadRaw(BitmapRecord *bmp)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(bmp, &stride);
    const int bytes = bmp->bitsPerPixel / 8;
    std::vector<Px> v;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const BYTE *p = rows + ptrdiff_t(y) * stride + x * bytes;
            v.push_back({p[0], p[1], p[2], BYTE(bytes == 4 ? p[3] : 255)});
        }
    return v;
}

// The colours a tool is drawn with: its own, all white, all black (and
// without its texture for the last two: the texture moves the colour, not
// the weight).
enum Look { kOwn, kWhite, kBlack };

// Layer backgrounds, premultiplied, varying over the picture where the
// tool's area does not depend on it.
struct Background {
    const char *name;
    std::function<Px(int, int)> at;
};

const Background kBackgrounds[] = {
    {"transparent", [](int, int) { return Px{0, 0, 0, 0}; }},
    {"half", [](int, int) { return Px{20, 64, 100, 128}; }},
    {"opaque", [](int, int) { return Px{200, 30, 90, 255}; }},
    {"mixed", [](int x, int y) {
         const BYTE a = BYTE((x * 37 + y * 11) % 256);
         return Px{BYTE(a * (x % 5) / 4), BYTE(a / 2), BYTE(a * (y % 3) / 2), a};
     }},
};

class LayerTest : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notes), PNT_SUCCESS);
        font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                           L"DejaVu Sans");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        V_PntSetClipMask(h, nullptr);
        PaintTest::TearDown();
        DeleteObject(font);
    }
    template <typename R> R Get(int group)
    {
        R p = {};
        p.size = sizeof p;
        EXPECT_EQ(V_PntGetProperty(h, group, &p), PNT_SUCCESS);
        p.mask = 0;
        return p;
    }
    void Composite(int mode)
    {
        PntBrushProps b = Get<PntBrushProps>(PntGroupBrush);
        b.composite = DWORD(mode);
        ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &b), PNT_SUCCESS);
        PntFillProps f = Get<PntFillProps>(PntGroupFill);
        f.composite = DWORD(mode);
        ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
    }
    // The pixels `paint` leaves on a target of bits (24 or 32) filled from
    // at, in the given alpha mode.
    std::vector<Px> Painted(int bits, int mode, const std::function<Px(int, int)> &at,
                            const std::function<void()> &paint)
    {
        ScopedBitmap bmp(kW, kH, bits, 0);
        FillRaw(&bmp.bmp, at);
        EXPECT_EQ(V_PntSetTargetAlpha(h, mode), PNT_SUCCESS);
        EXPECT_EQ(V_PntSetMetrics(h, 0, &bmp.bmp, nullptr), PNT_SUCCESS);
        notes.clear();
        paint();
        EXPECT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), PNT_SUCCESS);
        EXPECT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_IGNORED), PNT_SUCCESS);
        return ReadRaw(&bmp.bmp);
    }
    // The layer painted (or erased) by paint(kOwn) against the two 24-bit
    // references; returns how many pixels changed.
    int Check(const char *what, const Background &bg, bool erase, const std::function<void(Look)> &paint)
    {
        const Look ref = erase ? kBlack : kOwn, refAlpha = erase ? kBlack : kWhite;
        Composite(PNT_COMPOSITE_OVER);
        const std::vector<Px> colour = Painted(24, PNT_ALPHA_IGNORED, bg.at, [&] { paint(ref); });
        const std::vector<Px> alpha = Painted(24, PNT_ALPHA_IGNORED, [&](int x, int y) {
            const BYTE a = bg.at(x, y).a;
            return Px{a, a, a, 0};
        }, [&] { paint(refAlpha); });
        Composite(erase ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER);
        const std::vector<Px> got = Painted(32, PNT_ALPHA_PREMULTIPLIED, bg.at, [&] { paint(kOwn); });
        Composite(PNT_COMPOSITE_OVER);
        int changed = 0, bad = 0;
        for (int i = 0; i < kW * kH; ++i) {
            const Px g = got[i], c = colour[i], b = bg.at(i % kW, i / kW);
            const Px want = {c.b, c.g, c.r, alpha[i].r};
            changed += memcmp(&g, &b, 4) != 0;
            if (memcmp(&g, &want, 4) == 0 && g.b <= g.a && g.g <= g.a && g.r <= g.a) continue;
            if (++bad <= 3)
                ADD_FAILURE() << what << (erase ? " erasing" : " painting") << " on " << bg.name << " at (" << i % kW
                              << ", " << i / kW << "): got " << int(g.b) << "," << int(g.g) << "," << int(g.r) << ","
                              << int(g.a) << " want " << int(want.b) << "," << int(want.g) << "," << int(want.r)
                              << "," << int(want.a) << " before " << int(b.b) << "," << int(b.g) << "," << int(b.r)
                              << "," << int(b.a);
        }
        EXPECT_EQ(bad, 0) << what << " on " << bg.name;
        return changed;
    }

    std::vector<Notice> notes;
    HFONT font = nullptr;
};

// A texture of four greys, and a tip image.
struct Textures {
    ScopedBitmap texture{5, 3, 24, RGB(200, 200, 200)};
    ScopedBitmap white{5, 3, 24, RGB(255, 255, 255)};
    Textures()
    {
        CorePutPixelColor(&texture.bmp, 0, 1, RGB(40, 90, 250));
        CorePutPixelColor(&texture.bmp, 1, 3, RGB(128, 128, 128));
        CorePutPixelColor(&texture.bmp, 2, 0, RGB(0, 255, 60));
    }
};

// ---- Every tool against its 24-bit rule ------------------------------------

struct ToolCase {
    const char *name;
    bool erases; // brush and fill: also checked erasing
    std::function<void(Look)> paint;
};

TEST_F(LayerTest, EveryToolBlendsAllFourBytesByItsOwnRule)
{
    Textures tex;
    const PntShapeProps shape0 = Get<PntShapeProps>(PntGroupShape);
    const PntBrushProps brush0 = Get<PntBrushProps>(PntGroupBrush);
    const PntFillProps fill0 = Get<PntFillProps>(PntGroupFill);
    const PntTextProps text0 = Get<PntTextProps>(PntGroupText);
    auto shape = [&](Look look, int transparency, int aa, bool textured, int interior = PNT_SHAPE_INTERIOR_COLOR) {
        PntShapeProps p = shape0;
        p.interiorStyle = interior;
        p.interiorColor = look == kOwn ? RGB(250, 120, 10) : look == kWhite ? RGB(255, 255, 255) : 0;
        p.borderColor = look == kOwn ? RGB(30, 200, 90) : look == kWhite ? RGB(255, 255, 255) : 0;
        p.gradientStartColor = look == kOwn ? RGB(0, 40, 255) : p.interiorColor;
        p.gradientEndColor = look == kOwn ? RGB(255, 255, 0) : p.interiorColor;
        if (look != kOwn) p.interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
        p.borderWidth = 3;
        p.transparency = DWORD(transparency);
        p.antialias = aa;
        p.textureBitmap = textured && look == kOwn ? &tex.texture.bmp : nullptr;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &p), PNT_SUCCESS);
    };
    auto brush = [&](Look look, int transparency, int size, bool textured, int hardness) {
        PntBrushProps p = brush0;
        p.composite = Get<PntBrushProps>(PntGroupBrush).composite;
        p.color = look == kOwn ? RGB(240, 60, 120) : look == kWhite ? RGB(255, 255, 255) : 0;
        p.tipSize = size;
        p.transparency = DWORD(transparency);
        p.hardness = hardness;
        p.solid = hardness == 100;
        // The brush multiplies by its texture, and a textured pen dab takes
        // another path: the references keep a white one.
        p.textureBitmap = !textured ? nullptr : look == kOwn ? &tex.texture.bmp : &tex.white.bmp;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &p), PNT_SUCCESS);
    };
    auto fill = [&](Look look, int transparency, bool textured, int style = PNT_FILL_STYLE_COLOR, int feather = 0,
                    COLORREF tolerance = RGB(255, 255, 255)) {
        PntFillProps p = fill0;
        p.composite = Get<PntFillProps>(PntGroupFill).composite;
        p.fillStyle = look == kOwn ? style : PNT_FILL_STYLE_COLOR;
        p.fillColor = look == kOwn ? RGB(90, 250, 170) : look == kWhite ? RGB(255, 255, 255) : 0;
        p.gradientStartColor = RGB(255, 0, 0);
        p.gradientEndColor = RGB(0, 0, 255);
        p.upperTolerance = p.lowerTolerance = tolerance;
        p.alphaTolerance = tolerance ? 255 : 0;
        p.transparency = DWORD(transparency);
        p.feather = feather;
        p.textureBitmap = textured && look == kOwn ? &tex.texture.bmp : nullptr;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &p), PNT_SUCCESS);
    };
    RECT box = {5, 4, 41, 31};
    POINT poly[5] = {{3, 3}, {44, 9}, {26, 33}, {7, 24}, {3, 3}};
    POINT bez[4] = {{2, 30}, {14, -10}, {34, 50}, {46, 4}};
    POINT seed = {20, 18};
    const std::vector<ToolCase> cases = {
        {"rectangle", false, [&](Look l) {
             shape(l, 0, 0, false);
             EXPECT_EQ(V_PntDrawShapeRectangle(h, nullptr, &box), PNT_SUCCESS);
         }},
        {"rectangle, opacity 135, texture", false, [&](Look l) {
             shape(l, 120, 0, true);
             EXPECT_EQ(V_PntDrawShapeRectangle(h, nullptr, &box), PNT_SUCCESS);
         }},
        {"antialiased ellipse, opacity 200", false, [&](Look l) {
             shape(l, 55, 1, false);
             EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &box), PNT_SUCCESS);
         }},
        {"round rect, gradient", false, [&](Look l) {
             shape(l, 30, 0, false, PNT_SHAPE_INTERIOR_GRADIENT);
             EXPECT_EQ(V_PntDrawShapeRoundRect(h, nullptr, &box), PNT_SUCCESS);
         }},
        {"antialiased polygon", false, [&](Look l) {
             shape(l, 0, 1, true);
             EXPECT_EQ(V_PntDrawShapePolygon(h, nullptr, poly, 5), PNT_SUCCESS);
         }},
        {"bezier", false, [&](Look l) {
             shape(l, 90, 1, false);
             EXPECT_EQ(V_PntDrawShapePolyBezier(h, nullptr, bez, 4), PNT_SUCCESS);
         }},
        {"line", false, [&](Look l) {
             shape(l, 0, 0, false);
             EXPECT_EQ(V_PntDrawShapeLine(h, nullptr, 2, 3, 45, 30), PNT_SUCCESS);
         }},
        {"antialiased text, outline", false, [&](Look l) {
             PntTextProps p = text0;
             p.text = L"Qg8";
             p.font = font;
             p.antialias = 1;
             p.faceColor = l == kOwn ? RGB(255, 200, 0) : l == kWhite ? RGB(255, 255, 255) : 0;
             p.outlineColor = l == kOwn ? RGB(0, 80, 255) : l == kWhite ? RGB(255, 255, 255) : 0;
             p.outlineWidth = 2;
             p.transparency = 40;
             ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &p), PNT_SUCCESS);
             RECT r = {0, 0, kW, kH};
             EXPECT_EQ(V_PntApplyText(h, nullptr, &r), PNT_SUCCESS);
         }},
        {"brush dab, soft", true, [&](Look l) {
             brush(l, 0, 21, false, 40);
             EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 20, 16), PNT_SUCCESS);
         }},
        {"brush line, opacity 155, texture", true, [&](Look l) {
             brush(l, 100, 11, true, 70);
             EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 3, 30), PNT_SUCCESS);
             EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 44, 5), PNT_SUCCESS);
         }},
        {"brush line, solid, at the edge", true, [&](Look l) {
             brush(l, 30, 15, false, 100);
             EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, -2, 2), PNT_SUCCESS);
             EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 50, 34), PNT_SUCCESS);
         }},
        {"pen stroke, soft, crossing itself", true, [&](Look l) {
             brush(l, 60, 13, false, 50);
             const PntPenSample s[4] = {{4, 6, 0.3f, 0, 0, 0, 0, PNT_PEN_FIRST | PNT_PEN_PRESSURE},
                                        {40, 28, 1, 0, 0, 0, 16, PNT_PEN_PRESSURE},
                                        {40, 6, 0.8f, 0, 0, 0, 32, PNT_PEN_PRESSURE},
                                        {6, 30, 0.5f, 0, 0, 0, 48, PNT_PEN_LAST | PNT_PEN_PRESSURE}};
             EXPECT_EQ(V_PntBrushStroke(h, nullptr, s, 4), PNT_SUCCESS);
         }},
        {"pen stroke, textured", true, [&](Look l) {
             brush(l, 0, 9, true, 80);
             const PntPenSample s[2] = {{2, 20, 1, 0, 0, 0, 0, PNT_PEN_FIRST}, {46, 14, 1, 0, 0, 0, 30, PNT_PEN_LAST}};
             EXPECT_EQ(V_PntBrushStroke(h, nullptr, s, 2), PNT_SUCCESS);
         }},
        {"fill surface", true, [&](Look l) {
             fill(l, 0, false);
             EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
         }},
        {"fill surface, opacity 100, texture", true, [&](Look l) {
             fill(l, 155, true);
             EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
         }},
        {"fill border, gradient", true, [&](Look l) {
             fill(l, 60, false, PNT_FILL_STYLE_GRADIENT, 0, 0); // the border colour nowhere
             EXPECT_EQ(V_PntFillBorder(h, nullptr, &seed, RGB(1, 2, 3)), PNT_SUCCESS);
         }},
        {"color replace", true, [&](Look l) {
             fill(l, 10, false);
             EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(0, 0, 0)), PNT_SUCCESS);
         }},
    };
    // The clip region cuts the feathered fill, which then ramps at its edges.
    HRGN clip = CreateEllipticRgn(6, 2, 44, 33);
    HRGN soft = CreateEllipticRgn(0, 0, 40, 30);
    PntMask *mask = nullptr;
    ASSERT_EQ(V_PntMaskFromRegion(soft, &mask), PNT_SUCCESS);
    ASSERT_EQ(V_PntMaskFeather(mask, 5), PNT_SUCCESS);
    DeleteObject(soft);
    for (int clipping = 0; clipping < 3; ++clipping) {
        SCOPED_TRACE(clipping == 0 ? "no clip" : clipping == 1 ? "clip region" : "soft clip");
        ASSERT_EQ(V_PntSetClipRgn(h, clipping == 1 ? clip : nullptr), PNT_SUCCESS);
        ASSERT_EQ(V_PntSetClipMask(h, clipping == 2 ? mask : nullptr), PNT_SUCCESS);
        std::vector<ToolCase> all = cases;
        all.push_back({"fill surface, feathered", true, [&](Look l) {
                           fill(l, 0, false, PNT_FILL_STYLE_COLOR, 4);
                           EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
                       }});
        for (const ToolCase &c : all)
            for (const Background &bg : kBackgrounds) {
                // The colour searches read the layer: fills on a uniform one only.
                const bool fills = strncmp(c.name, "fill", 4) == 0 || strncmp(c.name, "color", 5) == 0;
                if (fills && strcmp(bg.name, "mixed") == 0) continue;
                // A round pen stroke starts a pixel over when the soft clip
                // left it other than laid, all four bytes at once, where a
                // 24-bit target sees its colour alone: see
                // PenStrokeThroughTheSoftClip.
                if (clipping == 2 && strcmp(c.name, "pen stroke, soft, crossing itself") == 0) continue;
                for (bool erase : {false, true}) {
                    if (erase && !c.erases) continue;
                    const int changed = Check(c.name, bg, erase, c.paint);
                    if (strcmp(bg.name, "transparent") != 0 || !erase) EXPECT_GT(changed, 20) << c.name << " on " << bg.name;
                }
            }
    }
    ASSERT_EQ(V_PntSetClipRgn(h, nullptr), PNT_SUCCESS);
    ASSERT_EQ(V_PntSetClipMask(h, nullptr), PNT_SUCCESS);
    EXPECT_EQ(V_PntMaskFree(mask), PNT_SUCCESS);
    DeleteObject(clip);
}

// Through the soft clip a round pen stroke crossing itself leaves the
// pixels the clip covers whole as without it, those it does not cover as
// they were, and colour <= alpha everywhere (a pixel the clip softened is
// started over by the next dab, all four bytes together).
TEST_F(LayerTest, PenStrokeThroughTheSoftClip)
{
    HRGN soft = CreateEllipticRgn(2, 0, 44, 34);
    PntMask *mask = nullptr;
    ASSERT_EQ(V_PntMaskFromRegion(soft, &mask), PNT_SUCCESS);
    ASSERT_EQ(V_PntMaskFeather(mask, 6), PNT_SUCCESS);
    DeleteObject(soft);
    HRGN whole = nullptr, some = nullptr;
    ASSERT_EQ(V_PntMaskToRegion(mask, 255, &whole), PNT_SUCCESS);
    ASSERT_EQ(V_PntMaskToRegion(mask, 1, &some), PNT_SUCCESS);
    PntBrushProps b = Get<PntBrushProps>(PntGroupBrush);
    b.color = RGB(240, 60, 120);
    b.tipSize = 13;
    b.solid = 0;
    b.hardness = 50;
    b.transparency = 60;
    const PntPenSample s[4] = {{4, 6, 0.3f, 0, 0, 0, 0, PNT_PEN_FIRST | PNT_PEN_PRESSURE},
                               {40, 28, 1, 0, 0, 0, 16, PNT_PEN_PRESSURE},
                               {40, 6, 0.8f, 0, 0, 0, 32, PNT_PEN_PRESSURE},
                               {6, 30, 0.5f, 0, 0, 0, 48, PNT_PEN_LAST | PNT_PEN_PRESSURE}};
    for (const Background &bg : kBackgrounds)
        for (bool erase : {false, true}) {
            b.composite = erase ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
            ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &b), PNT_SUCCESS);
            std::vector<Px> got[2];
            for (int clipped = 0; clipped < 2; ++clipped) {
                ASSERT_EQ(V_PntSetClipMask(h, clipped ? mask : nullptr), PNT_SUCCESS);
                got[clipped] = Painted(32, PNT_ALPHA_PREMULTIPLIED, bg.at,
                                       [&] { EXPECT_EQ(V_PntBrushStroke(h, nullptr, s, 4), PNT_SUCCESS); });
            }
            ASSERT_EQ(V_PntSetClipMask(h, nullptr), PNT_SUCCESS);
            int covered = 0;
            for (int i = 0; i < kW * kH; ++i) {
                const int x = i % kW, y = i / kW;
                const Px g = got[1][i], before = bg.at(x, y);
                EXPECT_TRUE(g.b <= g.a && g.g <= g.a && g.r <= g.a) << bg.name << " (" << x << ", " << y << ")";
                if (PtInRegion(whole, x, y)) {
                    covered += memcmp(&got[0][i], &before, 4) != 0;
                    EXPECT_EQ(memcmp(&g, &got[0][i], 4), 0) << bg.name << (erase ? " erase" : "") << " (" << x << ", " << y << ")";
                } else if (!PtInRegion(some, x, y)) {
                    EXPECT_EQ(memcmp(&g, &before, 4), 0) << bg.name << " (" << x << ", " << y << ")";
                }
            }
            if (strcmp(bg.name, "transparent") != 0 || !erase) EXPECT_GT(covered, 50) << bg.name;
        }
    DeleteObject(whole);
    DeleteObject(some);
    EXPECT_EQ(V_PntMaskFree(mask), PNT_SUCCESS);
}

// ---- Closed forms -------------------------------------------------------------

// A colour fill's weight is its opacity everywhere: each byte
// d + floor((s - d) * a / 256), s = (colour, 255) painting and 0 erasing.
TEST_F(LayerTest, FillsFollowTheFormulaOnEveryByte)
{
    const COLORREF colour = RGB(200, 100, 50);
    for (const Background &bg : kBackgrounds) {
        if (strcmp(bg.name, "mixed") == 0) continue;
        for (int opacity : {255, 200, 128, 1})
            for (bool erase : {false, true}) {
                PntFillProps f = Get<PntFillProps>(PntGroupFill);
                f.fillColor = colour;
                f.transparency = DWORD(255 - opacity);
                f.composite = erase ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
                ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
                const POINT seed = {3, 3};
                const std::vector<Px> got = Painted(32, PNT_ALPHA_PREMULTIPLIED, bg.at,
                                                    [&] { EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS); });
                const Px d = bg.at(0, 0);
                const int s[4] = {erase ? 0 : GetBValue(colour), erase ? 0 : GetGValue(colour),
                                  erase ? 0 : GetRValue(colour), erase ? 0 : 255};
                const int dv[4] = {d.b, d.g, d.r, d.a};
                BYTE want[4];
                for (int c = 0; c < 4; ++c) {
                    const int diff = s[c] - dv[c];
                    want[c] = BYTE(opacity == 255 ? s[c] : dv[c] + (diff >= 0 ? diff * opacity / 256 : -((-diff * opacity + 255) / 256)));
                }
                for (const Px &g : got)
                    ASSERT_TRUE(g.b == want[0] && g.g == want[1] && g.r == want[2] && g.a == want[3])
                        << bg.name << " opacity " << opacity << (erase ? " erase" : " paint") << ": got " << int(g.b)
                        << "," << int(g.g) << "," << int(g.r) << "," << int(g.a);
                ASSERT_EQ(notes.size(), 2u);
            }
    }
}

// A solid dab at full opacity covers its centre whole: the colour at alpha
// 255 there painting, nothing erasing.
TEST_F(LayerTest, AFullDabPaintsTheOpaqueColourAndErasesToNothing)
{
    for (bool erase : {false, true}) {
        PntBrushProps b = Get<PntBrushProps>(PntGroupBrush);
        b.color = RGB(10, 130, 250);
        b.tipSize = 9;
        b.solid = 1;
        b.composite = erase ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &b), PNT_SUCCESS);
        const std::vector<Px> got = Painted(32, PNT_ALPHA_PREMULTIPLIED, kBackgrounds[erase ? 1 : 0].at,
                                            [&] { EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 20, 20), PNT_SUCCESS); });
        const Px c = got[20 * kW + 20];
        if (erase) EXPECT_TRUE(c.b == 0 && c.g == 0 && c.r == 0 && c.a == 0);
        else EXPECT_TRUE(c.b == 250 && c.g == 130 && c.r == 10 && c.a == 255);
        const Px corner = got[2 * kW + 40];
        EXPECT_EQ(memcmp(&corner, erase ? "\x14\x40\x64\x80" : "\0\0\0\0", 4), 0);
    }
}

// A soft clip that covers everything sends a fill through the write step's
// surfaces instead of the row writer: both give the same layer, for every
// style, opacity and composite, over an irregular area.
TEST_F(LayerTest, FillRowWriterMatchesTheWriteStep)
{
    Textures tex;
    HRGN all = CreateRectRgn(-10, -10, kW + 10, kH + 10);
    PntMask *whole = nullptr;
    ASSERT_EQ(V_PntMaskFromRegion(all, &whole), PNT_SUCCESS);
    DeleteObject(all);
    const POINT seed = {20, 17};
    int differing = 0;
    for (int style : {PNT_FILL_STYLE_COLOR, PNT_FILL_STYLE_GRADIENT, PNT_FILL_STYLE_BITMAP})
        for (int opacity : {255, 140})
            for (bool erase : {false, true})
                for (bool textured : {false, true}) {
                    PntFillProps f = Get<PntFillProps>(PntGroupFill);
                    f.fillStyle = style;
                    f.fillColor = RGB(30, 220, 140);
                    f.textureBitmap = textured ? &tex.texture.bmp : nullptr;
                    f.fillBitmap = &tex.white.bmp;
                    f.upperTolerance = f.lowerTolerance = RGB(60, 60, 60);
                    f.alphaTolerance = 60;
                    f.transparency = DWORD(255 - opacity);
                    f.composite = erase ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
                    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
                    std::vector<Px> got[2];
                    for (int soft = 0; soft < 2; ++soft) {
                        ASSERT_EQ(V_PntSetClipMask(h, soft ? whole : nullptr), PNT_SUCCESS);
                        got[soft] = Painted(32, PNT_ALPHA_PREMULTIPLIED, kBackgrounds[3].at,
                                            [&] { EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS); });
                    }
                    const std::vector<Px> before = Painted(32, PNT_ALPHA_PREMULTIPLIED, kBackgrounds[3].at, [] {});
                    differing += memcmp(got[0].data(), before.data(), before.size() * 4) != 0;
                    EXPECT_EQ(memcmp(got[0].data(), got[1].data(), got[0].size() * 4), 0)
                        << "style " << style << " opacity " << opacity << (erase ? " erase" : " paint")
                        << (textured ? " textured" : "");
                }
    EXPECT_EQ(differing, 24);
    ASSERT_EQ(V_PntSetClipMask(h, nullptr), PNT_SUCCESS);
    EXPECT_EQ(V_PntMaskFree(whole), PNT_SUCCESS);
}

// ---- Targets without alpha ------------------------------------------------------

// The mode concerns 32-bit targets only: a 24-bit one is painted alike in
// either mode.
TEST_F(LayerTest, TheModeLeavesOtherDepthsAlone)
{
    PntShapeProps shape = Get<PntShapeProps>(PntGroupShape);
    shape.antialias = 1;
    shape.transparency = 70;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), PNT_SUCCESS);
    PntBrushProps b = Get<PntBrushProps>(PntGroupBrush);
    b.tipSize = 11;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &b), PNT_SUCCESS);
    RECT r = {4, 3, 40, 30};
    const POINT seed = {2, 2};
    const PntPenSample pen[2] = {{3, 30, 1, 0, 0, 0, 0, PNT_PEN_FIRST}, {44, 3, 1, 0, 0, 0, 20, PNT_PEN_LAST}};
    auto paint = [&] {
        EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &r), PNT_SUCCESS);
        EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 5, 5), PNT_SUCCESS);
        EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 40, 20), PNT_SUCCESS);
        EXPECT_EQ(V_PntBrushStroke(h, nullptr, pen, 2), PNT_SUCCESS);
        EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS);
    };
    const std::vector<Px> plain = Painted(24, PNT_ALPHA_IGNORED, kBackgrounds[3].at, paint);
    const std::vector<Px> moded = Painted(24, PNT_ALPHA_PREMULTIPLIED, kBackgrounds[3].at, paint);
    EXPECT_EQ(memcmp(plain.data(), moded.data(), plain.size() * 4), 0);
}

// Erasing changes no pixel of a 24-bit target, nor of a 32-bit one without
// the mode, and the host hears of it as of painting.
TEST_F(LayerTest, ErasingWithoutAlphaChangesNothingAndIsTold)
{
    PntBrushProps b = Get<PntBrushProps>(PntGroupBrush);
    b.tipSize = 13;
    PntFillProps f = Get<PntFillProps>(PntGroupFill);
    f.upperTolerance = f.lowerTolerance = RGB(255, 255, 255);
    const POINT seed = {15, 15};
    RECT mid = {10, 10, 30, 30};
    HRGN clip = CreateRectRgnIndirect(&mid);
    const std::vector<std::function<void()>> calls = {
        [&] { EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 20, 20), PNT_SUCCESS); },
        [&] {
            EXPECT_EQ(V_PntBrushMoveTo(h, nullptr, 2, 2), PNT_SUCCESS);
            EXPECT_EQ(V_PntBrushLineTo(h, nullptr, 40, 30), PNT_SUCCESS);
        },
        [&] { EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_SUCCESS); },
        [&] {
            const PntPenSample s[2] = {{4, 4, 1, 0, 0, 0, 0, PNT_PEN_FIRST}, {30, 20, 1, 0, 0, 0, 20, PNT_PEN_LAST}};
            EXPECT_EQ(V_PntBrushStroke(h, nullptr, s, 2), PNT_SUCCESS);
        },
    };
    for (int bits : {24, 32})
        for (bool clipped : {false, true})
            for (size_t k = 0; k < calls.size(); ++k) {
                ASSERT_EQ(V_PntSetClipRgn(h, clipped ? clip : nullptr), PNT_SUCCESS);
                std::vector<Notice> told[2];
                std::vector<Px> after[2];
                for (int erase = 0; erase < 2; ++erase) {
                    b.composite = f.composite = erase ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
                    ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &b), PNT_SUCCESS);
                    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), PNT_SUCCESS);
                    after[erase] = Painted(bits, PNT_ALPHA_IGNORED, kBackgrounds[3].at, calls[k]);
                    told[erase] = notes;
                }
                ASSERT_EQ(told[0].size(), told[1].size()) << bits << " bits, call " << k;
                for (size_t i = 0; i < told[0].size(); ++i) {
                    EXPECT_EQ(told[0][i].phase, told[1][i].phase);
                    EXPECT_TRUE(told[0][i].rect == told[1][i].rect);
                }
                const std::vector<Px> before = Painted(bits, PNT_ALPHA_IGNORED, kBackgrounds[3].at, [] {});
                EXPECT_NE(memcmp(after[0].data(), before.data(), before.size() * 4), 0);
                EXPECT_EQ(memcmp(after[1].data(), before.data(), before.size() * 4), 0) << bits << " bits, call " << k;
            }
    ASSERT_EQ(V_PntSetClipRgn(h, nullptr), PNT_SUCCESS);
    DeleteObject(clip);
}

// ---- Random call sequences ---------------------------------------------------------

// Layer cases of the random sequences: every call through every export on
// premultiplied targets, painting and erasing, keeps colour <= alpha, leaks
// nothing and stays inside the target.
TEST(LayerRandomCalls, EveryCaseKeepsColourAtOrBelowAlpha)
{
    for (uint32_t n = 0; n < 60; ++n) {
        const RandomCaseResult r = RunRandomCase(n, nullptr, false, true);
        EXPECT_EQ(r.problem, "") << "layer case " << n;
    }
}

#ifdef ZAR_CHECKING // the kernel's failure switch is the checking build's
// The same with one call in five failing one of its allocations: whatever
// fails, no pixel gets a colour above its alpha and nothing leaks.
TEST(LayerRandomCalls, WithInjectedFailuresEveryCaseKeepsItsPromises)
{
    for (uint32_t n = 0; n < 40; ++n) {
        const RandomCaseResult r = RunRandomCase(n, nullptr, true, true);
        EXPECT_EQ(r.problem, "") << "layer case " << n;
    }
}
#endif

} // namespace
