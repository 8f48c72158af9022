// SoftMask storage, sampling and the registry of the host's handles
// (SoftMask.h). Masks may be used from several threads (each handle's
// calls on one), so the registry has a lock of its own.
#include "SoftMask.h"

#include "Lock.h"
#include "PointerTable.h"
#include "VPaint.h"

namespace {

// The table serves as a set of live mask addresses; the int stored with each is just 0.
struct Registry {
    Lock lock;
    PointerTable<int> masks;
};

Registry &R()
{
    static Registry registry;
    return registry;
}

} // namespace

SoftMask *SoftMask::New(LONG left, LONG top, int width, int height)
{
    if (width < 0 || height < 0) return nullptr;
    SoftMask *m = TrackNew(new (std::nothrow) SoftMask(), ZAR_HERE);
    if (!m) return nullptr;
    m->left = left;
    m->top = top;
    m->width = width;
    m->height = height;
    // One byte more, so that an empty mask still has its block.
    m->bits = static_cast<BYTE *>(CoreAllocMemory(DWORD(width) * DWORD(height) + 1, 1, ZAR_HERE));
    // The division finds an overflow without wrapping itself: 65536 x 65536 wraps to 0 in a DWORD,
    // which asks for a one-byte block, but 65536 > 65535 refuses it here. Free then returns
    // whatever was allocated.
    if ((height && DWORD(width) > 0xFFFFFFFEu / DWORD(height)) || !m->bits) {
        Free(m);
        return nullptr;
    }
    return m;
}

SoftMask *SoftMask::Copy(const SoftMask &from)
{
    SoftMask *m = New(from.left, from.top, from.width, from.height);
    if (m) CoreCopyMemory(m->bits, from.bits, DWORD(from.width) * DWORD(from.height));
    return m;
}

void SoftMask::Free(SoftMask *mask)
{
    if (!mask) return;
    // bits is null when New comes here after a failed allocation.
    if (mask->bits) CoreFreeMemory(mask->bits, ZAR_HERE);
    UntrackDelete(mask, ZAR_HERE);
}

BYTE *SoftMask::Sample(LONG x, LONG y, int w, int h) const
{
    BYTE *out = static_cast<BYTE *>(CoreAllocMemory(DWORD(w) * DWORD(h) + 1, 1, ZAR_HERE));
    if (!out) return nullptr;
    for (int j = 0; j < h; ++j) {
        BYTE *row = out + size_t(j) * w;
        // Starting from 255, Weigh leaves the mask value m itself, as (255 * m + 127) / 255 is m.
        for (int i = 0; i < w; ++i) row[i] = 255;
        Weigh(x, y + j, w, row);
    }
    return out;
}

void SoftMask::Weigh(LONG x, LONG y, int n, BYTE *weights) const
{
    if (y < top || y >= top + height) {
        for (int i = 0; i < n; ++i) weights[i] = 0;
        return;
    }
    const BYTE *row = bits + size_t(y - top) * width;
    for (int i = 0; i < n; ++i) {
        const LONG px = x + i;
        const int m = px < left || px >= left + width ? 0 : row[px - left];
        // Adding 127 rounds to the nearest: 150 weighed by 100 gives 15127 / 255 = 59, where plain
        // division gives 58.
        weights[i] = BYTE((weights[i] * m + 127) / 255);
    }
}

bool RegisterMask(SoftMask *mask)
{
    Lock::Held held(R().lock);
    return R().masks.Insert(mask, 0);
}

// The lock ends with the lookup and does not keep the mask alive after the return.
SoftMask *LiveMask(const void *handle)
{
    Lock::Held held(R().lock);
    return R().masks.Find(handle) ? static_cast<SoftMask *>(const_cast<void *>(handle)) : nullptr;
}

bool UnregisterMask(SoftMask *mask)
{
    Lock::Held held(R().lock);
    // Find and Erase stay under one lock, so that no other thread changes the table while slot is
    // in use. The mask itself is not freed here.
    PointerTable<int>::Slot *slot = R().masks.Find(mask);
    if (!slot) return false;
    R().masks.Erase(slot);
    return true;
}
