// VShape — the shape tool: interior, border, corners, transparency and
// texture of the six draw-shape operations.
#ifndef ZAR_VSHAPE_H
#define ZAR_VSHAPE_H

#include "VPaint.h"

struct VShape {
    int interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
    COLORREF interiorColor = 0xFFFFFF;
    BitmapRecord interiorBitmap = {};
    int borderStyle = PNT_SHAPE_BORDER_SOLID;
    int borderWidth = 1;
    int borderBrushKind = PNT_SHAPE_BORDERBRUSH_COLOR;
    COLORREF borderColor = 0;
    HBITMAP borderPattern = nullptr; // own copy
    DWORD gradientStyle = 3000;
    COLORREF gradientStartColor = 0;
    COLORREF gradientEndColor = 0xFFFFFF;
    DWORD gradientSteps = 255;
    DWORD borderPenStyle = 0x100;
    int cornerWidth = 0;
    int cornerHeight = 0;
    int opacity = 255;
    BitmapRecord textureBitmap = {};
    VPaint *owner = nullptr;
    PntShapeProps props = {};

    explicit VShape(VPaint *context);
    ~VShape();
    int SetProps(VPaint *context, const PntShapeProps *record);
    PntShapeProps EffectiveProps() const;
    COLORREF MapColor(COLORREF colour) const;

    // Exports V_PntDrawShape*.
    static int DrawLine(VPaint *ctx, HDC hdc, int x1, int y1, int x2, int y2);
    static int DrawRectangle(VPaint *ctx, HDC hdc, RECT *rect);
    static int DrawRoundRect(VPaint *ctx, HDC hdc, RECT *rect);
    static int DrawEllipse(VPaint *ctx, HDC hdc, RECT *rect);
    static int DrawPolygon(VPaint *ctx, HDC hdc, const POINT *points, int count);
    static int DrawPolyBezier(VPaint *ctx, HDC hdc, const POINT *points, int count);
};

#endif
