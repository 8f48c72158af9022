// PaintHandle — the record a host holds for one paint context, and the
// registry that says which handles are live.
//
// Invariant: a handle is live while its 12 bytes (16 on x64) are readable,
// its tag is "Pain" and its context is one that V_PntInit allocated and
// V_PntFree has not retired. The registry maps each allocated context to
// the handle record made with it: the only record the library ever frees. A retired context
// stays allocated (and registered, marked Stopped) until the outermost
// export running on it returns, so neither its address nor its record's can
// be handed out again while a call still works on them.
#ifndef ZAR_PAINT_HANDLE_H
#define ZAR_PAINT_HANDLE_H

#include <windows.h>

struct VPaint;

struct PaintHandle {
    DWORD reserved;
    DWORD tag; // kPaintHandleTag while live, 0 once retired
    VPaint *context;
};

const DWORD kPaintHandleTag = 0x6E696150; // "Pain"

// A new handle with its context (defaults, five tools), registered; null
// when memory or a tool could not be made (nothing is left behind).
PaintHandle *CreatePaintHandle();
// The context of a live handle, else null. Nothing but the handle's own
// bytes is read before the registry has vouched for the context.
VPaint *LiveContext(const PaintHandle *h);
// How an export's call on a handle begins (EnterContext).
enum class Entry {
    Invalid, // not a live handle
    Idle,    // the context was idle: the call holds it now
    Nested,  // a call on this thread holds it (the host's callback calls in)
    Busy,    // a call on another thread holds it: refused, nothing touched
};
// Validates h and, for Idle and Nested, claims its context for the calling
// thread (an interlocked test-and-set of VPaint::owner, under the registry's
// lock, so that no context is released between the test and the claim).
Entry EnterContext(const PaintHandle *h, VPaint **ctx);
// Ends a call that EnterContext let in: the outermost gives the context up,
// or releases it when the handle was retired meanwhile (ctx is gone then).
void LeaveContext(VPaint *ctx);
// Ends the handle's life at once: the tag of the record made with the
// context (and of h, a copy of it, where writable) cleared, the context
// marked Stopped. Its memory stays until ReleaseContext.
void RetireContext(PaintHandle *h, VPaint *ctx);
// Frees a retired context, everything it owns and its handle record.
void ReleaseContext(VPaint *ctx);

#endif
