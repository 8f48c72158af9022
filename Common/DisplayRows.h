// DisplayRows — the host's display as rows, for the repaints of one brush
// LineTo (and of a layer's MoveTo dab). When the display DC is a memory DC
// showing a 24-bit DIB section whole (no clip, meta or system region, both
// origins at 0, MM_TEXT, no world transform, left-to-right layout) and the
// target bitmap is 24-bit at zoom 100, a repaint of a changed rectangle is
// a copy of the target's rows into the section's rows: the pixels
// SetDIBitsToDevice writes there, at a fraction of its cost per dab. Without a host callback nothing can change
// the DC, the section or the target between two dabs of one LineTo, so all
// of that is checked once, when the LineTo starts (Settle), and forgotten
// when it ends (End).
//
// A section does not say whether its rows are stored top-down: that is
// learned from the first repaints GDI makes into it in each LineTo (the rows
// it wrote are found at one of the two places).
//
// From a premultiplied 32-bit target the repaint composites the target's
// rows over the section's (24- or 32-bit), as AlphaBlend does (Over); a
// composite does not show where GDI wrote, so the row order is learned when
// settling instead, from where one pixel written at (0, 0) lands (its bytes
// put back at once).
//
// Invariant: active only between Settle and End, with dc, section rows and
// target rows valid and the orientation known.
#ifndef ZAR_DISPLAYROWS_H
#define ZAR_DISPLAYROWS_H

#include "Zarcore.h"

struct DisplayRows {
    // Settles the repaints onto display of target's changes, the display
    // destination being the target moved by (-offsetX, -offsetY).
    void Settle(HDC display, const BitmapRecord *target, int offsetX, int offsetY, bool premultiplied = false);
    void End();
    // Repaints the changed rectangle r (target coordinates, clamped to the
    // target) by rows; false when not settled for this DC (the caller then
    // repaints through GDI, and calls Learn after it).
    bool Repaint(HDC display, const RECT &r);
    // After GDI repainted r onto the settled display: learns the section's
    // row order from where the rows landed.
    void Learn(HDC display, const RECT &r);

    // AlphaBlend's source-over (AC_SRC_OVER, AC_SRC_ALPHA, constant alpha
    // 255) of n premultiplied pixels s (B, G, R, A) onto d, whose pixels are
    // dBytes (3 or 4) wide: per channel d = s + round(d (255 - A) / 255),
    // alpha too onto a 32-bit d. The test holds it to GDI's AlphaBlend.
    // Eight pixels a step with AVX2 where the processor has it (wide), then
    // four with SSE2; OverPixels, one at a time, is their reference (a test
    // holds them together) and does the rest.
    static void Over(BYTE *d, const BYTE *s, int n, int dBytes);
    static void OverPixels(BYTE *d, const BYTE *s, int n, int dBytes);
    static bool wide;

private:
    int ProbeOrder() const;
    bool Clip(const RECT &r, LONG *x0, LONG *y0, LONG *x1, LONG *y1) const;

    HDC dc_ = nullptr; // settled display (candidate), null when none
    bool active_ = false;
    BYTE *section_ = nullptr;
    int sectionStride_ = 0, width_ = 0, height_ = 0;
    const BYTE *target_ = nullptr;
    int targetStride_ = 0, offsetX_ = 0, offsetY_ = 0;
    bool premultiplied_ = false;
    int sectionBytes_ = 3; // bytes a pixel of the section
    // Row order learned for the settled section: 1 top-down, -1 bottom-up,
    // 0 not known yet.
    int order_ = 0;
};

#endif
