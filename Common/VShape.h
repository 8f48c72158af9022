// VShape — the shape tool: interior, border, corners, transparency and
// texture of the six draw-shape operations. VShape.cpp holds the properties,
// VShapeRender.cpp the draw operation; the fronts that map the caller's
// coordinates are VPaint's (VShapeDraw.cpp), the builders Dib's.
#ifndef ZAR_VSHAPE_H
#define ZAR_VSHAPE_H

#include "RecordVersion.h"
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
    int antialias = PNT_ANTIALIAS_OFF;
    VPaint *owner = nullptr;
    PntShapeProps props = {};

    explicit VShape(VPaint *context);
    ~VShape();
    int SetProps(VPaint *context, const RecordIn<PntShapeProps> &record);
    PntShapeProps EffectiveProps() const;

    // The draw-shape operations (VShapeRender.cpp), called by the fronts
    // VPaint::DrawShape* with geometry in target coordinates and the call's
    // target (its drawing DC, anchor and kind). Each measures the shape,
    // paints it on a work surface, blends it over the target's pixels with
    // the opacity inside the region it covers, writes it through the clip
    // region and reports the changed rectangle before and after.
    // 1; -13 nothing to draw (degenerate figure, box outside the target,
    // builder made nothing, which includes a shape surface too large to
    // make, beyond GDI's space); -600 the point copy, the result surface or
    // the resize could not be made; 0 the host freed the handle from its
    // callback (nothing after that notification is done).
    int DrawLine(int x1, int y1, int x2, int y2, const PaintTarget &target);
    int DrawRectangle(const RECT *rect, const PaintTarget &target);
    int DrawRoundRect(const RECT *rect, const PaintTarget &target);
    int DrawEllipse(const RECT *rect, const PaintTarget &target);
    int DrawPolygon(const POINT *points, int count, const PaintTarget &target);
    int DrawPolyBezier(const POINT *points, int count, const PaintTarget &target);
};

#endif
