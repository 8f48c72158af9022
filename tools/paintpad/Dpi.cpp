// Per-monitor DPI: the manifest (paintpad.manifest) declares paintpad
// per-monitor aware; the layout's sizes are scaled from the window's DPI
// (GetDpiForWindow, found at run time: older systems lack it and give the
// screen's LOGPIXELSX), and the interface font is the system's message font
// at that DPI. WM_DPICHANGED brings a new DPI when the window moves to
// another monitor.
#include "Paintpad.h"

namespace {

HFONT uiFont = nullptr;

template <typename F>
F User32(const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT DpiOf(HWND window)
{
    using GetDpiForWindowFn = UINT(WINAPI *)(HWND);
    static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
    if (window && getDpiForWindow) {
        UINT dpi = getDpiForWindow(window);
        if (dpi) return dpi;
    }
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The message font at dpi: SystemParametersInfoForDpi where it exists, else
// the system DPI's font scaled.
HFONT MakeUiFont(UINT dpi)
{
    using ForDpiFn = BOOL(WINAPI *)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = User32<ForDpiFn>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                            static_cast<int>(DpiOf(nullptr)));
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

} // namespace

void DeclareDpiAware()
{
    // The manifest does this; a program started without it (or on a system
    // that reads no dpiAwareness element) asks at run time.
    using ContextFn = BOOL(WINAPI *)(HANDLE);
    using AwareFn = BOOL(WINAPI *)();
    if (auto setContext = User32<ContextFn>("SetProcessDpiAwarenessContext")) {
        if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;  // per monitor, version 2
        if (GetLastError() == ERROR_ACCESS_DENIED) return;  // already set (by the manifest)
    }
    if (auto setAware = User32<AwareFn>("SetProcessDPIAware")) setAware();
}

int Scale(int pixels) { return MulDiv(pixels, static_cast<int>(app.dpi), 96); }

HFONT UiFont() { return uiFont ? uiFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void UpdateDpi()
{
    app.dpi = DpiOf(app.main);
    HFONT old = uiFont, fresh = MakeUiFont(app.dpi);
    uiFont = fresh;
    for (HWND w : app.toolButtons) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), TRUE);
    for (HWND w : {app.textEdit, app.status})
        if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), TRUE);
    if (old && old != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(old);
    Report("dpi %u", app.dpi);
}

void FreeUiFont()
{
    if (uiFont && uiFont != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(uiFont);
    uiFont = nullptr;
}
