// Object tracking. Two tables: objects registered by the library and the
// kernel (kinds 3..7, keyed by pointer), and handles made by the Core*
// wrappers (GDI 16, USER 17). A region made by a wrapper and then registered
// as kind 3 lives in both. Misuse is counted, never ignored.
//
// Every small allocation of the library is registered and unregistered here
// (a brush dab does it four times), so a table allocates nothing per entry:
// open addressing with linear probing, at most half full, entries moved
// back on removal so that a probe ends at the first empty slot.
#include <initializer_list>
#include <new>
#include <stdint.h>

#include "CoreInternal.h"

namespace {

struct Entry {
    int kind;
    int line;
    const wchar_t *file;
};

// Pointer-keyed table; a null key marks an empty slot (null is never
// registered).
class PointerTable {
public:
    struct Slot {
        const void *key;
        Entry entry;
    };

    ~PointerTable() { delete[] slots_; }

    Slot *Find(const void *key) const
    {
        if (!slots_) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i];
            if (!slots_[i].key) return nullptr;
        }
    }

    // False when the key is there already, or when memory ran out with the
    // table full.
    bool Insert(const void *key, const Entry &entry)
    {
        if (Find(key)) return false;
        if (2 * (size_ + 1) > capacity_ && !Grow() && size_ + 1 >= capacity_) return false;
        Place(key, entry);
        ++size_;
        return true;
    }

    // Empties the slot, then moves back every later entry of the probe run
    // that may no longer be found past the gap.
    void Erase(Slot *slot)
    {
        size_t gap = size_t(slot - slots_);
        for (size_t j = (gap + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].key);
            // The entry at j stays when its home lies cyclically in (gap, j].
            const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
            if (stays) continue;
            slots_[gap] = slots_[j];
            gap = j;
        }
        slots_[gap].key = nullptr;
        --size_;
    }

    size_t Size() const { return size_; }

    template <typename Visit> void ForEach(Visit visit) const
    {
        for (size_t i = 0; i < capacity_; ++i)
            if (slots_[i].key) visit(slots_[i]);
    }

private:
    size_t Home(const void *key) const
    {
        // Fibonacci hashing of the pointer: the high bits of the product.
        const uint32_t h = uint32_t(uintptr_t(key) ^ (uint64_t(uintptr_t(key)) >> 32)) * 2654435769u;
        return size_t(h >> (32 - bits_)) & mask_;
    }

    void Place(const void *key, const Entry &entry)
    {
        size_t i = Home(key);
        while (slots_[i].key) i = (i + 1) & mask_;
        slots_[i] = Slot{key, entry};
    }

    // Doubles the table (256 slots at first); false when memory ran out.
    bool Grow()
    {
        const int bits = slots_ ? bits_ + 1 : 8;
        const size_t capacity = size_t(1) << bits;
        Slot *bigger = new (std::nothrow) Slot[capacity]();
        if (!bigger) return false;
        Slot *old = slots_;
        const size_t oldCapacity = capacity_;
        slots_ = bigger;
        capacity_ = capacity;
        mask_ = capacity - 1;
        bits_ = bits;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key) Place(old[i].key, old[i].entry);
        delete[] old;
        return true;
    }

    Slot *slots_ = nullptr;
    size_t capacity_ = 0, mask_ = 0, size_ = 0;
    int bits_ = 0;
};

struct Tables {
    CRITICAL_SECTION lock;
    PointerTable objects;
    PointerTable handles;
    int counts[32] = {};
    int errors = 0;
    Tables() { InitializeCriticalSection(&lock); }
    ~Tables() { DeleteCriticalSection(&lock); }
};

Tables &T()
{
    static Tables tables;
    return tables;
}

struct Locked {
    Locked() { EnterCriticalSection(&T().lock); }
    ~Locked() { LeaveCriticalSection(&T().lock); }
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
    PointerTable::Slot *slot = T().handles.Find(handle);
    if (!slot || slot->entry.kind != kind) return false;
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
    PointerTable::Slot *slot = T().objects.Find(object);
    if (!slot || slot->entry.kind != kind) {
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
    for (const PointerTable *table : {&T().objects, &T().handles})
        table->ForEach([&](const PointerTable::Slot &slot) {
            if (visit) visit(slot.entry.kind, slot.key, slot.entry.line, slot.entry.file, user);
            ++n;
        });
    return n;
}

// Regions registered as kind 3 are usually deleted through CoreDeleteObject;
// this lets the wrapper end that registration too.
namespace core {
bool UntrackObjectIfPresent(int kind, const void *object)
{
    Locked l;
    PointerTable::Slot *slot = T().objects.Find(object);
    if (!slot || slot->entry.kind != kind) return false;
    T().objects.Erase(slot);
    --T().counts[kind];
    return true;
}
} // namespace core
