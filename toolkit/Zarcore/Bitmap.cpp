// Bitmap lifetime: creation, deep copy, release and fill.
//
// Pixels live in a paging-file section mapped into the process; the device
// contexts of BitmapDC.cpp make DIB sections over the same section, so all
// of them share one set of bytes. Rows are stored top-down as displayed.
#include "CoreInternal.h"
#include "../ToolkitInternal.h"

namespace core {

int AllocateStorage(BitmapRecord *b, int storedWidth, int storedHeight, int line, const wchar_t *file)
{
    if (storedWidth <= 0 || storedHeight <= 0) return 0;
    unsigned long long stride = ((unsigned long long)storedWidth * b->bitsPerPixel + 31) / 32 * 4;
    unsigned long long bytes = stride * (unsigned long long)storedHeight;
    if (bytes == 0 || bytes > 0x40000000ull || InjectedFailure()) return 0;
    HANDLE section = nullptr;
    void *view = nullptr;
    if (!TakeSection(size_t(bytes) + kGuardBytes, &section, &view)) return 0;
    FillGuard(static_cast<BYTE *>(view) + bytes);
    static volatile LONG serials = 0;
    const DWORD serial = DWORD(InterlockedIncrement(&serials));
    if (!TrackView(view, section, size_t(bytes), serial)) {
        GiveBackSection(section, view, size_t(bytes) + kGuardBytes);
        return 0;
    }
    CoreTrackObject(CORE_KIND_ARRAY, view, line, file);
    b->section = section;
    b->storageSerial = serial;
    b->pixels = static_cast<BYTE *>(view);
    b->stride = LONG(stride);
    b->storedWidth = storedWidth;
    b->storedHeight = storedHeight;
    return 1;
}

void ReleaseStorage(BitmapRecord *b)
{
    if (b->pixels) {
        CoreUntrackObject(CORE_KIND_ARRAY, b->pixels, ZAR_HERE);
        UntrackView(b->pixels);
        const size_t bytes = size_t(b->stride) * size_t(b->storedHeight);
        CheckGuard(b->pixels + bytes, "bitmap storage: written past its last row");
        GiveBackSection(b->section, b->pixels, bytes + kGuardBytes);
    } else if (b->section) {
        ForgetSection(b->section);
        CloseHandle(b->section);
    }
    b->pixels = nullptr;
    b->section = nullptr;
    b->storageSerial = 0;
}

// Readable, allocated, its geometry the one its storage was made with (rows
// of the stride the format needs, the displayed size the stored one), and
// its view, section and colour table ones the kernel holds alive.
bool HasImage(const BitmapRecord *b)
{
    if (!b || IsBadReadPtr(b, sizeof(BitmapRecord)) || !(b->flags & CORE_BITMAP_ALLOCATED) || !b->pixels)
        return false;
    const int bits = b->bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (b->storedWidth <= 0 || b->storedHeight <= 0) return false;
    if (CoreDisplayedWidth(b) != b->storedWidth || CoreDisplayedHeight(b) != b->storedHeight) return false;
    const unsigned long long stride = ((unsigned long long)b->storedWidth * bits + 31) / 32 * 4;
    if (static_cast<unsigned long long>(b->stride) != stride) return false;
    if (bits <= 8 && (b->colorCount != (1 << bits) || !b->colorTable)) return false;
    return IsLiveStorage(b->pixels, b->section, b->storageSerial, size_t(stride * b->storedHeight),
                         bits <= 8 ? b->colorTable : nullptr);
}

} // namespace core

int WINAPI CoreIsLiveBitmap(const BitmapRecord *record) { return core::HasImage(record) ? 1 : 0; }

int WINAPI CoreCreateBitmap(BitmapRecord *record, int recordSize, int memoryKind, int width, int height, int bits,
                            int order, const RGBQUAD *colorTable, int viewPerspective, const void *pixels, int)
{
    if (!record || recordSize != CORE_BITMAP_RECORD_SIZE || width <= 0 || height <= 0) return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    if (viewPerspective == 0) viewPerspective = 1;
    if (viewPerspective < 1 || viewPerspective > 8) return 0;
    CoreFreeBitmap(record);

    BitmapRecord b = {};
    b.recordSize = CORE_BITMAP_RECORD_SIZE;
    b.memoryKind = DWORD(memoryKind);
    b.order = DWORD(order);
    b.width = width;
    b.height = height;
    b.bitsPerPixel = bits;
    b.viewPerspective = viewPerspective;
    bool swapped = CORE_SWAPS_AXES(viewPerspective);
    if (!core::AllocateStorage(&b, swapped ? height : width, swapped ? width : height, ZAR_HERE)) return 0;
    if (bits <= 8) {
        int n = 1 << bits;
        b.colorTable = static_cast<RGBQUAD *>(CoreAllocMemory(n, sizeof(RGBQUAD), ZAR_HERE));
        if (!b.colorTable) {
            core::ReleaseStorage(&b);
            return 0;
        }
        b.colorCount = n;
        for (int i = 0; i < n; ++i) {
            if (colorTable) {
                b.colorTable[i] = colorTable[i];
            } else {
                BYTE g = BYTE(i * 255 / (n - 1));
                b.colorTable[i] = {g, g, g, 0};
            }
        }
    }
    if (pixels) memcpy(b.pixels, pixels, size_t(b.stride) * b.storedHeight);
    b.flags = CORE_BITMAP_ALLOCATED;
    memcpy(record, &b, sizeof b); // with its zeroed padding (x64)
    return 1;
}

int WINAPI CoreCopyBitmap(BitmapRecord *dst, const BitmapRecord *src, int recordSize)
{
    if (!dst || !core::HasImage(src) || recordSize != CORE_BITMAP_RECORD_SIZE || dst == src) return 0;
    GdiFlush();
    BitmapRecord copy = {};
    if (!CoreCreateBitmap(&copy, recordSize, int(src->memoryKind), src->width, src->height, src->bitsPerPixel,
                          int(src->order), src->colorTable, src->viewPerspective, src->pixels, 0))
        return 0;
    if (src->region) {
        copy.region = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
        if (copy.region) CombineRgn(copy.region, src->region, nullptr, RGN_COPY);
    }
    CoreFreeBitmap(dst);
    memcpy(dst, &copy, sizeof copy);
    return 1;
}

int WINAPI CoreFreeBitmap(BitmapRecord *record)
{
    if (!record) return 0;
    // A stale copy of a freed record names a view that is gone (or mapped
    // anew for another bitmap): only the record is cleared.
    if ((record->flags & CORE_BITMAP_ALLOCATED) && core::IsLiveStorage(record->pixels, record->section, record->storageSerial, 0, nullptr)) {
        core::ReleaseStorage(record);
        if (record->colorTable) CoreFreeMemory(record->colorTable, ZAR_HERE);
        if (record->region) CoreDeleteObject(record->region, ZAR_HERE);
    }
    memset(record, 0, sizeof(*record));
    return 1;
}

// Fills columns [x0, x1) of one row with colour.
static void FillSpan(BitmapRecord *b, int row, int x0, int x1, COLORREF color, const BYTE *pattern)
{
    BYTE *p = core::Row(b, row);
    switch (b->bitsPerPixel) {
    case 24:
        memcpy(p + x0 * 3, pattern, size_t(x1 - x0) * 3);
        break;
    case 32:
        memcpy(p + x0 * 4, pattern, size_t(x1 - x0) * 4);
        break;
    case 16:
        memcpy(p + x0 * 2, pattern, size_t(x1 - x0) * 2);
        break;
    case 8:
        memset(p + x0, pattern[0], size_t(x1 - x0));
        break;
    default:
        for (int x = x0; x < x1; ++x) core::WritePixel(b, row, x, color);
    }
}

int WINAPI CoreFillBitmap(BitmapRecord *record, COLORREF color)
{
    if (!core::HasImage(record)) return 0;
    int w = record->storedWidth, h = record->storedHeight;
    // The attached region's rectangles are read before any pixel changes: a
    // region that cannot be read (or whose rectangles find no memory) fails
    // the fill and leaves the bitmap as it was.
    tk::Buffer<BYTE> rectStorage;
    const RECT *r = nullptr;
    DWORD count = 0;
    if (record->region && !tk::ReadRegionRects(record->region, rectStorage, &r, &count)) return 0;
    // One row of the colour, copied into every span.
    tk::Buffer<BYTE> pattern(size_t(w) * 4 + 4);
    if (!pattern.Data()) return 0;
    {
        BitmapRecord probe = *record;
        probe.pixels = pattern.Data();
        probe.stride = LONG(pattern.Size());
        probe.storedHeight = 1;
        int n = record->bitsPerPixel >= 8 ? w : 1;
        for (int x = 0; x < n; ++x) core::WritePixel(&probe, 0, x, color);
    }
    GdiFlush();
    if (!record->region) {
        for (int y = 0; y < h; ++y) FillSpan(record, y, 0, w, color, pattern.Data());
        return 1;
    }
    for (DWORD i = 0; i < count; ++i) {
        int x0 = r[i].left < 0 ? 0 : r[i].left, x1 = r[i].right > w ? w : r[i].right;
        int y0 = r[i].top < 0 ? 0 : r[i].top, y1 = r[i].bottom > h ? h : r[i].bottom;
        if (x0 >= x1) continue;
        for (int y = y0; y < y1; ++y) FillSpan(record, y, x0, x1, color, pattern.Data());
    }
    return 1;
}
