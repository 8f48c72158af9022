// Device contexts on kernel bitmaps: a memory DC with a DIB section made
// over the bitmap's own section, so drawing lands in the record's pixels and
// several DCs on one bitmap see each other's work at once.
//
// Invariant: every live DC made here has one node in the table's list (its
// DIB section and the object it replaced in the DC); the nodes are tracked
// kernel memory, allocated before the DC is handed out and freed with it.
//
// A deleted DC's DIB section is parked instead of deleted, while its section
// may go back to the section cache: wine maps a section's view for every
// DIB section made over it (0.12-0.14 ms, most of a small work surface's
// cost), and the next bitmap on that section is mostly one of the same size
// (the same tool drawing again). A request with the same header on the same
// section selects the parked DIB section into a new DC (the deleted DC is
// gone, as ever). Parked DIB sections are the kernel's own, untracked, as
// cached sections are: at most one per section, dropped with the section
// (SectionCache.cpp) or when the slots are full.
#include "CoreInternal.h"
#include "../Lock.h"

namespace {

struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

struct DCInfo {
    HDC dc;
    HBITMAP dib;
    HGDIOBJ previous;
    HANDLE section; // the bitmap section the DIB section is made over
    DCInfo *next;
    DibHeader made; // what the DIB section was made with
    bool closed;    // the section was closed while the DC lived
};

struct ParkedDib {
    HBITMAP dib;
    HANDLE section; // null: a free slot
    DibHeader made;
};

const int kParked = 16;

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

    ParkedDib parked[kParked] = {};

    // The parked DIB section of section made with header, taken out of its
    // slot; false when there is none.
    bool Unpark(HANDLE section, const DibHeader &header, ParkedDib *out)
    {
        Lock::Held held(lock);
        for (ParkedDib &p : parked) {
            if (p.section != section || memcmp(&p.made, &header, sizeof header) != 0) continue;
            *out = p;
            p.section = nullptr;
            return true;
        }
        return false;
    }
    // Parks one DIB section in the slot of its section, else in a free one;
    // what it displaces (an older one of the section) goes to *dropped.
    // False when no slot is free.
    bool Park(const ParkedDib &dib, ParkedDib *dropped)
    {
        Lock::Held held(lock);
        ParkedDib *slot = nullptr;
        for (ParkedDib &p : parked)
            if (p.section == dib.section) slot = &p;
        if (slot) *dropped = *slot;
        for (ParkedDib &p : parked)
            if (!slot && !p.section) slot = &p;
        if (!slot) return false;
        *slot = dib;
        return true;
    }
    // The section closes: its parked DIB section is taken out, and the DCs
    // still drawing into it (on their own view) are never parked.
    bool Forget(HANDLE section, ParkedDib *out)
    {
        Lock::Held held(lock);
        for (DCInfo *node = first; node; node = node->next)
            if (node->section == section) node->closed = true;
        for (ParkedDib &p : parked) {
            if (p.section != section) continue;
            *out = p;
            p.section = nullptr;
            return true;
        }
        return false;
    }
};

DCTable &Table()
{
    static DCTable table;
    return table;
}

} // namespace

bool core::SectionHasDC(HANDLE section) { return Table().Uses(section); }

void core::ForgetSection(HANDLE section)
{
    ParkedDib p = {};
    if (Table().Forget(section, &p)) DeleteObject(p.dib);
}

HDC WINAPI CoreCreateBitmapDC(const BitmapRecord *record)
{
    if (!core::HasImage(record) || !record->section || core::InjectedFailure()) return nullptr;
    DibHeader info = {};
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
    ParkedDib parked = {};
    HBITMAP dib = nullptr;
    if (Table().Unpark(record->section, info, &parked)) {
        dib = parked.dib;
    } else {
        void *bits = nullptr;
        dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS, &bits,
                               record->section, 0);
    }
    HDC dc = dib ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (dib) DeleteObject(dib);
        CoreFreeMemory(node, ZAR_HERE);
        return nullptr;
    }
    *node = {dc, dib, SelectObject(dc, dib), record->section, nullptr, info, false};
    core::TrackHandle(CORE_KIND_GDI, node->dc, ZAR_HERE);
    core::TrackHandle(CORE_KIND_GDI, node->dib, ZAR_HERE);
    Table().Add(node);
    return node->dc;
}

int WINAPI CoreDeleteBitmapDC(HDC dc)
{
    if (!dc) return 0;
    DCInfo *found = Table().Remove(dc);
    if (!found) {
        core::CountTrackingError();
        return 0;
    }
    const ParkedDib p = {found->dib, found->section, found->made};
    const bool open = !found->closed;
    SelectObject(dc, found->previous);
    DeleteDC(dc);
    CoreFreeMemory(found, ZAR_HERE);
    core::UntrackHandle(CORE_KIND_GDI, dc);
    core::UntrackHandle(CORE_KIND_GDI, p.dib);
    ParkedDib dropped = {};
    if (!open || !Table().Park(p, &dropped)) DeleteObject(p.dib);
    if (dropped.section) DeleteObject(dropped.dib);
    return 1;
}
