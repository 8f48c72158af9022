// Shared test support: a fixture that proves a test leaves no tracked object
// and no GDI object behind, and small helpers to make target bitmaps.
#ifndef ZAR_TEST_SUPPORT_H
#define ZAR_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Zarcore.h"
#include "RecordVersion.h"
#include "Zarpaint.h"

// Counts of live tracked objects and GDI objects made through the kernel.
struct LeakCounts {
    int objects;
    int gdi;
    int user;           // windows and window DCs made through the kernel
    int trackingErrors; // misuses of the tracking (double track, unknown release)
    int checkFailures;  // failed self-checks of the checking build (CoreTesting.h)
    static LeakCounts Now();
};

// The checking build's failed self-checks (CoreTesting.h), their count and
// the latest; 0 and "" in other builds, whose kernel has no test switches.
int CheckFailures();
const char *LastCheckFailure();
// Whether region is well formed (RegionValidity.h); in the checking build a
// malformed one also counts as a failed self-check, as it does when the
// library hands it out.
bool CheckRegion(HRGN region);

// Text listing every live tracked object (kind, file:line) for messages.
std::string DescribeTracked();

// Fixture: checks at the end of each test that the counts are back where
// they started. Tests create and free their handles inside the test body.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    LeakCounts before_{};
};

// A fixture with a live paint handle (freed before the leak check).
class PaintTest : public LeakCheckedTest {
protected:
    void SetUp() override;
    void TearDown() override;
    PaintHandle *h = nullptr;
};

// A kernel bitmap filled with one colour; freed by the owner with CoreFreeBitmap.
BitmapRecord MakeBitmap(int width, int height, int bits = 24, COLORREF color = 0, int perspective = 1);

// RAII holder for a kernel bitmap.
struct ScopedBitmap {
    BitmapRecord bmp;
    ScopedBitmap(int width, int height, int bits = 24, COLORREF color = 0, int perspective = 1)
        : bmp(MakeBitmap(width, height, bits, color, perspective)) {}
    ~ScopedBitmap() { CoreFreeBitmap(&bmp); }
    BitmapRecord *operator&() { return &bmp; }
    ScopedBitmap(const ScopedBitmap &) = delete;
    ScopedBitmap &operator=(const ScopedBitmap &) = delete;
};

// Peak working set of the process, in bytes: a call that touches more memory
// than it should shows as a rise across it (a bound on work without a clock).
size_t PeakWorkingSet();
// CPU time the calling thread has used (user and kernel), in milliseconds:
// a bound on a call's work that the machine's load does not move.
double ThreadCpuMs();
// One call of the host callback: phase, target kind, changed rectangle.
struct Notice {
    int phase;
    int kind;
    RECT rect;
};

// A PntCallback that appends every call to the std::vector<Notice> given as
// the user data.
int WINAPI RecordNotice(int phase, int kind, const RECT *changed, void *user);

// A DC of the host's own: a memory DC on a 24-bit top-down DIB section
// filled with one colour.
struct HostDC {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    BYTE *bits = nullptr;
    int width, height;
    HostDC(int w, int h, COLORREF color = RGB(255, 255, 255));
    ~HostDC();
    // The pixel at (x, y), after pending GDI drawing is done.
    COLORREF At(int x, int y) const;
    HostDC(const HostDC &) = delete;
    HostDC &operator=(const HostDC &) = delete;
};

// A display's own pattern, pixel (x, y) RGB(x * sx, y * sy, 77), painted in
// before a stroke and read back after it.
struct DisplayPattern {
    int w, h, sx, sy;
    COLORREF At(int x, int y) const { return RGB(x * sx, y * sy, 77); }
    // The display's bitmap, for a DC compatible with screen: a top-down
    // 24-bit DIB section, or a device bitmap (the caller deletes it).
    HBITMAP Bitmap(HDC dc, HDC screen, bool section) const
    {
        if (!section) return CreateCompatibleBitmap(screen, w, h);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    void Paint(HDC dc) const
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixelV(dc, x, y, At(x, y));
    }
    std::vector<COLORREF> Read(HDC dc) const
    {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    }
    // The two displays agree everywhere, and the strokes changed at least
    // `least` pixels of the pattern.
    void ExpectSame(const std::vector<COLORREF> &shown, const std::vector<COLORREF> &reference, int least) const
    {
        int differing = 0, painted = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            differing += shown[i] != reference[i];
            painted += reference[i] != At(int(i % w), int(i / w));
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(painted, least);
    }
};

// While it lives, every free stretch of the address space of at least
// bytes is reserved, so that any allocation needing that much in one piece
// fails (a surface that cannot be made) while small ones still work.
class AddressSpaceSqueeze {
public:
    explicit AddressSpaceSqueeze(size_t bytes);
    ~AddressSpaceSqueeze();
    AddressSpaceSqueeze(const AddressSpaceSqueeze &) = delete;
    AddressSpaceSqueeze &operator=(const AddressSpaceSqueeze &) = delete;

private:
    std::vector<void *> reserved_;
};

// A paint handle's bytes as a host holds them: 12 on x86, 16 on x64.
struct HandleBytes {
    DWORD reserved;
    DWORD tag; // "Pain" while live
    const void *context;
};
static_assert(sizeof(HandleBytes) == (sizeof(void *) == 8 ? 16 : 12), "handle layout");

// Records compared field by field, as a host reads them: on x64 a record
// the test built itself has padding that no one defines.
template <typename R> bool SameRecord(const R &a, const R &b)
{
    bool same = a.size == b.size && a.mask == b.mask;
    RecordTraits<R>::EachField([&](int, auto member) { same = same && a.*member == b.*member; });
    return same;
}

// Rectangles of a region, in GDI's banded order.
std::string RegionRects(HRGN region);
RECT RegionBox(HRGN region);
bool SameRegion(HRGN a, HRGN b);

inline bool operator==(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream &operator<<(std::ostream &out, const RECT &r);

// Reserves every free range of the process's address space while it lives,
// so that an allocation that needs new memory fails, as it does for a host
// that has run out of it (blocks already in the heap's free lists may still
// be handed out). spare bytes are left free in one piece, for a step that
// should get its memory before a later one runs out. Assert only after it
// is gone: the test framework needs memory too.
class AddressSpaceExhausted {
public:
    explicit AddressSpaceExhausted(SIZE_T spare = 0);
    ~AddressSpaceExhausted();
    AddressSpaceExhausted(const AddressSpaceExhausted &) = delete;
    AddressSpaceExhausted &operator=(const AddressSpaceExhausted &) = delete;

private:
    enum { kMaxBlocks = 1 << 14 };
    void **blocks_ = nullptr;
    int count_ = 0;
};

// While it lives, nothing new lands below 4 GiB: every free range there is
// reserved and the heaps' free blocks there are taken, so that the
// library's new objects, bitmaps and surfaces get addresses that a 32-bit
// integer cannot hold (wine, unlike Windows with high-entropy layouts,
// places a 64-bit program's memory low). x64 only.
class LowAddressesTaken {
public:
    LowAddressesTaken();
    ~LowAddressesTaken();
    LowAddressesTaken(const LowAddressesTaken &) = delete;
    LowAddressesTaken &operator=(const LowAddressesTaken &) = delete;
    // A new heap block, CRT block and mapped view all land above 4 GiB.
    bool Holds() const;

private:
    std::vector<void *> reserved_, crtBlocks_, heapBlocks_;
};

// The two notices of one painted piece: before, then after, both of kind
// and with the rectangle r.
void ExpectNotes(const std::vector<Notice> &notes, int kind, RECT r);

// Fixture for one tool's exports: a live handle whose callback records every
// notice in notes, and the tool's record read (mask 0) and set.
template <typename Record, int Group> class ToolTest : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        ASSERT_EQ(V_PntSetCallback(h, RecordNotice, &notes), PNT_SUCCESS);
    }
    void Target(BitmapRecord *b) { ASSERT_EQ(V_PntSetMetrics(h, 0, b, nullptr), PNT_SUCCESS); }
    Record Props()
    {
        Record p = {};
        p.size = sizeof p;
        EXPECT_EQ(V_PntGetProperty(h, Group, &p), PNT_SUCCESS);
        p.mask = 0;
        return p;
    }
    void Set(const Record &p) { ASSERT_EQ(V_PntSetProperty(h, Group, &p), PNT_SUCCESS); }
    void ExpectNotes(int kind, RECT r) { ::ExpectNotes(notes, kind, r); }
    std::vector<Notice> notes;
};

// The tests that run the process out of address space: 2 GiB on x86, but
// 128 TiB on x64, which a test cannot fill (wine itself stops working
// first). There the allocation failures behind them are covered by the
// kernel's injected failures (test_injected_failures) instead.
#define SKIP_UNLESS_ADDRESS_SPACE_CAN_RUN_OUT()                                                          \
    if (sizeof(void *) == 8) GTEST_SKIP() << "x64: the address space cannot be exhausted in a test"

// A path of the build host (/work/...) as wine sees it (Z:\work\...).
std::string WindowsPath(std::string path);

#endif
