// Copy, cut and paste through the clipboard, and the pasted piece that
// floats over the canvas until the user places it.
//
// Copy puts the selection's box (or the whole picture) on the clipboard
// twice: as CF_DIBV5 and as CF_DIB, for programs that read only that
// (DibPacking.h). Paste prefers CF_DIBV5, whose alpha may give the piece's
// shape. The piece floats at the
// top left of the view: dragged from inside it moves, Enter or a click
// outside it places it (one undo step), Esc drops it. The pixels are
// written into the layer painted on directly: the library has no paste of
// its own. Copy takes that layer's pixels (its transparent ones are not
// part of the piece); cut leaves them transparent.
#include "Paintpad.h"

#include "DibPacking.h"
#include "Image.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

RECT CanvasBounds() { return RECT{0, 0, CanvasWidth(), CanvasHeight()}; }

// 1 where the region covers a pixel of box, row by row.
std::vector<uint8_t> RegionMask(HRGN region, const RECT &box)
{
    int w = box.right - box.left, h = box.bottom - box.top;
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, region ? 0 : 1);
    if (!region) return mask;
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> buffer(size);
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    if (!size || GetRegionData(region, size, data) != size) return mask;
    const RECT *rects = reinterpret_cast<const RECT *>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r;
        if (!IntersectRect(&r, &rects[i], &box)) continue;
        for (LONG y = r.top; y < r.bottom; ++y)
            std::fill_n(&mask[static_cast<size_t>(y - box.top) * w + (r.left - box.left)], r.right - r.left, 1);
    }
    return mask;
}

// The part of the active layer under box (inside the canvas), straight.
Picture CanvasPart(const RECT &box)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(&Target(), &stride);
    if (!rows) return Picture{};
    return PictureFromPremultiplied(rows + static_cast<ptrdiff_t>(box.top) * stride + box.left * 4, stride,
                                    box.right - box.left, box.bottom - box.top);
}

// The packed DIB in memory the clipboard can own.
HGLOBAL ToGlobal(const std::vector<BYTE> &dib)
{
    HGLOBAL memory = dib.empty() ? nullptr : GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (!memory) return nullptr;
    std::memcpy(GlobalLock(memory), dib.data(), dib.size());
    GlobalUnlock(memory);
    return memory;
}

// The box copied: the selection's, or the whole picture.
RECT CopyBox()
{
    RECT box = CanvasBounds(), selected;
    if (app.selection && GetRgnBox(app.selection, &selected) != NULLREGION) IntersectRect(&box, &box, &selected);
    return box;
}

void InvalidatePiece()
{
    const Floating &f = app.floating;
    RECT r{f.at.x, f.at.y, f.at.x + f.picture.width, f.at.y + f.picture.height};
    InflateRect(&r, 2, 2);  // and its frame
    InvalidateTargetRect(r);
}

// Writes the masked pixels of picture (premultiplied by its alpha) at `at`
// into the active layer, as one undo step.
void WriteIntoCanvas(const Picture &picture, const std::vector<uint8_t> &mask, POINT at)
{
    RECT piece{at.x, at.y, at.x + picture.width, at.y + picture.height}, bounds = CanvasBounds(), r;
    if (!IntersectRect(&r, &piece, &bounds)) return;
    app.undo.BeginGesture();
    app.undo.BeforeChange(Target(), r, app.layers[app.active].id);
    int stride = 0;
    BYTE *rows = CoreGetBits(&Target(), &stride);
    if (rows) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE *row = rows + static_cast<ptrdiff_t>(y) * stride;
            for (LONG x = r.left; x < r.right; ++x) {
                int px = x - at.x, py = y - at.y;
                if (!mask[static_cast<size_t>(py) * picture.width + px]) continue;
                Premultiply(picture.Pixel(px, py), picture.Alpha(px, py), row + x * 4);
            }
        }
        app.modified = true;
    }
    app.undo.EndGesture();
    InvalidateTargetRect(r);
    UpdateTitle();
}

} // namespace

bool CopySelection()
{
    CommitPaste();
    RECT box = CopyBox();
    if (IsRectEmpty(&box)) {
        SetMessage(L"Copy: the selection lies outside the picture");
        return false;
    }
    Picture part = CanvasPart(box);
    std::vector<uint8_t> mask = RegionMask(app.selection, box);
    for (size_t i = 0; i < mask.size() && part.HasAlpha(); ++i) mask[i] = mask[i] && part.alpha[i] >= 128;
    part.alpha.clear();
    HGLOBAL v5 = ToGlobal(PackDib(part, mask, true)), dib = ToGlobal(PackDib(part, mask, false));
    bool ok = v5 && dib && OpenClipboard(app.main);
    if (ok) {
        EmptyClipboard();
        // The clipboard owns what it accepts.
        if (SetClipboardData(CF_DIBV5, v5)) v5 = nullptr;
        if (SetClipboardData(CF_DIB, dib)) dib = nullptr;
        ok = !v5 || !dib;
        CloseClipboard();
    }
    if (v5) GlobalFree(v5);
    if (dib) GlobalFree(dib);
    Report("copied %d %d %d %d %d", ok ? 1 : 0, box.left, box.top, box.right, box.bottom);
    SetMessage(ok ? L"Copied" : L"Copy: the clipboard is not available");
    return ok;
}

void CutSelection()
{
    if (!CopySelection()) return;
    RECT box = CopyBox();
    Picture blank;
    blank.width = box.right - box.left;
    blank.height = box.bottom - box.top;
    blank.rgb.assign(static_cast<size_t>(blank.width) * blank.height * 3, 0);
    blank.alpha.assign(static_cast<size_t>(blank.width) * blank.height, 0);
    WriteIntoCanvas(blank, RegionMask(app.selection, box), POINT{box.left, box.top});
    Report("cut");
    SetMessage(L"Cut: the selection is on the clipboard and the layer transparent in its place");
}

void Paste()
{
    CommitPaste();
    if (!OpenClipboard(app.main)) {
        SetMessage(L"Paste: the clipboard is not available");
        return;
    }
    Floating piece;
    bool found = false, read = false, tooLarge = false;
    for (UINT format : {static_cast<UINT>(CF_DIBV5), static_cast<UINT>(CF_DIB)}) {
        HANDLE data = GetClipboardData(format);
        if (!data) continue;
        found = true;
        const void *p = GlobalLock(data);
        try {
            if (p) read = UnpackDib(static_cast<const BYTE *>(p), GlobalSize(data), piece.picture, piece.mask);
        } catch (const std::bad_alloc &) {
            tooLarge = true;
        }
        GlobalUnlock(data);
        if (read) break;
    }
    CloseClipboard();
    if (!read) {
        SetMessage(tooLarge ? L"Paste: not enough memory for the clipboard's picture"
                   : found  ? L"Paste: the clipboard's picture has a layout paintpad does not read"
                            : L"Paste: the clipboard holds no picture");
        return;
    }
    // At the top left of the view.
    piece.at = POINT{std::max(0, app.offX), std::max(0, app.offY)};
    piece.active = true;
    app.floating = std::move(piece);
    InvalidatePiece();
    Report("pasting %d %d %d %d", app.floating.at.x, app.floating.at.y, app.floating.picture.width,
           app.floating.picture.height);
    SetMessage(L"Paste: drag the piece into place, then Enter or a click outside it (Esc drops it)");
}

void CommitPaste()
{
    if (!app.floating.active) return;
    Floating piece = std::move(app.floating);
    app.floating = Floating{};
    WriteIntoCanvas(piece.picture, piece.mask, piece.at);
    Report("pasted %d %d undo-bytes %u", piece.at.x, piece.at.y, static_cast<unsigned>(app.undo.Bytes()));
    SetMessage(L"Pasted");
}

void DropPaste()
{
    if (!app.floating.active) return;
    InvalidatePiece();
    app.floating = Floating{};
    SetMessage(L"Paste dropped");
}

bool PasteMouse(UINT msg, POINT p)
{
    Floating &f = app.floating;
    if (!f.active) return false;
    POINT t = DisplayToTarget(p);
    RECT piece{f.at.x, f.at.y, f.at.x + f.picture.width, f.at.y + f.picture.height};
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (!PtInRect(&piece, t)) {
            CommitPaste();
            return true;
        }
        f.moving = true;
        f.grab = POINT{t.x - f.at.x, t.y - f.at.y};
        return true;
    case WM_MOUSEMOVE:
        if (f.moving) {
            InvalidatePiece();
            f.at = POINT{t.x - f.grab.x, t.y - f.grab.y};
            InvalidatePiece();
        }
        return true;
    case WM_LBUTTONUP:
        if (f.moving) Report("moved %d %d", f.at.x, f.at.y);
        f.moving = false;
        return true;
    default:
        return true;
    }
}

bool PasteKey(UINT vk)
{
    if (!app.floating.active) return false;
    if (vk == VK_RETURN) CommitPaste();
    else if (vk == VK_ESCAPE) DropPaste();
    else return false;
    return true;
}

void DrawPaste(HDC dc, const RECT &clip)
{
    const Floating &f = app.floating;
    if (!f.active) return;
    // The piece over the picture shown: its unmasked pixels are
    // transparent (premultiplied rows for AlphaBlend).
    RECT piece{f.at.x, f.at.y, f.at.x + f.picture.width, f.at.y + f.picture.height};
    RECT d = TargetRectToDisplay(piece);
    BITMAPINFO info = TopDownDibInfo(f.picture.width, f.picture.height, 32);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC pieceDC = CreateCompatibleDC(dc);
    if (!dib || !pieceDC || !bits) {
        if (dib) DeleteObject(dib);
        if (pieceDC) DeleteDC(pieceDC);
        return;
    }
    for (int y = 0; y < f.picture.height; ++y)
        for (int x = 0; x < f.picture.width; ++x) {
            const uint8_t *in = f.picture.Pixel(x, y);
            BYTE *out = static_cast<BYTE *>(bits) + (static_cast<size_t>(y) * f.picture.width + x) * 4;
            const bool on = f.mask[static_cast<size_t>(y) * f.picture.width + x] != 0;
            out[0] = on ? in[2] : 0;
            out[1] = on ? in[1] : 0;
            out[2] = on ? in[0] : 0;
            out[3] = on ? 255 : 0;
        }
    HGDIOBJ old = SelectObject(pieceDC, dib);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetStretchBltMode(dc, COLORONCOLOR);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, pieceDC, 0, 0, f.picture.width, f.picture.height,
               blend);
    SelectObject(pieceDC, old);
    DeleteDC(pieceDC);
    DeleteObject(dib);
    RECT frame = d;
    InflateRect(&frame, 1, 1);
    DrawFocusRect(dc, &frame);
    RestoreDC(dc, saved);
}
