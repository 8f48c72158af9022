// Records that grow by their size, and the version query: a host that
// fills size as it always has (or never fills it) sees exactly what it saw,
// a record is read and written in no more bytes than its version has, and
// V_PntGetVersion tells what the DLL offers.
#include <cstring>
#include <vector>

#include "RecordVersion.h"
#include "TestSupport.h"

namespace {

// A record placed so that its last byte is the last byte of a page whose
// next page cannot be touched: a read or write past it faults, which the
// library's probes turn into a refusal and anything else into a crash.
struct PageEnd {
    BYTE *base = static_cast<BYTE *>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
    explicit PageEnd() { VirtualAlloc(base, 4096, MEM_COMMIT, PAGE_READWRITE); }
    ~PageEnd() { VirtualFree(base, 0, MEM_RELEASE); }
    void *Last(size_t bytes) { return base + 4096 - bytes; }
};

template <typename R> R Read(PaintHandle *h, int group)
{
    R r;
    std::memset(&r, 0xCD, sizeof r);
    r.size = sizeof r;
    EXPECT_EQ(V_PntGetProperty(h, group, &r), 1);
    return r;
}

// A record of every field changed from its default, in the first version.
template <typename R> R Changed(PaintHandle *h, int group);
template <> PntBrushProps Changed(PaintHandle *h, int group)
{
    PntBrushProps r = Read<PntBrushProps>(h, group);
    r.tipSize = 9, r.spacing = 3, r.density = 50, r.transparency = 7, r.color = RGB(1, 2, 3);
    return r;
}
template <> PntShapeProps Changed(PaintHandle *h, int group)
{
    PntShapeProps r = Read<PntShapeProps>(h, group);
    r.borderWidth = 4, r.borderStyle = PNT_SHAPE_BORDER_DASH, r.cornerWidth = 5, r.transparency = 9;
    return r;
}
template <> PntRegionProps Changed(PaintHandle *h, int group)
{
    PntRegionProps r = Read<PntRegionProps>(h, group);
    r.upperTolerance = RGB(4, 5, 6), r.cornerHeight = 3;
    return r;
}
template <> PntFillProps Changed(PaintHandle *h, int group)
{
    PntFillProps r = Read<PntFillProps>(h, group);
    r.fillColor = RGB(9, 8, 7), r.lowerTolerance = RGB(1, 1, 1), r.transparency = 3;
    return r;
}
template <> PntTextProps Changed(PaintHandle *h, int group)
{
    PntTextProps r = Read<PntTextProps>(h, group);
    r.text = L"Zarp", r.outlineWidth = 2, r.angle = 30;
    return r;
}

using RecordVersionTest = PaintTest;

// Whatever the size field holds, a host's first-version record at the very
// end of its memory is read as version 1: the sizes a host may have left in
// it (0, garbage, a field past the newest version) neither read past it nor change
// what is applied, and a read-back with such a size writes only version 1.
template <typename R> void CheckFirstVersionWhateverTheSize(PaintHandle *h, int group)
{
    const R changed = Changed<R>(h, group);
    ASSERT_EQ(V_PntSetProperty(h, group, &changed), 1);
    const DWORD v1 = SizeOfVersion<R>(1), beyond = SizeOfVersion<R>(kLatestVersion<R>) + 4;
    // What the tool holds, as version 1 shows it.
    const R full = Read<R>(h, group);
    R expected = {};
    std::memcpy(&expected, &full, v1);
    expected.size = v1;
    for (DWORD size : {DWORD(0), v1, beyond, v1 - 4, DWORD(0xCDCDCDCD), DWORD(0xFFFFFFFF)}) {
        PageEnd page;
        R *record = static_cast<R *>(page.Last(v1));
        std::memcpy(record, &changed, v1);
        record->size = size;
        EXPECT_EQ(V_PntSetProperty(h, group, record), 1) << "group " << group << " size " << size;
        std::memset(record, 0xCD, v1);
        record->size = size;
        ASSERT_EQ(V_PntGetProperty(h, group, record), 1) << "group " << group << " size " << size;
        R back = {};
        std::memcpy(&back, record, v1);
        if (group == PntGroupText) reinterpret_cast<PntTextProps &>(back).text = reinterpret_cast<const PntTextProps &>(expected).text;
        EXPECT_TRUE(SameRecord(back, expected)) << "group " << group << " size " << size;
        EXPECT_EQ(back.size, v1);
    }
}

TEST_F(RecordVersionTest, FirstVersionRecordsAreReadAndWrittenAsAlwaysWhateverTheirSizeField)
{
    CheckFirstVersionWhateverTheSize<PntBrushProps>(h, PntGroupBrush);
    CheckFirstVersionWhateverTheSize<PntShapeProps>(h, PntGroupShape);
    CheckFirstVersionWhateverTheSize<PntRegionProps>(h, PntGroupRegion);
    CheckFirstVersionWhateverTheSize<PntFillProps>(h, PntGroupFill);
    CheckFirstVersionWhateverTheSize<PntTextProps>(h, PntGroupText);
}

// The ANSI text pair keeps to the same bytes.
TEST_F(RecordVersionTest, AnsiTextRecordAtTheEndOfMemoryIsReadAndWrittenInItsVersion)
{
    const DWORD v1 = SizeOfVersion<PntTextProps>(1);
    PageEnd page;
    auto *record = static_cast<PntTextProps *>(page.Last(v1));
    std::memset(record, 0, v1);
    record->size = 0xCDCDCDCD;
    record->mask = PNT_TEXT_MASK_TEXT;
    record->text = reinterpret_cast<const wchar_t *>("abc");
    EXPECT_EQ(V_PntSetPropertyA(h, PntGroupText, record), 1);
    std::memset(record, 0xCD, v1);
    record->text = nullptr;
    ASSERT_EQ(V_PntGetPropertyA(h, PntGroupText, record), 1);
    EXPECT_EQ(record->size, v1);
    EXPECT_STREQ(reinterpret_cast<const char *>(record->text), "abc");
    CoreFreeString(const_cast<wchar_t *>(record->text));
}

TEST(RecordVersion, DllReportsItsVersionCapabilitiesAndRecordSizes)
{
    PntVersion v;
    std::memset(&v, 0xCD, sizeof v);
    v.size = PNT_VERSION_SIZE_V1;
    ASSERT_EQ(V_PntGetVersion(&v), 1);
    EXPECT_EQ(v.size, DWORD(PNT_VERSION_SIZE_V1));
    EXPECT_EQ(v.major, DWORD(ZARPAINT_VERSION_MAJOR));
    EXPECT_EQ(v.minor, DWORD(ZARPAINT_VERSION_MINOR));
    EXPECT_EQ(v.patch, DWORD(ZARPAINT_VERSION_PATCH));
    EXPECT_TRUE(v.capabilities & PNT_CAP_RECORD_VERSIONS);
    const DWORD sizes[5] = {PNT_BRUSH_PROPS_SIZE, PNT_SHAPE_PROPS_SIZE, PNT_REGION_PROPS_SIZE, PNT_FILL_PROPS_SIZE,
                            PNT_TEXT_PROPS_SIZE};
    for (int g = 0; g < 5; ++g) EXPECT_EQ(v.recordSize[g], sizes[g]) << "group " << g;
    // Found by name as a host that must also run with an older DLL finds it.
    auto *found = reinterpret_cast<int(WINAPI *)(PntVersion *)>(
        GetProcAddress(GetModuleHandleA("Zarpaint.dll"), "V_PntGetVersion"));
    ASSERT_NE(found, nullptr);
    PntVersion again = {sizeof again};
    EXPECT_EQ(found(&again), 1);
    EXPECT_EQ(again.capabilities, v.capabilities);
}

TEST(RecordVersion, VersionQueryRefusesBadPointersAndUnknownSizesWritingNothing)
{
    EXPECT_EQ(V_PntGetVersion(nullptr), PNT_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_PntGetVersion(reinterpret_cast<PntVersion *>(16)), PNT_ERR_INVALID_PARAMETER);
    for (DWORD size : {DWORD(0), DWORD(20), DWORD(PNT_VERSION_SIZE_V1 - 1), DWORD(PNT_VERSION_SIZE_V1 + 4), DWORD(~0u)}) {
        PntVersion v;
        std::memset(&v, 0xCD, sizeof v);
        v.size = size;
        EXPECT_EQ(V_PntGetVersion(&v), PNT_ERR_INVALID_PARAMETER) << size;
        EXPECT_EQ(v.major, 0xCDCDCDCDu) << size;
    }
    // Exactly the record's bytes, at the very end of memory.
    PageEnd page;
    auto *v = static_cast<PntVersion *>(page.Last(PNT_VERSION_SIZE_V1));
    v->size = PNT_VERSION_SIZE_V1;
    EXPECT_EQ(V_PntGetVersion(v), 1);
    // A record that cannot be written is refused.
    DWORD old;
    VirtualProtect(page.base, 4096, PAGE_READONLY, &old);
    EXPECT_EQ(V_PntGetVersion(v), PNT_ERR_INVALID_PARAMETER);
}

// ---- The version machinery on a record of two versions ------------------
// No public record has a second version yet; this one stands for the first
// that will, with the same traits the library gives its own.

struct TwoVersionProps {
    DWORD size, mask;
    int first;         // version 1, bit 0x1
    BitmapRecord *ptr; // version 1, bit 0x2
    int second;        // version 2, bit 0x4, 0..10 refused outside
};
constexpr DWORD kV1 = offsetof(TwoVersionProps, second);
constexpr FieldMeta kFirst = {1, 0x1, INT_MIN, INT_MAX, RangeRule::Kept, offsetof(TwoVersionProps, first),
                              offsetof(TwoVersionProps, first) + 4};
constexpr FieldMeta kPtr = {1, 0x2, 0, 0, RangeRule::Kept, offsetof(TwoVersionProps, ptr),
                            offsetof(TwoVersionProps, ptr) + sizeof(void *)};
constexpr FieldMeta kSecond = {2, 0x4, 0, 10, RangeRule::Refused, offsetof(TwoVersionProps, second),
                               offsetof(TwoVersionProps, second) + 4};

} // namespace

template <> struct RecordTraits<TwoVersionProps> {
    static constexpr DWORD kSizes[] = {kV1, sizeof(TwoVersionProps)};
    template <typename V> static void EachField(V &&visit)
    {
        visit(1, &TwoVersionProps::first);
        visit(1, &TwoVersionProps::ptr);
        visit(2, &TwoVersionProps::second);
    }
};

namespace {

TEST(RecordVersion, ASecondVersionIsReadOnlyWhenItsSizeIsGiven)
{
    static_assert(WellLaidOut<TwoVersionProps>({kFirst, kPtr, kSecond}), "two versions laid out");
    static_assert(!WellLaidOut<TwoVersionProps>({kFirst, kSecond, kPtr}), "rows out of order are caught");
    static_assert(!WellLaidOut<TwoVersionProps>({{2, 1, 0, 0, RangeRule::Kept, 8, 12}, kPtr, kSecond}),
                  "a second-version field before a first-version one is caught");

    PageEnd page;
    auto *host = static_cast<TwoVersionProps *>(page.Last(sizeof(TwoVersionProps)));
    *host = {sizeof(TwoVersionProps), 0, 5, nullptr, 7};
    RecordIn<TwoVersionProps> in;
    ASSERT_TRUE(ReadRecord(host, in));
    EXPECT_EQ(in.version, 2);
    EXPECT_EQ(in.r.second, 7);
    EXPECT_TRUE(in.Applies(kSecond));
    EXPECT_FALSE(in.Refuses(kSecond, 7));
    EXPECT_TRUE(in.Refuses(kSecond, 11));
    EXPECT_FALSE(in.Refuses(kFirst, INT_MIN));

    // Version 1 at the end of memory: the second field is neither read nor
    // applied, whatever the mask says.
    auto *old = static_cast<TwoVersionProps *>(page.Last(kV1));
    std::memcpy(old, host, kV1);
    old->size = kV1;
    old->mask = 0x4 | 0x1;
    ASSERT_TRUE(ReadRecord(old, in));
    EXPECT_EQ(in.version, 1);
    EXPECT_EQ(in.r.second, 0);
    EXPECT_FALSE(in.Applies(kSecond));
    EXPECT_TRUE(in.Applies(kFirst));
    EXPECT_FALSE(in.Applies(kPtr));

    // Written out: version 1 in its bytes only, version 2 whole, padding zero.
    TwoVersionProps stored = {999, 0, 3, reinterpret_cast<BitmapRecord *>(16), 4};
    CopyRecordOut(old, stored, 1);
    EXPECT_EQ(old->size, kV1);
    EXPECT_EQ(old->first, 3);
    std::vector<BYTE> whole(sizeof(TwoVersionProps), 0xCD);
    CopyRecordOut(whole.data(), stored, 2);
    TwoVersionProps out;
    std::memcpy(&out, whole.data(), sizeof out);
    EXPECT_EQ(out.size, sizeof(TwoVersionProps));
    EXPECT_EQ(out.second, 4);
    if (sizeof(void *) == 8) EXPECT_EQ(whole[12], 0) << "padding before the pointer";

    // A second-version size at the end of a first-version buffer is refused.
    old->size = sizeof(TwoVersionProps);
    EXPECT_FALSE(ReadRecord(old, in));
    EXPECT_EQ(VersionOfSize<TwoVersionProps>(0), 1);
    EXPECT_EQ(VersionOfSize<TwoVersionProps>(sizeof(TwoVersionProps) + 4), 1);
}

} // namespace
