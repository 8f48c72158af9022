// VFill — the fill tool: finds an area by colour and paints a colour,
// gradient or tiled bitmap into it, blended with the fill's opacity.
#ifndef ZAR_VFILL_H
#define ZAR_VFILL_H

#include "RecordVersion.h"
#include "VPaint.h"

struct VFill {
    int fillStyle = PNT_FILL_STYLE_COLOR;
    COLORREF fillColor = 0xFFFFFF;
    BitmapRecord fillBitmap = {};
    int gradientStyle = 3000;
    COLORREF gradientStartColor = 0;
    COLORREF gradientEndColor = 0xFFFFFF;
    int gradientSteps = 255;
    DWORD upperTolerance = 0;
    DWORD lowerTolerance = 0;
    int opacity = 255;
    BitmapRecord textureBitmap = {};
    int gapSize = 0; // 0: the plain area
    // Line-art settings (Zarpaint.h). The reference is the host's bitmap,
    // read at each fill: a line layer changes under the host's brush, and a
    // copy would be stale and cost a full image at every set.
    DWORD lineArt = 0;
    int grow = 0;
    int feather = 0;
    BitmapRecord *referenceBitmap = nullptr;
    // Layers: erase instead of paint, and how far alphas may differ in the
    // colour test on a premultiplied target.
    DWORD composite = PNT_COMPOSITE_OVER;
    DWORD alphaTolerance = 0;
    VPaint *owner = nullptr;
    PntFillProps props = {};

    explicit VFill(VPaint *context);
    ~VFill();
    int SetProps(VPaint *context, const RecordIn<PntFillProps> &record);
    // The working fields as a record (private copies for the bitmaps).
    PntFillProps EffectiveProps() const;

    // Exports V_PntFillSurface, V_PntFillBorder, V_PntFillColorReplace.
    static int FillSurface(VPaint *ctx, HDC hdc, const POINT *seed);
    static int FillBorder(VPaint *ctx, HDC hdc, const POINT *seed, COLORREF border);
    static int FillColorReplace(VPaint *ctx, HDC hdc, COLORREF color);
    // The shared engine: areaKind 0 surface, 1 border, 2 colour.
    int Fill(const PaintTarget &target, POINT point, int areaKind, COLORREF color);
};

#endif
