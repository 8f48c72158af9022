// Device contexts on kernel bitmaps: a memory DC with a DIB section made
// over the bitmap's own section, so drawing lands in the record's pixels and
// several DCs on one bitmap see each other's work at once.
//
// Invariant: every live DC made here has one node in the table's list (its
// DIB section and the object it replaced in the DC); the nodes are tracked
// kernel memory, allocated before the DC is handed out and freed with it.
#include "CoreInternal.h"
#include "../Lock.h"

namespace {

struct DCInfo {
    HDC dc;
    HBITMAP dib;
    HGDIOBJ previous;
    HANDLE section; // the bitmap section the DIB section is made over
    DCInfo *next;
};

// A few DCs live at a time (one per paint context and work surface), so a
// list under a lock is enough.
struct DCTable {
    Lock lock;
    DCInfo *first = nullptr;

    // Unlinks and returns the node of dc, or null.
    DCInfo *Remove(HDC dc)
    {
        Lock::Held held(lock);
        DCInfo **link = &first;
        while (*link && (*link)->dc != dc) link = &(*link)->next;
        DCInfo *found = *link;
        if (found) *link = found->next;
        return found;
    }
    bool Uses(HANDLE section)
    {
        Lock::Held held(lock);
        const DCInfo *node = first;
        while (node && node->section != section) node = node->next;
        return node != nullptr;
    }
    void Add(DCInfo *node)
    {
        Lock::Held held(lock);
        node->next = first;
        first = node;
    }
};

DCTable &Table()
{
    static DCTable table;
    return table;
}

} // namespace

bool core::SectionHasDC(HANDLE section) { return Table().Uses(section); }

HDC WINAPI CoreCreateBitmapDC(const BitmapRecord *record)
{
    if (!core::HasImage(record) || !record->section || core::InjectedFailure()) return nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = record->storedWidth;
    info.header.biHeight = -record->storedHeight; // top-down, as stored
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(record->bitsPerPixel);
    info.header.biCompression = BI_RGB;
    if (record->bitsPerPixel <= 8) {
        info.header.biClrUsed = DWORD(record->colorCount);
        memcpy(info.colors, record->colorTable, sizeof(RGBQUAD) * record->colorCount);
    }
    auto *node = static_cast<DCInfo *>(CoreAllocMemory(1, sizeof(DCInfo), ZAR_HERE));
    if (!node) return nullptr;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits,
                                   record->section, 0);
    HDC dc = dib ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (dib) DeleteObject(dib);
        CoreFreeMemory(node, ZAR_HERE);
        return nullptr;
    }
    *node = {dc, dib, SelectObject(dc, dib), record->section, nullptr};
    core::TrackHandle(CORE_KIND_GDI, dc, ZAR_HERE);
    core::TrackHandle(CORE_KIND_GDI, dib, ZAR_HERE);
    Table().Add(node);
    return dc;
}

int WINAPI CoreDeleteBitmapDC(HDC dc)
{
    if (!dc) return 0;
    DCInfo *found = Table().Remove(dc);
    if (!found) {
        core::CountTrackingError();
        return 0;
    }
    DCInfo info = *found;
    CoreFreeMemory(found, ZAR_HERE);
    SelectObject(dc, info.previous);
    DeleteDC(dc);
    DeleteObject(info.dib);
    core::UntrackHandle(CORE_KIND_GDI, dc);
    core::UntrackHandle(CORE_KIND_GDI, info.dib);
    return 1;
}
