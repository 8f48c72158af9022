// The self-checks of the checking build (CoreTesting.h): the region
// validator in every build, the guard bytes where they exist.
#include "CoreTesting.h"
#include "TestSupport.h"

// These tests read the failure count before and after a step and compare the two, so failures
// counted earlier in the same run do not disturb them. The region validator answers 1 for empty,
// rectangular, combined and null regions and leaves the count alone; a stock brush gives 0, one
// more failure and a message. The guard tests exist only with ZAR_CHECKING and read the count
// after the free.
TEST(Checks, TheRegionValidatorPassesWhatGdiBuildsAndRefusesWhatIsNoRegion)
{
    int before = CoreTestingCheckFailures();
    HRGN empty = CreateRectRgn(0, 0, 0, 0), rect = CreateRectRgn(2, 3, 40, 9), shape = CreateRectRgn(0, 0, 0, 0);
    HRGN a = CreateRectRgn(0, 0, 30, 10), b = CreateRectRgn(10, 5, 50, 40);
    // The two rectangles overlap, so XOR cuts a hole and leaves a region of several rectangles,
    // not a plain box.
    CombineRgn(shape, a, b, RGN_XOR);
    EXPECT_EQ(CoreTestingCheckRegion(empty, ZAR_HERE), 1);
    EXPECT_EQ(CoreTestingCheckRegion(rect, ZAR_HERE), 1);
    EXPECT_EQ(CoreTestingCheckRegion(shape, ZAR_HERE), 1);
    EXPECT_EQ(CoreTestingCheckRegion(nullptr, ZAR_HERE), 1);
    EXPECT_EQ(CoreTestingCheckFailures(), before);
    EXPECT_EQ(CoreTestingCheckRegion(static_cast<HRGN>(GetStockObject(BLACK_BRUSH)), ZAR_HERE), 0);
    EXPECT_EQ(CoreTestingCheckFailures(), before + 1);
    EXPECT_NE(std::string(CoreTestingLastCheckFailure()).find("not a region"), std::string::npos);
    for (HRGN r : {empty, rect, shape, a, b}) DeleteObject(r);
}

#ifdef ZAR_CHECKING
TEST(Checks, AWriteBehindAMemoryBlockIsReportedWhenItIsFreed)
{
    int before = CoreTestingCheckFailures();
    BYTE *block = static_cast<BYTE *>(CoreAllocMemory(10, 1, ZAR_HERE));
    ASSERT_NE(block, nullptr);
    block[9] = 1; // its own last byte: fine
    CoreFreeMemory(block, ZAR_HERE);
    EXPECT_EQ(CoreTestingCheckFailures(), before);
    block = static_cast<BYTE *>(CoreAllocMemory(10, 1, ZAR_HERE));
    // Index 10 is the first byte behind the 10 requested.
    block[10] = 1;
    CoreFreeMemory(block, ZAR_HERE);
    EXPECT_EQ(CoreTestingCheckFailures(), before + 1);
}

TEST(Checks, AWriteBehindTheLastRowOfABitmapIsReportedWhenItIsFreed)
{
    int before = CoreTestingCheckFailures();
    BitmapRecord b = MakeBitmap(5, 3, 24);
    int stride = 0;
    BYTE *bits = CoreGetBits(&b, &stride);
    ASSERT_NE(bits, nullptr);
    // Rows 0 to 2 take stride * 3 bytes, padding included, so this index is the first one behind
    // them.
    bits[stride * 3] = 7;
    CoreFreeBitmap(&b);
    EXPECT_EQ(CoreTestingCheckFailures(), before + 1);
}
#endif
