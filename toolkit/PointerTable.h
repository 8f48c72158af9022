// PointerTable — a pointer-keyed table of the registries every call asks:
// the kernel's object tracking and its live pixel views, and the paint
// library's live contexts. Header only; each DLL compiles its own copy.
//
// Invariant: open addressing with linear probing, at most half full; a null
// key marks an empty slot (null is never stored), and a removal moves back
// the later entries of its probe run, so a probe ends at the first empty
// slot. The slots come from the heap untracked: a table is the tracking's
// own bookkeeping. Not thread-safe: each owner holds its own lock.
#ifndef ZAR_POINTER_TABLE_H
#define ZAR_POINTER_TABLE_H

#include <new>
#include <stddef.h>
#include <stdint.h>

template <typename Value> class PointerTable {
public:
    struct Slot {
        const void *key;
        Value value;
    };

    PointerTable() = default;
    PointerTable(const PointerTable &) = delete;
    PointerTable &operator=(const PointerTable &) = delete;
    ~PointerTable() { delete[] slots_; }

    Slot *Find(const void *key) const
    {
        if (!slots_ || !key) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i];
            if (!slots_[i].key) return nullptr;
        }
    }

    // False when the key is null or there already, or when memory ran out
    // with the table full.
    bool Insert(const void *key, const Value &value)
    {
        if (!key || Find(key)) return false;
        if (2 * (size_ + 1) > capacity_ && !Grow() && size_ + 1 >= capacity_) return false;
        Place(key, value);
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

    void Place(const void *key, const Value &value)
    {
        size_t i = Home(key);
        while (slots_[i].key) i = (i + 1) & mask_;
        slots_[i] = Slot{key, value};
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
            if (old[i].key) Place(old[i].key, old[i].value);
        delete[] old;
        return true;
    }

    Slot *slots_ = nullptr;
    size_t capacity_ = 0, mask_ = 0, size_ = 0;
    int bits_ = 0;
};

#endif
