// Antialiased text through V_PntApplyText: the glyphs' grey coverage from
// the font rasteriser instead of the two-level region. Against the same
// call two-level: the same pixels are touched, now with the grey levels of
// the glyph edges; white on black the value of each pixel is its coverage,
// and the opacity scales it; the outline is the coverage grown by its width.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "TestSupport.h"

namespace {

class SmoothTextTest : public ToolTest<PntTextProps, PntGroupText> {
protected:
    enum { kW = 120, kH = 40 };
    void SetUp() override
    {
        ToolTest::SetUp();
        font = CreateFontW(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                           L"DejaVu Sans");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        ToolTest::TearDown();
        DeleteObject(font);
    }
    // The red channel of the text drawn white on black.
    std::vector<int> Drawn(int antialias, int outline, int transparency)
    {
        ScopedBitmap bmp(kW, kH, 24, 0);
        Target(&bmp.bmp);
        PntTextProps p = Props();
        p.text = L"Soft Qg";
        p.font = font;
        p.antialias = antialias;
        p.faceColor = RGB(255, 255, 255);
        p.outlineStyle = outline ? PNT_TEXT_OUTLINE_COLOR : PNT_TEXT_OUTLINE_NONE;
        p.outlineWidth = outline;
        p.outlineColor = RGB(255, 0, 0);
        p.transparency = DWORD(transparency);
        Set(p);
        RECT r = {0, 0, kW, kH};
        EXPECT_EQ(V_PntApplyText(h, nullptr, &r), PNT_SUCCESS);
        std::vector<int> v;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) v.push_back(GetRValue(CoreGetPixelColor(&bmp.bmp, y, x)) + 256 * GetGValue(CoreGetPixelColor(&bmp.bmp, y, x)));
        return v;
    }
    HFONT font = nullptr;
};

TEST_F(SmoothTextTest, GlyphsCarryTheirGreyEdgesOnTheSamePixels)
{
    const std::vector<int> hard = Drawn(0, 0, 0), soft = Drawn(1, 0, 0);
    std::set<int> levels;
    int touched = 0;
    for (size_t i = 0; i < hard.size(); ++i) {
        EXPECT_EQ(hard[i] != 0, soft[i] != 0) << "pixel " << i;
        touched += hard[i] != 0;
        if (soft[i]) levels.insert(soft[i] & 0xFF);
        // Grey: the three channels alike.
        EXPECT_EQ(soft[i] & 0xFF, soft[i] >> 8) << "pixel " << i;
    }
    EXPECT_GT(touched, 100);
    // GDI antialiases in at least 16 steps (GGO_GRAY4); a short string meets most of them.
    EXPECT_GE(levels.size(), 8u) << "edges in many grey levels";
    EXPECT_TRUE(levels.count(255)) << "glyph cores covered whole";
}

TEST_F(SmoothTextTest, OpacityScalesTheCoverage)
{
    const std::vector<int> whole = Drawn(1, 0, 0), half = Drawn(1, 0, 127);
    for (size_t i = 0; i < whole.size(); ++i)
        EXPECT_LE(std::abs((half[i] & 0xFF) - (whole[i] & 0xFF) * 128 / 255.0), 1.0) << "pixel " << i;
}

TEST_F(SmoothTextTest, OutlineIsTheCoverageGrownByItsWidth)
{
    const std::vector<int> faces = Drawn(1, 0, 0), outlined = Drawn(1, 2, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int grown = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (dx * dx + dy * dy <= 4 && x + dx >= 0 && x + dx < kW && y + dy >= 0 && y + dy < kH)
                        grown = std::max(grown, faces[size_t(y + dy) * kW + x + dx] & 0xFF);
            // White faces over a red outline: red carries the union's coverage.
            EXPECT_LE(std::abs((outlined[size_t(y) * kW + x] & 0xFF) - grown), 1) << x << ", " << y;
        }
}

} // namespace
