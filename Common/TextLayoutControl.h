// TextLayoutControl — the hidden multi-line edit control a text tool lays its
// texts out with, kept from one call to the next: making the window costs
// about as much as GDI's whole DrawTextW of a paragraph.
//
// A window belongs to the thread that made it, and only that thread may use
// or destroy it, while a handle may draw on one thread and be freed on
// another. So the control is kept for the thread that made it; a layout on
// any other thread makes a window of its own and destroys it when done, as
// every layout once did. A control whose thread ended went with it. One
// released from another thread than its own is no longer tracked and is
// asked to close, which its thread does in its next message loop or at its
// end (a window cannot be destroyed from another thread). Between layouts the control holds no text and no font (the font is
// the call's), so that resizing it lays nothing out.
#ifndef ZAR_TEXT_LAYOUT_CONTROL_H
#define ZAR_TEXT_LAYOUT_CONTROL_H

#include <windows.h>

class Lock;

class TextLayoutControl {
public:
    TextLayoutControl() = default;
    TextLayoutControl(const TextLayoutControl &) = delete;
    TextLayoutControl &operator=(const TextLayoutControl &) = delete;
    ~TextLayoutControl() { Release(); }

    // The lock every layout holds while it uses a control: the platform's
    // edit control is not safe to use on two threads at once.
    static Lock &Guard();
    // A control of the edit alignment style and size w x h holding no
    // text: the kept one (made when there is none), or one of this call's
    // own on another thread than the kept one's. Null when no window can be
    // made. Under Guard.
    HWND Take(DWORD alignment, int w, int h);
    // After the layout with window: emptied (the kept control) or destroyed.
    // Under Guard.
    void Done(HWND window);
    // The kept control destroyed (see the head for another thread's).
    void Release();

private:
    HWND Make(DWORD alignment, int w, int h) const;
    bool Alive() const;

    HWND window_ = nullptr;
    DWORD thread_ = 0;
    DWORD alignment_ = 0;
    int w_ = 0, h_ = 0;
};

#endif
