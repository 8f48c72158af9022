// The layers: the stack of 32-bit premultiplied bitmaps the picture is made
// of, the one painted on (the handle's target), the composite the canvas
// shows (GDI's AlphaBlend of each visible layer at its opacity over a
// checkerboard), the flattened picture a file gets, and the layer panel.
//
// Every change of the stack (add, delete, move, hide, opacity) is an undo
// step: it keeps the stack as it was (the bitmaps are shared, so a deleted
// layer lives on in its step) and swaps it back.
#include "Paintpad.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace {

// Keeps the picture's stack of layers, draws and flattens it, and runs the panel that edits it.
// app.layers runs from the bottom layer up and app.active indexes the one painted on; most
// functions here need at least one layer. An edit copies the stack, changes it and hands the copy
// to Recorded, which files the undo step and calls LayersChanged. That call points the paint
// handle at the active bitmap, refills the panel and invalidates the canvas. PaintLayers
// composites for the screen, FlattenLayers for files and searches.
enum : int { kList = 10, kAdd, kDelete, kUp, kDown, kHide, kOpacity, kOpacityLabel, kTitle };
const int kPanelWidth = 170;  // at 96 DPI
const int kChecker = 8;       // checkerboard squares, display pixels at 96 DPI
HWND list = nullptr, opacityBar = nullptr, opacityLabel = nullptr, buttons[5] = {}, title = nullptr;
bool refreshing = false;      // the panel is being filled: its notices are ours
const BitmapRecord *target = nullptr;  // the handle's target bitmap, as last set
// Empty means that no drag is under way; PanelProc relies on this to spot the first notice of a
// drag.
std::vector<Layer> opacityBefore;  // the stack when a drag of the opacity bar began

// The active index travels with its layers, since it means nothing for another stack.
struct Stack {
    std::vector<Layer> layers;
    int active;
};

// Takes over the bitmap in record: it is freed when the last layer copy holding it goes, in the
// stack or in an undo step, so the caller must not free it.
std::shared_ptr<BitmapRecord> Shared(const BitmapRecord &record)
{
    return std::shared_ptr<BitmapRecord>(new BitmapRecord(record), [](BitmapRecord *b) {
        CoreFreeBitmap(b);
        delete b;
    });
}

// The change just made to the stack becomes an undo step back to `before`.
void Recorded(std::vector<Layer> before, int activeBefore)
{
    // A deleted layer's pixels live on in the step: they count.
    size_t bytes = sizeof(Stack) + before.size() * sizeof(Layer);
    // Layers still in the stack share their pixels with the step and cost nothing extra; one
    // deleted from a 1000 by 800 canvas adds 3,200,000 bytes. This has to run before the list is
    // moved away below.
    for (const Layer &old : before)
        if (!LayerById(old.id)) bytes += static_cast<size_t>(CanvasWidth()) * CanvasHeight() * 4;
    // This local pointer also keeps a deleted layer's bitmap alive until LayersChanged, at the
    // end, has moved the paint handle off it.
    auto kept = std::make_shared<Stack>(Stack{std::move(before), activeBefore});
    app.undo.Record(
        [kept]() {
            // A swap is its own inverse: after one run kept holds the state just left, and a
            // second run brings that back.
            std::swap(app.layers, kept->layers);
            std::swap(app.active, kept->active);
            LayersChanged();
        },
        bytes);
    app.modified = true;
    UpdateTitle();
    LayersChanged();
}

void ReportLayers(const char *what)
{
    std::string flags;
    for (const Layer &l : app.layers) flags += l.visible ? 'v' : 'h';
    Report("layers %s %d active %d %s opacity %d", what, static_cast<int>(app.layers.size()), app.active,
           flags.c_str(), app.layers[app.active].opacity);
}

// Rounds to the nearest percent. The bar's 50 is stored as (50 * 255 + 50) / 100 = 128 and comes
// back as 50, so refilling the panel during a drag does not shift the thumb.
int Percent(int opacity) { return (opacity * 100 + 127) / 255; }

void FillList()
{
    refreshing = true;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The top layer first, as it lies over the others.
    for (int i = static_cast<int>(app.layers.size()) - 1; i >= 0; --i) {
        const Layer &l = app.layers[i];
        wchar_t text[120];
        wsprintfW(text, L"%s %s  %d%%", l.visible ? L"[x]" : L"[  ]", l.name.c_str(), Percent(l.opacity));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Rows run opposite to layer indices: with three layers, active 0 is row 2. PanelProc uses the
    // same formula to turn a row back into a layer.
    SendMessageW(list, LB_SETCURSEL, app.layers.size() - 1 - app.active, 0);
    SendMessageW(opacityBar, TBM_SETPOS, TRUE, Percent(app.layers[app.active].opacity));
    wchar_t text[40];
    wsprintfW(text, L"Opacity %d%%", Percent(app.layers[app.active].opacity));
    SetWindowTextW(opacityLabel, text);
    SetWindowTextW(buttons[4], app.layers[app.active].visible ? L"Hide" : L"Show");
    EnableWindow(buttons[1], app.layers.size() > 1);
    refreshing = false;
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_COMMAND: {
        if (refreshing) return 0;
        int id = LOWORD(wp);
        if (id == kList && HIWORD(wp) == LBN_SELCHANGE) {
            int row = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
            // A row of -1 means that nothing is selected, hence the test before it is turned into
            // a layer index.
            if (row >= 0) SelectLayer(static_cast<int>(app.layers.size()) - 1 - row);
        } else if (id == kList && HIWORD(wp) == LBN_DBLCLK) {
            // The first click of the pair has already sent LBN_SELCHANGE, so the active layer is
            // the row double-clicked.
            ToggleLayerVisible();
        } else if (HIWORD(wp) == BN_CLICKED) {
            // Has to come before the button's action, which may change the active layer or the
            // order of the stack.
            CommitPaste();
            if (id == kAdd) AddLayer();
            else if (id == kDelete) DeleteLayer();
            else if (id == kUp) MoveLayer(1);
            else if (id == kDown) MoveLayer(-1);
            else if (id == kHide) ToggleLayerVisible();
        }
        // Gives the keyboard back to the canvas, as a click in the list or on a button takes the
        // focus.
        SetFocus(app.canvasWnd);
        return 0;
    }
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lp) == opacityBar && !refreshing) {
            int percent = static_cast<int>(SendMessageW(opacityBar, TBM_GETPOS, 0, 0));
            bool done = LOWORD(wp) == TB_ENDTRACK;
            // The first notice of a drag saves the stack before the opacity changes; later ones
            // find it filled and leave it alone.
            if (!done && opacityBefore.empty()) opacityBefore = app.layers;
            // Shown at once but not recorded, or each small movement would become an undo step of
            // its own.
            SetLayerOpacity((percent * 255 + 50) / 100, false);
            if (done && !opacityBefore.empty()) {
                std::vector<Layer> before = std::move(opacityBefore);
                // A moved-from vector has no guaranteed content, so it is emptied explicitly for
                // the next drag.
                opacityBefore.clear();
                // A drag from 100% down to 50% gives one step, from 255 to 128; one that ends
                // where it began gives none.
                if (before[app.active].opacity != app.layers[app.active].opacity) Recorded(std::move(before), app.active);
                SetFocus(app.canvasWnd);
            }
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

BitmapRecord &Target() { return *app.layers[app.active].bitmap; }

// The bottom layer stands for all: AddLayer makes new layers at this size. An empty stack measures
// 0 by 0.
int CanvasWidth() { return app.layers.empty() ? 0 : CoreDisplayedWidth(app.layers[0].bitmap.get()); }
int CanvasHeight() { return app.layers.empty() ? 0 : CoreDisplayedHeight(app.layers[0].bitmap.get()); }

// Null tells that the layer is no longer in the stack, which is how Recorded finds deleted ones.
// The pointer is borrowed from the layer.
BitmapRecord *LayerById(int id)
{
    for (Layer &l : app.layers)
        if (l.id == id) return l.bitmap.get();
    return nullptr;
}

// On failure the layer returned has a null bitmap, which callers must test, and no id is used up.
Layer MakeLayer(const Picture &picture, const std::wstring &name)
{
    Layer layer;
    BitmapRecord record{};
    if (!LayerFromPicture(picture, record)) return layer;
    layer.bitmap = Shared(record);
    layer.id = app.nextLayerId++;
    layer.name = name;
    return layer;
}

// Not undoable: the steps are cleared, as they hold stacks of the picture being replaced. The
// handle must drop its target before the assignment, which can free the old bitmaps.
void ReplaceLayers(std::vector<Layer> layers)
{
    V_PntSetMetrics(app.paint, 0, nullptr, nullptr);  // let go of the old target first
    // Matches the handle, which now has no target, so that LayersChanged sets the new one.
    target = nullptr;
    app.undo.Clear();
    app.layers = std::move(layers);
    app.active = 0;
    LayersChanged();
}

void LayersChanged()
{
    // A new target makes every tool apply its record again: only then.
    if (target != &Target()) {
        int status = V_PntSetMetrics(app.paint, 0, &Target(), nullptr);
        if (status != PNT_SUCCESS) ShowStatus(L"Layer", status);
        target = &Target();
    }
    // The stack may be set before the panel and canvas exist; each is refreshed only once it is
    // there.
    if (list) FillList();
    if (app.canvasWnd) InvalidateRect(app.canvasWnd, nullptr, FALSE);
}

void AddLayer()
{
    Picture clear;
    clear.width = CanvasWidth();
    clear.height = CanvasHeight();
    clear.rgb.assign(static_cast<size_t>(clear.width) * clear.height * 3, 0);
    clear.alpha.assign(static_cast<size_t>(clear.width) * clear.height, 0);
    // The name is built before MakeLayer takes the next id, so both carry the same number.
    Layer layer = MakeLayer(clear, L"Layer " + std::to_wstring(app.nextLayerId));
    if (!layer.bitmap) return SetMessage(L"New layer: not enough memory");
    // Copying the stack copies only the shared pointers, not the pixels.
    std::vector<Layer> before = app.layers;
    int activeBefore = app.active;
    app.layers.insert(app.layers.begin() + app.active + 1, std::move(layer));
    ++app.active;
    Recorded(std::move(before), activeBefore);
    ReportLayers("add");
    SetMessage(L"New transparent layer above the one painted on");
}

void DeleteLayer()
{
    if (app.layers.size() < 2) return SetMessage(L"Delete layer: a picture keeps at least one layer");
    std::vector<Layer> before = app.layers;
    int activeBefore = app.active;
    app.layers.erase(app.layers.begin() + app.active);
    // The layer below becomes active, so 2 gives 1; when the bottom one goes, index 0 is the layer
    // that lay above it.
    app.active = std::max(0, app.active - 1);
    Recorded(std::move(before), activeBefore);
    ReportLayers("delete");
    SetMessage(L"Layer deleted (Undo brings it back)");
}

void MoveLayer(int direction)
{
    int to = app.active + direction;
    if (to < 0 || to >= static_cast<int>(app.layers.size()))
        return SetMessage(direction > 0 ? L"The layer is already the top one" : L"The layer is already the bottom one");
    std::vector<Layer> before = app.layers;
    int activeBefore = app.active;
    std::swap(app.layers[app.active], app.layers[to]);
    // The active index follows the moved layer, so the target bitmap is unchanged and
    // LayersChanged does not make the tools apply their records again.
    app.active = to;
    Recorded(std::move(before), activeBefore);
    ReportLayers(direction > 0 ? "up" : "down");
}

void SelectLayer(int index)
{
    if (index < 0 || index >= static_cast<int>(app.layers.size()) || index == app.active) return;
    // Ends the gesture while the old layer is still the target. Selecting a layer records no undo
    // step itself.
    app.undo.EndGesture();
    app.active = index;
    LayersChanged();
    ReportLayers("select");
    SetMessage(L"Painting on " + app.layers[index].name + (app.layers[index].visible ? L"" : L" (hidden)"));
}

void ToggleLayerVisible()
{
    std::vector<Layer> before = app.layers;
    // The reference stays valid through the calls below, since Recorded does not alter app.layers;
    // only the copy is moved away.
    Layer &l = app.layers[app.active];
    l.visible = !l.visible;
    Recorded(std::move(before), app.active);
    ReportLayers(l.visible ? "show" : "hide");
    SetMessage(l.name + (l.visible ? L" shown" : L" hidden: painting on it goes on, out of sight"));
}

// With undoable false the caller has to record the change itself, as PanelProc does when a drag
// ends. An unchanged value returns early, with no step and no repaint.
void SetLayerOpacity(int opacity, bool undoable)
{
    opacity = std::max(0, std::min(255, opacity));
    if (app.layers[app.active].opacity == opacity) return;
    std::vector<Layer> before = app.layers;
    app.layers[app.active].opacity = opacity;
    if (undoable) Recorded(std::move(before), app.active);
    else LayersChanged();
    ReportLayers("opacity");
}

// Everything is composed in an off-screen bitmap the size of the visible part and copied to dc in
// one go, so the checkerboard never flashes through.
void PaintLayers(HDC dc, const RECT &area)
{
    const int w = CanvasWidth(), h = CanvasHeight();
    RECT image = TargetRectToDisplay(RECT{0, 0, w, h}), r;
    if (!IntersectRect(&r, &area, &image)) return;
    const int bw = r.right - r.left, bh = r.bottom - r.top;
    BITMAPINFO info = TopDownDibInfo(bw, bh, 32);
    void *bits = nullptr;
    HBITMAP back = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC backDC = CreateCompatibleDC(dc);
    if (!back || !backDC || !bits) {
        if (back) DeleteObject(back);
        if (backDC) DeleteDC(backDC);
        return;
    }
    HGDIOBJ old = SelectObject(backDC, back);
    // The checkerboard, fixed to the image's corner, at the screen's size.
    const int cell = Scale(kChecker);
    auto *px = static_cast<DWORD *>(bits);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            // r lies inside image, so these offsets are never negative and the division keeps the
            // squares even. With cells of 8, a point 20 pixels right of the corner is in column 2.
            int cx = (x + r.left - image.left) / cell, cy = (y + r.top - image.top) / cell;
            px[static_cast<size_t>(y) * bw + x] = (cx + cy) % 2 ? 0xCCCCCC : 0xFFFFFF;
        }
    // The target pixels the area shows, and where they land.
    RECT t{MulDiv(r.left, 100, app.zoom) + app.offX - 1, MulDiv(r.top, 100, app.zoom) + app.offY - 1,
           MulDiv(r.right, 100, app.zoom) + app.offX + 1, MulDiv(r.bottom, 100, app.zoom) + app.offY + 1};
    // MulDiv rounds to nearest, hence the extra pixel on each side: at 200% with no offset,
    // display x 101 gives 51 although target pixel 50 covers it. Clipping then keeps the source
    // inside the bitmap, as AlphaBlend requires.
    RECT all{0, 0, w, h};
    IntersectRect(&t, &t, &all);
    // Mapped back from whole target pixels, so d may reach beyond r; the off-screen bitmap cuts
    // off the excess.
    RECT d = TargetRectToDisplay(t);
    for (const Layer &l : app.layers) {
        if (!l.visible || !l.opacity) continue;
        HDC layerDC = CoreCreateBitmapDC(l.bitmap.get());
        if (!layerDC) continue;
        // The layer's own alpha and its opacity both apply; AC_SRC_ALPHA expects premultiplied
        // pixels, which the layers hold.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(l.opacity), AC_SRC_ALPHA};
        SetStretchBltMode(backDC, COLORONCOLOR);
        AlphaBlend(backDC, d.left - r.left, d.top - r.top, d.right - d.left, d.bottom - d.top, layerDC, t.left, t.top,
                   t.right - t.left, t.bottom - t.top, blend);
        CoreDeleteBitmapDC(layerDC);
    }
    BitBlt(dc, r.left, r.top, bw, bh, backDC, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before DeleteObject can free it.
    SelectObject(backDC, old);
    DeleteDC(backDC);
    DeleteObject(back);
}

// Draws straight to the window without waiting for WM_PAINT. The pasted piece is drawn again
// afterwards, because PaintLayers covers it.
void ShowTargetRect(const RECT &target)
{
    RECT d = TargetRectToDisplay(target), client;
    InflateRect(&d, 1, 1);
    GetClientRect(app.canvasWnd, &client);
    if (!IntersectRect(&d, &d, &client)) return;
    HDC dc = GetDC(app.canvasWnd);
    PaintLayers(dc, d);
    DrawPaste(dc, d);
    ReleaseDC(app.canvasWnd, dc);
}

Picture FlattenLayers()
{
    const int w = CanvasWidth(), h = CanvasHeight();
    // Source-over in premultiplied form, each layer weighed by its opacity.
    std::vector<BYTE> out(static_cast<size_t>(w) * h * 4, 0);
    for (const Layer &l : app.layers) {
        if (!l.visible || !l.opacity) continue;
        int stride = 0;
        const BYTE *rows = CoreGetBits(l.bitmap.get(), &stride);
        if (!rows) continue;
        for (int y = 0; y < h; ++y)
            CompositeRow(rows + static_cast<ptrdiff_t>(y) * stride, &out[static_cast<size_t>(y) * w * 4], w, 4, 4,
                         static_cast<unsigned>(l.opacity));
    }
    Picture picture = PictureFromPremultiplied(out.data(), w * 4, w, h);
    // An empty alpha stands for a fully opaque picture, so the plane is dropped when it says
    // nothing more.
    if (std::all_of(picture.alpha.begin(), picture.alpha.end(), [](uint8_t a) { return a == 255; })) picture.alpha.clear();
    return picture;
}

Picture FlattenOnWhite()
{
    Picture picture = FlattenLayers();
    for (size_t i = 0; i < picture.alpha.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            uint8_t &v = picture.rgb[i * 3 + c];
            // Rounded mix with white: a value of 100 at alpha 128 gives (12800 + 32385 + 127) /
            // 255 = 177. An opaque picture has no alpha plane and skips the loop.
            v = static_cast<uint8_t>((v * picture.alpha[i] + 255 * (255 - picture.alpha[i]) + 127) / 255);
        }
    picture.alpha.clear();
    return picture;
}

void PrepareSearch()
{
    BitmapRecord *reference = nullptr;
    if (app.searchPicture) {
        // The records name the old one until they are set again below.
        CoreFreeBitmap(&app.reference);
        // Premultiplied, as the searches read a 32-bit reference.
        if (LayerFromPicture(FlattenLayers(), app.reference)) reference = &app.reference;
        else SetMessage(L"Not enough memory to search the whole picture: this layer is searched");
    }
    // Only the case of no reference before and none now can skip the rest. A reference in use has
    // the same address but freshly flattened pixels, so the records must be applied again.
    if (app.region.referenceBitmap == reference && app.fill.referenceBitmap == reference && !reference) return;
    app.region.referenceBitmap = reference;
    app.fill.referenceBitmap = reference;
    ApplyRegion();
    ApplyFill();
}

// The controls start at a token size and are placed by LayoutLayerPanel, which needs them to
// exist.
bool CreateLayerPanel(HWND parent)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = app.instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"PaintpadLayers";
    if (!RegisterClassW(&wc)) return false;
    app.layerPanel = CreateWindowExW(0, L"PaintpadLayers", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10,
                                     parent, nullptr, app.instance, nullptr);
    if (!app.layerPanel) return false;
    auto child = [](const wchar_t *cls, const wchar_t *text, DWORD style, int id) {
        HWND w = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, app.layerPanel,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app.instance, nullptr);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
        return w;
    };
    title = child(L"STATIC", L"Layers (the top one first)", SS_LEFT, kTitle);
    list = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 0, 0, 10,
                           10, app.layerPanel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kList)), app.instance,
                           nullptr);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
    const wchar_t *labels[5] = {L"Add", L"Delete", L"Up", L"Down", L"Hide"};
    // The labels must keep the order of kAdd to kHide, as each id is kAdd + i; FillList also
    // counts on Delete being 1 and Hide 4.
    for (int i = 0; i < 5; ++i) buttons[i] = child(L"BUTTON", labels[i], BS_PUSHBUTTON, kAdd + i);
    opacityLabel = child(L"STATIC", L"Opacity", SS_LEFT, kOpacityLabel);
    opacityBar = child(TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS, kOpacity);
    SendMessageW(opacityBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    return true;
}

int LayerPanelWidth() { return Scale(kPanelWidth); }

void LayoutLayerPanel(int height)
{
    const int w = LayerPanelWidth(), gap = Scale(4), row = Scale(24), bw = (w - 3 * gap) / 2;
    int y = gap;
    MoveWindow(title, gap, y, w - 2 * gap, Scale(18), TRUE);
    y += Scale(20);
    // The list takes the height the other rows leave. At 96 DPI and a height of 600 it gets 600 -
    // 24 - 112 - 20 = 444, and the opacity bar then ends exactly at 600.
    const int listH = std::max(Scale(60), height - y - 4 * (row + gap) - Scale(20));
    MoveWindow(list, gap, y, w - 2 * gap, listH, TRUE);
    y += listH + gap;
    for (int i = 0; i < 4; ++i)
        MoveWindow(buttons[i], gap + (i % 2) * (bw + gap), y + (i / 2) * (row + gap), bw, row, TRUE);
    y += 2 * (row + gap);
    MoveWindow(buttons[4], gap, y, bw, row, TRUE);
    y += row + gap;
    MoveWindow(opacityLabel, gap, y, w - 2 * gap, Scale(18), TRUE);
    y += Scale(20);
    MoveWindow(opacityBar, gap, y, w - 2 * gap, row, TRUE);
    // UpdateDpi replaces and deletes the old font without telling these controls, so the layout
    // must run again after it to hand them the new one.
    for (HWND c : {title, list, opacityLabel, opacityBar, buttons[0], buttons[1], buttons[2], buttons[3], buttons[4]})
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), TRUE);
}
