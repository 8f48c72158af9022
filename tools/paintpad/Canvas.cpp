// The canvas window: the layers composited at the current zoom and scroll
// position, which the library also knows (V_PntSetTransformation), so the
// changed rectangles it reports are repainted where WM_PAINT draws them; the
// selection outlined by marching ants; mouse and keys handed to the tools.
//
// Display pixel d shows target pixel MulDiv(d, 100, zoom) + offset, the
// library's own mapping; the image's corner is at -offset × zoom / 100.
#include "Paintpad.h"

#include "Zarview.h"

#include <windowsx.h>

#include <algorithm>

// Percentages in rising order. ZoomStep takes the first entry past the current zoom from either
// end, so the order must hold: from 120, in gives 150 and out gives 100.
const int kZoomSteps[] = {1,   2,   3,   5,   7,   10,  15,   20,   25,   33,   50,   67,   100,  150,
                          200, 300, 400, 600, 800, 1200, 1600, 2400, 3200, 4800, 6400, 8000, 10000};
const int kZoomStepCount = sizeof kZoomSteps / sizeof kZoomSteps[0];

namespace {

const UINT_PTR kAntsTimer = 1;
// The selection in display pixels (clipped to the view), and the view
// around it. The ants are the ring just inside and the ring just outside the
// selection's edge, so they show on any colour, a border's included.
HRGN antsRegion = nullptr, antsOutside = nullptr;
// The ant regions are in display pixels, so a change of zoom, scroll, view size or selection makes
// them stale. ApplyView and SelectionChanged set this, and DrawAnts rebuilds on its next call.
bool antsDirty = true;
HBRUSH antsBrush = nullptr;
int antsPhase = 0;
bool pressed = false;  // the left button went down in the canvas

int TargetWidth() { return CanvasWidth(); }
int TargetHeight() { return CanvasHeight(); }

RECT ClientRect()
{
    RECT r;
    GetClientRect(app.canvasWnd, &r);
    return r;
}

// Where the whole image lies in display pixels (the library's repaint rectangle).
RECT ImageRect()
{
    // The offset comes off before scaling: with offX 10 at zoom 200, a picture 100 wide runs from
    // -20 to 180.
    return RECT{MulDiv(-app.offX, app.zoom, 100), MulDiv(-app.offY, app.zoom, 100),
                MulDiv(TargetWidth() - app.offX, app.zoom, 100), MulDiv(TargetHeight() - app.offY, app.zoom, 100)};
}

} // namespace

RECT TargetRectToDisplay(const RECT &t)
{
    // Each edge is rounded by itself, so neighbouring rectangles still meet after scaling. A small
    // one can vanish: at zoom 10, columns 0 to 1 both map to 0.
    return RECT{MulDiv(t.left - app.offX, app.zoom, 100), MulDiv(t.top - app.offY, app.zoom, 100),
                MulDiv(t.right - app.offX, app.zoom, 100), MulDiv(t.bottom - app.offY, app.zoom, 100)};
}

namespace {

RECT TargetToDisplay(const RECT &t) { return TargetRectToDisplay(t); }

HBRUSH AntsBrush()
{
    if (!antsBrush) {
        // Each row is four pixels off, four on, shifted by kShift[row]. A
        // steady shift (stripes) would make an edge along the stripes one
        // solid line (a diagonal lasso edge did); these shifts keep every
        // edge direction broken into runs of at most nine pixels.
        static const int kShift[8] = {0, 4, 0, 1, 6, 1, 0, 7};
        WORD rows[8];
        for (int i = 0; i < 8; ++i) {
            int bits = 0;
            for (int x = 0; x < 8; ++x)
                if ((x + kShift[i]) % 8 >= 4) bits |= 0x80 >> x;
            // The leftmost pixel is the high bit of the low byte; the high byte only pads the row
            // to a WORD. Shift 0 gives 0x0F, shift 1 gives 0x1E.
            rows[i] = static_cast<WORD>(bits | 0xFF00);
        }
        HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
        antsBrush = CreatePatternBrush(pattern);
        DeleteObject(pattern);
    }
    return antsBrush;
}

// The visible part of the selection in display pixels, as runs of rows.
void BuildAnts()
{
    // Cleared before the early returns, so an empty or failed build is not repeated on each timer
    // tick.
    antsDirty = false;
    for (HRGN *r : {&antsRegion, &antsOutside}) {
        if (*r) CoreDeleteObject(*r, ZAR_HERE);
        *r = nullptr;
    }
    if (!app.selection) return;
    DWORD size = GetRegionData(app.selection, 0, nullptr);
    std::vector<BYTE> data(size);
    auto *region = reinterpret_cast<RGNDATA *>(data.data());
    if (!size || GetRegionData(app.selection, size, region) != size) return;
    const RECT *rects = reinterpret_cast<const RECT *>(region->Buffer);
    RECT client = ClientRect();
    // Clipping two pixels beyond the view keeps the artificial edge of a selection that runs off
    // the view, and the ants along it, out of sight.
    InflateRect(&client, 2, 2);
    std::vector<LONG> runs;
    DWORD n = region->rdh.nCount;
    // Region data lists rectangles from top to bottom, and those of one band share top and bottom.
    // Handling a band together lets the runs come out row by row, left to right.
    for (DWORD band = 0; band < n;) {
        DWORD end = band;
        while (end < n && rects[end].top == rects[band].top) ++end;
        RECT d = TargetToDisplay(rects[band]);
        int top = std::max(d.top, client.top), bottom = std::min(d.bottom, client.bottom);
        // Rows are display rows: unscrolled at zoom 300, target rows 2 and 3 give y from 6 to 11.
        // A band that rounds to no height adds nothing.
        for (int y = top; y < bottom; ++y)
            for (DWORD i = band; i < end; ++i) {
                RECT e = TargetToDisplay(rects[i]);
                LONG x0 = std::max(e.left, client.left), x1 = std::min(e.right, client.right);
                if (x0 < x1) runs.insert(runs.end(), {y, x0, x1});
            }
        band = end;
    }
    if (!runs.empty()) antsRegion = ViewRegionFromRuns(runs.data(), static_cast<int>(runs.size() / 3));
    if (!antsRegion) return;
    // The area around the selection: its frame is the ring just outside.
    InflateRect(&client, 4, 4);
    // Now six pixels beyond the view and four beyond the clipped selection, so the frame of this
    // rectangle's own outer edge is never seen.
    antsOutside = CoreCreateRectRgn(client.left, client.top, client.right, client.bottom, ZAR_HERE);
    if (antsOutside) CombineRgn(antsOutside, antsOutside, antsRegion, RGN_DIFF);
}

void DrawAnts(HDC dc)
{
    if (antsDirty) BuildAnts();
    if (!antsRegion) return;
    // A monochrome pattern brush paints 0 bits in the text colour and 1 bits in the background
    // colour. Both are opaque, so a new phase covers the last one without a repaint beneath.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBrushOrgEx(dc, antsPhase, 0, nullptr);
    FrameRgn(dc, antsRegion, AntsBrush(), 1, 1);
    if (antsOutside) FrameRgn(dc, antsOutside, AntsBrush(), 1, 1);
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT image = ImageRect();
    PaintLayers(dc, ps.rcPaint);
    // The area beside the image.
    HRGN outside = CreateRectRgnIndirect(&ps.rcPaint);
    // What is left of the repaint rectangle after taking the image out: with 0 to 800 to paint and
    // the image ending at 500, the strip from 500 to 800 is filled.
    HRGN inside = CreateRectRgnIndirect(&image);
    CombineRgn(outside, outside, inside, RGN_DIFF);
    FillRgn(dc, outside, GetSysColorBrush(COLOR_APPWORKSPACE));
    DeleteObject(inside);
    DeleteObject(outside);
    // The overlays come last, over both picture and surroundings, with the tool preview on top.
    DrawPaste(dc, ps.rcPaint);
    DrawAnts(dc);
    DrawToolPreview(dc);
    EndPaint(hwnd, &ps);
}

void OnScroll(int bar, int code)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // SIF_ALL also fetches nTrackPos, the full 32-bit thumb position. The message itself carries
    // 16 bits, too few for a picture 1000 wide at zoom 10000, which is 100000 display pixels.
    si.fMask = SIF_ALL;
    GetScrollInfo(app.canvasWnd, bar, &si);
    int pos = si.nPos, line = 32, page = static_cast<int>(si.nPage);
    switch (code) {
    case SB_LINELEFT: pos -= line; break;
    case SB_LINERIGHT: pos += line; break;
    case SB_PAGELEFT: pos -= page; break;
    case SB_PAGERIGHT: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_LEFT: pos = 0; break;
    // This lies past the last valid position; ApplyView clamps it, as it does the results of the
    // line and page steps.
    case SB_RIGHT: pos = si.nMax; break;
    default: return;
    }
    (bar == SB_HORZ ? app.scrollX : app.scrollY) = pos;
    ApplyView();
}

void ShowCursorPosition(POINT p)
{
    POINT t = DisplayToTarget(p);
    app.cursor = (t.x >= 0 && t.y >= 0 && t.x < TargetWidth() && t.y < TargetHeight()) ? t : POINT{-1, -1};
    UpdateStatusBar();
}

bool OnKey(UINT vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    // A floating piece has first claim on Enter and Esc, then the tool; only keys that neither
    // takes scroll or choose something.
    if (PasteKey(vk) || ToolKey(vk)) return true;
    int step = shift ? 256 : 32;
    switch (vk) {
    case VK_LEFT: ScrollBy(-step, 0); return true;
    case VK_RIGHT: ScrollBy(step, 0); return true;
    case VK_UP: ScrollBy(0, -step); return true;
    case VK_DOWN: ScrollBy(0, step); return true;
    // The size steps by 5 above 10 and by 1 up to 10, within 1 to 200. The tests differ at 10 so
    // that the keys undo each other there: 15 to 10 to 9, and 9 to 10 to 15.
    case VK_OEM_4: app.brush.tipSize = std::max(1, app.brush.tipSize - (app.brush.tipSize > 10 ? 5 : 1)); ApplyBrush(); return true;
    case VK_OEM_6: app.brush.tipSize = std::min(200, app.brush.tipSize + (app.brush.tipSize >= 10 ? 5 : 1)); ApplyBrush(); return true;
    default: break;
    }
    // Ctrl combinations must not pick colours or tools, so they go on to the default handling.
    if (ctrl) return false;
    if (vk >= '1' && vk <= '8') {
        (shift ? app.back : app.fore) = kPalette[vk - '1'];
        ColorsChanged();
        return true;
    }
    if (vk == 'X') {
        std::swap(app.fore, app.back);
        ColorsChanged();
        return true;
    }
    // Virtual key codes of letters equal their capitals, so the table's keys must be capitals. X
    // and the digits 1 to 8 return earlier and cannot reach a tool.
    for (int i = 0; i < static_cast<int>(Tool::Count); ++i)
        if (InfoOf(static_cast<Tool>(i)).key == static_cast<wchar_t>(vk)) {
            SelectTool(static_cast<Tool>(i));
            return true;
        }
    return false;
}

LRESULT CALLBACK CanvasProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Signed, because a captured drag can leave the window to the left or above. It means a
    // position only for mouse messages.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_CREATE: SetTimer(hwnd, kAntsTimer, 150, nullptr); return 0;
    case WM_DESTROY:
        KillTimer(hwnd, kAntsTimer);
        for (HRGN *r : {&antsRegion, &antsOutside}) {
            if (*r) CoreDeleteObject(*r, ZAR_HERE);
            *r = nullptr;
        }
        if (antsBrush) DeleteObject(antsBrush);
        antsBrush = nullptr;
        return 0;
    case WM_PAINT: Paint(hwnd); return 0;
    // Claims the erase as done, which avoids flicker; Paint fills the area beside the image
    // itself.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: ApplyView(); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wp)); return 0;
    case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wp)); return 0;
    case WM_TIMER:
        if (wp == kAntsTimer && app.selection && !app.dragging && app.points.empty()) {  // not over a band
            antsPhase = (antsPhase + 1) % 8;
            // Drawn directly, without invalidating, so an animation step does not composite the
            // layers again.
            HDC dc = GetDC(hwnd);
            DrawAnts(dc);
            ReleaseDC(hwnd, dc);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel messages carry screen coordinates, unlike the other mouse messages here, and the
        // zoom anchor must be in client pixels.
        POINT s{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(hwnd, &s);
        int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        if (GET_KEYSTATE_WPARAM(wp) & MK_CONTROL) {
            for (int i = 0; i < std::abs(notches); ++i) ZoomStep(notches > 0 ? 1 : -1, s);
        } else if (GET_KEYSTATE_WPARAM(wp) & MK_SHIFT) {
            ScrollBy(-notches * 64, 0);
        } else {
            ScrollBy(0, -notches * 64);
        }
        return 0;
    }
    case 0x0246: // WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP (Windows 8 on)
    case 0x0245:
    case 0x0247:
        // Pointer messages not taken as a pen stroke must reach DefWindowProc, which turns them
        // into ordinary mouse messages.
        if (PenStrokeMessage(hwnd, msg, wp)) return 0;
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Capture keeps the moves and the release coming here when the drag leaves the window.
        SetCapture(hwnd);
        pressed = true;
        if (!PasteMouse(msg, p)) ToolMouseDown(p, static_cast<UINT>(wp));
        return 0;
    // The second press of a double click arrives as this message, not as WM_LBUTTONDOWN. It leaves
    // pressed false, so the release after it is ignored.
    case WM_LBUTTONDBLCLK:
        if (!PasteMouse(msg, p)) ToolDoubleClick(p);
        return 0;
    case WM_MOUSEMOVE:
        ShowCursorPosition(p);
        if (!PasteMouse(msg, p)) ToolMouseMove(p, static_cast<UINT>(wp));
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        // A release without its press here (the press closed a dialog) is no gesture.
        if (!pressed) return 0;
        pressed = false;
        if (!PasteMouse(msg, p)) ToolMouseUp(p, static_cast<UINT>(wp));
        return 0;
    case WM_RBUTTONDOWN:
        SetFocus(hwnd);
        ToolKey(VK_RETURN);
        return 0;
    case WM_KEYDOWN:
        if (OnKey(static_cast<UINT>(wp))) return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

bool RegisterCanvasClass(HINSTANCE instance)
{
    WNDCLASSW wc{};
    // Without this style Windows sends no WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CanvasProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    wc.lpszClassName = L"PaintpadCanvas";
    return RegisterClassW(&wc) != 0;
}

POINT DisplayToTarget(POINT p)
{
    return POINT{MulDiv(p.x, 100, app.zoom) + app.offX, MulDiv(p.y, 100, app.zoom) + app.offY};
}

// Turns app.zoom and the scroll position into the library's transformation, the scroll bars and a
// full repaint. Callers may set scroll values out of range and rely on the clamping here, but must
// call this after any change to them.
void ApplyView()
{
    if (!app.canvasWnd || !app.paint) return;
    RECT client = ClientRect();
    int cw = client.right, ch = client.bottom;
    int dw = MulDiv(TargetWidth(), app.zoom, 100), dh = MulDiv(TargetHeight(), app.zoom, 100);
    // The lower bound is applied last: a picture 300 wide in a view of 800 gives -500, then 0.
    app.scrollX = std::max(0, std::min(app.scrollX, dw - cw));
    app.scrollY = std::max(0, std::min(app.scrollY, dh - ch));
    PntTransform t{app.zoom, app.scrollX, app.scrollY};
    int status = V_PntSetTransformation(app.paint, &t);
    if (status != PNT_SUCCESS) ShowStatus(L"Zoom", status);
    // Read back even after a failure, so that drawing and hit testing use the offsets the library
    // really holds, in target pixels.
    V_PntGetTransformation(app.paint, &t);
    app.offX = t.offsetX;
    app.offY = t.offsetY;
    V_PntSetDCExtents(app.paint, &client);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // Bars with nothing to scroll are disabled, not hidden, so the client area keeps its size.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    // nMax is inclusive, and the bar stops at nMax - nPage + 1. For dw 1000 and cw 300 that is
    // 700, the same limit as the clamp above.
    si.nMax = std::max(0, dw - 1);
    si.nPage = static_cast<UINT>(cw);
    si.nPos = app.scrollX;
    SetScrollInfo(app.canvasWnd, SB_HORZ, &si, TRUE);
    si.nMax = std::max(0, dh - 1);
    si.nPage = static_cast<UINT>(ch);
    si.nPos = app.scrollY;
    SetScrollInfo(app.canvasWnd, SB_VERT, &si, TRUE);
    antsDirty = true;
    InvalidateRect(app.canvasWnd, nullptr, FALSE);
    UpdateStatusBar();
}

void SetZoom(int zoom, POINT anchor)
{
    zoom = std::max(1, std::min(10000, zoom));
    // Keep the target point under the anchor where it is.
    double tx = anchor.x * 100.0 / app.zoom + app.offX, ty = anchor.y * 100.0 / app.zoom + app.offY;
    // The anchor's target point needs the old zoom, so the new one is stored only now. From 100 to
    // 200 with no offset and the anchor at 100, the scroll becomes 200 - 100 = 100.
    app.zoom = zoom;
    app.scrollX = static_cast<int>(tx * zoom / 100.0 - anchor.x + 0.5);
    app.scrollY = static_cast<int>(ty * zoom / 100.0 - anchor.y + 0.5);
    ApplyView();
    Report("zoom %d offset %d %d", app.zoom, app.offX, app.offY);
}

void ZoomStep(int direction, POINT anchor)
{
    // Stays as it is when no step lies beyond, at either end of the table.
    int next = app.zoom;
    if (direction > 0) {
        for (int z : kZoomSteps)
            if (z > app.zoom) { next = z; break; }
    } else {
        for (int i = kZoomStepCount - 1; i >= 0; --i)
            if (kZoomSteps[i] < app.zoom) { next = kZoomSteps[i]; break; }
    }
    SetZoom(next, anchor);
}

void ScrollBy(int dx, int dy)
{
    app.scrollX += dx;
    app.scrollY += dy;
    ApplyView();
    Report("scroll offset %d %d", app.offX, app.offY);
}

void InvalidateTargetRect(const RECT &target)
{
    RECT d = TargetToDisplay(target);
    // One pixel more on each side covers the rounding of the edges.
    InflateRect(&d, 1, 1);
    InvalidateRect(app.canvasWnd, &d, FALSE);
}

void AfterDialog()
{
    // Throws away mouse messages queued for the canvas while a dialog closed, so that its closing
    // click does not draw. The empty loop body is intended.
    MSG m;
    if (app.canvasWnd)
        while (PeekMessageW(&m, app.canvasWnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
    pressed = false;
}

void SelectionChanged()
{
    antsDirty = true;
    // The old ants may lie anywhere in the view, so all of it is repainted.
    InvalidateRect(app.canvasWnd, nullptr, FALSE);
}
