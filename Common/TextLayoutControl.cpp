// TextLayoutControl (see the header).
#include "TextLayoutControl.h"

#include "Lock.h"
#include "Zarcore.h"

namespace {

const DWORD kEditStyle = WS_POPUP | ES_MULTILINE; // 0x80000004

} // namespace

Lock &TextLayoutControl::Guard()
{
    static Lock lock;
    return lock;
}

HWND TextLayoutControl::Make(DWORD alignment, int w, int h) const
{
    return CoreCreateWindowEx(WS_EX_TRANSPARENT, L"edit", nullptr, kEditStyle | alignment, 0, 0, w, h, nullptr,
                              nullptr, nullptr, nullptr, ZAR_HERE);
}

// Still the window this control made: its thread may have ended, taking it,
// and the handle value may since name another window.
bool TextLayoutControl::Alive() const
{
    return IsWindow(window_) && GetWindowThreadProcessId(window_, nullptr) == thread_ &&
           GetWindowLongPtrW(window_, GWLP_USERDATA) == LONG_PTR(this);
}

HWND TextLayoutControl::Take(DWORD alignment, int w, int h)
{
    if (window_ && !Alive()) Release(); // gone with its thread
    const DWORD self = GetCurrentThreadId();
    if (window_ && thread_ != self) return Make(alignment, w, h);
    // The alignment is a creation style: another one needs another window.
    if (window_ && alignment != alignment_) Release();
    if (window_ && (w != w_ || h != h_)) {
        if (SetWindowPos(window_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW)) {
            w_ = w;
            h_ = h;
        } else {
            Release();
        }
    }
    if (window_) return window_;
    HWND made = Make(alignment, w, h);
    if (!made) return nullptr;
    window_ = made;
    thread_ = self;
    alignment_ = alignment;
    w_ = w;
    h_ = h;
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
    return window_;
}

void TextLayoutControl::Done(HWND window)
{
    if (!window) return;
    if (window != window_) {
        CoreDestroyWindow(window, ZAR_HERE);
        return;
    }
    SetWindowTextW(window, L"");
    SendMessageW(window, WM_SETFONT, 0, FALSE);
}

// DestroyWindow refuses a window of another thread, and a handle that names
// no window: there CoreDestroyWindow only ends the tracking. It is not called
// on a window of this thread that is not the control (a handle value used
// again), which stays tracked rather than destroyed.
void TextLayoutControl::Release()
{
    if (!window_) return;
    Lock::Held held(Guard());
    const DWORD self = GetCurrentThreadId();
    if (Alive()) {
        const bool own = thread_ == self;
        CoreDestroyWindow(window_, ZAR_HERE);
        if (!own) PostMessageW(window_, WM_CLOSE, 0, 0);
    } else if (!IsWindow(window_) || GetWindowThreadProcessId(window_, nullptr) != self) {
        CoreDestroyWindow(window_, ZAR_HERE);
    }
    window_ = nullptr;
}
