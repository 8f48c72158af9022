/*
 * Holds the shared fixtures and helpers of the tests: leak accounting, bitmaps and DCs to paint
 * on, text forms of regions and rectangles, and ways to shape the address space. The fixtures take
 * a snapshot of the core's counters before each test and compare it after, so setup and teardown
 * must nest around whatever the test creates. The address space classes take memory in their
 * constructors and give it back in their destructors, so their effect lasts as long as the object
 * lives. They get their bookkeeping storage first, because allocating may fail or disturb the
 * layout once the space is taken.
 */
#include "TestSupport.h"

#include <psapi.h>
#include <stdlib.h>

#include "CoreTesting.h"
#include "RegionValidity.h"

#include <sstream>
#include <vector>

LeakCounts LeakCounts::Now()
{
    return {CoreTrackedCount(CORE_KIND_ALL), CoreTrackedCount(CORE_KIND_GDI), CoreTrackedCount(CORE_KIND_USER),
            CoreTrackingErrors(), CheckFailures()};
}

#ifdef ZAR_CHECKING
int CheckFailures() { return CoreTestingCheckFailures(); }
const char *LastCheckFailure() { return CoreTestingLastCheckFailure(); }
bool CheckRegion(HRGN region) { return CoreTestingCheckRegion(region, ZAR_HERE) == 1; }
#else
// Without ZAR_CHECKING the count stays 0, so the checkFailures comparison in TearDown holds
// trivially.
int CheckFailures() { return 0; }
const char *LastCheckFailure() { return ""; }
// A null region passes here without being inspected.
bool CheckRegion(HRGN region) { return !region || !RegionFault(region); }
#endif

static void WINAPI Describe(int kind, const void *object, int line, const wchar_t *file, void *user)
{
    auto *out = static_cast<std::ostringstream *>(user);
    // Each wide character is narrowed on its own, so only plain ASCII paths come out readable.
    std::wstring w = file ? file : L"?";
    *out << "  kind " << kind << " " << object << " at " << std::string(w.begin(), w.end()) << ":" << line
         << "\n";
}

std::string DescribeTracked()
{
    std::ostringstream out;
    CoreEnumTracked(Describe, &out);
    return out.str();
}

void LeakCheckedTest::SetUp() { before_ = LeakCounts::Now(); }

void LeakCheckedTest::TearDown()
{
    LeakCounts after = LeakCounts::Now();
    // Equality is required, so a test that releases more than it created fails too. The streamed
    // description is built only when the comparison fails.
    EXPECT_EQ(after.objects, before_.objects) << "tracked objects left behind:\n" << DescribeTracked();
    EXPECT_EQ(after.gdi, before_.gdi) << "GDI objects left behind:\n" << DescribeTracked();
    EXPECT_EQ(after.user, before_.user) << "windows or window DCs left behind:\n" << DescribeTracked();
    EXPECT_EQ(after.trackingErrors, before_.trackingErrors) << "objects released that were not tracked";
    EXPECT_EQ(after.checkFailures, before_.checkFailures) << "self-check failed: " << LastCheckFailure();
}

void PaintTest::SetUp()
{
    // The base takes its snapshot first; taken after V_PntInit, it would count the handle's own
    // objects as already there.
    LeakCheckedTest::SetUp();
    ASSERT_EQ(V_PntInit(&h), PNT_SUCCESS);
}

void PaintTest::TearDown()
{
    // h is null when the test has already freed and cleared it. The base comparison comes last, or
    // what h still owns would count as left behind.
    if (h) {
        EXPECT_EQ(V_PntFree(h), PNT_SUCCESS);
    }
    h = nullptr;
    LeakCheckedTest::TearDown();
}

BitmapRecord MakeBitmap(int width, int height, int bits, COLORREF color, int perspective)
{
    BitmapRecord bmp = {};
    RGBQUAD table[256] = {};
    const RGBQUAD *colors = nullptr;
    if (bits <= 8) {
        int n = 1 << bits;
        for (int i = 0; i < n; ++i) {
            // An even gray ramp from black to white: with 4 bits n is 16 and entry 3 becomes 3 *
            // 255 / 15 = 51. bits must be at least 1, as n - 1 is the divisor.
            BYTE g = BYTE(i * 255 / (n - 1));
            table[i] = {g, g, g, 0};
        }
        colors = table;
    }
    CoreCreateBitmap(&bmp, CORE_BITMAP_RECORD_SIZE, 1, width, height, bits, 1, colors, perspective, nullptr, 0);
    CoreFillBitmap(&bmp, color);
    return bmp;
}

int WINAPI RecordNotice(int phase, int kind, const RECT *changed, void *user)
{
    // The rectangle is copied, so the record outlives the callback; user must point to a
    // std::vector<Notice>.
    static_cast<std::vector<Notice> *>(user)->push_back({phase, kind, *changed});
    return 1;
}

void ExpectNotes(const std::vector<Notice> &notes, int kind, RECT r)
{
    // ASSERT leaves the function here, so the indexing below never runs past a shorter list.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].phase, PNT_NOTIFY_BEFORE);
    EXPECT_EQ(notes[1].phase, PNT_NOTIFY_AFTER);
    for (const Notice &n : notes) {
        EXPECT_EQ(n.kind, kind);
        EXPECT_EQ(n.rect, r);
    }
}

HostDC::HostDC(int w, int h, COLORREF color) : width(w), height(h)
{
    BITMAPINFO info = {};
    // The negative height makes the DIB top-down, so that row 0 is the first in memory, as At
    // expects.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(color);
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    GdiFlush();
}

HostDC::~HostDC()
{
    // GDI won't delete a bitmap still selected into a DC, so the old one goes back first. Deleting
    // the bitmap also frees the memory behind bits.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

COLORREF HostDC::At(int x, int y) const
{
    // GDI may batch drawing calls; the flush makes their pixels visible in bits before the direct
    // read.
    GdiFlush();
    // Rows are padded to 4 bytes: a width of 5 takes 15 bytes, rounded up to 16. Pixels are stored
    // blue, green, red. x and y must lie inside the bitmap.
    const BYTE *p = bits + size_t(y) * ((width * 3 + 3) & ~3) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

std::string RegionRects(HRGN region)
{
    if (!region) return "(null)";
    // The first call only asks for the size, header included. An empty region has nCount 0 and
    // gives an empty string, distinct from "(null)".
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> buffer(size);
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    GetRegionData(region, size, data);
    std::ostringstream out;
    auto *r = reinterpret_cast<RECT *>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        out << (i ? " " : "") << "(" << r[i].left << "," << r[i].top << "," << r[i].right << "," << r[i].bottom
            << ")";
    return out.str();
}

RECT RegionBox(HRGN region)
{
    RECT r = {};
    if (region) GetRgnBox(region, &r);
    return r;
}

// Two null handles do not count as the same region.
bool SameRegion(HRGN a, HRGN b) { return a && b && EqualRgn(a, b); }

std::ostream &operator<<(std::ostream &out, const RECT &r)
{
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

// Reserves free stretches in blocks of halving size, from the size of the
// whole user address space (2 GiB on x86, 128 TiB on x64) down to smallest,
// then of exactly smallest, into blocks[count..capacity): afterwards no free
// stretch of smallest bytes is left, unless capacity ran out.
static void ReserveFreeStretches(SIZE_T smallest, void **blocks, int capacity, int &count)
{
    // Half the user address space: 64 TiB on x64, 1 GiB on x86.
    const SIZE_T largest = SIZE_T(1) << (sizeof(void *) == 8 ? 46 : 30);
    for (SIZE_T size = largest;; size /= 2) {
        // Clamping makes the last pass use exactly smallest even when halving would skip it: for
        // 100000, 131072 is followed by 100000, not 65536.
        if (size < smallest) size = smallest;
        while (count < capacity) {
            void *block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
            if (!block) break;
            blocks[count++] = block;
        }
        if (size == smallest) return;
    }
}

AddressSpaceExhausted::AddressSpaceExhausted(SIZE_T spare)
{
    blocks_ = new void *[kMaxBlocks];
    // The spare stretch is held during the filling and released after it, so one free run of that
    // size remains.
    void *kept = spare ? VirtualAlloc(nullptr, spare, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
    ReserveFreeStretches(0x10000, blocks_, kMaxBlocks, count_);
    if (kept) VirtualFree(kept, 0, MEM_RELEASE);
}

AddressSpaceExhausted::~AddressSpaceExhausted()
{
    while (count_ > 0) VirtualFree(blocks_[--count_], 0, MEM_RELEASE);
    delete[] blocks_;
}

namespace {
const unsigned long long kFourGiB = 1ull << 32;
bool Low(const void *p) { return ULONG_PTR(p) < kFourGiB; }
} // namespace

LowAddressesTaken::LowAddressesTaken()
{
    if (sizeof(void *) == 4) return; // all of x86 is low
    // Reserved up front so that push_back never reallocates while the low addresses are being
    // taken.
    reserved_.reserve(1 << 12);
    crtBlocks_.reserve(1 << 20);
    heapBlocks_.reserve(1 << 20);
    MEMORY_BASIC_INFORMATION m;
    for (unsigned long long p = 0x10000; p < kFourGiB; p = ULONG_PTR(m.BaseAddress) + m.RegionSize) {
        if (!VirtualQuery(reinterpret_cast<void *>(p), &m, sizeof m)) break;
        if (m.State != MEM_FREE) continue;
        // Reservations start on 64 KiB boundaries, and VirtualAlloc rounds an address down, which
        // could hit the occupied region before. Rounding up turns 0x12000 into 0x20000.
        const unsigned long long begin = (ULONG_PTR(m.BaseAddress) + 0xFFFF) & ~0xFFFFull;
        unsigned long long end = ULONG_PTR(m.BaseAddress) + m.RegionSize;
        if (end > kFourGiB) end = kFourGiB;
        if (end <= begin || reserved_.size() == reserved_.capacity()) continue;
        if (void *r = VirtualAlloc(reinterpret_cast<void *>(ULONG_PTR(begin)), SIZE_T(end - begin), MEM_RESERVE,
                                   PAGE_NOACCESS))
            reserved_.push_back(r);
    }
    // What the heaps still have free below 4 GiB, down to their smallest
    // blocks; the first block that comes from above goes back.
    for (size_t size = 1 << 16; size >= 16; size /= 4) {
        while (crtBlocks_.size() < crtBlocks_.capacity()) {
            void *b = malloc(size);
            if (!b) break;
            if (!Low(b)) {
                free(b);
                break;
            }
            crtBlocks_.push_back(b);
        }
        while (heapBlocks_.size() < heapBlocks_.capacity()) {
            void *b = HeapAlloc(GetProcessHeap(), 0, size);
            if (!b) break;
            if (!Low(b)) {
                HeapFree(GetProcessHeap(), 0, b);
                break;
            }
            heapBlocks_.push_back(b);
        }
    }
}

LowAddressesTaken::~LowAddressesTaken()
{
    for (void *b : heapBlocks_) HeapFree(GetProcessHeap(), 0, b);
    for (void *b : crtBlocks_) free(b);
    for (void *r : reserved_) VirtualFree(r, 0, MEM_RELEASE);
}

bool LowAddressesTaken::Holds() const
{
    // Probes all three sources of memory; a failed allocation counts as not holding. In a 32-bit
    // process every pointer is low, so the result is false there.
    void *crt = malloc(16), *heap = HeapAlloc(GetProcessHeap(), 0, 16);
    void *view = VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    const bool high = crt && heap && view && !Low(crt) && !Low(heap) && !Low(view);
    free(crt);
    if (heap) HeapFree(GetProcessHeap(), 0, heap);
    if (view) VirtualFree(view, 0, MEM_RELEASE);
    return high;
}

size_t PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    // The peak covers the whole life of the process and never falls; 0 means the query failed.
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) ? counters.PeakWorkingSetSize : 0;
}

AddressSpaceSqueeze::AddressSpaceSqueeze(size_t bytes)
{
    // What remains free are stretches shorter than bytes.
    reserved_.resize(1 << 14);
    int count = 0;
    ReserveFreeStretches(bytes, reserved_.data(), int(reserved_.size()), count);
    // Drops the unused null slots; shrinking a vector does not reallocate.
    reserved_.resize(count);
}

AddressSpaceSqueeze::~AddressSpaceSqueeze()
{
    for (void *block : reserved_) VirtualFree(block, 0, MEM_RELEASE);
}

std::string WindowsPath(std::string path)
{
    // Wine maps the Unix root to Z: by default, so "/tmp/a" becomes "Z:\tmp\a"; other paths only
    // get their slashes turned.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char &c : path)
        if (c == '/') c = '\\';
    return path;
}

double ThreadCpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    // FILETIME counts units of 100 ns, 10000 to the millisecond: 25000 units give 2.5.
    auto ms = [](const FILETIME &t) { return ((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}
