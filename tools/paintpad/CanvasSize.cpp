// The canvas size dialog (a template built in memory: paintpad has no
// resource script) and the resize: the picture stays at the top left, new
// area takes the second colour. The undo history cannot span two sizes of
// the target, so a resize starts a new one (the dialog says so).
#include "Paintpad.h"

#include "DialogTemplate.h"

#include <algorithm>

namespace {

const int kMaxSide = 16384;
enum : int { kWidthEdit = 101, kHeightEdit = 102 };

// Carries the current size into the dialog and the chosen one out. SizeProc writes it only after
// both numbers pass the check, so after Cancel it still holds the old size.
struct SizeRequest {
    int width, height;
};

DialogTemplate SizeTemplate()
{
    // The 7 is the item count in the template header and must equal the number of Add calls below.
    DialogTemplate t(L"Canvas size", 170, 84, 7);
    // A label must come directly before its edit field: its Alt letter moves the focus to the next
    // control that can take it.
    t.Add(SS_LEFT, 8, 10, 50, 10, 0xFFFF, DialogTemplate::kStatic, L"&Width (px):");
    t.Add(ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 62, 8, 50, 13, kWidthEdit, DialogTemplate::kEdit, L"");
    t.Add(SS_LEFT, 8, 28, 50, 10, 0xFFFF, DialogTemplate::kStatic, L"&Height (px):");
    t.Add(ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 62, 26, 50, 13, kHeightEdit, DialogTemplate::kEdit, L"");
    // The standard ids let the dialog manager send Enter as IDOK and Esc as IDCANCEL.
    t.Add(BS_DEFPUSHBUTTON | WS_TABSTOP, 62, 62, 48, 15, IDOK, DialogTemplate::kButton, L"OK");
    t.Add(BS_PUSHBUTTON | WS_TABSTOP, 114, 62, 48, 15, IDCANCEL, DialogTemplate::kButton, L"Cancel");
    // The note on undo, the seventh item.
    t.Add(SS_LEFT, 8, 44, 156, 16, 0xFFFF, DialogTemplate::kStatic, L"The picture stays at the top left. Undo starts anew.");
    return t;
}

INT_PTR CALLBACK SizeProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG has stored it. Windows sends some messages before that one, so only
    // the command branch may use it.
    auto *request = reinterpret_cast<SizeRequest *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lp);
        request = reinterpret_cast<SizeRequest *>(lp);
        SetDlgItemInt(dialog, kWidthEdit, static_cast<UINT>(request->width), FALSE);
        SetDlgItemInt(dialog, kHeightEdit, static_cast<UINT>(request->height), FALSE);
        // TRUE lets Windows put the focus on the first tab stop, the width field.
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            BOOL wOk = FALSE, hOk = FALSE;
            int w = static_cast<int>(GetDlgItemInt(dialog, kWidthEdit, &wOk, FALSE));
            int h = static_cast<int>(GetDlgItemInt(dialog, kHeightEdit, &hOk, FALSE));
            // wOk and hOk are false for empty text or a number too large for a UINT. One that fits
            // a UINT but not an int, such as 3000000000, turns negative in the cast and fails the
            // test for 1.
            if (!wOk || !hOk || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
                wchar_t text[100];
                wsprintfW(text, L"Width and height are whole numbers from 1 to %d.", kMaxSide);
                MessageBoxW(dialog, text, L"Canvas size", MB_OK | MB_ICONWARNING);
                // Returning without EndDialog keeps the dialog open with the typed text, for
                // another try.
                return TRUE;
            }
            request->width = w;
            request->height = h;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

bool ResizeCanvas(int width, int height)
{
    // Every layer keeps its pixels at the top left; the new area of the
    // bottom layer takes the second colour, that of the others is clear.
    std::vector<Layer> resized;
    // All new layers are built before any old one is replaced, so the early return below leaves
    // the picture as it was.
    for (size_t i = 0; i < app.layers.size(); ++i) {
        const Layer &layer = app.layers[i];
        int stride = 0;
        const BYTE *rows = CoreGetBits(layer.bitmap.get(), &stride);
        Picture old = rows ? PictureFromPremultiplied(rows, stride, CanvasWidth(), CanvasHeight()) : Picture{};
        Picture fresh;
        fresh.width = width;
        fresh.height = height;
        fresh.rgb.resize(static_cast<size_t>(width) * height * 3);
        fresh.alpha.resize(static_cast<size_t>(width) * height);
        const uint8_t second[3] = {GetRValue(app.back), GetGValue(app.back), GetBValue(app.back)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t *out = fresh.Pixel(x, y);
                uint8_t &alpha = fresh.alpha[static_cast<size_t>(y) * width + x];
                // The overlap is copied and the rest filled. Growing from 100 to 150 wide fills
                // columns 100 to 149; shrinking drops what lies to the right and below.
                if (x < old.width && y < old.height) {
                    std::copy(old.Pixel(x, y), old.Pixel(x, y) + 3, out);
                    alpha = old.Alpha(x, y);
                } else {
                    std::copy(second, second + 3, out);
                    alpha = i == 0 ? 255 : 0;
                }
            }
        Layer copy = MakeLayer(fresh, layer.name);
        if (!copy.bitmap) {
            SetMessage(L"Canvas size: not enough memory for a picture of that size");
            return false;
        }
        // MakeLayer is given only pixels and name, so the other layer settings are carried over
        // here.
        copy.visible = layer.visible;
        copy.opacity = layer.opacity;
        resized.push_back(std::move(copy));
    }
    // The new stack has one layer for each old one in the same order, so the saved index still
    // names the same layer after the replacement.
    const int active = app.active;
    ReplaceLayers(std::move(resized));
    app.active = active;
    LayersChanged();
    ResetCanvasState();
    app.modified = true;
    UpdateTitle();
    Report("resized %d %d", width, height);
    wchar_t text[120];
    wsprintfW(text, L"Canvas size %d x %d (the undo history starts anew)", width, height);
    SetMessage(text);
    return true;
}

void CommandCanvasSize()
{
    SizeRequest request{CanvasWidth(), CanvasHeight()};
    DialogTemplate t = SizeTemplate();
    Report("ask canvas-size");
    INT_PTR answer = DialogBoxIndirectParamW(app.instance, t.Get(), app.main,
                                             SizeProc, reinterpret_cast<LPARAM>(&request));
    // Needed after Cancel too, since any click that closes the dialog can leave mouse messages for
    // the canvas.
    AfterDialog();
    if (answer == IDOK) ResizeCanvas(request.width, request.height);
}
