// Property records of the shape, region, fill and text tools through
// V_PntSetProperty / V_PntGetProperty (and the ANSI pair for text): defaults,
// round trips, the fixed visiting order with a failing field, private copies,
// palette mapping and its replay on a new target or zoom.
//
// Drawing is not what these tests look at, so the palette-mapped working
// values are read from the tool objects themselves (ZarpaintInternals).
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "VFill.h"
#include "VPaint.h"
#include "VShape.h"
#include "VText.h"

namespace {

// The handle's documented layout: reserved word, tag, context.
VPaint *Context(PaintHandle *h)
{
    struct Layout {
        DWORD reserved, tag;
        VPaint *context;
    };
    return reinterpret_cast<Layout *>(h)->context;
}

template <typename R> R Get(PaintHandle *h, int group)
{
    R r;
    std::memset(&r, 0xCD, sizeof r);
    EXPECT_EQ(V_PntGetProperty(h, group, &r), 1);
    // The size left there names no version: version 1 comes back, and the
    // later fields are none of its business.
    if (r.size < sizeof r) std::memset(reinterpret_cast<char *>(&r) + r.size, 0, sizeof r - r.size);
    return r;
}


// A page that exists but cannot be read.
struct NoAccessPage {
    void *p = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    ~NoAccessPage() { VirtualFree(p, 0, MEM_RELEASE); }
};

// A host palette of a few pure colours.
HPALETTE MakePalette(std::initializer_list<COLORREF> colors)
{
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[15];
    } lp = {};
    lp.head.palVersion = 0x300;
    int n = 0;
    for (COLORREF c : colors) {
        PALETTEENTRY &e = n ? lp.more[n - 1] : lp.head.palPalEntry[0];
        e = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
        ++n;
    }
    lp.head.palNumEntries = WORD(n);
    return CreatePalette(&lp.head);
}

const PntShapeProps kShapeDefaults = {PNT_SHAPE_PROPS_SIZE_V1, 0, 1, 0xFFFFFF, nullptr, 0, 1, 0, 0, nullptr,
                                      3000, 0, 0xFFFFFF, 255, 0x100, 0, 0, 0, nullptr};
const PntRegionProps kRegionDefaults = {24, 0, 0, 0, 0, 0};
const PntFillProps kFillDefaults = {PNT_FILL_PROPS_SIZE_V1, 0, 0, 0xFFFFFF, nullptr, 3000, 0, 0xFFFFFF, 255, 0, 0, 0, nullptr};
const PntTextProps kTextDefaults = {PNT_TEXT_PROPS_SIZE_V1, 0, nullptr, nullptr, 1, 1, 0, 1, 0xFFFFFF, nullptr, 0x12, 0, nullptr,
                                    0, 100, 100};

using PropertyTest = PaintTest;

// Bytes of R that no field covers: the padding x64 records have.
template <typename R> std::vector<size_t> PaddingOf(std::initializer_list<std::pair<size_t, size_t>> fields)
{
    std::vector<bool> covered(sizeof(R), false);
    for (const auto &f : fields)
        for (size_t i = 0; i < f.second; ++i) covered[f.first + i] = true;
    std::vector<size_t> padding;
    for (size_t i = 0; i < sizeof(R); ++i)
        if (!covered[i]) padding.push_back(i);
    return padding;
}
#define ZAR_FIELD_SPAN(version, f, ...) {offsetof(R, f), sizeof(R::f)},

// A record read back is the same bytes whatever was in the caller's buffer
// and whatever the host's record held between the fields when it was set:
// zero there, never stack bytes.
TEST_F(PropertyTest, RecordsReadBackHaveZeroBetweenTheirFields)
{
    auto check = [&](int group, size_t size, const std::vector<size_t> &padding) {
        // The whole record, its newest version: size says so before a get.
        std::vector<BYTE> record(size, 0xCD);
        reinterpret_cast<DWORD *>(record.data())[0] = DWORD(size);
        ASSERT_EQ(V_PntGetProperty(h, group, record.data()), 1);
        reinterpret_cast<DWORD *>(record.data())[1] = 0;
        for (size_t i : padding) record[i] = 0xEE; // the host's own bytes there
        ASSERT_EQ(V_PntSetProperty(h, group, record.data()), 1);
        std::fill(record.begin(), record.end(), 0xCD);
        reinterpret_cast<DWORD *>(record.data())[0] = DWORD(size);
        ASSERT_EQ(V_PntGetProperty(h, group, record.data()), 1);
        for (size_t i : padding) EXPECT_EQ(record[i], 0) << "group " << group << ", byte " << i;
    };
    {
        using R = PntBrushProps;
        check(PntGroupBrush, sizeof(R), PaddingOf<R>({{0, 8}, ZAR_BRUSH_TABLE(ZAR_FIELD_SPAN)}));
    }
    {
        using R = PntShapeProps;
        check(PntGroupShape, sizeof(R), PaddingOf<R>({{0, 8}, ZAR_SHAPE_TABLE(ZAR_FIELD_SPAN)}));
    }
    {
        using R = PntRegionProps;
        check(PntGroupRegion, sizeof(R), PaddingOf<R>({{0, 8}, ZAR_REGION_TABLE(ZAR_FIELD_SPAN)}));
    }
    {
        using R = PntFillProps;
        check(PntGroupFill, sizeof(R), PaddingOf<R>({{0, 8}, ZAR_FILL_TABLE(ZAR_FIELD_SPAN)}));
    }
    {
        using R = PntTextProps;
        const auto padding = PaddingOf<R>({{0, 8}, ZAR_TEXT_TABLE(ZAR_FIELD_SPAN)});
        EXPECT_EQ(padding.size(), sizeof(void *) == 8 ? 8u : 0u) << "text record padding";
        check(PntGroupText, sizeof(R), padding);
    }
}
#undef ZAR_FIELD_SPAN

TEST_F(PropertyTest, FreshHandleReadsTheDefaultRecords)
{
    EXPECT_TRUE(SameRecord(Get<PntShapeProps>(h, PntGroupShape), kShapeDefaults));
    EXPECT_TRUE(SameRecord(Get<PntRegionProps>(h, PntGroupRegion), kRegionDefaults));
    EXPECT_TRUE(SameRecord(Get<PntFillProps>(h, PntGroupFill), kFillDefaults));
    EXPECT_TRUE(SameRecord(Get<PntTextProps>(h, PntGroupText), kTextDefaults));
    // No mapping happens at construction, and the effective view matches.
    VPaint *ctx = Context(h);
    PntShapeProps shapeNow = kShapeDefaults;
    PntTextProps textNow = kTextDefaults;
    shapeNow.size = sizeof shapeNow, textNow.size = sizeof textNow; // the tools' own records are the newest
    EXPECT_TRUE(SameRecord(ctx->shape->EffectiveProps(), shapeNow));
    EXPECT_TRUE(SameRecord(ctx->text->EffectiveProps(), textNow));
}

TEST_F(PropertyTest, FullRecordsRoundTripAsGiven)
{
    ScopedBitmap a(4, 4, 24, RGB(1, 2, 3)), b(3, 5, 8, RGB(9, 9, 9));
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, nullptr);
    HFONT font = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    wchar_t hostText[] = L"caf\u00e9 au lait";

    // Out-of-range styles and a negative width are kept raw.
    PntShapeProps shape = {99, 0, 7, 0x123456, &a, 12, -5, 3, 0x654321, pattern,
                           4242, 0x010203, 0x0A0B0C, 17, 0x2200, -9, 11, 200, &b};
    PntRegionProps region = {1, 0, 0x030201, 0x0F0E0D, -6, 8, 0, 0, nullptr};
    PntFillProps fill = {3, 0, 9, 0x112233, &b, -4, 0x445566, 0x778899, -1, 0x050505, 0x060606, 128, &a, 0, 0, 0, 0, nullptr};
    PntTextProps text = {0, 0, hostText, font, 5, -3, 0x102030, 6, 0x405060, &a, 0x7, 255, &b, 45, 150, 50};
    EXPECT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupRegion, &region), 1);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);

    shape.size = PNT_SHAPE_PROPS_SIZE_V1, region.size = PNT_REGION_PROPS_SIZE_V1, fill.size = PNT_FILL_PROPS_SIZE_V1,
    text.size = PNT_TEXT_PROPS_SIZE_V1;
    EXPECT_TRUE(SameRecord(Get<PntShapeProps>(h, PntGroupShape), shape));
    EXPECT_TRUE(SameRecord(Get<PntRegionProps>(h, PntGroupRegion), region));
    EXPECT_TRUE(SameRecord(Get<PntFillProps>(h, PntGroupFill), fill));
    PntTextProps gotText = Get<PntTextProps>(h, PntGroupText);
    EXPECT_NE(gotText.text, hostText);
    EXPECT_STREQ(gotText.text, hostText);
    gotText.text = hostText;
    EXPECT_TRUE(SameRecord(gotText, text));

    // The tools work on their own copies, not on the caller's objects.
    VPaint *ctx = Context(h);
    PntShapeProps eff = ctx->shape->EffectiveProps();
    EXPECT_EQ(eff.borderWidth, 1);
    EXPECT_EQ(eff.transparency, 200u);
    ASSERT_NE(eff.interiorBitmap, nullptr);
    EXPECT_NE(eff.interiorBitmap, &a);
    EXPECT_EQ(eff.interiorBitmap->width, 4);
    EXPECT_EQ(CoreGetPixelColor(eff.interiorBitmap, 0, 0), RGB(1, 2, 3));
    EXPECT_NE(eff.borderPattern, pattern);
    EXPECT_EQ(GetObjectType(eff.borderPattern), DWORD(OBJ_BITMAP));
    ASSERT_NE(eff.textureBitmap, nullptr);
    EXPECT_EQ(eff.textureBitmap->height, 5);
    EXPECT_EQ(ctx->fill->fillBitmap.width, 3);
    EXPECT_EQ(ctx->fill->opacity, 127);
    EXPECT_EQ(ctx->text->textureBitmap.width, 3);
    EXPECT_EQ(ctx->text->opacity, 0);
    V_PntFree(h), h = nullptr; // releases the copies while the caller's objects live
    DeleteObject(pattern);
}

// Each record: mask selects two fields, the earlier one in visiting order is
// valid and the later one is not; the set fails with the earlier applied.
TEST_F(PropertyTest, FailingFieldStopsTheSetAfterEarlierFields)
{
    PntShapeProps shape = kShapeDefaults;
    shape.mask = PNT_SHAPE_MASK_TRANSPARENCY | PNT_SHAPE_MASK_BORDER_WIDTH;
    shape.borderWidth = 7, shape.transparency = 300, shape.cornerWidth = 5; // corner not selected
    EXPECT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 0);
    PntShapeProps gotShape = Get<PntShapeProps>(h, PntGroupShape);
    EXPECT_EQ(gotShape.borderWidth, 7);
    EXPECT_EQ(gotShape.transparency, 0u);
    EXPECT_EQ(gotShape.cornerWidth, 0);
    EXPECT_EQ(Context(h)->shape->opacity, 255);

    PntTextProps text = kTextDefaults;
    text.mask = PNT_TEXT_MASK_TRANSPARENCY | PNT_TEXT_MASK_OUTLINE_STYLE;
    text.outlineStyle = 0, text.transparency = 256;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 0);
    PntTextProps gotText = Get<PntTextProps>(h, PntGroupText);
    EXPECT_EQ(gotText.outlineStyle, 0);
    EXPECT_EQ(gotText.transparency, 0u);

    PntFillProps fill = kFillDefaults;
    fill.mask = PNT_FILL_MASK_TRANSPARENCY | PNT_FILL_MASK_GRADIENT_STEPS;
    fill.gradientSteps = 3, fill.transparency = 256;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 0);
    EXPECT_EQ(Get<PntFillProps>(h, PntGroupFill).gradientSteps, 3);
    EXPECT_EQ(Context(h)->fill->opacity, 255);
    fill.transparency = 255;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
    EXPECT_EQ(Context(h)->fill->opacity, 0);
}

// A border pattern that is not a bitmap handle fails the set at its field:
// no pattern, the previous handle kept, later fields untouched.
TEST_F(PropertyTest, BorderPatternThatIsNotABitmapFails)
{
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, nullptr);
    PntShapeProps shape = kShapeDefaults;
    shape.mask = PNT_SHAPE_MASK_BORDER_PATTERN;
    shape.borderPattern = pattern;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
    for (HGDIOBJ bad : {GetStockObject(WHITE_BRUSH), HGDIOBJ(UINT_PTR(0x1234))}) {
        shape.mask = PNT_SHAPE_MASK_BORDER_PATTERN | PNT_SHAPE_MASK_BORDER_PEN;
        shape.borderPattern = static_cast<HBITMAP>(bad);
        shape.borderPenStyle = 0x2200;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 0);
        PntShapeProps got = Get<PntShapeProps>(h, PntGroupShape);
        EXPECT_EQ(got.borderPattern, pattern);
        EXPECT_EQ(got.borderPenStyle, 0x100u);
        EXPECT_EQ(Context(h)->shape->borderPattern, nullptr);
    }
    DeleteObject(pattern);
}

// A bitmap that cannot be copied: the tool loses its old copy, the stored
// record keeps the previous pointer, the set fails.
TEST_F(PropertyTest, FailedBitmapCopyLeavesNoCopyAndTheOldPointer)
{
    ScopedBitmap good(2, 2, 24, RGB(5, 5, 5));
    BitmapRecord empty = {}; // readable, but holds no image
    NoAccessPage page;
    auto *unreadable = static_cast<BitmapRecord *>(page.p);
    for (BitmapRecord *bad : {&empty, unreadable}) {
        PntFillProps fill = kFillDefaults;
        fill.mask = PNT_FILL_MASK_BITMAP;
        fill.fillBitmap = &good;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
        ASSERT_TRUE(Context(h)->fill->fillBitmap.flags & CORE_BITMAP_ALLOCATED);
        fill.fillBitmap = bad;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 0);
        EXPECT_EQ(Get<PntFillProps>(h, PntGroupFill).fillBitmap, &good);
        EXPECT_FALSE(Context(h)->fill->fillBitmap.flags & CORE_BITMAP_ALLOCATED);

        PntTextProps text = kTextDefaults;
        text.mask = PNT_TEXT_MASK_FACE_BITMAP;
        text.faceBitmap = &good;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
        text.faceBitmap = bad;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 0);
        EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).faceBitmap, &good);
        EXPECT_EQ(Context(h)->text->EffectiveProps().faceBitmap, nullptr);

        PntShapeProps shape = kShapeDefaults;
        shape.mask = PNT_SHAPE_MASK_INTERIOR_BITMAP;
        shape.interiorBitmap = &good;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
        shape.interiorBitmap = bad;
        EXPECT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 0);
        EXPECT_EQ(Get<PntShapeProps>(h, PntGroupShape).interiorBitmap, &good);
        EXPECT_EQ(Context(h)->shape->EffectiveProps().interiorBitmap, nullptr);
    }
}

TEST_F(PropertyTest, NullBitmapAndPatternReleaseTheCopies)
{
    ScopedBitmap bmp(2, 2);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, nullptr);
    PntShapeProps shape = kShapeDefaults;
    shape.interiorBitmap = &bmp, shape.borderPattern = pattern, shape.textureBitmap = &bmp;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
    LeakCounts withCopies = LeakCounts::Now();
    shape = kShapeDefaults; // mask 0, null bitmaps and pattern
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
    PntShapeProps eff = Context(h)->shape->EffectiveProps();
    EXPECT_EQ(eff.interiorBitmap, nullptr);
    EXPECT_EQ(eff.textureBitmap, nullptr);
    EXPECT_EQ(eff.borderPattern, nullptr);
    EXPECT_LT(LeakCounts::Now().objects, withCopies.objects);
    EXPECT_TRUE(SameRecord(Get<PntShapeProps>(h, PntGroupShape), kShapeDefaults));
    DeleteObject(pattern);
}

TEST_F(PropertyTest, MaskSelectsOnlyItsFields)
{
    PntRegionProps region = {24, PNT_REGION_MASK_CORNER_WIDTH, 0xFF, 0xFF, 9, 9, 0, 0, nullptr};
    EXPECT_EQ(V_PntSetProperty(h, PntGroupRegion, &region), 1);
    PntRegionProps expected = kRegionDefaults;
    expected.cornerWidth = 9;
    EXPECT_TRUE(SameRecord(Get<PntRegionProps>(h, PntGroupRegion), expected));

    PntFillProps fill = {sizeof(PntFillProps), PNT_FILL_MASK_GRADIENT_END, 1, 2, nullptr, 4, 5, 0x00ABCDEF, 7, 8, 9, 10, nullptr, 0, 0, 0, 0, nullptr};
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
    PntFillProps expectedFill = kFillDefaults;
    expectedFill.gradientEndColor = 0x00ABCDEF;
    EXPECT_TRUE(SameRecord(Get<PntFillProps>(h, PntGroupFill), expectedFill));

    // Text bits above the transform bit select nothing.
    PntTextProps text = {sizeof(PntTextProps), 0x1000, L"x", nullptr, 0, 0, 0, 0, 0, nullptr, 0, 300, nullptr, 1, 1, 1};
    EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
    EXPECT_TRUE(SameRecord(Get<PntTextProps>(h, PntGroupText), kTextDefaults));
}

// Colours are stored raw and used mapped to the context palette; a new
// palette re-maps them from the raw values without a new set.
TEST_F(PropertyTest, ColorsMapThroughThePaletteAndFollowANewOne)
{
    ScopedBitmap target(8, 8, 8);
    HPALETTE warm = MakePalette({RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 0)});
    HPALETTE cold = MakePalette({RGB(128, 0, 0), RGB(0, 0, 255), RGB(0, 255, 255)});
    const COLORREF a = RGB(250, 10, 5), b = RGB(20, 240, 230);

    PntShapeProps shape = kShapeDefaults;
    shape.interiorColor = a, shape.borderColor = b, shape.gradientStartColor = a, shape.gradientEndColor = b;
    PntFillProps fill = kFillDefaults;
    fill.fillColor = a, fill.gradientStartColor = b, fill.gradientEndColor = a;
    PntTextProps text = kTextDefaults;
    text.mask = PNT_TEXT_MASK_OUTLINE_COLOR | PNT_TEXT_MASK_FACE_COLOR;
    text.outlineColor = a, text.faceColor = b;
    auto setAll = [&] {
        EXPECT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
        EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
        EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
    };
    auto expectMapped = [&](COLORREF ma, COLORREF mb) {
        VPaint *ctx = Context(h);
        PntShapeProps s = ctx->shape->EffectiveProps();
        EXPECT_EQ(s.interiorColor, ma);
        EXPECT_EQ(s.borderColor, mb);
        EXPECT_EQ(s.gradientStartColor, ma);
        EXPECT_EQ(s.gradientEndColor, mb);
        EXPECT_EQ(ctx->fill->fillColor, ma);
        EXPECT_EQ(ctx->fill->gradientStartColor, mb);
        EXPECT_EQ(ctx->fill->gradientEndColor, ma);
        PntTextProps t = ctx->text->EffectiveProps();
        EXPECT_EQ(t.outlineColor, ma);
        EXPECT_EQ(t.faceColor, mb);
        // A get always answers with the raw values.
        EXPECT_EQ(Get<PntShapeProps>(h, PntGroupShape).interiorColor, a);
        EXPECT_EQ(Get<PntFillProps>(h, PntGroupFill).gradientStartColor, b);
        EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).faceColor, b);
    };

    setAll();
    expectMapped(a, b); // no palette: unchanged
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, warm), 1);
    expectMapped(RGB(255, 0, 0), RGB(255, 255, 0));
    setAll();
    expectMapped(RGB(255, 0, 0), RGB(255, 255, 0));
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, cold), 1);
    expectMapped(RGB(128, 0, 0), RGB(0, 255, 255));
    ASSERT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), 1);
    expectMapped(a, b);
    V_PntFree(h), h = nullptr;
    DeleteObject(warm);
    DeleteObject(cold);
}

// The nearest entry is taken whole: its flags byte lands in byte 3 of the
// working colour, for each tool's colours alike.
TEST_F(PropertyTest, MappedColorCarriesThePaletteEntrysFlagsByte)
{
    ScopedBitmap target(8, 8, 8);
    struct {
        LOGPALETTE head;
        PALETTEENTRY more;
    } lp = {{0x300, 2, {{0, 0, 0, 0}}}, {200, 100, 50, PC_NOCOLLAPSE}};
    HPALETTE pal = CreatePalette(&lp.head);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, pal), 1);
    const COLORREF given = RGB(190, 110, 40), mapped = RGB(200, 100, 50) | (DWORD(PC_NOCOLLAPSE) << 24);
    PntShapeProps shape = kShapeDefaults;
    shape.mask = PNT_SHAPE_MASK_BORDER_COLOR;
    shape.borderColor = given;
    PntFillProps fill = kFillDefaults;
    fill.mask = PNT_FILL_MASK_COLOR;
    fill.fillColor = given;
    PntTextProps text = kTextDefaults;
    text.mask = PNT_TEXT_MASK_FACE_COLOR;
    text.faceColor = given;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &shape), 1);
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
    ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
    VPaint *ctx = Context(h);
    EXPECT_EQ(ctx->shape->borderColor, mapped);
    EXPECT_EQ(ctx->fill->fillColor, mapped);
    EXPECT_EQ(ctx->text->faceColor, mapped);
    EXPECT_EQ(Get<PntFillProps>(h, PntGroupFill).fillColor, given);
    V_PntFree(h), h = nullptr;
    DeleteObject(pal);
}

// A replay copies the caller's bitmaps again: a bitmap changed by the host
// after the set shows up in the tool's copy after a zoom change.
TEST_F(PropertyTest, ZoomChangeCopiesTheCallersBitmapsAgain)
{
    ScopedBitmap host(2, 2, 24, RGB(10, 10, 10));
    PntFillProps fill = kFillDefaults;
    fill.fillBitmap = &host;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &fill), 1);
    CorePutPixelColor(&host, 0, 0, RGB(200, 100, 50));
    EXPECT_EQ(CoreGetPixelColor(&Context(h)->fill->fillBitmap, 0, 0), RGB(10, 10, 10));
    PntTransform zoom = {250, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), 1);
    EXPECT_EQ(CoreGetPixelColor(&Context(h)->fill->fillBitmap, 0, 0), RGB(200, 100, 50));
    EXPECT_EQ(Get<PntFillProps>(h, PntGroupFill).fillBitmap, &host);

    // The same zoom with new offsets, a reset when the zoom is 100 % already
    // and a new DC on the same target replay nothing; a reset from another
    // zoom changes the zoom, and replays.
    ScopedBitmap target(4, 4);
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), 1);
    auto copied = [&] { return CoreGetPixelColor(&Context(h)->fill->fillBitmap, 0, 0); };
    CorePutPixelColor(&host, 0, 0, RGB(1, 1, 1));
    PntTransform moved = {250, 40, 80};
    ASSERT_EQ(V_PntSetTransformation(h, &moved), 1);
    EXPECT_EQ(copied(), RGB(200, 100, 50));
    ASSERT_EQ(V_PntSetTransformation(h, nullptr), 1);
    EXPECT_EQ(copied(), RGB(1, 1, 1));
    CorePutPixelColor(&host, 0, 0, RGB(2, 2, 2));
    ASSERT_EQ(V_PntSetTransformation(h, nullptr), 1);
    EXPECT_EQ(copied(), RGB(1, 1, 1));
    ASSERT_EQ(V_PntUpdateVorligDC(h, &target), 1);
    EXPECT_EQ(copied(), RGB(1, 1, 1));
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), 1); // a new target replays
    EXPECT_EQ(copied(), RGB(2, 2, 2));
    V_PntFree(h), h = nullptr;
}

// V_PntGetProperty hands out the tool's own text; setting that record back,
// or a replay, keeps the very same copy.
TEST_F(PropertyTest, TextCopyRule)
{
    wchar_t host[] = L"Hello";
    PntTextProps text = kTextDefaults;
    text.text = host;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
    host[0] = L'J'; // the tool keeps its own copy
    PntTextProps got = Get<PntTextProps>(h, PntGroupText);
    const wchar_t *own = got.text;
    EXPECT_NE(own, host);
    EXPECT_STREQ(own, L"Hello");
    EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).text, own);

    ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &got), 1);
    EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).text, own);
    PntTransform zoom = {300, 0, 0};
    ASSERT_EQ(V_PntSetTransformation(h, &zoom), 1);
    EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).text, own);
    EXPECT_STREQ(own, L"Hello");

    // A string that cannot be read keeps the old text.
    NoAccessPage page;
    text.mask = PNT_TEXT_MASK_TEXT;
    text.text = static_cast<const wchar_t *>(page.p);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 0);
    EXPECT_STREQ(Get<PntTextProps>(h, PntGroupText).text, L"Hello");

    text.text = L"";
    ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
    got = Get<PntTextProps>(h, PntGroupText);
    ASSERT_NE(got.text, nullptr);
    EXPECT_EQ(got.text[0], L'\0');

    text.text = nullptr;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &text), 1);
    EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).text, nullptr);
}

// A string that stops at an unreadable page is refused, not read past.
TEST_F(PropertyTest, TextRunningIntoAnUnreadablePageIsRefused)
{
    auto *pages = static_cast<BYTE *>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old;
    VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old);
    auto *tail = reinterpret_cast<wchar_t *>(pages + 4096) - 4;
    for (int i = 0; i < 4; ++i) tail[i] = L'a'; // no terminator before the guard page
    PntTextProps text = kTextDefaults;
    text.mask = PNT_TEXT_MASK_TEXT;
    text.text = tail;
    EXPECT_EQ(V_PntSetProperty(h, PntGroupText, &text), 0);
    EXPECT_EQ(Get<PntTextProps>(h, PntGroupText).text, nullptr);
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(PropertyTest, AnsiTextRoundTrip)
{
    PntTextProps text = kTextDefaults;
    text.size = 7; // whatever the caller says, the record's size is stored
    text.mask = PNT_TEXT_MASK_TEXT | PNT_TEXT_MASK_OUTLINE_WIDTH;
    text.text = reinterpret_cast<const wchar_t *>("Ansi text");
    text.outlineWidth = 4;
    ASSERT_EQ(V_PntSetPropertyA(h, PntGroupText, &text), 1);
    PntTextProps wide = Get<PntTextProps>(h, PntGroupText);
    EXPECT_STREQ(wide.text, L"Ansi text");
    EXPECT_EQ(wide.outlineWidth, 4);

    PntTextProps ansi = {sizeof(PntTextProps)};
    ASSERT_EQ(V_PntGetPropertyA(h, PntGroupText, &ansi), 1);
    EXPECT_EQ(ansi.size, sizeof(PntTextProps));
    EXPECT_STREQ(reinterpret_cast<const char *>(ansi.text), "Ansi text");
    EXPECT_EQ(ansi.outlineWidth, 4);
    CoreFreeString(const_cast<wchar_t *>(ansi.text));
}

TEST_F(PropertyTest, UnreadableRecordIsRefused)
{
    NoAccessPage page;
    for (int group : {PntGroupShape, PntGroupRegion, PntGroupFill, PntGroupText}) {
        EXPECT_EQ(V_PntSetProperty(h, group, page.p), PNT_ERR_INVALID_PARAMETER) << group;
        EXPECT_EQ(V_PntSetProperty(h, group, nullptr), PNT_ERR_INVALID_PARAMETER) << group;
    }
    EXPECT_TRUE(SameRecord(Get<PntShapeProps>(h, PntGroupShape), kShapeDefaults));
}

} // namespace

namespace {

// Records that look like bitmaps but are not live ones of the kernel: the
// bytes of a record whose bitmap was freed, a copy of a live record whose
// pixel pointer is unreadable, and one whose height reaches past its rows.
struct StaleRecords {
    NoAccessPage page;
    BitmapRecord live = MakeBitmap(8, 8, 24, RGB(9, 9, 9));
    BitmapRecord freed = {}, unreadable = live, taller = live;
    StaleRecords()
    {
        BitmapRecord doomed = MakeBitmap(8, 8, 24, RGB(9, 9, 9));
        freed = doomed;
        CoreFreeBitmap(&doomed);
        unreadable.pixels = static_cast<BYTE *>(page.p);
        taller.height = 4000;
        taller.storedHeight = 4000;
    }
    ~StaleRecords() { CoreFreeBitmap(&live); }
    const std::pair<const char *, BitmapRecord *> cases[3] = {
        {"freed", &freed}, {"unreadable pixels", &unreadable}, {"taller than its rows", &taller}};
};

} // namespace

// A property naming a stale or forged record as its bitmap is refused (0)
// without a byte copied from it; the same field takes a live bitmap.
TEST_F(PropertyTest, StaleOrForgedBitmapRecordsAreRefusedAsPropertyBitmaps)
{
    struct Field {
        const char *name;
        int group;
        size_t size, offset;
        DWORD mask;
    };
    const Field fields[] = {
        {"brush tip", PntGroupBrush, sizeof(PntBrushProps), offsetof(PntBrushProps, tipBitmap), PNT_BRUSH_MASK_TIP},
        {"brush texture", PntGroupBrush, sizeof(PntBrushProps), offsetof(PntBrushProps, textureBitmap),
         PNT_BRUSH_MASK_TEXTURE},
        {"shape interior", PntGroupShape, sizeof(PntShapeProps), offsetof(PntShapeProps, interiorBitmap),
         PNT_SHAPE_MASK_INTERIOR_BITMAP},
        {"shape texture", PntGroupShape, sizeof(PntShapeProps), offsetof(PntShapeProps, textureBitmap),
         PNT_SHAPE_MASK_TEXTURE},
        {"fill bitmap", PntGroupFill, sizeof(PntFillProps), offsetof(PntFillProps, fillBitmap), PNT_FILL_MASK_BITMAP},
        {"fill texture", PntGroupFill, sizeof(PntFillProps), offsetof(PntFillProps, textureBitmap),
         PNT_FILL_MASK_TEXTURE},
        {"text face", PntGroupText, sizeof(PntTextProps), offsetof(PntTextProps, faceBitmap),
         PNT_TEXT_MASK_FACE_BITMAP},
        {"text texture", PntGroupText, sizeof(PntTextProps), offsetof(PntTextProps, textureBitmap),
         PNT_TEXT_MASK_TEXTURE},
    };
    StaleRecords records;
    for (const Field &f : fields) {
        BYTE record[128] = {}; // room for the largest record
        ASSERT_EQ(V_PntGetProperty(h, f.group, record), 1);
        reinterpret_cast<DWORD *>(record)[1] = f.mask;
        auto set = [&](BitmapRecord *b) {
            memcpy(record + f.offset, &b, sizeof(b));
            return V_PntSetProperty(h, f.group, record);
        };
        for (const auto &c : records.cases) EXPECT_EQ(set(c.second), 0) << f.name << ", " << c.first;
        EXPECT_EQ(set(&records.live), 1) << f.name;
        EXPECT_EQ(set(nullptr), 1) << f.name;
    }
}

// The target is refused the same way (-2), so no tool ever reads its rows.
TEST_F(PropertyTest, StaleOrForgedBitmapRecordsAreRefusedAsTheTarget)
{
    StaleRecords records;
    for (const auto &c : records.cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(V_PntSetMetrics(h, 0, c.second, nullptr), PNT_ERR_BAD_BITMAP);
        EXPECT_EQ(V_PntUpdateVorligDC(h, c.second), PNT_ERR_INVALID_PARAMETER);
        const POINT seed = {1, 1};
        EXPECT_EQ(V_PntFillSurface(h, nullptr, &seed), PNT_ERR_PAINT_FAILED); // no target to read
    }
    EXPECT_EQ(V_PntSetMetrics(h, 0, &records.live, nullptr), 1);
    EXPECT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), 1);
}
