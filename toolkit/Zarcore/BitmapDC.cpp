// Device contexts on kernel bitmaps: a memory DC with a DIB section made
// over the bitmap's own section, so drawing lands in the record's pixels and
// several DCs on one bitmap see each other's work at once.
#include <unordered_map>

#include "CoreInternal.h"

namespace {

struct DCInfo {
    HBITMAP dib;
    HGDIOBJ previous;
};

struct DCTable {
    CRITICAL_SECTION lock;
    std::unordered_map<HDC, DCInfo> dcs;
    DCTable() { InitializeCriticalSection(&lock); }
    ~DCTable() { DeleteCriticalSection(&lock); }
};

DCTable &Table()
{
    static DCTable table;
    return table;
}

} // namespace

HDC WINAPI CoreCreateBitmapDC(const BitmapRecord *record)
{
    if (!core::HasImage(record) || !record->section) return nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = record->storedWidth;
    info.header.biHeight = -record->storedHeight; // top-down, as stored
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(record->bitsPerPixel);
    info.header.biCompression = BI_RGB;
    if (record->bitsPerPixel <= 8) {
        info.header.biClrUsed = DWORD(record->colorCount);
        memcpy(info.colours, record->colorTable, sizeof(RGBQUAD) * record->colorCount);
    }
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits,
                                   record->section, 0);
    if (!dib) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(dib);
        return nullptr;
    }
    HGDIOBJ previous = SelectObject(dc, dib);
    core::TrackHandle(CORE_KIND_GDI, dc, ZAR_HERE);
    core::TrackHandle(CORE_KIND_GDI, dib, ZAR_HERE);
    EnterCriticalSection(&Table().lock);
    Table().dcs[dc] = {dib, previous};
    LeaveCriticalSection(&Table().lock);
    return dc;
}

int WINAPI CoreDeleteBitmapDC(HDC dc)
{
    if (!dc) return 0;
    EnterCriticalSection(&Table().lock);
    auto it = Table().dcs.find(dc);
    bool found = it != Table().dcs.end();
    DCInfo info = found ? it->second : DCInfo{};
    if (found) Table().dcs.erase(it);
    LeaveCriticalSection(&Table().lock);
    if (!found) {
        core::CountTrackingError();
        return 0;
    }
    SelectObject(dc, info.previous);
    DeleteDC(dc);
    DeleteObject(info.dib);
    core::UntrackHandle(CORE_KIND_GDI, dc);
    core::UntrackHandle(CORE_KIND_GDI, info.dib);
    return 1;
}
