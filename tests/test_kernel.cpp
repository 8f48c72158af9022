// The imaging kernel Zarcore: bitmaps at every depth, their DCs, pixel and
// row access, resampling and rotation, memory, strings and tracking.
#include <cstddef>
#include <cstring>

#include "TestSupport.h"

#include <vector>

class KernelTest : public LeakCheckedTest {};

TEST_F(KernelTest, PixelsRoundTripAtEveryDepth)
{
    struct Case {
        int bits;
        COLORREF in, out;
    } cases[] = {
        {24, RGB(1, 2, 3), RGB(1, 2, 3)},      {32, RGB(250, 128, 7), RGB(250, 128, 7)},
        {16, RGB(255, 0, 255), RGB(255, 0, 255)}, {16, RGB(8, 16, 24), RGB(8, 16, 24)},
        {8, RGB(255, 255, 255), RGB(255, 255, 255)}, {4, RGB(0, 0, 0), RGB(0, 0, 0)},
        {1, RGB(250, 250, 250), RGB(255, 255, 255)}, // nearest of black and white
    };
    for (const Case &c : cases) {
        ScopedBitmap b(13, 7, c.bits);
        ASSERT_TRUE(b.bmp.flags & CORE_BITMAP_ALLOCATED) << c.bits;
        EXPECT_EQ(b.bmp.bitsPerPixel, c.bits);
        EXPECT_EQ(CorePutPixelColor(&b, 6, 12, c.in), 1);
        EXPECT_EQ(CoreGetPixelColor(&b, 6, 12), c.out) << c.bits << " bits";
        EXPECT_EQ(CoreGetPixelColor(&b, 6, 11), RGB(0, 0, 0)) << "neighbour of the written pixel changed";
        EXPECT_EQ(CoreGetPixelColor(&b, 7, 0), CLR_INVALID);
        EXPECT_EQ(CorePutPixelColor(&b, 0, 13, 0), 0);
    }
}

// The kernel's pixel layout at each depth must be the one GDI draws through
// the bitmap's DC: a pixel written on one side reads back the same on the
// other, everywhere, also with the displayed size swapped.
TEST_F(KernelTest, KernelAndBitmapDCAgreeOnEveryPixelAtEveryDepth)
{
    struct Case {
        int bits;
        COLORREF color; // one the format holds exactly
    } cases[] = {{1, RGB(255, 255, 255)}, {4, RGB(136, 136, 136)}, {8, RGB(128, 128, 128)},
                 {16, RGB(132, 66, 255)}, {24, RGB(1, 2, 3)},       {32, RGB(250, 128, 7)}};
    for (int perspective : {1, 6}) {
        for (const Case &c : cases) {
            ScopedBitmap b(13, 9, c.bits, RGB(0, 0, 0), perspective);
            HDC dc = CoreCreateBitmapDC(&b);
            ASSERT_NE(dc, nullptr) << c.bits;
            const int w = perspective >= 5 ? 9 : 13, h = perspective >= 5 ? 13 : 9;
            int mismatches = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    CorePutPixelColor(&b, y, x, c.color);
                    mismatches += GetPixel(dc, x, y) != c.color;
                    CorePutPixelColor(&b, y, x, 0);
                    SetPixel(dc, x, y, c.color);
                    mismatches += CoreGetPixelColor(&b, y, x) != c.color;
                    if (x + 1 < w) mismatches += CoreGetPixelColor(&b, y, x + 1) != 0; // neighbour untouched
                    SetPixel(dc, x, y, 0);
                }
            EXPECT_EQ(mismatches, 0) << c.bits << " bits, perspective " << perspective;
            EXPECT_EQ(CoreDeleteBitmapDC(dc), 1);
        }
    }
}

TEST_F(KernelTest, CreateRefusesBadArguments)
{
    BitmapRecord b = {};
    EXPECT_EQ(CoreCreateBitmap(&b, 100, 1, 4, 4, 24, 1, nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(CoreCreateBitmap(&b, CORE_BITMAP_RECORD_SIZE, 1, 0, 4, 24, 1, nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(CoreCreateBitmap(&b, CORE_BITMAP_RECORD_SIZE, 1, 4, 4, 2, 1, nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(CoreCreateBitmap(&b, CORE_BITMAP_RECORD_SIZE, 1, 4, 4, 24, 1, nullptr, 9, nullptr, 0), 0);
    EXPECT_EQ(CoreCreateBitmap(nullptr, CORE_BITMAP_RECORD_SIZE, 1, 4, 4, 24, 1, nullptr, 1, nullptr, 0), 0);
    EXPECT_EQ(b.flags, 0u);
}

// The kernel writes whole records: on x64 the padding after flags and after
// viewPerspective is zero, whatever the host's record held there.
TEST_F(KernelTest, CreatedAndCopiedRecordsHaveZeroPadding)
{
    const size_t gaps[2][2] = {{offsetof(BitmapRecord, flags) + 4, offsetof(BitmapRecord, pixels)},
                               {offsetof(BitmapRecord, viewPerspective) + 4, offsetof(BitmapRecord, region)}};
    BitmapRecord made, copy;
    memset(&made, 0, sizeof made);
    ASSERT_EQ(CoreCreateBitmap(&made, CORE_BITMAP_RECORD_SIZE, 1, 8, 8, 8, 1, nullptr, 1, nullptr, 0), 1);
    memset(&copy, 0, sizeof copy);
    for (const auto &gap : gaps) memset(reinterpret_cast<BYTE *>(&made) + gap[0], 0xEE, gap[1] - gap[0]);
    memset(&copy, 0xEE, offsetof(BitmapRecord, width)); // and a header of garbage
    ASSERT_EQ(CoreCopyBitmap(&copy, &made, CORE_BITMAP_RECORD_SIZE), 1);
    for (const auto &gap : gaps)
        for (size_t i = gap[0]; i < gap[1]; ++i) EXPECT_EQ(reinterpret_cast<const BYTE *>(&copy)[i], 0) << "byte " << i;
    CoreFreeBitmap(&copy);
    CoreFreeBitmap(&made);
}

TEST_F(KernelTest, PerspectiveFiveToEightSwapsTheDisplayedSize)
{
    ScopedBitmap b(100, 50, 24, 0, 6);
    EXPECT_EQ(b.bmp.width, 100);
    EXPECT_EQ(b.bmp.height, 50);
    // Displayed 50 wide, 100 high: row 99, column 49 is the last pixel.
    EXPECT_EQ(CorePutPixelColor(&b, 99, 49, RGB(9, 9, 9)), 1);
    EXPECT_EQ(CorePutPixelColor(&b, 49, 99, 0), 0);
}

TEST_F(KernelTest, CopyIsDeepAndIndependent)
{
    ScopedBitmap src(8, 8, 8, RGB(255, 255, 255));
    src.bmp.region = CoreCreateRectRgn(0, 0, 4, 4, ZAR_HERE);
    BitmapRecord copy = {};
    ASSERT_EQ(CoreCopyBitmap(&copy, &src, CORE_BITMAP_RECORD_SIZE), 1);
    EXPECT_NE(copy.pixels, src.bmp.pixels);
    EXPECT_NE(copy.region, src.bmp.region);
    EXPECT_TRUE(EqualRgn(copy.region, src.bmp.region));
    CorePutPixelColor(&copy, 0, 0, 0);
    EXPECT_EQ(CoreGetPixelColor(&src, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(CoreGetPixelColor(&copy, 1, 1), RGB(255, 255, 255));
    BitmapRecord empty = {};
    EXPECT_EQ(CoreCopyBitmap(&copy, &empty, CORE_BITMAP_RECORD_SIZE), 0);
    CoreFreeBitmap(&copy);
}

TEST_F(KernelTest, FillHonoursAnAttachedRegion)
{
    ScopedBitmap b(10, 10, 24, RGB(0, 0, 0));
    b.bmp.region = CoreCreateRectRgn(2, 3, 5, 4, ZAR_HERE);
    EXPECT_EQ(CoreFillBitmap(&b, RGB(10, 20, 30)), 1);
    int changed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) changed += CoreGetPixelColor(&b, y, x) == RGB(10, 20, 30);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(CoreGetPixelColor(&b, 3, 4), RGB(10, 20, 30));
}

// A region whose rectangles cannot be read (here a handle deleted behind the
// record's back) used to fill nothing and report 1; the fill fails and the
// bitmap keeps its pixels.
TEST_F(KernelTest, FillThroughAnUnreadableRegionReportsFailure)
{
    ScopedBitmap b(10, 10, 24, RGB(0, 0, 0));
    HRGN gone = CreateRectRgn(2, 3, 5, 4);
    DeleteObject(gone);
    b.bmp.region = gone;
    EXPECT_EQ(CoreFillBitmap(&b, RGB(10, 20, 30)), 0);
    b.bmp.region = nullptr;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(CoreGetPixelColor(&b, y, x), RGB(0, 0, 0)) << x << "," << y;
}

TEST_F(KernelTest, TwoDCsOnOneBitmapShareItsPixels)
{
    ScopedBitmap b(32, 16, 24, RGB(0, 0, 0));
    HDC first = CoreCreateBitmapDC(&b);
    HDC second = CoreCreateBitmapDC(&b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r = {4, 2, 8, 6};
    FillRect(first, &r, red);
    DeleteObject(red);
    EXPECT_EQ(GetPixel(second, 5, 3), RGB(255, 0, 0));
    EXPECT_EQ(CoreGetPixelColor(&b, 3, 5), RGB(255, 0, 0)); // row 3 from the top, column 5
    CorePutPixelColor(&b, 10, 20, RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(first, 20, 10), RGB(0, 0, 255));
    int stride = 0;
    BYTE *bits = CoreGetBits(&b, &stride);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(stride, 96);
    EXPECT_EQ(bits[3 * stride + 5 * 3 + 2], 255); // B, G, R order
    EXPECT_EQ(CoreDeleteBitmapDC(first), 1);
    EXPECT_EQ(CoreDeleteBitmapDC(second), 1);
}

TEST_F(KernelTest, SizeResamplesTheImageAndItsRegion)
{
    ScopedBitmap b(4, 2, 24, RGB(0, 0, 0));
    CorePutPixelColor(&b, 0, 3, RGB(255, 0, 0));
    b.bmp.region = CoreCreateRectRgn(0, 0, 2, 1, ZAR_HERE);
    ASSERT_EQ(CoreSizeBitmap(&b, 8, 4, 0), 1);
    EXPECT_EQ(b.bmp.width, 8);
    EXPECT_EQ(b.bmp.height, 4);
    EXPECT_EQ(CoreGetPixelColor(&b, 1, 7), RGB(255, 0, 0));
    EXPECT_EQ(CoreGetPixelColor(&b, 1, 6), RGB(255, 0, 0));
    EXPECT_EQ(CoreGetPixelColor(&b, 1, 5), RGB(0, 0, 0));
    EXPECT_EQ(RegionBox(b.bmp.region), (RECT{0, 0, 4, 2}));
}

TEST_F(KernelTest, RotateTurnsClockwiseForPositiveAnglesAndFillsUncoveredPixels)
{
    ScopedBitmap b(5, 5, 24, RGB(0, 0, 0));
    CorePutPixelColor(&b, 0, 2, RGB(255, 0, 0)); // top centre
    ASSERT_EQ(CoreRotateBitmap(&b, 9000, 0, RGB(0, 255, 0)), 1);
    EXPECT_EQ(CoreGetPixelColor(&b, 2, 4), RGB(255, 0, 0)); // now right centre
    ScopedBitmap c(9, 9, 24, RGB(0, 0, 0));
    ASSERT_EQ(CoreRotateBitmap(&c, 4500, 0, RGB(0, 255, 0)), 1);
    EXPECT_EQ(CoreGetPixelColor(&c, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(CoreGetPixelColor(&c, 4, 4), RGB(0, 0, 0));
}

TEST_F(KernelTest, MemoryIsTrackedAndOverflowIsRefused)
{
    int before = CoreTrackedCount(CORE_KIND_ARRAY);
    void *block = CoreAllocMemory(10, 4, ZAR_HERE);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_ARRAY), before + 1);
    EXPECT_EQ(static_cast<BYTE *>(block)[39], 0);
    EXPECT_EQ(CoreAllocMemory(0x10000, 0x10000, ZAR_HERE), nullptr);
    EXPECT_EQ(CoreFreeMemory(block, ZAR_HERE), 1);
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_ARRAY), before);
}

// Exports that never raise: with the memory gone, a fill and a resize whose
// scratch rows cannot be had return 0 (a thrown allocation failure used to
// end the host's process), and nothing is left tracked.
TEST_F(KernelTest, ExhaustedMemoryIsAReturnCodeNotACrash)
{
    SKIP_UNLESS_ADDRESS_SPACE_CAN_RUN_OUT();
    ScopedBitmap wide(300000, 1, 24, RGB(1, 2, 3)); // scratch rows of about 1 MiB
    int fill, size;
    {
        AddressSpaceExhausted exhausted;
        fill = CoreFillBitmap(&wide, RGB(9, 9, 9));
        size = CoreSizeBitmap(&wide, 300000, 2, 0);
    }
    EXPECT_EQ(fill, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(CoreGetPixelColor(&wide, 0, 7), RGB(1, 2, 3));
    EXPECT_EQ(CoreFillBitmap(&wide, RGB(9, 9, 9)), 1);
    EXPECT_EQ(CoreGetPixelColor(&wide, 0, 7), RGB(9, 9, 9));
}

// Not leak-checked: the misuses below are the point.
TEST(KernelTracking, ReportsDoubleTrackAndUnknownUntrack)
{
    int errors = CoreTrackingErrors();
    int object = 0;
    EXPECT_EQ(CoreTrackObject(CORE_KIND_OBJECT, &object, ZAR_HERE), 1);
    EXPECT_EQ(CoreTrackObject(CORE_KIND_OBJECT, &object, ZAR_HERE), 0);
    EXPECT_EQ(CoreUntrackObject(CORE_KIND_ARRAY, &object, ZAR_HERE), 0); // wrong kind
    EXPECT_EQ(CoreUntrackObject(CORE_KIND_OBJECT, &object, ZAR_HERE), 1);
    EXPECT_EQ(CoreUntrackObject(CORE_KIND_OBJECT, &object, ZAR_HERE), 0);
    EXPECT_EQ(CoreTrackingErrors(), errors + 3);
}

// Thousands of addresses, neighbours and ones far apart by powers of two
// (which a hash of the address easily crowds together), the table grown
// several times, half of them released in a scattered order: every one
// still tracked is found under its own kind and only that, every released
// one is gone. The tracking only keeps the addresses, so they need not
// point anywhere. Not leak-checked: the wrong-kind calls are misuses.
TEST(KernelTracking, ManyAddressesReleasedInAnyOrder)
{
    const int n = 6000, all = CoreTrackedCount(CORE_KIND_ALL), errors = CoreTrackingErrors();
    auto address = [](int i) {
        static const uintptr_t base[4] = {0x01000000, 0x02000000, 0x03000000, 0x40000000};
        static const uintptr_t stride[4] = {1, 16, 4096, 1 << 18};
        return reinterpret_cast<const void *>(base[i % 4] + uintptr_t(i / 4) * stride[i % 4]);
    };
    auto kindOf = [](int i) { return i % 3 ? CORE_KIND_OBJECT : CORE_KIND_ARRAY; };
    auto otherKind = [&](int i) { return kindOf(i) == CORE_KIND_OBJECT ? CORE_KIND_ARRAY : CORE_KIND_OBJECT; };
    for (int i = 0; i < n; ++i) ASSERT_EQ(CoreTrackObject(kindOf(i), address(i), ZAR_HERE), 1) << i;
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_ALL), all + n);
    std::vector<bool> released(n, false);
    for (int k = 0; k < n / 2; ++k) {
        int i = int((k * 7919LL) % n);
        ASSERT_EQ(CoreUntrackObject(kindOf(i), address(i), ZAR_HERE), 1) << i;
        released[i] = true;
    }
    int misuses = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(CoreUntrackObject(otherKind(i), address(i), ZAR_HERE), 0) << i;
        ++misuses;
        if (released[i]) {
            EXPECT_EQ(CoreUntrackObject(kindOf(i), address(i), ZAR_HERE), 0) << i;
            ++misuses;
        }
    }
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_ALL), all + n - n / 2);
    for (int i = 0; i < n; ++i) {
        if (!released[i]) {
            ASSERT_EQ(CoreUntrackObject(kindOf(i), address(i), ZAR_HERE), 1) << i;
        }
    }
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_ALL), all);
    EXPECT_EQ(CoreTrackingErrors(), errors + misuses);
}

TEST_F(KernelTest, GdiWrappersCountTheirObjects)
{
    int gdi = CoreTrackedCount(CORE_KIND_GDI);
    HRGN r = CoreCreateRectRgn(0, 0, 5, 5, ZAR_HERE);
    HPEN p = CoreCreatePen(PS_SOLID, 1, 0, ZAR_HERE);
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_GDI), gdi + 2);
    CoreTrackObject(CORE_KIND_REGION, r, ZAR_HERE); // a region handed out by the display library
    EXPECT_TRUE(CoreDeleteObject(r, ZAR_HERE));     // ends both registrations
    EXPECT_TRUE(CoreDeleteObject(p, ZAR_HERE));
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_GDI), gdi);
}

TEST_F(KernelTest, StringsConvertBothWays)
{
    wchar_t *w = CoreAnsiToWide("Zar paint");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, L"Zar paint");
    char *a = CoreWideToAnsi(w);
    EXPECT_STREQ(a, "Zar paint");
    EXPECT_EQ(CoreAnsiToWide(nullptr), nullptr);
    CoreFreeString(w);
    CoreFreeString(a);
}

// The kernel knows the pixel views it mapped: a record is live while its
// view is, and row access, copies and device contexts refuse any other.
TEST_F(KernelTest, StaleOrForgedRecordsAreNotLiveBitmaps)
{
    BitmapRecord live = {}, doomed = {};
    ASSERT_EQ(CoreCreateBitmap(&live, CORE_BITMAP_RECORD_SIZE, 1, 6, 4, 8, 1, nullptr, 6, nullptr, 0), 1);
    ASSERT_EQ(CoreCreateBitmap(&doomed, CORE_BITMAP_RECORD_SIZE, 1, 6, 4, 24, 1, nullptr, 1, nullptr, 0), 1);
    BitmapRecord freed = doomed, moved = live, wider = live, copy = live;
    CoreFreeBitmap(&doomed);
    moved.pixels += 4;
    wider.width = 60;
    EXPECT_EQ(CoreIsLiveBitmap(&live), 1);
    EXPECT_EQ(CoreIsLiveBitmap(&copy), 1); // the same bitmap, its record copied
    EXPECT_EQ(CoreIsLiveBitmap(nullptr), 0);
    EXPECT_EQ(CoreIsLiveBitmap(reinterpret_cast<BitmapRecord *>(16)), 0);
    for (BitmapRecord *b : {&freed, &moved, &wider}) {
        EXPECT_EQ(CoreIsLiveBitmap(b), 0);
        int stride = -1;
        EXPECT_EQ(CoreGetBits(b, &stride), nullptr);
        EXPECT_EQ(stride, -1);
        BitmapRecord out = {};
        EXPECT_EQ(CoreCopyBitmap(&out, b, CORE_BITMAP_RECORD_SIZE), 0);
        EXPECT_EQ(CoreCreateBitmapDC(b), nullptr);
    }
    EXPECT_EQ(CoreFreeBitmap(&freed), 1); // only the stale record is cleared
    EXPECT_EQ(CoreIsLiveBitmap(&live), 1);
    CoreFreeBitmap(&live);
    EXPECT_EQ(CoreIsLiveBitmap(&copy), 0);
}

// The kernel keeps freed pixel sections for the next bitmap of about the
// same size. A stale record of the freed bitmap then names the very view
// and section a new bitmap lives in; it must stay dead, and freeing it must
// not take the new bitmap's pixels away.
TEST_F(KernelTest, StaleRecordOfAReusedSectionStaysDead)
{
    BitmapRecord first = {};
    ASSERT_EQ(CoreCreateBitmap(&first, CORE_BITMAP_RECORD_SIZE, 1, 40, 30, 24, 1, nullptr, 1, nullptr, 0), 1);
    CorePutPixelColor(&first, 3, 3, RGB(9, 8, 7));
    const BitmapRecord stale = first;
    CoreFreeBitmap(&first);
    BitmapRecord second = {};
    ASSERT_EQ(CoreCreateBitmap(&second, CORE_BITMAP_RECORD_SIZE, 1, 40, 30, 24, 1, nullptr, 1, nullptr, 0), 1);
    ASSERT_EQ(second.pixels, stale.pixels) << "the freed section is the one reused";
    EXPECT_EQ(CoreGetPixelColor(&second, 3, 3), RGB(0, 0, 0)) << "a reused section starts zeroed";
    BitmapRecord staleCopy = stale;
    EXPECT_EQ(CoreIsLiveBitmap(&staleCopy), 0);
    EXPECT_EQ(CoreFreeBitmap(&staleCopy), 1);
    EXPECT_EQ(CoreIsLiveBitmap(&second), 1);
    EXPECT_EQ(CorePutPixelColor(&second, 5, 5, RGB(1, 2, 3)), 1);
    EXPECT_EQ(CoreGetPixelColor(&second, 5, 5), RGB(1, 2, 3));
    CoreFreeBitmap(&second);
}

// A DC left open on a freed bitmap keeps its pixels: their section is not
// handed to the next bitmap, whose pixels that DC must never reach.
TEST_F(KernelTest, SectionOfAFreedBitmapWithAnOpenDCIsNotReused)
{
    BitmapRecord first = {};
    ASSERT_EQ(CoreCreateBitmap(&first, CORE_BITMAP_RECORD_SIZE, 1, 40, 30, 24, 1, nullptr, 1, nullptr, 0), 1);
    HDC dc = CoreCreateBitmapDC(&first);
    ASSERT_NE(dc, nullptr);
    CoreFreeBitmap(&first);
    BitmapRecord second = {};
    ASSERT_EQ(CoreCreateBitmap(&second, CORE_BITMAP_RECORD_SIZE, 1, 40, 30, 24, 1, nullptr, 1, nullptr, 0), 1);
    HBRUSH red = CoreCreateSolidBrush(RGB(255, 0, 0), ZAR_HERE);
    RECT all = {0, 0, 40, 30};
    FillRect(dc, &all, red);
    GdiFlush();
    EXPECT_EQ(CoreGetPixelColor(&second, 10, 10), RGB(0, 0, 0));
    CoreDeleteObject(red, ZAR_HERE);
    CoreDeleteBitmapDC(dc);
    CoreFreeBitmap(&second);
}

// The kernel keeps a deleted DC's DIB section for the next DC on the same
// section with the same format. Every DC must still draw into its own
// bitmap's pixels: the next bitmaps of the size (reusing the section, and
// the DIB section made on it), a second DC on one bitmap, and a bitmap that
// comes after a DC outlived its bitmap (its section closed under it, whose
// handle a new section may take).
TEST_F(KernelTest, DCsOnReusedSectionsDrawIntoTheirOwnBitmap)
{
    BitmapRecord orphan = {};
    ASSERT_EQ(CoreCreateBitmap(&orphan, CORE_BITMAP_RECORD_SIZE, 1, 40, 30, 24, 1, nullptr, 1, nullptr, 0), 1);
    HDC outlived = CoreCreateBitmapDC(&orphan);
    ASSERT_NE(outlived, nullptr);
    CoreFreeBitmap(&orphan);
    EXPECT_EQ(CoreDeleteBitmapDC(outlived), 1);
    HBRUSH red = CoreCreateSolidBrush(RGB(255, 0, 0), ZAR_HERE);
    for (int round = 0; round < 4; ++round) {
        BitmapRecord b = {};
        ASSERT_EQ(CoreCreateBitmap(&b, CORE_BITMAP_RECORD_SIZE, 1, 40, 30, 24, 1, nullptr, 1, nullptr, 0), 1);
        const COLORREF mark = RGB(round + 1, 2, 3);
        CorePutPixelColor(&b, 3, 4, mark);
        for (int dcs = 0; dcs < 2; ++dcs) {
            HDC dc = CoreCreateBitmapDC(&b);
            ASSERT_NE(dc, nullptr);
            EXPECT_EQ(GetPixel(dc, 4, 3), mark) << round;
            EXPECT_EQ(GetPixel(dc, 20, 10), dcs ? RGB(255, 0, 0) : RGB(0, 0, 0)) << round;
            RECT r = {20, 10, 21, 11};
            FillRect(dc, &r, red);
            GdiFlush();
            EXPECT_EQ(CoreGetPixelColor(&b, 10, 20), RGB(255, 0, 0)) << round;
            EXPECT_EQ(CoreDeleteBitmapDC(dc), 1);
        }
        CoreFreeBitmap(&b);
    }
    CoreDeleteObject(red, ZAR_HERE);
}

#ifndef ZAR_CHECKING
// The kernel a host ships exports neither the failure switch nor the
// self-checks: those are the checking build's.
TEST(KernelExports, NoTestOnlyFunctionOutsideTheCheckingBuild)
{
    HMODULE core = GetModuleHandleA("Zarcore.dll");
    ASSERT_NE(core, nullptr);
    for (const char *name : {"CoreTestingFailAllocation", "CoreTestingAllocations", "CoreTestingCheckFailures",
                             "CoreTestingLastCheckFailure", "CoreTestingCheckFailed", "CoreTestingCheckRegion"})
        EXPECT_EQ(GetProcAddress(core, name), nullptr) << name;
}
#endif
