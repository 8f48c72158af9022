// FloatControl — the floating-point mode every export computes in.
//
// On x86 the platform's own arithmetic (GDI's path flattening and widening,
// among others) runs on the x87 unit, whose precision is the calling
// thread's: 64-bit mantissas on a mingw host's main thread, 53 bits on
// Windows' other threads and in Visual C++ hosts. The same calls then gave
// different borders. So an export pins 53-bit precision (what x64 computes
// in SSE2) and rounding to nearest for its duration, and gives the host's
// own control word back, also around the host's callback. The library's
// own code is compiled for SSE2 and does not depend on it.
#ifndef ZAR_FLOAT_CONTROL_H
#define ZAR_FLOAT_CONTROL_H

#include <float.h>

#if defined(_M_IX86) || defined(__i386__)
const unsigned kPinnedFloatMask = _MCW_PC | _MCW_RC;
#else
const unsigned kPinnedFloatMask = _MCW_RC; // no x87 precision to set
#endif
const unsigned kPinnedFloatControl = _PC_53 | _RC_NEAR;

// The calling thread's control word, as far as the library sets it.
inline unsigned CurrentFloatControl() { return _controlfp(0, 0) & kPinnedFloatMask; }
inline void SetFloatControl(unsigned word) { _controlfp(word & kPinnedFloatMask, kPinnedFloatMask); }

// The library's mode while it lives; the thread's earlier word after.
class PinnedFloatControl {
public:
    PinnedFloatControl() : saved_(CurrentFloatControl())
    {
        if (saved_ != (kPinnedFloatControl & kPinnedFloatMask)) SetFloatControl(kPinnedFloatControl);
    }
    ~PinnedFloatControl()
    {
        if (saved_ != (kPinnedFloatControl & kPinnedFloatMask)) SetFloatControl(saved_);
    }
    unsigned Saved() const { return saved_; }
    PinnedFloatControl(const PinnedFloatControl &) = delete;
    PinnedFloatControl &operator=(const PinnedFloatControl &) = delete;

private:
    unsigned saved_;
};

// The host's word while it lives (around the host's callback), then the
// library's again.
class HostFloatControl {
public:
    explicit HostFloatControl(unsigned host) : host_(host)
    {
        if (host_ != (kPinnedFloatControl & kPinnedFloatMask)) SetFloatControl(host_);
    }
    ~HostFloatControl()
    {
        if (host_ != (kPinnedFloatControl & kPinnedFloatMask)) SetFloatControl(kPinnedFloatControl);
    }
    HostFloatControl(const HostFloatControl &) = delete;
    HostFloatControl &operator=(const HostFloatControl &) = delete;

private:
    unsigned host_;
};

#endif
