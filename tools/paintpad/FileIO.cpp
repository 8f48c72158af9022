// Open and save PNG and BMP, for the picture and for the bitmaps the tools'
// records name (tips, textures, interiors: each a 24-bit kernel bitmap); the
// picture code (PNG and BMP through stb, rows to RGB and alpha) is zpaint's
// (Image.h). A file that cannot be read is never taken as the picture's
// file, so Save can never overwrite it.
//
// A picture opens as one layer, its alpha kept (premultiplied). A file holds
// one picture, so Save flattens: the visible layers composited bottom up at
// their opacities (hidden ones left out), as the canvas shows them without
// the checkerboard. A PNG keeps the result's alpha (RGBA, straight alpha)
// where some pixel is not opaque, else it is RGB; a BMP has no alpha, so
// the picture lies on white there, as on paper.
#include "Paintpad.h"

#include "Image.h"

#include <commdlg.h>

namespace {

// Image.h takes UTF-8 file names and opens them through the wide calls.
std::wstring Text(const std::string &utf8) { return WidePath(utf8); }

bool IsBmpName(const std::wstring &path)
{
    return path.size() >= 4 && lstrcmpiW(path.c_str() + path.size() - 4, L".bmp") == 0;
}

// Makes picture the whole picture, one layer: the old layers go.
bool TakePicture(const Picture &picture)
{
    Layer layer = MakeLayer(picture, L"Background");
    if (!layer.bitmap) return false;
    std::vector<Layer> layers;
    layers.push_back(std::move(layer));
    ReplaceLayers(std::move(layers));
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
    ofn.lpstrFilter = L"Pictures (*.png, *.bmp)\0*.png;*.bmp\0PNG pictures (*.png)\0*.png\0"
                      L"BMP pictures (*.bmp)\0*.bmp\0All files\0*.*\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"png";
    ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST;
    Report("ask %s", save ? "save" : "open");
    BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    AfterDialog();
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
    if (!LoadPicture(Utf8Path(path), picture, error)) {
        SetMessage(L"Cannot read that picture: " + Text(error));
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
    if (!LoadPicture(Utf8Path(path), picture, error)) {
        Report("open-refused");
        std::wstring why = L"Cannot open the picture: " + Text(error) + L".";
        SetMessage(why);
        MessageBoxW(app.main, (why + L"\n\nThe file is left as it is.").c_str(), L"Paintpad", MB_OK | MB_ICONWARNING);
        AfterDialog();
        return false;
    }
    if (!TakePicture(picture)) {
        SetMessage(L"Not enough memory for a picture of that size");
        return false;
    }
    app.fileName = path;
    app.modified = false;
    UpdateTitle();
    SetMessage(L"Opened " + path + (picture.HasAlpha() ? L" (with its transparency, as one layer)" : L""));
    return true;
}

bool SavePicture(const std::wstring &path)
{
    std::vector<uint8_t> bytes;
    std::string error, name = Utf8Path(path);
    bool encoded = IsBmpName(path) ? EncodeBmp(FlattenOnWhite(), bytes) : EncodePng(FlattenLayers(), bytes);
    bool ok = encoded && WriteFileWhole(name, bytes, error);
    Report("saved %s %d", name.c_str(), ok ? 1 : 0);
    if (!ok) {
        SetMessage(L"Cannot save the picture: " + (error.empty() ? std::wstring(L"encoding failed") : Text(error)));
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
