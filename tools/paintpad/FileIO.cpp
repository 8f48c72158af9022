// Open and save PNG, for the canvas and for the bitmaps the tools' records
// name (tips, textures, interiors): each a 24-bit kernel bitmap; the picture
// code (PNG through stb, rows to RGB) is zpaint's (Image.h).
#include "Paintpad.h"

#include "Image.h"

#include <commdlg.h>

namespace {

std::string Narrow(const std::wstring &text)
{
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Widen(const std::string &text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    return out;
}

// Makes picture the canvas: the old image goes, the handle gets the new one.
bool TakePicture(const Picture &picture)
{
    BitmapRecord fresh{};
    if (!BitmapFromPicture(picture, fresh)) return false;
    V_PntSetMetrics(app.paint, 0, nullptr, nullptr);  // let go of the old target first
    CoreFreeBitmap(&app.canvas);
    app.canvas = fresh;
    ResetCanvasState();
    return true;
}

bool AskFileName(bool save, std::wstring &path)
{
    wchar_t buffer[MAX_PATH] = {};
    if (save && !app.fileName.empty()) lstrcpynW(buffer, app.fileName.c_str(), MAX_PATH);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = app.main;
    ofn.lpstrFilter = L"PNG pictures (*.png)\0*.png\0All files\0*.*\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"png";
    ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST;
    BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (ok) path = buffer;
    return ok != FALSE;
}

} // namespace

bool NewCanvas(int width, int height)
{
    Picture blank;
    blank.width = width;
    blank.height = height;
    blank.rgb.assign(static_cast<size_t>(width) * height * 3, 255);
    return TakePicture(blank);
}

bool LoadPropertyBitmap(OwnedBitmap &bitmap)
{
    std::wstring path;
    if (!AskFileName(false, path)) return false;
    Picture picture;
    std::string error;
    if (!LoadPng(Narrow(path), picture, error)) {
        SetMessage(L"Cannot read that picture: " + Widen(error));
        return false;
    }
    // The record that names the bitmap is set again right after, so the old
    // image may go now.
    CoreFreeBitmap(&bitmap.record);
    if (!BitmapFromPicture(picture, bitmap.record)) {
        SetMessage(L"Not enough memory for that picture");
        return false;
    }
    bitmap.file = path;
    return true;
}

bool OpenPicture(const std::wstring &path)
{
    Picture picture;
    std::string error;
    if (!LoadPng(Narrow(path), picture, error)) {
        SetMessage(L"Cannot open the picture: " + Widen(error));
        return false;
    }
    if (!TakePicture(picture)) {
        SetMessage(L"Not enough memory for a picture of that size");
        return false;
    }
    app.fileName = path;
    app.modified = false;
    UpdateTitle();
    SetMessage(L"Opened " + path);
    return true;
}

bool SavePicture(const std::wstring &path)
{
    std::vector<uint8_t> png;
    std::string error;
    bool ok = EncodePng(PictureFromBitmap(app.canvas), png) && WriteFileWhole(Narrow(path), png, error);
    Report("saved %s %d", Narrow(path).c_str(), ok ? 1 : 0);
    if (!ok) {
        SetMessage(L"Cannot save the picture: " + (error.empty() ? std::wstring(L"encoding failed") : Widen(error)));
        return false;
    }
    app.fileName = path;
    app.modified = false;
    UpdateTitle();
    SetMessage(L"Saved " + path);
    return true;
}

void CommandOpen()
{
    std::wstring path;
    if (AskFileName(false, path)) OpenPicture(path);
}

void CommandSave(bool ask)
{
    std::wstring path = app.fileName;
    if ((ask || path.empty()) && !AskFileName(true, path)) return;
    SavePicture(path);
}
