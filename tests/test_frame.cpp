// The export frame, the paint handle, the context and property routing, as
// a host sees them through Zarpaint.dll.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "TestSupport.h"

// ---- Records and the export table ---------------------------------------

// The layout a host compiled against the header gets: x86 | x64.
constexpr bool kX64 = sizeof(void *) == 8;
constexpr size_t Arch(size_t x86, size_t x64) { return kX64 ? x64 : x86; }
static_assert(sizeof(PntBrushProps) == Arch(172, 184) && PNT_BRUSH_PROPS_SIZE_V2 == Arch(164, 176) && PNT_BRUSH_PROPS_SIZE_V1 == Arch(60, 72), "brush record");
static_assert(sizeof(PntShapeProps) == Arch(80, 96) && PNT_SHAPE_PROPS_SIZE_V1 == Arch(76, 88), "shape record");
static_assert(sizeof(PntRegionProps) == Arch(44, 48) && PNT_REGION_PROPS_SIZE_V2 == Arch(36, 40), "region record");
static_assert(sizeof(PntFillProps) == Arch(80, 96) && PNT_FILL_PROPS_SIZE_V2 == Arch(72, 88), "fill record");
static_assert(sizeof(PntTextProps) == Arch(72, 96) && PNT_TEXT_PROPS_SIZE_V1 == Arch(64, 88), "text record");
static_assert(sizeof(PntTransform) == 12, "transform record");
static_assert(sizeof(BitmapRecord) == Arch(168, 192), "bitmap record");
static_assert(offsetof(BitmapRecord, width) == 12 && offsetof(BitmapRecord, height) == 16 &&
                  offsetof(BitmapRecord, bitsPerPixel) == 20 && offsetof(BitmapRecord, flags) == Arch(36, 40) &&
                  offsetof(BitmapRecord, viewPerspective) == Arch(48, 64),
              "bitmap record offsets");
static_assert(offsetof(PntBrushProps, tipBitmap) == Arch(20, 24) && offsetof(PntBrushProps, tipSize) == Arch(28, 36) &&
                  offsetof(PntBrushProps, transparency) == Arch(48, 56) &&
                  offsetof(PntBrushProps, textureBitmap) == Arch(56, 64),
              "brush offsets");
static_assert(offsetof(PntShapeProps, borderPattern) == Arch(36, 40) &&
                  offsetof(PntShapeProps, borderPenStyle) == Arch(56, 64) &&
                  offsetof(PntShapeProps, textureBitmap) == Arch(72, 80),
              "shape offsets");
static_assert(offsetof(PntRegionProps, cornerHeight) == 20, "region offsets");
static_assert(offsetof(PntFillProps, gradientSteps) == Arch(32, 36) &&
                  offsetof(PntFillProps, textureBitmap) == Arch(48, 56),
              "fill offsets");
static_assert(offsetof(PntTextProps, text) == 8 && offsetof(PntTextProps, font) == Arch(12, 16) &&
                  offsetof(PntTextProps, alignment) == Arch(40, 56) && offsetof(PntTextProps, heightScale) == Arch(60, 80),
              "text offsets");
static_assert(offsetof(PntTransform, offsetY) == 8, "transform offsets");

// Ordinals 1..39 are the first version's and never move; later exports
// follow from 40.
static const char *const kExports[] = {
    "V_PntApplyText",         "V_PntBrushLineTo",      "V_PntBrushMoveTo",        "V_PntDrawShapeEllipse",
    "V_PntDrawShapeLine",     "V_PntDrawShapePolyBezier", "V_PntDrawShapePolygon", "V_PntDrawShapeRectangle",
    "V_PntDrawShapeRoundRect", "V_PntFillBorder",      "V_PntFillColorReplace",   "V_PntFillSurface",
    "V_PntFree",              "V_PntGetClipRgn",       "V_PntGetDCExtents",       "V_PntGetProperty",
    "V_PntGetTransformation", "V_PntInit",             "V_PntIsValid",            "V_PntOffsetClipRgn",
    "V_PntPickColor",         "V_PntRegionBorder",     "V_PntRegionColor",        "V_PntRegionEllipse",
    "V_PntRegionPolygon",     "V_PntRegionRect",       "V_PntRegionRoundRect",    "V_PntRegionScale",
    "V_PntRegionSurface",     "V_PntRegionTranslate",  "V_PntSetCallback",        "V_PntSetClipRgn",
    "V_PntSetDCExtents",      "V_PntSetMetrics",       "V_PntSetProperty",        "V_PntSetTransformation",
    "V_PntUpdateVorligDC",    "V_PntSetPropertyA",     "V_PntGetPropertyA",       "V_PntGetVersion",
    "V_PntBrushStroke",
    "V_PntMaskFromRegion", "V_PntMaskFromShape", "V_PntMaskFromColor", "V_PntMaskCombine", "V_PntMaskGrow",
    "V_PntMaskFeather", "V_PntMaskToRegion", "V_PntMaskFree", "V_PntSetClipMask",
    "V_PntSetTargetAlpha", "V_PntGetTargetAlpha", "V_PntPickColorAlpha"};
constexpr unsigned kExportCount = sizeof(kExports) / sizeof(kExports[0]);

TEST(ExportTable, EveryNameAtItsOrdinalUnderModuleNameZarpaint)
{
    HMODULE dll = GetModuleHandleA("Zarpaint.dll");
    ASSERT_NE(dll, nullptr);
    auto *base = reinterpret_cast<const BYTE *>(dll);
    auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dir.VirtualAddress);
    EXPECT_STREQ(reinterpret_cast<const char *>(base + exports->Name), "Zarpaint");
    EXPECT_EQ(exports->NumberOfNames, kExportCount);
    EXPECT_EQ(exports->NumberOfFunctions, kExportCount);
    for (unsigned i = 0; i < kExportCount; ++i) {
        FARPROC byName = GetProcAddress(dll, kExports[i]);
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
        EXPECT_NE(byName, nullptr) << kExports[i];
        EXPECT_EQ(byName, byOrdinal) << kExports[i] << " is not at ordinal " << i + 1;
    }
}

// ---- Handle validation ---------------------------------------------------

TEST_F(LeakCheckedTest, HandleValidationRejectsNullUnreadableForeignAndFreedHandles)
{
    EXPECT_EQ(V_PntIsValid(nullptr), 0);
    // Address 16 lies in the lowest part of the address space, which Windows keeps unmapped. The
    // check has to come back with 0 instead of faulting on the read.
    EXPECT_EQ(V_PntIsValid(reinterpret_cast<PaintHandle *>(16)), 0);
    HandleBytes foreign = {0, 0x12345678, nullptr};
    EXPECT_EQ(V_PntIsValid(reinterpret_cast<PaintHandle *>(&foreign)), 0);
    HandleBytes dead = {}; // a record whose tag V_PntFree cleared
    EXPECT_EQ(V_PntIsValid(reinterpret_cast<PaintHandle *>(&dead)), 0);

    EXPECT_EQ(V_PntInit(nullptr), 0);
    PaintHandle *h = nullptr;
    ASSERT_EQ(V_PntInit(&h), 1);
    EXPECT_EQ(V_PntIsValid(h), 1);
    // A handle is judged by its contents, not by its address: a byte copy has the same tag and the
    // same live context, so it counts as valid until the original is freed.
    HandleBytes copy;
    memcpy(&copy, h, sizeof(copy));
    EXPECT_EQ(copy.tag, 0x6E696150u);
    EXPECT_EQ(V_PntIsValid(reinterpret_cast<PaintHandle *>(&copy)), 1);
    EXPECT_EQ(V_PntFree(h), 1);
}

// Handles the library never made, or has freed: unreadable, untagged,
// tagged with a null or junk context, tagged with a host buffer as context,
// and a copy of a handle taken before V_PntFree.
struct ForeignHandles {
    // Readable memory that belongs to the host. It stays zero unless the library takes it for a
    // context and writes to it, which the test looks for afterwards.
    DWORD hostBuffer[64] = {};
    HandleBytes tagged[4] = {};
    HandleBytes freedCopy = {};
    // The entries point into this object's own arrays, so the object must be used where it was
    // built; a copy would still refer to the first one.
    std::vector<PaintHandle *> all;
    ForeignHandles()
    {
        const void *const contexts[4] = {nullptr, reinterpret_cast<void *>(0x10),
                                         reinterpret_cast<void *>(UINT_PTR(0xDEAD0000u)), hostBuffer};
        all.push_back(reinterpret_cast<PaintHandle *>(16));
        for (int i = 0; i < 4; ++i) {
            // The tag is the right one in all four records, so a check of the tag alone would
            // accept them and the context has to decide.
            tagged[i] = {0, 0x6E696150, contexts[i]};
            all.push_back(reinterpret_cast<PaintHandle *>(&tagged[i]));
        }
        PaintHandle *h = nullptr;
        if (V_PntInit(&h) == 1) {
            // The copy is taken before the free, so it keeps the tag and a context pointer that is
            // stale one line later. If V_PntInit failed, the copy stays zeroed, which is an
            // invalid handle too.
            memcpy(&freedCopy, h, sizeof(freedCopy));
            V_PntFree(h);
        }
        all.push_back(reinterpret_cast<PaintHandle *>(&freedCopy));
    }
};

// Every export refuses the handle with 0 and changes nothing.
static void ExpectZeroFromEveryExport(PaintHandle *bad)
{
    RECT r = {0, 0, 4, 4};
    POINT p[3] = {{0, 0}, {4, 0}, {0, 4}};
    HRGN rgn = nullptr;
    COLORREF c = 0;
    PntTransform t = {100, 0, 0};
    PntRegionProps props = {24, 0, 0, 0, 0, 0, 0, 0, nullptr};
    EXPECT_EQ(V_PntApplyText(bad, nullptr, &r), 0);
    EXPECT_EQ(V_PntBrushLineTo(bad, nullptr, 1, 1), 0);
    EXPECT_EQ(V_PntBrushMoveTo(bad, nullptr, 1, 1), 0);
    EXPECT_EQ(V_PntDrawShapeEllipse(bad, nullptr, &r), 0);
    EXPECT_EQ(V_PntDrawShapeLine(bad, nullptr, 0, 0, 1, 1), 0);
    EXPECT_EQ(V_PntDrawShapePolyBezier(bad, nullptr, p, 3), 0);
    EXPECT_EQ(V_PntDrawShapePolygon(bad, nullptr, p, 3), 0);
    EXPECT_EQ(V_PntDrawShapeRectangle(bad, nullptr, &r), 0);
    EXPECT_EQ(V_PntDrawShapeRoundRect(bad, nullptr, &r), 0);
    EXPECT_EQ(V_PntFillBorder(bad, nullptr, p, 0), 0);
    EXPECT_EQ(V_PntFillColorReplace(bad, nullptr, 0), 0);
    EXPECT_EQ(V_PntFillSurface(bad, nullptr, p), 0);
    EXPECT_EQ(V_PntFree(bad), 0);
    EXPECT_EQ(V_PntGetClipRgn(bad, &rgn), 0);
    EXPECT_EQ(V_PntGetDCExtents(bad, &r), 0);
    EXPECT_EQ(V_PntGetProperty(bad, 2, &props), 0);
    EXPECT_EQ(V_PntGetTransformation(bad, &t), 0);
    EXPECT_EQ(V_PntIsValid(bad), 0);
    EXPECT_EQ(V_PntOffsetClipRgn(bad, 1, 1), 0);
    EXPECT_EQ(V_PntPickColor(bad, nullptr, 0, 0, &c), 0);
    EXPECT_EQ(V_PntRegionBorder(bad, nullptr, p, 0, &rgn), 0);
    EXPECT_EQ(V_PntRegionColor(bad, nullptr, 0, &rgn), 0);
    EXPECT_EQ(V_PntRegionEllipse(bad, nullptr, &r, &rgn), 0);
    EXPECT_EQ(V_PntRegionPolygon(bad, nullptr, p, 3, &rgn), 0);
    EXPECT_EQ(V_PntRegionRect(bad, nullptr, &r, &rgn), 0);
    EXPECT_EQ(V_PntRegionRoundRect(bad, nullptr, &r, &rgn), 0);
    EXPECT_EQ(V_PntRegionScale(bad, 100, 100, 9, &rgn), 0);
    EXPECT_EQ(V_PntRegionSurface(bad, nullptr, p, &rgn), 0);
    EXPECT_EQ(V_PntRegionTranslate(bad, 1, 1, &rgn), 0);
    EXPECT_EQ(V_PntSetClipRgn(bad, nullptr), 0);
    EXPECT_EQ(V_PntSetDCExtents(bad, &r), 0);
    EXPECT_EQ(V_PntSetMetrics(bad, 0, nullptr, nullptr), 0);
    EXPECT_EQ(V_PntSetProperty(bad, 2, &props), 0);
    EXPECT_EQ(V_PntSetTransformation(bad, &t), 0);
    EXPECT_EQ(V_PntUpdateVorligDC(bad, nullptr), 0);
    EXPECT_EQ(V_PntSetPropertyA(bad, 2, &props), 0);
    EXPECT_EQ(V_PntGetPropertyA(bad, 2, &props), 0);
    EXPECT_EQ(rgn, nullptr);
}

TEST_F(LeakCheckedTest, EveryExportGivesZeroForAnInvalidHandle)
{
    ExpectZeroFromEveryExport(reinterpret_cast<PaintHandle *>(16));
}

// A handle is live only when its context is one the library made and has
// not freed: a tagged record with a null, junk or host-owned context, or a
// copy of a freed handle, gives 0 everywhere, and V_PntFree frees or writes
// nothing of the host's.
TEST_F(LeakCheckedTest, HandlesTheLibraryNeverMadeGiveZeroAndFreeNothing)
{
    ForeignHandles foreign;
    for (PaintHandle *bad : foreign.all) {
        SCOPED_TRACE(testing::Message() << "handle " << bad);
        ExpectZeroFromEveryExport(bad);
    }
    for (DWORD word : foreign.hostBuffer) ASSERT_EQ(word, 0u);
    // V_PntFree clears the tag of a handle it really frees, so a tag that is still there shows
    // that the refused call wrote nothing to the record.
    for (auto &record : foreign.tagged) EXPECT_EQ(record.tag, 0x6E696150u);
}

TEST_F(LeakCheckedTest, FreeLeavesNoTrackedObjectAndNoGdiObjectAfterATarget)
{
    // The fixture compares the counts at the end; this handle owns a DC,
    // a palette copy and a clip region when it is freed.
    ScopedBitmap target(64, 32);
    LOGPALETTE *lp = static_cast<LOGPALETTE *>(malloc(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY)));
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    for (int i = 0; i < 4; ++i) lp->palPalEntry[i] = {BYTE(i * 80), BYTE(i * 60), BYTE(i * 40), 0};
    HPALETTE pal = CreatePalette(lp);
    free(lp);
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    PaintHandle *h = nullptr;
    ASSERT_EQ(V_PntInit(&h), 1);
    EXPECT_GT(CoreTrackedCount(CORE_KIND_ALL), before_.objects);
    EXPECT_EQ(V_PntSetMetrics(h, 0, &target, pal), 1);
    HRGN clip = CreateRectRgn(0, 0, 10, 10);
    V_PntSetClipRgn(h, clip);
    DeleteObject(clip);
    // Shapes work on surfaces whose storage the kernel keeps for reuse.
    RECT box = {4, 4, 40, 28};
    EXPECT_EQ(V_PntDrawShapeEllipse(h, nullptr, &box), 1);
    EXPECT_EQ(V_PntFree(h), 1);
    // The last handle gone, none of the library's GDI objects is left.
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
    DeleteObject(pal);
}

// ---- Callback ------------------------------------------------------------

// Which callback a notification reached and the user data it carried.
struct Heard {
    // Starting from 1 tells a null that a callback delivered apart from no notification at all.
    int first = 0, second = 0;
    void *user = reinterpret_cast<void *>(1);
};
static Heard heard;
static int WINAPI FirstCallback(int, int, const RECT *, void *user)
{
    ++heard.first;
    heard.user = user;
    return 1;
}
static int WINAPI SecondCallback(int, int, const RECT *, void *user)
{
    ++heard.second;
    heard.user = user;
    return 1;
}

// The stored callback and user data are observed through a fill on a
// bitmap target, which notifies before and after it paints.
TEST_F(PaintTest, CallbackMustBeReadableAndUserDataThatIsNoAddressBecomesNull)
{
    ScopedBitmap target(8, 8, 24, RGB(0, 0, 0));
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), 1);
    auto notify = [&] {
        // The counts start from zero for each fill, so the numbers checked after notify() belong
        // to that one call.
        heard = Heard();
        CoreFillBitmap(&target, RGB(0, 0, 0)); // something to replace each time
        EXPECT_EQ(V_PntFillColorReplace(h, nullptr, RGB(0, 0, 0)), 1);
    };
    EXPECT_EQ(V_PntSetCallback(h, nullptr, nullptr), PNT_ERR_INVALID_PARAMETER);
    notify();
    EXPECT_EQ(heard.first + heard.second, 0); // nothing stored

    EXPECT_EQ(V_PntSetCallback(h, FirstCallback, reinterpret_cast<void *>(5)), 1);
    notify();
    // One notification before painting and one after it, hence 2 for a single fill.
    EXPECT_EQ(heard.first, 2);
    EXPECT_EQ(heard.user, nullptr); // 5 is no readable address

    EXPECT_EQ(V_PntSetCallback(h, nullptr, nullptr), PNT_ERR_INVALID_PARAMETER);
    // A null callback and an unreadable one are refused alike, whereas unreadable user data is
    // accepted above and stored as null.
    EXPECT_EQ(V_PntSetCallback(h, reinterpret_cast<PntCallback>(16), nullptr), PNT_ERR_INVALID_PARAMETER);
    notify();
    EXPECT_EQ(heard.first, 2); // kept: a callback cannot be removed

    int user = 0;
    EXPECT_EQ(V_PntSetCallback(h, SecondCallback, &user), 1);
    notify();
    // Setting a second callback replaces the first; they do not add up, so the earlier one stays
    // silent.
    EXPECT_EQ(heard.first, 0);
    EXPECT_EQ(heard.second, 2);
    EXPECT_EQ(heard.user, &user);
    // target is a local and is destroyed when the test body ends, before the fixture is torn down,
    // so the handle that refers to it must be freed here. Clearing h keeps the fixture from being
    // left with a freed handle.
    V_PntFree(h), h = nullptr; // before the target goes
}

// ---- Transformation, extents ----------------------------------------------

TEST_F(PaintTest, TransformationStoresOffsetsInTargetPixels)
{
    // Offsets go in as zoomed pixels and are stored divided by the zoom: 50 * 100 / 200 = 25 and
    // -30 * 100 / 200 = -15. Reading a transformation and setting it again therefore does not
    // round-trip unless the zoom is 100.
    PntTransform t = {200, 50, -30};
    EXPECT_EQ(V_PntSetTransformation(h, &t), 1);
    PntTransform out = {};
    EXPECT_EQ(V_PntGetTransformation(h, &out), 1);
    EXPECT_EQ(out.zoom, 200);
    EXPECT_EQ(out.offsetX, 25);
    EXPECT_EQ(out.offsetY, -15);

    EXPECT_EQ(V_PntSetTransformation(h, nullptr), 1); // resets
    EXPECT_EQ(V_PntGetTransformation(h, &out), 1);
    EXPECT_EQ(out.zoom, 100);
    EXPECT_EQ(out.offsetX, 0);
}

TEST_F(PaintTest, ZoomOutsideOneToTenThousandIsRefusedAndChangesNothing)
{
    struct Case {
        int zoom;
        int result;
    } cases[] = {{1, 1}, {10000, 1}, {0, -13}, {10001, -13}, {-5, -13}};
    for (const Case &c : cases) {
        // Each case starts from a known state, stored as zoom 300 with offsets 60 * 100 / 300 = 20
        // and -90 * 100 / 300 = -30. Those are the values a refused call must leave behind.
        PntTransform base = {300, 60, -90};
        V_PntSetTransformation(h, &base);
        PntTransform t = {c.zoom, 10000, 10000};
        EXPECT_EQ(V_PntSetTransformation(h, &t), c.result) << c.zoom;
        PntTransform out = {};
        V_PntGetTransformation(h, &out);
        EXPECT_EQ(out.zoom, c.result == 1 ? c.zoom : 300) << c.zoom;
        // An accepted zoom stores 10000 * 100 / zoom, so zoom 1 gives 1000000 and zoom 10000 gives
        // 100. The division is reached for accepted cases alone, so the case with zoom 0 does not
        // divide by zero.
        EXPECT_EQ(out.offsetX, c.result == 1 ? 1000000 / c.zoom : 20) << c.zoom; // refused: offsets kept too
        EXPECT_EQ(out.offsetY, c.result == 1 ? 1000000 / c.zoom : -30) << c.zoom;
    }
    // A null pointer is a request to reset, but a pointer that is not null and cannot be read is
    // an error.
    EXPECT_EQ(V_PntSetTransformation(h, reinterpret_cast<PntTransform *>(16)), -13);
    EXPECT_EQ(V_PntGetTransformation(h, nullptr), -13);
}

TEST_F(PaintTest, DCExtentsRoundTripUnchangedAndNullPointersAreRefused)
{
    // Left is greater than right and top greater than bottom. Getting the same numbers back shows
    // that the extents are stored as given, without swapping the edges.
    RECT in = {30, 40, 10, 20}; // not normalised on purpose
    EXPECT_EQ(V_PntSetDCExtents(h, &in), 1);
    RECT out = {};
    EXPECT_EQ(V_PntGetDCExtents(h, &out), 1);
    EXPECT_EQ(out, in);
    EXPECT_EQ(V_PntSetDCExtents(h, nullptr), -13);
    EXPECT_EQ(V_PntGetDCExtents(h, nullptr), -13);
    EXPECT_EQ(V_PntGetDCExtents(h, &out), 1);
    EXPECT_EQ(out, in);
}

// ---- Metrics and the Vorlig DC -------------------------------------------

// The context's palette copy is a GDI object of the kernel's count, so its
// replacement shows in that count.
static HPALETTE TwoColorPalette()
{
    // LOGPALETTE has room for one entry, and the member after it supplies the second. The two lie
    // next to each other in memory, so GDI reads them as one array of two colours.
    struct {
        LOGPALETTE head;
        PALETTEENTRY second;
    } lp = {{0x300, 2, {{0, 0, 0, 0}}}, {255, 255, 255, 0}};
    return CreatePalette(&lp.head);
}

TEST_F(PaintTest, SetMetricsCodes)
{
    ScopedBitmap good(20, 10);
    HPALETTE pal = TwoColorPalette();
    EXPECT_EQ(V_PntSetMetrics(h, 123, &good, pal), 1);
    const int gdi = CoreTrackedCount(CORE_KIND_GDI); // with a palette copy, a DC and its DIB section

    // An unsupported depth changes nothing: target, DC and palette stay.
    BitmapRecord twoBits = good.bmp;
    // The copy shares its pixel memory with good, which remains the owner, so this record must not
    // be freed.
    twoBits.bitsPerPixel = 2;
    // The palette argument is null here, so an unchanged GDI count means the depth was checked
    // before the palette was touched.
    EXPECT_EQ(V_PntSetMetrics(h, 0, &twoBits, nullptr), -13);
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_GDI), gdi);
    // V_PntUpdateVorligDC accepts the current target and refuses other bitmaps, which makes its 1
    // a way to see that good is still the target.
    EXPECT_EQ(V_PntUpdateVorligDC(h, &good), 1);

    // An unallocated record: -2, but the palette has already been replaced.
    BitmapRecord empty = {};
    EXPECT_EQ(V_PntSetMetrics(h, 0, &empty, nullptr), -2);
    // One object fewer: the null palette dropped the old copy, while the DC and its DIB section
    // stayed with the former target.
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_GDI), gdi - 1);
    EXPECT_EQ(V_PntUpdateVorligDC(h, &good), 1);

    EXPECT_EQ(V_PntSetMetrics(h, 0, nullptr, nullptr), 1); // back to DC-only
    EXPECT_EQ(V_PntUpdateVorligDC(h, &good), -2);
    DeleteObject(pal);
}

TEST_F(PaintTest, UpdateVorligDCCodes)
{
    ScopedBitmap target(20, 10), other(20, 10);
    BitmapRecord empty = {};
    // The record is checked before the target. A null or unallocated one gives -13 even though no
    // target is set, and a usable one gets as far as -2.
    EXPECT_EQ(V_PntUpdateVorligDC(h, nullptr), -13);
    EXPECT_EQ(V_PntUpdateVorligDC(h, &empty), -13);
    EXPECT_EQ(V_PntUpdateVorligDC(h, &target), -2); // no target yet
    ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), 1);
    // Same size and depth are not enough; the bitmap has to be the one given to V_PntSetMetrics.
    EXPECT_EQ(V_PntUpdateVorligDC(h, &other), -13);
    EXPECT_EQ(V_PntUpdateVorligDC(h, &target), 1);
}

// ---- Property routing ------------------------------------------------------

TEST_F(PaintTest, DefaultRecordsOfAllFiveGroups)
{
    PntBrushProps b;
    memset(&b, 0xCC, sizeof(b));
    b.size = sizeof(b); // the newest version
    ASSERT_EQ(V_PntGetProperty(h, PntGroupBrush, &b), 1);
    PntBrushProps eb = {sizeof(PntBrushProps), 0, 0, 0, 0, nullptr, 0, 1, 0, 1, 1, 100, 0, 0, nullptr};
    EXPECT_TRUE(SameRecord(b, eb));

    PntShapeProps s;
    s.size = sizeof s;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupShape, &s), 1);
    PntShapeProps es = {sizeof(PntShapeProps), 0, 1, 0xFFFFFF, nullptr, 0, 1, 0, 0, nullptr, 3000, 0, 0xFFFFFF, 255, 0x100, 0, 0, 0,
                        nullptr};
    EXPECT_TRUE(SameRecord(s, es));

    PntRegionProps r = {}; // size 0: version 1
    ASSERT_EQ(V_PntGetProperty(h, PntGroupRegion, &r), 1);
    PntRegionProps er = {24, 0, 0, 0, 0, 0, 0, 0, nullptr};
    EXPECT_TRUE(SameRecord(r, er));

    PntFillProps f = {}; // size 0: version 1
    ASSERT_EQ(V_PntGetProperty(h, PntGroupFill, &f), 1);
    PntFillProps ef = {PNT_FILL_PROPS_SIZE_V1, 0, 0, 0xFFFFFF, nullptr, 3000, 0, 0xFFFFFF, 255, 0, 0, 0, nullptr};
    EXPECT_TRUE(SameRecord(f, ef));

    PntTextProps t;
    t.size = sizeof t;
    ASSERT_EQ(V_PntGetProperty(h, PntGroupText, &t), 1);
    PntTextProps et = {sizeof(PntTextProps), 0, nullptr, nullptr, 1, 1, 0, 1, 0xFFFFFF, nullptr, 0x12, 0, nullptr, 0, 100, 100};
    EXPECT_TRUE(SameRecord(t, et));
}

TEST_F(PaintTest, GroupOutOfRangeGivesZeroAndGetCopiesExactlyTheGroupSize)
{
    // Larger than the biggest record, 88 bytes, so a copy of the wrong length lands in the filler
    // and is noticed. For the 24-byte region record, bytes 24 to 127 must keep 0xAB.
    BYTE buffer[128];
    memset(buffer, 0xAB, sizeof(buffer));
    EXPECT_EQ(V_PntGetProperty(h, 5, buffer), 0);
    EXPECT_EQ(V_PntGetProperty(h, -1, buffer), 0);
    EXPECT_EQ(V_PntSetProperty(h, 5, buffer), 0);
    EXPECT_EQ(V_PntSetProperty(h, -1, buffer), 0);
    EXPECT_EQ(buffer[0], 0xAB);
    ASSERT_EQ(V_PntGetProperty(h, PntGroupRegion, buffer), 1);
    for (int i = 24; i < 128; ++i) ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " written";
}

TEST_F(PaintTest, UnusableRecordPointersAreRefusedWithoutACrash)
{
    // A bad record pointer gives -13, which a caller can tell from the 0 for a group out of range.
    EXPECT_EQ(V_PntGetProperty(h, PntGroupBrush, nullptr), -13);
    EXPECT_EQ(V_PntGetProperty(h, PntGroupText, reinterpret_cast<void *>(16)), -13);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupBrush, nullptr), -13);
    EXPECT_EQ(V_PntSetProperty(h, PntGroupFill, reinterpret_cast<void *>(16)), -13);
}

// ---- ANSI variants ---------------------------------------------------------

TEST_F(PaintTest, AnsiVariantsRefuseANullRecordWhateverTheHandle)
{
    // The record is checked ahead of the handle in the ANSI variants, so a null handle gives -13
    // here instead of the usual 0.
    EXPECT_EQ(V_PntSetPropertyA(nullptr, PntGroupText, nullptr), -13);
    EXPECT_EQ(V_PntGetPropertyA(nullptr, PntGroupText, nullptr), -13);
    EXPECT_EQ(V_PntSetPropertyA(h, PntGroupRegion, nullptr), -13);
}

TEST_F(PaintTest, AnsiVariantsPassOtherGroupsStraightThrough)
{
    PntRegionProps viaA = {}, direct = {};
    EXPECT_EQ(V_PntGetPropertyA(h, PntGroupRegion, &viaA), V_PntGetProperty(h, PntGroupRegion, &direct));
    EXPECT_TRUE(SameRecord(viaA, direct));
}

TEST_F(LeakCheckedTest, GetPropertyAWithAnInvalidHandleStillWritesSizeAndAnAnsiCopyOfTheText)
{
    char text[] = "hello";
    PntTextProps rec = {};
    rec.size = 7;
    rec.text = reinterpret_cast<const wchar_t *>(text);
    rec.outlineWidth = 42;
    EXPECT_EQ(V_PntGetPropertyA(reinterpret_cast<PaintHandle *>(16), PntGroupText, &rec), 0);
    EXPECT_EQ(rec.size, DWORD(PNT_TEXT_PROPS_SIZE_V1)); // a size of no version reads as version 1
    EXPECT_EQ(rec.outlineWidth, 42);
    const char *copy = reinterpret_cast<const char *>(rec.text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, "hello");
    CoreFreeString(const_cast<char *>(copy)); // the copy is the caller's
}

TEST_F(PaintTest, SetPropertyAWithUnreadableTextFailsAndKeepsTheText)
{
    PntTextProps rec = {};
    rec.size = sizeof(rec);
    rec.mask = PNT_TEXT_MASK_TEXT;
    rec.text = reinterpret_cast<const wchar_t *>("kept");
    ASSERT_EQ(V_PntSetPropertyA(h, PntGroupText, &rec), 1);
    rec.text = reinterpret_cast<const wchar_t *>(16);
    // The record itself can be read, so this is not the -13 of a bad record pointer; the text
    // inside it fails and the result is 0.
    EXPECT_EQ(V_PntSetPropertyA(h, PntGroupText, &rec), 0);
    PntTextProps out = {};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupText, &out), 1);
    ASSERT_NE(out.text, nullptr);
    // The text was set as ANSI and is read through the wide call, so this also checks the
    // conversion.
    EXPECT_STREQ(out.text, L"kept");
}

// ---- Host data above 4 GiB ---------------------------------------------------

// Everything a host hands in, in one place: records, bitmap records, text,
// points, rectangles and the places results are written to.
struct HostData {
    // Even the handle variable lives in here, so V_PntInit has to write its result to the same
    // high address as the rest.
    PaintHandle *h;
    BitmapRecord target, tip;
    PntBrushProps brush;
    PntTextProps text;
    wchar_t words[8];
    RECT rect;
    POINT points[4];
    POINT seed;
    HRGN region;
    COLORREF picked;
    PntTransform transform;
    PntShapeProps shape;
    std::vector<Notice> *notes;
};

// One host session through the exports with all its data in d; the
// results, the notices, the pixels and the records read back, in order.
static std::vector<int> HostSession(HostData *d)
{
    // The order of the results matters to the caller: the first ten are return codes, and the last
    // 1537 are the 48 * 32 pixels followed by the result of V_PntFree. A call added at either end
    // shifts what the test counts.
    std::vector<int> out;
    std::vector<Notice> notes;
    d->notes = &notes;
    out.push_back(V_PntInit(&d->h));
    d->target = MakeBitmap(48, 32, 24, RGB(250, 250, 250));
    d->tip = MakeBitmap(5, 5, 24, RGB(0, 0, 0));
    out.push_back(V_PntSetMetrics(d->h, 0, &d->target, nullptr));
    out.push_back(V_PntSetCallback(d->h, RecordNotice, d->notes));
    // Reading the record first fills in its size and the fields this session does not change.
    V_PntGetProperty(d->h, PntGroupBrush, &d->brush);
    d->brush.mask = PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_TEXTURE;
    d->brush.tipSize = 5;
    d->brush.color = RGB(200, 20, 20);
    d->brush.textureBitmap = &d->tip;
    out.push_back(V_PntSetProperty(d->h, PntGroupBrush, &d->brush));
    out.push_back(V_PntBrushMoveTo(d->h, nullptr, 4, 4));
    out.push_back(V_PntBrushLineTo(d->h, nullptr, 40, 10));
    V_PntGetProperty(d->h, PntGroupShape, &d->shape);
    d->shape.mask = PNT_SHAPE_MASK_INTERIOR_STYLE | PNT_SHAPE_MASK_INTERIOR_BITMAP;
    d->shape.interiorStyle = PNT_SHAPE_INTERIOR_BITMAP;
    d->shape.interiorBitmap = &d->tip;
    out.push_back(V_PntSetProperty(d->h, PntGroupShape, &d->shape));
    d->rect = {2, 12, 30, 30};
    out.push_back(V_PntDrawShapeEllipse(d->h, nullptr, &d->rect));
    d->points[0] = {30, 14}, d->points[1] = {46, 16}, d->points[2] = {40, 30}, d->points[3] = {30, 14};
    out.push_back(V_PntDrawShapePolygon(d->h, nullptr, d->points, 4));
    d->seed = {44, 2};
    out.push_back(V_PntFillSurface(d->h, nullptr, &d->seed));
    d->region = nullptr;
    out.push_back(V_PntRegionSurface(d->h, nullptr, &d->seed, &d->region));
    RECT box = {};
    // A region handle differs from run to run, so the box and its type are recorded instead; -1
    // stands for no region.
    out.push_back(d->region ? GetRgnBox(d->region, &box) : -1);
    out.insert(out.end(), {int(box.left), int(box.top), int(box.right), int(box.bottom)});
    // The region was handed over to the caller, which has to delete it.
    if (d->region) DeleteObject(d->region);
    wcscpy(d->words, L"Zar");
    V_PntGetProperty(d->h, PntGroupText, &d->text);
    d->text.mask = PNT_TEXT_MASK_TEXT | PNT_TEXT_MASK_FONT;
    d->text.text = d->words;
    // A stock object belongs to the system and needs no deletion.
    d->text.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    out.push_back(V_PntSetProperty(d->h, PntGroupText, &d->text));
    d->rect = {0, 0, 48, 32};
    out.push_back(V_PntApplyText(d->h, nullptr, &d->rect));
    out.push_back(V_PntPickColor(d->h, nullptr, 10, 6, &d->picked));
    out.push_back(int(d->picked));
    out.push_back(V_PntGetTransformation(d->h, &d->transform));
    out.insert(out.end(), {d->transform.zoom, d->transform.offsetX, d->transform.offsetY});
    out.push_back(V_PntGetProperty(d->h, PntGroupText, &d->text));
    // The text is compared by content because its address need not be the same in both sessions.
    out.push_back(d->text.text && !wcscmp(d->text.text, L"Zar"));
    for (const Notice &n : notes) out.insert(out.end(), {n.phase, n.kind, int(n.rect.left), int(n.rect.right)});
    // Rows are the outer loop, and CoreGetPixelColor takes y before x.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) out.push_back(int(CoreGetPixelColor(&d->target, y, x)));
    // The handle goes first, as its target and the bitmaps named in its brush and shape records
    // are the two freed below.
    out.push_back(V_PntFree(d->h));
    CoreFreeBitmap(&d->tip);
    CoreFreeBitmap(&d->target);
    return out;
}

// A 64-bit host's data may lie above 4 GiB (wine places it low by default):
// the same session gives the same results, notices, pixels and records.
TEST_F(LeakCheckedTest, HostDataAbove4GiBIsReadAndWrittenWhole)
{
    HostData low = {};
    const std::vector<int> expected = HostSession(&low);
    // MEM_TOP_DOWN asks for the highest free address, which on x64 lies far above the 32-bit
    // range. A pointer cut to 32 bits anywhere on the way would then lose its upper half.
    void *page = VirtualAlloc(nullptr, 65536, MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    if (sizeof(void *) == 8) ASSERT_GE(reinterpret_cast<uintptr_t>(page) >> 32, 1u);
    // The struct is built inside the allocated page, so all its members, and the pointers to them
    // that the session passes on, get high addresses.
    HostData *high = new (page) HostData();
    EXPECT_EQ(HostSession(high), expected);
    // The session paints: most calls succeed and pixels changed.
    EXPECT_EQ(std::count(expected.begin(), expected.begin() + 10, 1), 10);
    // The range skips the final V_PntFree result and covers the 1536 pixels before it. More than
    // 200 of them must differ from the grey background the target was created with.
    EXPECT_GT(std::count_if(expected.end() - 48 * 32 - 1, expected.end() - 1,
                            [](int c) { return c != int(RGB(250, 250, 250)); }),
              200);
    // Placement new has no matching delete, so the destructor is called by hand before the page is
    // released. MEM_RELEASE requires a size of 0 and frees the whole allocation.
    high->~HostData();
    VirtualFree(page, 0, MEM_RELEASE);
}
