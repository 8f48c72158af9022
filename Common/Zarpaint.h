/*
 * Zarpaint — digital painting for Windows hosts.
 *
 * A host creates a paint handle (V_PntInit), attaches a target bitmap of the
 * Zarcore kernel with an optional palette (V_PntSetMetrics), tells the view's
 * zoom and offsets (V_PntSetTransformation) and the drawable area of its DC
 * (V_PntSetDCExtents), sets the five tools' properties (V_PntSetProperty),
 * and then calls one export per user gesture. Host coordinates are display
 * (zoomed) pixels. Every export returns a status code (PNT_*), never raises,
 * and returns 0 for an invalid handle.
 */
#ifndef ZARPAINT_H
#define ZARPAINT_H

#include <windows.h>
#include "Zarcore.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef ZARPAINT_BUILD
#define ZARPAINT_API __declspec(dllexport)
#else
#define ZARPAINT_API __declspec(dllimport)
#endif

/* Status codes. */
#define PNT_SUCCESS 1
#define PNT_FAILURE 0
#define PNT_ERR_FAILED (-1)
#define PNT_ERR_BAD_BITMAP (-2)
#define PNT_ERR_INVALID_PARAMETER (-13)
#define PNT_ERR_PAINT_FAILED (-600)
#define PNT_ERR_DC_CREATE (-602)

/* Callback: target kinds and phases. */
#define PNT_TARGET_DC 1
#define PNT_TARGET_BITMAP 2
#define PNT_NOTIFY_BEFORE 0
#define PNT_NOTIFY_AFTER 1

/* Property groups. */
enum { PntGroupBrush = 0, PntGroupShape = 1, PntGroupRegion = 2, PntGroupFill = 3, PntGroupText = 4 };

typedef struct PaintHandle PaintHandle;

/* Called before (phase 0) and after (phase 1) a painted rectangle changes.
 * changed is valid only during the call. The result is not used. */
typedef int(WINAPI *PntCallback)(int phase, int targetKind, const RECT *changed, void *userData);

typedef struct PntTransform {
    int zoom;    /* percent, 1..10000 */
    int offsetX; /* in: display pixels; out: target-bitmap pixels */
    int offsetY;
} PntTransform;

/* ---- Brush (group 0) --------------------------------------------------- */
#define PNT_BRUSH_TIP_ROUND 0
#define PNT_BRUSH_TIP_BITMAP 1
#define PNT_BRUSH_MASK_TIP 0x1
#define PNT_BRUSH_MASK_SIZE 0x2
#define PNT_BRUSH_MASK_HARDNESS 0x4
#define PNT_BRUSH_MASK_SPACING 0x8
#define PNT_BRUSH_MASK_DENSITY 0x10
#define PNT_BRUSH_MASK_TRANSPARENCY 0x20
#define PNT_BRUSH_MASK_FADE 0x40
#define PNT_BRUSH_MASK_TEXTURE 0x80

typedef struct PntBrushProps {
    DWORD size;                   /*  0  60 */
    DWORD mask;                   /*  4  0 = all fields */
    int reserved;                 /*  8  0x1 */
    int tipKind;                  /* 12  0x1 */
    COLORREF color;               /* 16  0x1 */
    BitmapRecord *tipBitmap;      /* 20  0x1 */
    COLORREF tipTransparentColor; /* 24  0x1 */
    int tipSize;                  /* 28  0x2, 1..200 */
    int solid;                    /* 32  0x4 */
    int hardness;                 /* 36  0x4 */
    int spacing;                  /* 40  0x8, 1..1000 */
    int density;                  /* 44  0x10, 1..100 */
    DWORD transparency;           /* 48  0x20, 0..255 */
    DWORD fadeDistance;           /* 52  0x40, 0..10000 */
    BitmapRecord *textureBitmap;  /* 56  0x80 */
} PntBrushProps;

/* ---- Shape (group 1) --------------------------------------------------- */
#define PNT_SHAPE_INTERIOR_NONE 0
#define PNT_SHAPE_INTERIOR_COLOR 1
#define PNT_SHAPE_INTERIOR_BITMAP 2
#define PNT_SHAPE_INTERIOR_GRADIENT 3
#define PNT_SHAPE_BORDER_SOLID 0
#define PNT_SHAPE_BORDER_DASH 1
#define PNT_SHAPE_BORDER_DOT 2
#define PNT_SHAPE_BORDER_DASHDOT 3
#define PNT_SHAPE_BORDER_DASHDOTDOT 4
#define PNT_SHAPE_BORDER_DASHDOTDOTDOT 5
#define PNT_SHAPE_BORDER_SPARSE_DASH 6
#define PNT_SHAPE_BORDER_SPARSE_DOT 7
#define PNT_SHAPE_BORDER_SPARSE_DASHDOT 8
#define PNT_SHAPE_BORDER_SPARSE_DASHDOTDOT 9
#define PNT_SHAPE_BORDER_SPARSE_DASHDOTDOTDOT 10
#define PNT_SHAPE_BORDERBRUSH_COLOR 0
#define PNT_SHAPE_BORDERBRUSH_PATTERN 1
#define PNT_SHAPE_MASK_INTERIOR_STYLE 0x1
#define PNT_SHAPE_MASK_INTERIOR_COLOR 0x2
#define PNT_SHAPE_MASK_INTERIOR_BITMAP 0x4
#define PNT_SHAPE_MASK_BORDER_STYLE 0x8
#define PNT_SHAPE_MASK_BORDER_WIDTH 0x10
#define PNT_SHAPE_MASK_BORDER_BRUSH 0x20
#define PNT_SHAPE_MASK_BORDER_COLOR 0x40
#define PNT_SHAPE_MASK_BORDER_PATTERN 0x80
#define PNT_SHAPE_MASK_GRADIENT_STYLE 0x100
#define PNT_SHAPE_MASK_GRADIENT_START 0x200
#define PNT_SHAPE_MASK_GRADIENT_END 0x400
#define PNT_SHAPE_MASK_GRADIENT_STEPS 0x800
#define PNT_SHAPE_MASK_BORDER_PEN 0x1000
#define PNT_SHAPE_MASK_CORNER_WIDTH 0x2000
#define PNT_SHAPE_MASK_CORNER_HEIGHT 0x4000
#define PNT_SHAPE_MASK_TRANSPARENCY 0x8000
#define PNT_SHAPE_MASK_TEXTURE 0x10000

typedef struct PntShapeProps {
    DWORD size;                    /*  0  76 */
    DWORD mask;                    /*  4 */
    int interiorStyle;             /*  8 */
    COLORREF interiorColor;        /* 12 */
    BitmapRecord *interiorBitmap;  /* 16 */
    int borderStyle;               /* 20 */
    int borderWidth;               /* 24 */
    int borderBrushKind;           /* 28 */
    COLORREF borderColor;          /* 32 */
    HBITMAP borderPattern;         /* 36 */
    DWORD gradientStyle;           /* 40 */
    COLORREF gradientStartColor;   /* 44 */
    COLORREF gradientEndColor;     /* 48 */
    DWORD gradientSteps;           /* 52 */
    DWORD borderPenStyle;          /* 56 */
    int cornerWidth;               /* 60 */
    int cornerHeight;              /* 64 */
    DWORD transparency;            /* 68 */
    BitmapRecord *textureBitmap;   /* 72 */
} PntShapeProps;

/* ---- Region (group 2) -------------------------------------------------- */
#define PNT_REGION_MASK_UPPER_TOLERANCE 0x1
#define PNT_REGION_MASK_LOWER_TOLERANCE 0x2
#define PNT_REGION_MASK_CORNER_WIDTH 0x4
#define PNT_REGION_MASK_CORNER_HEIGHT 0x8
#define PNT_SCALE_ANCHOR_LEFT 0x1
#define PNT_SCALE_ANCHOR_HCENTER 0x2
#define PNT_SCALE_ANCHOR_RIGHT 0x4
#define PNT_SCALE_ANCHOR_TOP 0x8
#define PNT_SCALE_ANCHOR_VCENTER 0x10
#define PNT_SCALE_ANCHOR_BOTTOM 0x20

typedef struct PntRegionProps {
    DWORD size;           /*  0  24 */
    DWORD mask;           /*  4 */
    DWORD upperTolerance; /*  8  per channel, COLORREF layout */
    DWORD lowerTolerance; /* 12 */
    int cornerWidth;      /* 16 */
    int cornerHeight;     /* 20 */
} PntRegionProps;

/* ---- Fill (group 3) ---------------------------------------------------- */
#define PNT_FILL_STYLE_COLOR 0
#define PNT_FILL_STYLE_GRADIENT 1
#define PNT_FILL_STYLE_BITMAP 2
#define PNT_FILL_MASK_STYLE 0x1
#define PNT_FILL_MASK_COLOR 0x2
#define PNT_FILL_MASK_BITMAP 0x4
#define PNT_FILL_MASK_GRADIENT_STYLE 0x8
#define PNT_FILL_MASK_GRADIENT_START 0x10
#define PNT_FILL_MASK_GRADIENT_END 0x20
#define PNT_FILL_MASK_GRADIENT_STEPS 0x40
#define PNT_FILL_MASK_UPPER_TOLERANCE 0x80
#define PNT_FILL_MASK_LOWER_TOLERANCE 0x100
#define PNT_FILL_MASK_TRANSPARENCY 0x200
#define PNT_FILL_MASK_TEXTURE 0x400

typedef struct PntFillProps {
    DWORD size;                  /*  0  52 */
    DWORD mask;                  /*  4 */
    int fillStyle;               /*  8 */
    COLORREF fillColor;          /* 12 */
    BitmapRecord *fillBitmap;    /* 16 */
    int gradientStyle;           /* 20 */
    COLORREF gradientStartColor; /* 24 */
    COLORREF gradientEndColor;   /* 28 */
    int gradientSteps;           /* 32 */
    DWORD upperTolerance;        /* 36 */
    DWORD lowerTolerance;        /* 40 */
    DWORD transparency;          /* 44 */
    BitmapRecord *textureBitmap; /* 48 */
} PntFillProps;

/* ---- Text (group 4) ---------------------------------------------------- */
#define PNT_TEXT_OUTLINE_NONE 0
#define PNT_TEXT_OUTLINE_COLOR 1
#define PNT_TEXT_FACE_NONE 0
#define PNT_TEXT_FACE_COLOR 1
#define PNT_TEXT_FACE_BITMAP 2
#define PNT_TEXT_ALIGN_LEFT 0x1
#define PNT_TEXT_ALIGN_HCENTER 0x2
#define PNT_TEXT_ALIGN_RIGHT 0x4
#define PNT_TEXT_ALIGN_TOP 0x8
#define PNT_TEXT_ALIGN_VCENTER 0x10
#define PNT_TEXT_ALIGN_BOTTOM 0x20
#define PNT_TEXT_MASK_TEXT 0x1
#define PNT_TEXT_MASK_FONT 0x2
#define PNT_TEXT_MASK_OUTLINE_STYLE 0x4
#define PNT_TEXT_MASK_OUTLINE_WIDTH 0x8
#define PNT_TEXT_MASK_OUTLINE_COLOR 0x10
#define PNT_TEXT_MASK_FACE_STYLE 0x20
#define PNT_TEXT_MASK_FACE_COLOR 0x40
#define PNT_TEXT_MASK_FACE_BITMAP 0x80
#define PNT_TEXT_MASK_ALIGNMENT 0x100
#define PNT_TEXT_MASK_TRANSPARENCY 0x200
#define PNT_TEXT_MASK_TEXTURE 0x400
#define PNT_TEXT_MASK_TRANSFORM 0x800

typedef struct PntTextProps {
    DWORD size;                  /*  0  64 */
    DWORD mask;                  /*  4 */
    const wchar_t *text;         /*  8  (ANSI text for the ...A exports) */
    HFONT font;                  /* 12 */
    int outlineStyle;            /* 16 */
    int outlineWidth;            /* 20 */
    COLORREF outlineColor;       /* 24 */
    int faceStyle;               /* 28 */
    COLORREF faceColor;          /* 32 */
    BitmapRecord *faceBitmap;    /* 36 */
    DWORD alignment;             /* 40 */
    DWORD transparency;          /* 44 */
    BitmapRecord *textureBitmap; /* 48 */
    int angle;                   /* 52 */
    int widthScale;              /* 56 */
    int heightScale;             /* 60 */
} PntTextProps;

/* ---- Exports (ordinals in Zarpaint.def) -------------------------------- */
ZARPAINT_API int WINAPI V_PntApplyText(PaintHandle *h, HDC hdc, RECT *rect);
ZARPAINT_API int WINAPI V_PntBrushLineTo(PaintHandle *h, HDC hdc, int x, int y);
ZARPAINT_API int WINAPI V_PntBrushMoveTo(PaintHandle *h, HDC hdc, int x, int y);
ZARPAINT_API int WINAPI V_PntDrawShapeEllipse(PaintHandle *h, HDC hdc, RECT *rect);
ZARPAINT_API int WINAPI V_PntDrawShapeLine(PaintHandle *h, HDC hdc, int x1, int y1, int x2, int y2);
ZARPAINT_API int WINAPI V_PntDrawShapePolyBezier(PaintHandle *h, HDC hdc, const POINT *points, int count);
ZARPAINT_API int WINAPI V_PntDrawShapePolygon(PaintHandle *h, HDC hdc, const POINT *points, int count);
ZARPAINT_API int WINAPI V_PntDrawShapeRectangle(PaintHandle *h, HDC hdc, RECT *rect);
ZARPAINT_API int WINAPI V_PntDrawShapeRoundRect(PaintHandle *h, HDC hdc, RECT *rect);
ZARPAINT_API int WINAPI V_PntFillBorder(PaintHandle *h, HDC hdc, const POINT *seed, COLORREF borderColor);
ZARPAINT_API int WINAPI V_PntFillColorReplace(PaintHandle *h, HDC hdc, COLORREF color);
ZARPAINT_API int WINAPI V_PntFillSurface(PaintHandle *h, HDC hdc, const POINT *seed);
ZARPAINT_API int WINAPI V_PntFree(PaintHandle *h);
ZARPAINT_API int WINAPI V_PntGetClipRgn(PaintHandle *h, HRGN *region);
ZARPAINT_API int WINAPI V_PntGetDCExtents(PaintHandle *h, RECT *extents);
ZARPAINT_API int WINAPI V_PntGetProperty(PaintHandle *h, int group, void *record);
ZARPAINT_API int WINAPI V_PntGetTransformation(PaintHandle *h, PntTransform *transform);
ZARPAINT_API int WINAPI V_PntInit(PaintHandle **handle);
ZARPAINT_API int WINAPI V_PntIsValid(PaintHandle *h);
ZARPAINT_API int WINAPI V_PntOffsetClipRgn(PaintHandle *h, int dx, int dy);
ZARPAINT_API int WINAPI V_PntPickColor(PaintHandle *h, HDC hdc, int x, int y, COLORREF *color);
ZARPAINT_API int WINAPI V_PntRegionBorder(PaintHandle *h, HDC hdc, const POINT *seed, COLORREF borderColor,
                                          HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionColor(PaintHandle *h, HDC hdc, COLORREF color, HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionEllipse(PaintHandle *h, HDC hdc, const RECT *rect, HRGN *region);
/* V_PntRegionPolygon bounds its work: a polygon whose edges, mapped to
 * target pixels, cross more than this many rows in all (the sum of
 * |y[i+1] - y[i]|, the closing edge included) is refused with -13. 100,000
 * random points in a 1000-pixel box cross about 33 million. */
#define PNT_REGION_POLYGON_MAX_EDGE_ROWS (1 << 29)
ZARPAINT_API int WINAPI V_PntRegionPolygon(PaintHandle *h, HDC hdc, const POINT *points, int count,
                                           HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionRect(PaintHandle *h, HDC hdc, const RECT *rect, HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionRoundRect(PaintHandle *h, HDC hdc, const RECT *rect, HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionScale(PaintHandle *h, int xPercent, int yPercent, int anchor, HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionSurface(PaintHandle *h, HDC hdc, const POINT *seed, HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionTranslate(PaintHandle *h, int dx, int dy, HRGN *region);
ZARPAINT_API int WINAPI V_PntSetCallback(PaintHandle *h, PntCallback callback, void *userData);
ZARPAINT_API int WINAPI V_PntSetClipRgn(PaintHandle *h, HRGN region);
ZARPAINT_API int WINAPI V_PntSetDCExtents(PaintHandle *h, const RECT *extents);
ZARPAINT_API int WINAPI V_PntSetMetrics(PaintHandle *h, int reserved, BitmapRecord *bitmap, HPALETTE palette);
ZARPAINT_API int WINAPI V_PntSetProperty(PaintHandle *h, int group, const void *record);
ZARPAINT_API int WINAPI V_PntSetTransformation(PaintHandle *h, const PntTransform *transform);
ZARPAINT_API int WINAPI V_PntUpdateVorligDC(PaintHandle *h, BitmapRecord *bitmap);
ZARPAINT_API int WINAPI V_PntSetPropertyA(PaintHandle *h, int group, const void *record);
ZARPAINT_API int WINAPI V_PntGetPropertyA(PaintHandle *h, int group, void *record);

#ifdef __cplusplus
}
#endif

#endif
