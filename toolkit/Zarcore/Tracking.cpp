// Object tracking. Three tables: objects registered by the library and the
// kernel (kinds 3..7, keyed by pointer), handles made by the Core* wrappers
// (GDI 16, USER 17), and the pixel views the kernel mapped for its bitmaps
// (with their section and size), which tell a live bitmap record from a
// stale or forged one. A region made by a wrapper and then registered as
// kind 3 lives in the first two. Misuse is counted, never ignored.
//
// Every small allocation of the library is registered and unregistered here
// (a brush dab does it four times), so a table allocates nothing per entry
// (PointerTable.h).
#include <initializer_list>

#include "../Lock.h"
#include "../PointerTable.h"
#include "CoreInternal.h"

namespace {

struct Entry {
    int kind;
    int line;
    const wchar_t *file;
};

using Table = PointerTable<Entry>;

struct View {
    HANDLE section;
    size_t bytes;
    DWORD serial;
};

struct Tables {
    Lock lock;
    Table objects;
    Table handles;
    PointerTable<View> views;
    int counts[32] = {};
    int errors = 0;
};

Tables &T()
{
    static Tables tables;
    return tables;
}

struct Locked : Lock::Held {
    Locked() : Lock::Held(T().lock) {}
};

bool ValidKind(int kind) { return kind > 0 && kind < 32; }

} // namespace

namespace core {

void CountTrackingError()
{
    Locked l;
    ++T().errors;
}

void TrackHandle(int kind, const void *handle, int line, const wchar_t *file)
{
    if (!handle) return;
    Locked l;
    if (!T().handles.Insert(handle, Entry{kind, line, file})) {
        ++T().errors;
        return;
    }
    ++T().counts[kind];
}

bool UntrackHandle(int kind, const void *handle)
{
    Locked l;
    Table::Slot *slot = T().handles.Find(handle);
    if (!slot || slot->value.kind != kind) return false;
    T().handles.Erase(slot);
    --T().counts[kind];
    return true;
}

} // namespace core

int WINAPI CoreTrackObject(int kind, const void *object, int line, const wchar_t *file)
{
    Locked l;
    if (!object || !ValidKind(kind) || kind >= CORE_KIND_GDI) {
        ++T().errors;
        return 0;
    }
    if (!T().objects.Insert(object, Entry{kind, line, file})) {
        ++T().errors;
        return 0;
    }
    ++T().counts[kind];
    return 1;
}

int WINAPI CoreUntrackObject(int kind, const void *object, int, const wchar_t *)
{
    Locked l;
    Table::Slot *slot = T().objects.Find(object);
    if (!slot || slot->value.kind != kind) {
        ++T().errors;
        return 0;
    }
    T().objects.Erase(slot);
    --T().counts[kind];
    return 1;
}

int WINAPI CoreTrackedCount(int kind)
{
    Locked l;
    if (kind == CORE_KIND_ALL) return int(T().objects.Size());
    return ValidKind(kind) ? T().counts[kind] : 0;
}

int WINAPI CoreTrackingErrors(void)
{
    Locked l;
    return T().errors;
}

int WINAPI CoreEnumTracked(CoreTrackVisitor visit, void *user)
{
    Locked l;
    int n = 0;
    for (const Table *table : {&T().objects, &T().handles})
        table->ForEach([&](const Table::Slot &slot) {
            if (visit) visit(slot.value.kind, slot.key, slot.value.line, slot.value.file, user);
            ++n;
        });
    return n;
}

namespace core {

bool TrackView(const void *view, HANDLE section, size_t bytes, DWORD serial)
{
    Locked l;
    return T().views.Insert(view, View{section, bytes, serial});
}

void UntrackView(const void *view)
{
    Locked l;
    if (auto *slot = T().views.Find(view)) T().views.Erase(slot);
}

bool IsLiveStorage(const void *view, HANDLE section, DWORD serial, size_t bytes, const void *colorTable)
{
    Locked l;
    auto *slot = T().views.Find(view);
    if (!slot || slot->value.section != section || slot->value.serial != serial || bytes > slot->value.bytes)
        return false;
    if (!colorTable) return true;
    auto *table = T().objects.Find(colorTable);
    return table && table->value.kind == CORE_KIND_ARRAY;
}

} // namespace core

// Regions registered as kind 3 are usually deleted through CoreDeleteObject;
// this lets the wrapper end that registration too.
namespace core {
bool UntrackObjectIfPresent(int kind, const void *object)
{
    Locked l;
    Table::Slot *slot = T().objects.Find(object);
    if (!slot || slot->value.kind != kind) return false;
    T().objects.Erase(slot);
    --T().counts[kind];
    return true;
}
} // namespace core
