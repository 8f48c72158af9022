// Paintpad's pen strokes: with Brush > Pen strokes on, the brush tool sends
// V_PntBrushStroke samples instead of MoveTo / LineTo. A pen comes through
// WM_POINTER messages, every sample Windows coalesced into one message read
// back with GetPointerPenInfoHistory (pressure, tilt, rotation, time); the
// pointer functions are looked up at run time, since older systems (and
// wine) may lack them, and without them the pen arrives as a mouse. A mouse
// sends its positions and message times without pressure, which the
// library then simulates from speed.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#include "Paintpad.h"

#include <windowsx.h>

#include <vector>

namespace {

using GetPointerTypeFn = BOOL(WINAPI *)(UINT32, POINTER_INPUT_TYPE *);
using GetPointerPenInfoHistoryFn = BOOL(WINAPI *)(UINT32, UINT32 *, POINTER_PEN_INFO *);

GetPointerTypeFn getPointerType;
GetPointerPenInfoHistoryFn getPenHistory;

bool PointerFunctions()
{
    static bool looked = false;
    if (!looked) {
        looked = true;
        HMODULE user = GetModuleHandleW(L"user32.dll");
        if (user) {
            getPointerType = reinterpret_cast<GetPointerTypeFn>(GetProcAddress(user, "GetPointerType"));
            getPenHistory = reinterpret_cast<GetPointerPenInfoHistoryFn>(GetProcAddress(user, "GetPointerPenInfoHistory"));
        }
    }
    return getPointerType && getPenHistory;
}

// The stroke's samples go out as they come; the first of a stroke is
// flagged, and the last when the pen or button goes up.
bool strokeRunning = false;

void Send(std::vector<PntPenSample> &samples)
{
    if (samples.empty()) return;
    const int status = V_PntBrushStroke(app.paint, nullptr, samples.data(), static_cast<int>(samples.size()));
    if (status != PNT_SUCCESS) ShowStatus(L"Pen stroke", status);
}

PntPenSample FromPen(HWND hwnd, const POINTER_PEN_INFO &pen)
{
    PntPenSample s = {};
    POINT p = pen.pointerInfo.ptPixelLocation;
    ScreenToClient(hwnd, &p);
    s.x = static_cast<float>(p.x);
    s.y = static_cast<float>(p.y);
    if (pen.penMask & PEN_MASK_PRESSURE) s.flags |= PNT_PEN_PRESSURE, s.pressure = pen.pressure / 1024.0f;
    if (pen.penMask & (PEN_MASK_TILT_X | PEN_MASK_TILT_Y))
        s.flags |= PNT_PEN_TILT, s.tiltX = static_cast<float>(pen.tiltX), s.tiltY = static_cast<float>(pen.tiltY);
    if (pen.penMask & PEN_MASK_ROTATION) s.flags |= PNT_PEN_TWIST, s.twist = static_cast<float>(pen.rotation);
    s.time = pen.pointerInfo.dwTime;
    return s;
}

} // namespace

bool PenStrokeMessage(HWND hwnd, UINT msg, WPARAM wp)
{
    if (!app.penInput || app.tool != Tool::Brush || !PointerFunctions()) return false;
    if (msg != WM_POINTERDOWN && msg != WM_POINTERUPDATE && msg != WM_POINTERUP) return false;
    const UINT32 id = GET_POINTERID_WPARAM(wp);
    POINTER_INPUT_TYPE type = PT_POINTER;
    if (!getPointerType(id, &type) || type != PT_PEN) return false;
    if (msg == WM_POINTERUPDATE && !strokeRunning) return true; // hovering
    std::vector<POINTER_PEN_INFO> history(16);
    UINT32 count = static_cast<UINT32>(history.size());
    while (!getPenHistory(id, &count, history.data())) {
        if (count <= history.size()) return true;
        history.resize(count);
    }
    // The history is newest first.
    std::vector<PntPenSample> samples;
    for (UINT32 i = count; i-- > 0;) samples.push_back(FromPen(hwnd, history[i]));
    if (msg == WM_POINTERDOWN) {
        SetFocus(hwnd);
        app.undo.BeginGesture();
        samples.erase(samples.begin(), samples.end() - 1);
        samples.front().flags |= PNT_PEN_FIRST;
        strokeRunning = true;
    }
    if (msg == WM_POINTERUP) samples.back().flags |= PNT_PEN_LAST;
    Send(samples);
    if (msg == WM_POINTERUP) {
        strokeRunning = false;
        EndGesture();
    }
    return true;
}

void PenMouse(POINT p, int phase)
{
    std::vector<PntPenSample> samples(1);
    PntPenSample &s = samples[0];
    s.x = static_cast<float>(p.x);
    s.y = static_cast<float>(p.y);
    s.time = static_cast<DWORD>(GetMessageTime());
    if (phase == 0) {
        app.undo.BeginGesture();
        s.flags = PNT_PEN_FIRST;
        strokeRunning = true;
    } else if (!strokeRunning) {
        return;
    }
    if (phase == 2) s.flags |= PNT_PEN_LAST;
    Send(samples);
    if (phase == 2) {
        strokeRunning = false;
        EndGesture();
    }
}
