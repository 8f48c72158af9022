// Paintpad's start-up, its main window (menu, tool bar, canvas, status
// line) and the message loop.
//
//   paintpad [file.png] [--size WxH] [--window WxH] [--report file]
//
// A file that exists is opened (PNG or BMP; any other file is refused with
// a message and left alone); otherwise a white canvas of --size (640 x 480)
// is made and Save writes to the file (BMP when its name ends in .bmp). --report appends a line per
// event a test waits for (where the canvas is, saves, undo memory, timings).
#include "Paintpad.h"

#include <shellapi.h>

#include <cwchar>

App app;

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0  // Windows 8.1 and later
#endif

namespace {

const wchar_t kTitle[] = L"Paintpad";

void Layout()
{
    RECT c;
    GetClientRect(app.main, &c);
    LayoutToolBar(c.right);
    int top = ToolBarHeight(), statusH = Scale(22), panelW = LayerPanelWidth();
    int middle = std::max(0, static_cast<int>(c.bottom) - top - statusH);
    MoveWindow(app.bar, 0, 0, c.right, top, TRUE);
    MoveWindow(app.canvasWnd, 0, top, std::max(0, static_cast<int>(c.right) - panelW), middle, TRUE);
    MoveWindow(app.layerPanel, std::max(0, static_cast<int>(c.right) - panelW), top, panelW, middle, TRUE);
    LayoutLayerPanel(middle);
    MoveWindow(app.status, 0, c.bottom - statusH, c.right, statusH, TRUE);
    POINT origin{0, 0};
    ClientToScreen(app.canvasWnd, &origin);
    Report("canvas %d %d", origin.x, origin.y);
}

} // namespace

bool AskToKeep()
{
    if (!app.modified) return true;
    int answer = MessageBoxW(app.main, L"The picture has changes. Save them first?", kTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    AfterDialog();
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
        CommandSave(false);
        return !app.modified;
    }
    return true;
}

namespace {

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SIZE:
        if (app.canvasWnd) Layout();
        return 0;
    case WM_MOVE:
        if (app.canvasWnd) Layout();
        return 0;
    case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp) == 1); return 0;  // 1: an accelerator
    case WM_INITMENUPOPUP: OnInitMenu(reinterpret_cast<HMENU>(wp)); return 0;
    case WM_SETFOCUS: SetFocus(app.canvasWnd); return 0;
    case WM_DPICHANGED: {
        UpdateDpi();
        const RECT *suggested = reinterpret_cast<const RECT *>(lp);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_CLOSE:
        if (AskToKeep()) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool ParseSize(const wchar_t *text, int &w, int &h) { return swscanf(text, L"%dx%d", &w, &h) == 2 && w > 0 && h > 0; }

} // namespace

void UpdateTitle()
{
    std::wstring title = kTitle;
    title += L" - ";
    title += app.fileName.empty() ? L"untitled" : app.fileName;
    if (app.modified) title += L" *";
    SetWindowTextW(app.main, title.c_str());
}

void ResetCanvasState()
{
    app.undo.Clear();
    SelectNone();
    app.zoom = 100;
    app.scrollX = app.scrollY = 0;
    ApplyView();
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    app.instance = instance;
    DeclareDpiAware();
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int width = 640, height = 480, winW = 1000, winH = 760;
    std::wstring file;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--size" && i + 1 < argc) ParseSize(argv[++i], width, height);
        else if (a == L"--window" && i + 1 < argc) ParseSize(argv[++i], winW, winH);
        else if (a == L"--report" && i + 1 < argc) app.report = _wfopen(argv[++i], L"ab");
        else file = a;
    }
    LocalFree(argv);

    if (V_PntInit(&app.paint) != PNT_SUCCESS) {
        MessageBoxW(nullptr, L"The paint library could not start.", kTitle, MB_ICONERROR);
        return 1;
    }
    InitTools();

    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"PaintpadMain";
    if (!RegisterClassW(&wc) || !RegisterCanvasClass(instance)) return 1;
    app.main = CreateWindowExW(0, L"PaintpadMain", kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, winW, winH,
                               nullptr, BuildMenus(), instance, nullptr);
    if (!app.main || !CreateToolBar(app.main) || !CreateLayerPanel(app.main)) return 1;
    app.canvasWnd = CreateWindowExW(WS_EX_CLIENTEDGE, L"PaintpadCanvas", L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL |
                                    WS_VSCROLL, 0, 0, 10, 10, app.main, nullptr, instance, nullptr);
    app.status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_SUNKEN, 0, 0, 10,
                                 10, app.main, nullptr, instance, nullptr);
    if (!app.canvasWnd || !app.status) return 1;
    UpdateDpi();
    // The window's size is given at 96 DPI; it stays within its monitor's work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    int fitW = Scale(winW), fitH = Scale(winH);
    if (GetMonitorInfoW(MonitorFromWindow(app.main, MONITOR_DEFAULTTONEAREST), &monitor)) {
        fitW = std::min<int>(fitW, monitor.rcWork.right - monitor.rcWork.left);
        fitH = std::min<int>(fitH, monitor.rcWork.bottom - monitor.rcWork.top);
    }
    SetWindowPos(app.main, nullptr, 0, 0, fitW, fitH, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);

    // A file that exists but cannot be read is not the canvas's file: Save
    // asks for a name rather than overwrite it.
    bool exists = !file.empty() && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    NewCanvas(width, height);
    app.fileName = exists ? std::wstring() : file;
    UpdateTitle();
    SelectTool(Tool::Brush);
    ShowWindow(app.main, show);
    UpdateWindow(app.main);
    Layout();
    if (exists) OpenPicture(file);
    SetFocus(app.canvasWnd);
    Report("ready");

    HACCEL accel = BuildAccelerators();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // In the text field the keys edit the text (Ctrl+Z there is the
        // field's own undo).
        if (msg.hwnd != app.textEdit && TranslateAcceleratorW(app.main, accel, &msg)) continue;
        // Enter or Escape in the text field returns to the canvas.
        if (msg.message == WM_KEYDOWN && msg.hwnd == app.textEdit && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
            SetFocus(app.canvasWnd);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyAcceleratorTable(accel);

    size_t undoBytes = app.undo.Bytes();
    if (app.selection) DeleteObject(app.selection);
    V_PntFree(app.paint);
    for (OwnedBitmap *b : {&app.brushTip, &app.brushTexture, &app.shapeInterior, &app.shapeTexture, &app.fillBitmap,
                           &app.textTexture})
        CoreFreeBitmap(&b->record);
    app.undo.Clear();  // its steps share the layers' bitmaps
    app.layers.clear();
    CoreFreeBitmap(&app.reference);
    if (app.fontHandle) DeleteObject(app.fontHandle);
    FreeUiFont();
    // What the library and the kernel track must all be gone now.
    Report("exit undo-bytes %u tracked %d tracking-errors %d", static_cast<unsigned>(undoBytes),
           CoreTrackedCount(CORE_KIND_ALL), CoreTrackingErrors());
    if (app.report) std::fclose(app.report);
    return 0;
}
