// DabPoints — the brush's queue of dab points still to stamp: one batch of a
// segment's walk, held in the brush itself. A dab costs no allocation, no
// free and no tracking call (a host's small dabs are a few pixels); the
// queue's memory comes and goes with the brush, so a stroke never waits on
// it or fails for it.
#ifndef ZAR_DABPOINTS_H
#define ZAR_DABPOINTS_H

#include <windows.h>

struct DabPoints {
    enum { kCapacity = 4096 };

    // Appends a point at the tail; null when the queue is full.
    POINT *Push()
    {
        if (tail == kCapacity) return nullptr;
        POINT *p = &slots[tail++];
        return p;
    }

    POINT *First() { return head < tail ? &slots[head] : nullptr; }
    bool Empty() const { return head == tail; }

    // Takes the first point off (the only one a stroke removes); the slots
    // are used again once the queue is empty.
    void Remove(const POINT *point)
    {
        if (head == tail || point != &slots[head]) return;
        if (++head == tail) Clear();
    }

    void Clear() { head = tail = 0; }

private:
    int head = 0, tail = 0;
    POINT slots[kCapacity];
};

#endif
