// Copy, cut and paste through the clipboard, and the pasted piece that
// floats over the canvas until the user places it.
//
// Copy puts the selection's box (or the whole picture) on the clipboard
// twice: as CF_DIBV5 (32 bits, alpha 255 inside the selection and 0 in the
// rest of its box) and as CF_DIB (24 bits), for programs that read only
// that. Paste prefers CF_DIBV5 and takes its alpha as the piece's shape
// when any pixel has some; otherwise the whole box. The piece floats at the
// top left of the view: dragged from inside it moves, Enter or a click
// outside it places it (one undo step), Esc drops it. The pixels are
// written into the target directly: the library has no paste of its own.
#include "Paintpad.h"

#include "Image.h"

#include <algorithm>
#include <cstring>

namespace {

RECT CanvasBounds() { return RECT{0, 0, CoreDisplayedWidth(&app.canvas), CoreDisplayedHeight(&app.canvas)}; }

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

// The part of the canvas under box (inside the canvas).
Picture CanvasPart(const RECT &box)
{
    Picture part;
    int stride = 0;
    const BYTE *rows = CoreGetBits(&app.canvas, &stride);
    if (!rows) return part;
    part = PictureFromRows(rows + static_cast<ptrdiff_t>(box.top) * stride + box.left * 3, stride,
                           box.right - box.left, box.bottom - box.top, 24, nullptr, 0);
    return part;
}

HGLOBAL MakeDib(const Picture &picture, const std::vector<uint8_t> &mask, bool v5)
{
    int bits = v5 ? 32 : 24;
    size_t header = v5 ? sizeof(BITMAPV5HEADER) : sizeof(BITMAPINFOHEADER);
    size_t stride = (static_cast<size_t>(picture.width) * bits / 8 + 3) & ~static_cast<size_t>(3);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, header + stride * picture.height);
    if (!memory) return nullptr;
    auto *p = static_cast<BYTE *>(GlobalLock(memory));
    std::memset(p, 0, header);
    auto *info = reinterpret_cast<BITMAPV5HEADER *>(p);  // its start is a BITMAPINFOHEADER
    info->bV5Size = static_cast<DWORD>(header);
    info->bV5Width = picture.width;
    info->bV5Height = picture.height;  // bottom-up, as most readers expect
    info->bV5Planes = 1;
    info->bV5BitCount = static_cast<WORD>(bits);
    info->bV5Compression = v5 ? BI_BITFIELDS : BI_RGB;
    info->bV5SizeImage = static_cast<DWORD>(stride * picture.height);
    if (v5) {
        info->bV5RedMask = 0x00FF0000;
        info->bV5GreenMask = 0x0000FF00;
        info->bV5BlueMask = 0x000000FF;
        info->bV5AlphaMask = 0xFF000000;
        info->bV5CSType = 0x73524742;  // LCS_sRGB, 'sRGB'
        info->bV5Intent = LCS_GM_IMAGES;
    }
    for (int y = 0; y < picture.height; ++y) {
        BYTE *row = p + header + stride * (picture.height - 1 - y);
        std::memset(row, 0, stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *in = picture.Pixel(x, y);
            BYTE *out = row + x * (bits / 8);
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (v5) out[3] = mask[static_cast<size_t>(y) * picture.width + x] ? 255 : 0;
        }
    }
    GlobalUnlock(memory);
    return memory;
}

// A packed DIB (CF_DIB or CF_DIBV5) as a picture and its shape; false for a
// layout this reader does not take.
bool ReadDib(const BYTE *p, size_t size, Picture &picture, std::vector<uint8_t> &mask)
{
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPV5HEADER h{};
    std::memcpy(&h, p, std::min(size, sizeof h));
    if (h.bV5Size < sizeof(BITMAPINFOHEADER) || h.bV5Size > size) return false;
    LONG width = h.bV5Width, height = h.bV5Height < 0 ? -h.bV5Height : h.bV5Height;
    int bits = h.bV5BitCount;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    bool fields = h.bV5Compression == BI_BITFIELDS;
    if (h.bV5Compression != BI_RGB && !(fields && (bits == 32 || bits == 16))) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    DWORD red = fields ? h.bV5RedMask : 0, green = fields ? h.bV5GreenMask : 0, blue = fields ? h.bV5BlueMask : 0;
    size_t offset = h.bV5Size;
    if (fields && h.bV5Size == sizeof(BITMAPINFOHEADER)) {  // the masks follow the header
        if (size < offset + 12) return false;
        std::memcpy(&red, p + offset, 4);
        std::memcpy(&green, p + offset + 4, 4);
        std::memcpy(&blue, p + offset + 8, 4);
        offset += 12;
    }
    // Only the layouts PictureFromRows reads: 5-5-5 and B, G, R(, x).
    if (fields && bits == 16 && !(red == 0x7C00 && green == 0x03E0 && blue == 0x001F)) return false;
    if (fields && bits == 32 && !(red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)) return false;
    size_t colors = bits <= 8 ? (h.bV5ClrUsed ? h.bV5ClrUsed : 1u << bits) : h.bV5ClrUsed;
    if (colors > 256) return false;
    const auto *table = reinterpret_cast<const RGBQUAD *>(p + offset);
    offset += colors * sizeof(RGBQUAD);
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (size < offset || (size - offset) / stride < static_cast<size_t>(height)) return false;
    const BYTE *first = p + offset;
    bool bottomUp = h.bV5Height > 0;
    const BYTE *row0 = bottomUp ? first + stride * (height - 1) : first;
    int step = bottomUp ? -static_cast<int>(stride) : static_cast<int>(stride);
    picture = PictureFromRows(row0, step, width, height, bits, bits <= 8 ? table : nullptr, static_cast<int>(colors));
    mask.assign(static_cast<size_t>(width) * height, 1);
    // An alpha channel gives the shape, unless it is all zero (many
    // programs leave it so).
    bool alpha = bits == 32 && h.bV5Size >= sizeof(BITMAPV4HEADER) && h.bV5AlphaMask == 0xFF000000;
    bool anyAlpha = false;
    for (LONG y = 0; alpha && y < height; ++y)
        for (LONG x = 0; x < width; ++x) anyAlpha = anyAlpha || row0[y * step + x * 4 + 3] != 0;
    if (anyAlpha)
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) mask[static_cast<size_t>(y) * width + x] = row0[y * step + x * 4 + 3] >= 128;
    return true;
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

// Writes the masked pixels of picture at `at` into the canvas, as one undo step.
void WriteIntoCanvas(const Picture &picture, const std::vector<uint8_t> &mask, POINT at)
{
    RECT piece{at.x, at.y, at.x + picture.width, at.y + picture.height}, bounds = CanvasBounds(), r;
    if (!IntersectRect(&r, &piece, &bounds)) return;
    app.undo.BeginGesture();
    app.undo.BeforeChange(app.canvas, r);
    int stride = 0;
    BYTE *rows = CoreGetBits(&app.canvas, &stride);
    if (rows) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE *row = rows + static_cast<ptrdiff_t>(y) * stride;
            for (LONG x = r.left; x < r.right; ++x) {
                int px = x - at.x, py = y - at.y;
                if (!mask[static_cast<size_t>(py) * picture.width + px]) continue;
                const uint8_t *in = picture.Pixel(px, py);
                row[x * 3] = in[2];
                row[x * 3 + 1] = in[1];
                row[x * 3 + 2] = in[0];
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
    HGLOBAL v5 = MakeDib(part, mask, true), dib = MakeDib(part, mask, false);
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
    blank.rgb.resize(static_cast<size_t>(blank.width) * blank.height * 3);
    for (size_t i = 0; i < blank.rgb.size(); i += 3) {
        blank.rgb[i] = GetRValue(app.back);
        blank.rgb[i + 1] = GetGValue(app.back);
        blank.rgb[i + 2] = GetBValue(app.back);
    }
    WriteIntoCanvas(blank, RegionMask(app.selection, box), POINT{box.left, box.top});
    Report("cut");
    SetMessage(L"Cut: the selection is on the clipboard and the second colour in its place");
}

void Paste()
{
    CommitPaste();
    if (!OpenClipboard(app.main)) {
        SetMessage(L"Paste: the clipboard is not available");
        return;
    }
    Floating piece;
    bool found = false, read = false;
    for (UINT format : {static_cast<UINT>(CF_DIBV5), static_cast<UINT>(CF_DIB)}) {
        HANDLE data = GetClipboardData(format);
        if (!data) continue;
        found = true;
        const void *p = GlobalLock(data);
        if (p) read = ReadDib(static_cast<const BYTE *>(p), GlobalSize(data), piece.picture, piece.mask);
        GlobalUnlock(data);
        if (read) break;
    }
    CloseClipboard();
    if (!read) {
        SetMessage(found ? L"Paste: the clipboard's picture has a layout paintpad does not read"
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
    // The piece over the canvas under it, so that its unmasked pixels show
    // the canvas.
    RECT piece{f.at.x, f.at.y, f.at.x + f.picture.width, f.at.y + f.picture.height}, bounds = CanvasBounds(), under;
    Picture shown = f.picture;
    if (IntersectRect(&under, &piece, &bounds)) {
        Picture canvas = CanvasPart(under);
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                POINT t{f.at.x + x, f.at.y + y};
                if (f.mask[static_cast<size_t>(y) * shown.width + x] || !PtInRect(&under, t)) continue;
                std::memcpy(shown.Pixel(x, y), canvas.Pixel(t.x - under.left, t.y - under.top), 3);
            }
    }
    RECT d = TargetRectToDisplay(piece);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shown.width;
    info.bmiHeader.biHeight = -shown.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    size_t stride = (static_cast<size_t>(shown.width) * 3 + 3) & ~static_cast<size_t>(3);
    std::vector<BYTE> rows(stride * shown.height);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint8_t *in = shown.Pixel(x, y);
            BYTE *out = &rows[stride * y + x * 3];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, 0, 0, shown.width, shown.height, rows.data(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
    RECT frame = d;
    InflateRect(&frame, 1, 1);
    DrawFocusRect(dc, &frame);
    RestoreDC(dc, saved);
}
