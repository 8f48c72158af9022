// The canvas size dialog (a template built in memory: paintpad has no
// resource script) and the resize: the picture stays at the top left, new
// area takes the second colour. The undo history cannot span two sizes of
// the target, so a resize starts a new one (the dialog says so).
#include "Paintpad.h"

#include <algorithm>

namespace {

const int kMaxSide = 16384;
enum : int { kWidthEdit = 101, kHeightEdit = 102 };

struct SizeRequest {
    int width, height;
};

// Appends a dialog item: position and size in dialog units, a predefined
// class by its atom (0x0080 button, 0x0081 edit, 0x0082 static).
void AddItem(std::vector<WORD> &t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
             const wchar_t *text)
{
    while (t.size() % 2) t.push_back(0);  // DWORD alignment
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    const WORD *words = reinterpret_cast<const WORD *>(&item);
    t.insert(t.end(), words, words + sizeof item / sizeof(WORD));
    t.push_back(0xFFFF);
    t.push_back(atom);
    for (const wchar_t *c = text; *c; ++c) t.push_back(static_cast<WORD>(*c));
    t.push_back(0);
    t.push_back(0);  // no creation data
}

std::vector<WORD> SizeTemplate()
{
    std::vector<WORD> t;
    DLGTEMPLATE dialog{};
    dialog.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.cdit = 7;
    dialog.cx = 170;
    dialog.cy = 84;
    const WORD *words = reinterpret_cast<const WORD *>(&dialog);
    t.insert(t.end(), words, words + sizeof dialog / sizeof(WORD));
    t.push_back(0);  // no menu
    t.push_back(0);  // the default class
    for (const wchar_t *c = L"Canvas size"; *c; ++c) t.push_back(static_cast<WORD>(*c));
    t.push_back(0);
    t.push_back(8);  // point size, then the face
    for (const wchar_t *c = L"MS Shell Dlg"; *c; ++c) t.push_back(static_cast<WORD>(*c));
    t.push_back(0);
    AddItem(t, SS_LEFT, 8, 10, 50, 10, 0xFFFF, 0x0082, L"&Width (px):");
    AddItem(t, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 62, 8, 50, 13, kWidthEdit, 0x0081, L"");
    AddItem(t, SS_LEFT, 8, 28, 50, 10, 0xFFFF, 0x0082, L"&Height (px):");
    AddItem(t, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 62, 26, 50, 13, kHeightEdit, 0x0081, L"");
    AddItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 62, 62, 48, 15, IDOK, 0x0080, L"OK");
    AddItem(t, BS_PUSHBUTTON | WS_TABSTOP, 114, 62, 48, 15, IDCANCEL, 0x0080, L"Cancel");
    // The note on undo, the seventh item.
    AddItem(t, SS_LEFT, 8, 44, 156, 16, 0xFFFF, 0x0082, L"The picture stays at the top left. Undo starts anew.");
    return t;
}

INT_PTR CALLBACK SizeProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    auto *request = reinterpret_cast<SizeRequest *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lp);
        request = reinterpret_cast<SizeRequest *>(lp);
        SetDlgItemInt(dialog, kWidthEdit, static_cast<UINT>(request->width), FALSE);
        SetDlgItemInt(dialog, kHeightEdit, static_cast<UINT>(request->height), FALSE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            BOOL wOk = FALSE, hOk = FALSE;
            int w = static_cast<int>(GetDlgItemInt(dialog, kWidthEdit, &wOk, FALSE));
            int h = static_cast<int>(GetDlgItemInt(dialog, kHeightEdit, &hOk, FALSE));
            if (!wOk || !hOk || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
                wchar_t text[100];
                wsprintfW(text, L"Width and height are whole numbers from 1 to %d.", kMaxSide);
                MessageBoxW(dialog, text, L"Canvas size", MB_OK | MB_ICONWARNING);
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
    Picture old = PictureFromBitmap(app.canvas), resized;
    resized.width = width;
    resized.height = height;
    resized.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *out = resized.Pixel(x, y);
            if (x < old.width && y < old.height) {
                const uint8_t *in = old.Pixel(x, y);
                std::copy(in, in + 3, out);
            } else {
                out[0] = GetRValue(app.back);
                out[1] = GetGValue(app.back);
                out[2] = GetBValue(app.back);
            }
        }
    BitmapRecord fresh{};
    if (!BitmapFromPicture(resized, fresh)) {
        SetMessage(L"Canvas size: not enough memory for a picture of that size");
        return false;
    }
    V_PntSetMetrics(app.paint, 0, nullptr, nullptr);  // let go of the old target first
    CoreFreeBitmap(&app.canvas);
    app.canvas = fresh;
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
    SizeRequest request{CoreDisplayedWidth(&app.canvas), CoreDisplayedHeight(&app.canvas)};
    std::vector<WORD> t = SizeTemplate();
    Report("ask canvas-size");
    INT_PTR answer = DialogBoxIndirectParamW(app.instance, reinterpret_cast<DLGTEMPLATE *>(t.data()), app.main,
                                             SizeProc, reinterpret_cast<LPARAM>(&request));
    AfterDialog();
    if (answer == IDOK) ResizeCanvas(request.width, request.height);
}
