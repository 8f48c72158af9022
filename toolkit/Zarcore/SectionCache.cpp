// Paging-file sections kept for reuse by the next bitmap of about the same
// size (CoreInternal.h says why).
//
// Invariant: every cached entry is a section no bitmap and no DC uses, with
// its whole view mapped; capacity is the size it was made with, a power of
// two of at least 64 KiB, so a request finds its entry by capacity alone.
// At most kEntries entries and kBudget bytes are kept; sections above
// kLargest are never kept (they are rare, and large to hold on to).
#include "CoreInternal.h"
#include "../Lock.h"

namespace {

const size_t kGranule = 64 * 1024;
const size_t kLargest = 8 * 1024 * 1024;
const size_t kBudget = 32 * 1024 * 1024;
const int kEntries = 16;

struct Entry {
    HANDLE section;
    void *view;
    size_t capacity;
};

struct Cache {
    Lock lock;
    Entry entries[kEntries] = {};
    int count = 0;
    size_t held = 0;
};

Cache &C()
{
    static Cache cache;
    return cache;
}

struct Locked : Lock::Held {
    Locked() : Lock::Held(C().lock) {}
};

// The size a section for bytes is made with: cached sizes are rounded up to
// a power of two so that sizes near each other share entries; larger ones
// are made as asked.
size_t Capacity(size_t bytes)
{
    if (bytes > kLargest) return bytes;
    size_t c = kGranule;
    while (c < bytes) c *= 2;
    return c;
}

void Release(HANDLE section, void *view)
{
    core::ForgetSection(section);
    UnmapViewOfFile(view);
    CloseHandle(section);
}

} // namespace

namespace core {

bool TakeSection(size_t bytes, HANDLE *section, void **view)
{
    const size_t capacity = Capacity(bytes);
    {
        Locked l;
        Cache &c = C();
        // The most recently kept first: its pages are the likeliest in cache.
        for (int i = c.count - 1; i >= 0; --i) {
            if (c.entries[i].capacity != capacity) continue;
            *section = c.entries[i].section;
            *view = c.entries[i].view;
            c.held -= capacity;
            c.entries[i] = c.entries[--c.count];
            // A new mapping starts zeroed; a reused one is made so.
            memset(*view, 0, bytes);
            return true;
        }
    }
    HANDLE made = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(capacity), nullptr);
    if (!made) return false;
    void *mapped = MapViewOfFile(made, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!mapped) {
        CloseHandle(made);
        return false;
    }
    *section = made;
    *view = mapped;
    return true;
}

void GiveBackSection(HANDLE section, void *view, size_t bytes)
{
    const size_t capacity = Capacity(bytes);
    // A DC still open on the freed bitmap keeps drawing into its pixels.
    if (capacity <= kLargest && !SectionHasDC(section)) {
        Locked l;
        Cache &c = C();
        if (c.count < kEntries && c.held + capacity <= kBudget) {
            c.entries[c.count++] = {section, view, capacity};
            c.held += capacity;
            return;
        }
    }
    Release(section, view);
}

void ReleaseCachedSections()
{
    Locked l;
    Cache &c = C();
    while (c.count > 0) {
        --c.count;
        Release(c.entries[c.count].section, c.entries[c.count].view);
    }
    c.held = 0;
}

} // namespace core

void WINAPI CoreReleaseCaches(void) { core::ReleaseCachedSections(); }
