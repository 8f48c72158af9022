// The registry of live paint contexts (see PaintHandle.h). Different handles
// may be used from different threads, so the registry has a lock of its own.
#include "PaintHandle.h"

#include "Lock.h"
#include "PointerTable.h"
#include "Probe.h"
#include "VPaint.h"

namespace {

struct Registry {
    Lock lock;
    PointerTable<PaintHandle *> contexts; // context -> the record made with it
};

Registry &R()
{
    // Built on the first call; C++ makes that initialization happen once even when several threads
    // arrive together.
    static Registry registry;
    return registry;
}

struct Locked : Lock::Held {
    Locked() : Lock::Held(R().lock) {}
};

} // namespace

PaintHandle *CreatePaintHandle()
{
    // The tag starts at 0, so LiveContext refuses this record until the last step below sets it.
    PaintHandle *h = TrackNew(new (std::nothrow) PaintHandle{0, 0, nullptr}, ZAR_HERE);
    if (!h) return nullptr;
    VPaint *ctx = TrackNew(new (std::nothrow) VPaint(), ZAR_HERE);
    bool registered = false;
    if (ctx && ctx->Init()) {
        Locked l;
        registered = R().contexts.Insert(ctx, h);
    }
    // Reached by a null context, a failed Init or a failed Insert; only the first leaves ctx null.
    if (!registered) {
        if (ctx) ctx->Reset();
        UntrackDelete(ctx, ZAR_HERE);
        UntrackDelete(h, ZAR_HERE);
        return nullptr;
    }
    h->context = ctx;
    h->tag = kPaintHandleTag;
    return h;
}

VPaint *LiveContext(const PaintHandle *h)
{
    if (!IsReadable(h, sizeof(PaintHandle)) || h->tag != kPaintHandleTag) return nullptr;
    VPaint *ctx = h->context;
    Locked l;
    // Find uses ctx merely as a key, and the short circuit keeps Stopped from touching a pointer
    // the registry does not hold.
    return R().contexts.Find(ctx) && !ctx->Stopped() ? ctx : nullptr;
}

Entry EnterContext(const PaintHandle *h, VPaint **ctx)
{
    if (!IsReadable(h, sizeof(PaintHandle)) || h->tag != kPaintHandleTag) return Entry::Invalid;
    VPaint *c = h->context;
    const LONG self = LONG(GetCurrentThreadId());
    Locked l;
    if (!R().contexts.Find(c) || c->Stopped()) return Entry::Invalid;
    const LONG holder = InterlockedCompareExchange(&c->owner, self, 0);
    if (holder != 0 && holder != self) return Entry::Busy;
    ++c->busy;
    *ctx = c;
    return holder == 0 ? Entry::Idle : Entry::Nested;
}

void LeaveContext(VPaint *ctx)
{
    if (--ctx->busy > 0) return;
    // Once retired, no other thread is let in any more (EnterContext tests
    // Stopped under the lock), so the context is this thread's to free.
    if (ctx->Stopped()) ReleaseContext(ctx);
    else InterlockedExchange(&ctx->owner, 0);
}

void RetireContext(PaintHandle *h, VPaint *ctx)
{
    Locked l;
    auto *slot = R().contexts.Find(ctx);
    if (!slot) return;
    slot->value->tag = 0;
    // h may be a caller's copy of the record, so its own tag needs clearing too.
    if (h != slot->value && IsWritable(h, sizeof(PaintHandle))) h->tag = 0;
    ctx->releasePending = true;
}

void ReleaseContext(VPaint *ctx)
{
    PaintHandle *h = nullptr;
    {
        Locked l;
        auto *slot = R().contexts.Find(ctx);
        if (!slot) return;
        h = slot->value;
        // Erasing under the lock makes a second release return early, and the teardown then runs
        // without holding it.
        R().contexts.Erase(slot);
    }
    ctx->Reset();
    UntrackDelete(ctx, ZAR_HERE);
    h->context = nullptr;
    UntrackDelete(h, ZAR_HERE);
}
