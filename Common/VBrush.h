// VBrush — the brush tool: tip kind, size, hardness, density, colour,
// spacing, transparency, fade and texture, the tips built from them, and the
// stroke engine that stamps dabs along MoveTo / LineTo gestures.
#ifndef ZAR_VBRUSH_H
#define ZAR_VBRUSH_H

#include "Dib.h"
#include "ObjList.h"
#include "VPaint.h"

// Placement of one dab: the part of the tip used and where it lands.
struct DabRect {
    int tipX, tipY;
    int targetX, targetY;
    int width, height;
};

struct VBrush {
    int reserved = 0;
    int tipKind = PNT_BRUSH_TIP_ROUND;
    COLORREF color = 0;
    BitmapRecord *tipImage = nullptr; // own copy of the host's tip bitmap
    COLORREF transparentColor = 0;
    int zoomedTipSize = 1;
    int tipSize = 1;
    int solid = 0;
    int hardness = 1;
    POINT currentPoint = {-1, -1};
    POINT previousPoint = {-1, -1};
    int spacing = 1;
    int density = 100;
    int opacity = 255;
    int fadeDistance = 0;
    BitmapRecord textureBitmap = {};
    Dib roundTip = {}, roundTipZoomed = {}, colorPlate = {}, colorPlateZoomed = {};
    Dib roundWork = {}, roundWorkZoomed = {};
    Dib imageSource = {}, imageWork = {};
    BitmapRecord imageMask = {};
    ObjList<POINT> points;
    BYTE ramp[200];
    double currentOpacity = 255.0;
    double runningOpacityDC = 255.0;
    double runningOpacityBitmap = 255.0;
    VPaint *owner = nullptr;
    PntBrushProps props = {};

    explicit VBrush(VPaint *context);
    ~VBrush();
    int SetProps(VPaint *context, const PntBrushProps *record);
    PntBrushProps EffectiveProps() const;

    // Exports V_PntBrushMoveTo and V_PntBrushLineTo.
    static int StrokeMoveTo(VPaint *ctx, HDC hdc, int x, int y);
    static int StrokeLineTo(VPaint *ctx, HDC hdc, int x, int y);
};

#endif
