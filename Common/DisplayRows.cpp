// DisplayRows: repaints of a brush LineTo copied into a DIB-section display.
#include "DisplayRows.h"

#include <string.h>

void DisplayRows::Settle(HDC display, const BitmapRecord *target, int offsetX, int offsetY, bool premultiplied)
{
    End();
    if (!display || !target || !(target->flags & CORE_BITMAP_ALLOCATED) ||
        target->bitsPerPixel != (premultiplied ? 32 : 24))
        return;
    if (GetObjectType(display) != OBJ_MEMDC) return;
    HGDIOBJ bitmap = GetCurrentObject(display, OBJ_BITMAP);
    DIBSECTION ds;
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits ||
        !(ds.dsBmih.biBitCount == 24 || (premultiplied && ds.dsBmih.biBitCount == 32)) ||
        ds.dsBmih.biCompression != BI_RGB)
        return;
    RECT box;
    POINT viewport, window;
    const LONG w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
    if (GetClipBox(display, &box) != SIMPLEREGION || box.left != 0 || box.top != 0 || box.right != w ||
        box.bottom != h || !GetViewportOrgEx(display, &viewport) || !GetWindowOrgEx(display, &window) ||
        viewport.x || viewport.y || window.x || window.y || GetMapMode(display) != MM_TEXT ||
        GetGraphicsMode(display) != GM_COMPATIBLE || GetLayout(display) != 0)
        return;
    int stride = 0;
    const BYTE *rows = CoreGetBits(target, &stride); // flushes GDI drawing on the target
    if (!rows) return;
    GdiFlush(); // and any on the display, before its bits are touched
    dc_ = display;
    section_ = static_cast<BYTE *>(ds.dsBm.bmBits);
    sectionStride_ = ds.dsBm.bmWidthBytes;
    width_ = w, height_ = h;
    target_ = rows, targetStride_ = stride;
    offsetX_ = offsetX, offsetY_ = offsetY;
    premultiplied_ = premultiplied;
    sectionBytes_ = ds.dsBmih.biBitCount / 8;
    // Learned again for every call: a handle and an address may come back
    // for another section.
    order_ = 0;
    if (premultiplied) {
        order_ = ProbeOrder();
        active_ = order_ != 0;
    }
}

// 1 when GDI's row 0 is the section's first row, -1 when its last, 0 when
// that cannot be told.
int DisplayRows::ProbeOrder() const
{
    if (height_ == 1) return 1;
    BYTE *top = section_, *bottom = section_ + ptrdiff_t(height_ - 1) * sectionStride_;
    BYTE heldTop[4], heldBottom[4];
    memcpy(heldTop, top, sectionBytes_);
    memcpy(heldBottom, bottom, sectionBytes_);
    BYTE v = 0;
    while (v == top[0] || v == bottom[0]) ++v;
    int order = 0;
    if (SetPixelV(dc_, 0, 0, RGB(v, v, v))) {
        GdiFlush();
        order = top[0] == v ? 1 : bottom[0] == v ? -1 : 0;
    }
    memcpy(top, heldTop, sectionBytes_);
    memcpy(bottom, heldBottom, sectionBytes_);
    return order;
}

void DisplayRows::Over(BYTE *d, const BYTE *s, int n, int dBytes)
{
    for (int i = 0; i < n; ++i, s += 4, d += dBytes) {
        const int a = s[3];
        if (a == 0) continue;
        if (a == 255) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            if (dBytes == 4) d[3] = 255;
            continue;
        }
        const int k = 255 - a;
        for (int c = 0; c < dBytes; ++c) {
            const int t = d[c] * k + 128;
            d[c] = BYTE(s[c] + ((t + (t >> 8)) >> 8));
        }
    }
}

void DisplayRows::End()
{
    dc_ = nullptr;
    active_ = false;
}

// The display part of target rectangle r: columns [x0, x1) and rows
// [y0, y1) of the section; false when it shows nothing.
bool DisplayRows::Clip(const RECT &r, LONG *x0, LONG *y0, LONG *x1, LONG *y1) const
{
    *x0 = r.left - offsetX_, *y0 = r.top - offsetY_, *x1 = r.right - offsetX_, *y1 = r.bottom - offsetY_;
    if (*x0 < 0) *x0 = 0;
    if (*y0 < 0) *y0 = 0;
    if (*x1 > width_) *x1 = width_;
    if (*y1 > height_) *y1 = height_;
    return *x0 < *x1 && *y0 < *y1;
}

bool DisplayRows::Repaint(HDC display, const RECT &r)
{
    if (!active_ || display != dc_) return false;
    LONG x0, y0, x1, y1;
    if (!Clip(r, &x0, &y0, &x1, &y1)) return true;
    if (premultiplied_) {
        for (LONG y = y0; y < y1; ++y)
            Over(section_ + ptrdiff_t(order_ > 0 ? y : height_ - 1 - y) * sectionStride_ + sectionBytes_ * size_t(x0),
                 target_ + ptrdiff_t(y + offsetY_) * targetStride_ + 4 * size_t(x0 + offsetX_), x1 - x0,
                 sectionBytes_);
        return true;
    }
    const size_t bytes = size_t(x1 - x0) * 3;
    for (LONG y = y0; y < y1; ++y) {
        BYTE *d = section_ + ptrdiff_t(order_ > 0 ? y : height_ - 1 - y) * sectionStride_ + 3 * size_t(x0);
        // memmove: a host may show the target bitmap itself.
        memmove(d, target_ + ptrdiff_t(y + offsetY_) * targetStride_ + 3 * size_t(x0 + offsetX_), bytes);
    }
    return true;
}

void DisplayRows::Learn(HDC display, const RECT &r)
{
    if (!dc_ || active_ || premultiplied_ || display != dc_) return;
    LONG x0, y0, x1, y1;
    if (!Clip(r, &x0, &y0, &x1, &y1)) return;
    GdiFlush();
    // The first row that tells the two orders apart (rows equal to what
    // the display held tell nothing).
    const size_t bytes = size_t(x1 - x0) * 3;
    for (LONG y = y0; y < y1; ++y) {
        const BYTE *source = target_ + ptrdiff_t(y + offsetY_) * targetStride_ + 3 * size_t(x0 + offsetX_);
        const bool top = memcmp(section_ + ptrdiff_t(y) * sectionStride_ + 3 * size_t(x0), source, bytes) == 0;
        const bool bottom =
            memcmp(section_ + ptrdiff_t(height_ - 1 - y) * sectionStride_ + 3 * size_t(x0), source, bytes) == 0;
        if (top != bottom) {
            order_ = top ? 1 : -1;
            active_ = true;
            return;
        }
    }
}
