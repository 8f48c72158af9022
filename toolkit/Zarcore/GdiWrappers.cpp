// Tracked GDI and USER wrappers: the Win32 call, then the handle registered
// under CORE_KIND_GDI / CORE_KIND_USER with the caller's line and file.
#include "CoreInternal.h"

// make() is the Win32 call; an injected failure (CoreTesting.h) skips it.
template <typename Make> static auto Gdi(Make make, int line, const wchar_t *file) -> decltype(make())
{
    // Asked before the Win32 call, so a refused request leaves no object behind that would need
    // deleting.
    if (core::InjectedFailure()) return nullptr;
    auto handle = make();
    core::TrackHandle(CORE_KIND_GDI, handle, line, file);
    return handle;
}

HRGN WINAPI CoreCreateEllipticRgn(int l, int t, int r, int b, int line, const wchar_t *file)
{
    return Gdi([&] { return CreateEllipticRgn(l, t, r, b); }, line, file);
}

HFONT WINAPI CoreCreateFontIndirect(const LOGFONTW *font, int line, const wchar_t *file)
{
    // A null argument returns before Gdi runs, so it is not counted as an allocation and does not
    // use up an armed failure. The other wrappers that test a pointer behave the same.
    return font ? Gdi([&] { return CreateFontIndirectW(font); }, line, file) : nullptr;
}

HPALETTE WINAPI CoreCreatePalette(const LOGPALETTE *palette, int line, const wchar_t *file)
{
    return palette ? Gdi([&] { return CreatePalette(palette); }, line, file) : nullptr;
}

HBRUSH WINAPI CoreCreatePatternBrush(HBITMAP bitmap, int line, const wchar_t *file)
{
    return Gdi([&] { return CreatePatternBrush(bitmap); }, line, file);
}

HPEN WINAPI CoreCreatePen(int style, int width, COLORREF color, int line, const wchar_t *file)
{
    return Gdi([&] { return CreatePen(style, width, color); }, line, file);
}

HRGN WINAPI CoreCreatePolygonRgn(const POINT *points, int count, int fillMode, int line, const wchar_t *file)
{
    return points ? Gdi([&] { return CreatePolygonRgn(points, count, fillMode); }, line, file) : nullptr;
}

HRGN WINAPI CoreCreateRectRgn(int l, int t, int r, int b, int line, const wchar_t *file)
{
    // Right and bottom edges lie outside the region, so 0,0,0,0 makes a valid empty one, which
    // CoreCopyBitmap uses as the target of CombineRgn.
    return Gdi([&] { return CreateRectRgn(l, t, r, b); }, line, file);
}

HRGN WINAPI CoreCreateRoundRectRgn(int l, int t, int r, int b, int w, int h, int line, const wchar_t *file)
{
    return Gdi([&] { return CreateRoundRectRgn(l, t, r, b, w, h); }, line, file);
}

HBRUSH WINAPI CoreCreateSolidBrush(COLORREF color, int line, const wchar_t *file)
{
    return Gdi([&] { return CreateSolidBrush(color); }, line, file);
}

HPEN WINAPI CoreExtCreatePen(DWORD style, DWORD width, const LOGBRUSH *brush, DWORD count, const DWORD *styles,
                             int line, const wchar_t *file)
{
    return brush ? Gdi([&] { return ExtCreatePen(style, width, brush, count, styles); }, line, file) : nullptr;
}

HRGN WINAPI CoreExtCreateRegion(const XFORM *xform, DWORD count, const RGNDATA *data, int line,
                                const wchar_t *file)
{
    // Only data is tested here; a null xform is legal and means no transformation.
    return data ? Gdi([&] { return ExtCreateRegion(xform, count, data); }, line, file) : nullptr;
}

HRGN WINAPI CorePathToRegion(HDC dc, int line, const wchar_t *file)
{
    // A refused region still ends the path, as PathToRegion's failure would.
    if (core::InjectedFailure()) {
        AbortPath(dc);
        return nullptr;
    }
    HRGN region = PathToRegion(dc);
    core::TrackHandle(CORE_KIND_GDI, region, line, file);
    return region;
}

BOOL WINAPI CoreDeleteObject(HGDIOBJ object, int, const wchar_t *)
{
    // Null is refused without counting a tracking error, unlike an unknown handle.
    if (!object) return FALSE;
    bool known = core::UntrackHandle(CORE_KIND_GDI, object);
    // The object may be registered as a GDI handle, as a region object or as both, so both lists
    // must be cleared. The call stands left of the || on purpose: with known first, a hit in the
    // first list would skip the second and leave a stale entry.
    known = core::UntrackObjectIfPresent(CORE_KIND_REGION, object) || known;
    if (!known) core::CountTrackingError();
    // An unknown object is still deleted; the missing registration only shows in the error count.
    return DeleteObject(object);
}

HWND WINAPI CoreCreateWindowEx(DWORD exStyle, const wchar_t *className, const wchar_t *windowName, DWORD style,
                               int x, int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                               void *param, int line, const wchar_t *file)
{
    if (core::InjectedFailure()) return nullptr;
    HWND window = CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                                  instance, param);
    core::TrackHandle(CORE_KIND_USER, window, line, file);
    return window;
}

BOOL WINAPI CoreDestroyWindow(HWND window, int, const wchar_t *)
{
    // Unregistered while the window still exists: once it is destroyed, the system may give the
    // same handle value to a new window, whose entry would then be the one removed.
    if (!core::UntrackHandle(CORE_KIND_USER, window)) core::CountTrackingError();
    return DestroyWindow(window);
}

HDC WINAPI CoreGetDC(HWND window, int line, const wchar_t *file)
{
    if (core::InjectedFailure()) return nullptr;
    HDC dc = GetDC(window);
    // Filed under the USER kind although it is a DC, so it has to go back through CoreReleaseDC;
    // CoreDeleteObject looks under other kinds and would count an error.
    core::TrackHandle(CORE_KIND_USER, dc, line, file);
    return dc;
}

int WINAPI CoreReleaseDC(HWND window, HDC dc, int, const wchar_t *)
{
    if (!core::UntrackHandle(CORE_KIND_USER, dc)) core::CountTrackingError();
    return ReleaseDC(window, dc);
}

int WINAPI CoreDisownObject(HGDIOBJ object, int, const wchar_t *)
{
    if (!object) return 0;
    // The same two lookups as in CoreDeleteObject, but the object stays alive and its deletion
    // passes to the caller. An unknown object gives 0 and is not counted as an error.
    bool known = core::UntrackHandle(CORE_KIND_GDI, object);
    known = core::UntrackObjectIfPresent(CORE_KIND_REGION, object) || known;
    return known ? 1 : 0;
}

int WINAPI CoreAdoptObject(HGDIOBJ object, int line, const wchar_t *file)
{
    // GetObjectType returns 0 for a value that is not a GDI object, so such a handle is never
    // registered.
    if (!object || !GetObjectType(object)) {
        core::CountTrackingError();
        return 0;
    }
    int before = CoreTrackedCount(CORE_KIND_GDI);
    core::TrackHandle(CORE_KIND_GDI, object, line, file);
    // TrackHandle returns nothing, so success is read from the count: 4 before and 5 after gives
    // 1, while an unchanged count gives 0.
    return CoreTrackedCount(CORE_KIND_GDI) > before ? 1 : 0;
}
