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
 *
 * Targets. With a target bitmap the library paints into the bitmap through a
 * DC of its own on it, and repaints each changed part onto the hdc the
 * drawing call passes (which may then be null: nothing is repainted). Without
 * one it paints straight into the call's hdc, within the DC extents; a null
 * hdc there means there is nothing to paint into (each export says what it
 * returns then).
 *
 * Ownership. The host owns its bitmap records, palettes, fonts, DCs and the
 * regions it passes in (the library copies what it keeps), and every region
 * and string the library hands out: regions are deleted with DeleteObject,
 * strings from V_PntGetPropertyA freed with CoreFreeString. The library
 * copies the bitmaps that property records name, and copies them again
 * whenever it re-applies the records (V_PntSetMetrics, a zoom change): such
 * bitmaps, and the pattern HBITMAP and the font, must stay alive while a
 * stored record names them, or be set to null first.
 *
 * Architectures: the DLLs are built for x86 and for x64 hosts from the same
 * sources; a host loads the set of its own architecture. The records have
 * their natural layout on each, so their sizes differ (see "Record sizes"),
 * and so does the paint handle's: 12 bytes on x86, 16 on x64.
 *
 * Threads: separate handles may be used on separate threads at once, each
 * painting what it paints alone (they share only the toolkit's tables and
 * the text layout step, which the library serialises). A handle is used by
 * one thread at a time: while an export runs on it, any export on it from
 * another thread (V_PntFree included) returns PNT_ERR_FAILED at once and
 * changes nothing, and the handle serves that thread as soon as the running
 * call has returned; V_PntIsValid alone answers as usual. A fill of a large
 * area may split its colour search and its paint over a few worker threads
 * of the library's own, with the pixels, codes and notifications of one
 * thread; none of them runs once the call has returned (idle ones end after
 * a second). The callback runs on the calling thread, inside the export
 * that paints. From inside it, the drawing exports (brush, shapes, fills,
 * text), V_PntSetMetrics, V_PntSetTransformation and
 * V_PntUpdateVorligDC on the same handle return PNT_ERR_FAILED and change
 * nothing; V_PntFree there retires the handle, and the running call stops
 * and returns PNT_FAILURE.
 *
 * Floating point: every export computes with 53-bit precision and rounding
 * to nearest whatever the calling thread's x87 and rounding modes, so the
 * pixels are the same on every thread and on both architectures; the
 * thread's own mode is restored on return and holds inside the callback.
 */
#ifndef ZARPAINT_H
#define ZARPAINT_H

#include <windows.h>
#include "Zarcore.h"

/* Version of this header and of the DLLs built with it (each DLL carries it
 * in its version resource too). */
#define ZARPAINT_VERSION_MAJOR 0
#define ZARPAINT_VERSION_MINOR 10
#define ZARPAINT_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ZARPAINT_API /* the library's build may export through its .def alone */
#ifdef ZARPAINT_BUILD
#define ZARPAINT_API __declspec(dllexport)
#else
#define ZARPAINT_API __declspec(dllimport)
#endif
#endif

/* Status codes: the result of every export. */
#define PNT_SUCCESS 1
#define PNT_FAILURE 0
#define PNT_ERR_FAILED (-1)
#define PNT_ERR_BAD_BITMAP (-2)
#define PNT_ERR_INVALID_PARAMETER (-13)
#define PNT_ERR_PAINT_FAILED (-600)
#define PNT_ERR_DC_CREATE (-602)

/* The name of a status code, for messages: "PNT_ERR_INVALID_PARAMETER";
 * "unknown status" for any other value. */
static __inline const char *PntStatusName(int status)
{
    switch (status) {
    case PNT_SUCCESS: return "PNT_SUCCESS";
    case PNT_FAILURE: return "PNT_FAILURE";
    case PNT_ERR_FAILED: return "PNT_ERR_FAILED";
    case PNT_ERR_BAD_BITMAP: return "PNT_ERR_BAD_BITMAP";
    case PNT_ERR_INVALID_PARAMETER: return "PNT_ERR_INVALID_PARAMETER";
    case PNT_ERR_PAINT_FAILED: return "PNT_ERR_PAINT_FAILED";
    case PNT_ERR_DC_CREATE: return "PNT_ERR_DC_CREATE";
    default: return "unknown status";
    }
}

/* Callback: target kinds and phases. */
#define PNT_TARGET_DC 1
#define PNT_TARGET_BITMAP 2
#define PNT_NOTIFY_BEFORE 0
#define PNT_NOTIFY_AFTER 1

/* Property groups. */
enum { PntGroupBrush = 0, PntGroupShape = 1, PntGroupRegion = 2, PntGroupFill = 3, PntGroupText = 4 };

typedef struct PaintHandle PaintHandle;

/* Called before (phase PNT_NOTIFY_BEFORE) and after (PNT_NOTIFY_AFTER) each
 * painted piece reaches the target (for a brush stroke: every dab), both
 * with the same rectangle, in target pixels (clamped to the target bitmap
 * when there is one). targetKind is PNT_TARGET_BITMAP or PNT_TARGET_DC.
 * changed is valid only during the call; userData is the pointer given to
 * V_PntSetCallback. With a target bitmap the call's hdc has already been
 * repainted when the callback runs. The result is not used. */
typedef int(WINAPI *PntCallback)(int phase, int targetKind, const RECT *changed, void *userData);

/* ---- Property records: what every field holds --------------------------
 * Each record starts with size (the record's size in bytes; see "Record
 * sizes and versions" below) and mask (which fields a set applies: the OR
 * of the record's PNT_*_MASK_* bits, 0 = all; a get returns 0). A set
 * applies the selected fields in record order; a field the tool refuses
 * stops the set there (V_PntSetProperty returns 0), the fields before it
 * staying applied. Unless a field says otherwise a value outside its range
 * is refused; "kept" means any value is stored as given, and the field says
 * what painting then does with it. Sizes and positions are target-bitmap
 * pixels (unzoomed); colours are COLORREF (0x00bbggrr), mapped to the
 * nearest colour of the context's palette when one is set, and read back as
 * given. Bitmap fields name the host's kernel bitmaps, copied at the set
 * (and again at each re-apply: keep them alive while a record names them,
 * or set the field to null); null = none. A transparency is 0 (opaque) to
 * PNT_TRANSPARENCY_MAX 255 (invisible), compared unsigned: above, refused;
 * the opacity painted is 255 - transparency. */

/* The zoom V_PntSetTransformation accepts, in percent. */
#define PNT_ZOOM_MIN 1
#define PNT_ZOOM_MAX 10000

typedef struct PntTransform {
    int zoom;    /* percent, 1..10000 */
    int offsetX; /* in: display pixels; out: target-bitmap pixels */
    int offsetY;
} PntTransform;

/* Gradient style codes of the shape and fill records' gradientStyle
 * (Zarglow's GLOW_GRADIENT_*, whose header says how each runs; any other
 * code paints as PNT_GRADIENT_HORIZONTAL). "Reversed" swaps the colours'
 * places. */
#define PNT_GRADIENT_HORIZONTAL 3000 /* start at the left, end at the right */
#define PNT_GRADIENT_HORIZONTAL_REVERSED 3001
#define PNT_GRADIENT_VERTICAL 3002 /* start at the top, end at the bottom */
#define PNT_GRADIENT_VERTICAL_REVERSED 3003
#define PNT_GRADIENT_DIAGONAL 3004 /* top-left to bottom-right */
#define PNT_GRADIENT_DIAGONAL_REVERSED 3005
#define PNT_GRADIENT_RISING 3006 /* bottom-left to top-right */
#define PNT_GRADIENT_RISING_REVERSED 3007
#define PNT_GRADIENT_RADIAL 3008 /* centre to corners, circular bands */
#define PNT_GRADIENT_RADIAL_REVERSED 3009
#define PNT_GRADIENT_RECTANGULAR 3010 /* centre to edges, rectangular bands */
#define PNT_GRADIENT_RECTANGULAR_REVERSED 3011

/* ---- Brush (group 0) ---------------------------------------------------
 * reserved            any value, kept; nothing paints by it. Default 0.
 * tipKind             PNT_BRUSH_TIP_ROUND: a tip drawn from tipSize, solid,
 *                     hardness and density; PNT_BRUSH_TIP_BITMAP: the
 *                     tipBitmap image. Kept: another value paints nothing.
 *                     Default round.
 * color               the round tip's colour. Default 0 (black).
 * tipBitmap           the bitmap tip's image; a record that holds no image
 *                     is refused. Default null.
 * tipTransparentColor pixels of tipBitmap of exactly this colour do not
 *                     paint. Default 0 (black).
 *   (mask bit PNT_BRUSH_MASK_TIP applies all five fields above)
 * tipSize             diameter, pixels, PNT_BRUSH_TIP_SIZE_MIN..MAX
 *                     (1..200); an even size paints one pixel larger (the
 *                     record reads back as given). Default 1.
 * solid               0: the round tip falls off from its centre to its rim;
 *                     any other value (kept): every ring paints fully.
 *                     Default 0.
 * hardness            the exponent k of the round tip's fall-off: ring i of R
 *                     paints e^(i*k/R) / e^k, so 0 paints nothing, 1 is soft
 *                     and larger is harder; kept: a negative value keeps the
 *                     previous fall-off. Default 1.
 *   (mask bit PNT_BRUSH_MASK_HARDNESS applies solid and hardness)
 * spacing             pixels between dabs, PNT_BRUSH_SPACING_MIN..MAX
 *                     (1..1000). Default 1.
 * density             percent of the tip's pixels that paint, the others
 *                     knocked out at random, PNT_BRUSH_DENSITY_MIN..MAX
 *                     (1..100). Default 100.
 * transparency        0..255 (see above). Default 0.
 * fadeDistance        0: no fade; else the opacity falls by 255 over a stroke
 *                     length of 2 x fadeDistance pixels, 0..
 *                     PNT_BRUSH_FADE_DISTANCE_MAX (10000). Default 0.
 * textureBitmap       a texture every dab is combined with, fixed to the
 *                     target. Default null. */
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

#define PNT_BRUSH_TIP_SIZE_MIN 1
#define PNT_BRUSH_TIP_SIZE_MAX 200
#define PNT_BRUSH_SPACING_MIN 1
#define PNT_BRUSH_SPACING_MAX 1000
#define PNT_BRUSH_DENSITY_MIN 1
#define PNT_BRUSH_DENSITY_MAX 100
#define PNT_BRUSH_FADE_DISTANCE_MAX 10000
#define PNT_TRANSPARENCY_MAX 255

typedef struct PntBrushProps {
    DWORD size;                    /*   0 |   0 */
    DWORD mask;                    /*   4 |   4 */
    int reserved;                  /*   8 |   8  0x1 */
    int tipKind;                   /*  12 |  12  0x1 */
    COLORREF color;                /*  16 |  16  0x1 */
    BitmapRecord *tipBitmap;       /*  20 |  24  0x1 */
    COLORREF tipTransparentColor;  /*  24 |  32  0x1 */
    int tipSize;                   /*  28 |  36  0x2 */
    int solid;                     /*  32 |  40  0x4 */
    int hardness;                  /*  36 |  44  0x4 */
    int spacing;                   /*  40 |  48  0x8 */
    int density;                   /*  44 |  52  0x10 */
    DWORD transparency;            /*  48 |  56  0x20 */
    DWORD fadeDistance;            /*  52 |  60  0x40 */
    BitmapRecord *textureBitmap;   /*  56 |  64  0x80 */
    /* Version 2: pen strokes (V_PntBrushStroke only; V_PntBrushMoveTo and
     * V_PntBrushLineTo never read these, so they paint as they always did).
     * Each default is 0, which gives a pen stroke with no dynamics. */
    DWORD penSpacing;              /*  60 |  72  0x100, percent of each dab's
                                    *  own diameter 0..1000; 0 = spacing, in
                                    *  pixels, as V_PntBrushLineTo */
    DWORD penTaperStart;           /*  64 |  76  0x200, path pixels 0..10000
                                    *  over which the size rises from 0 */
    DWORD penTaperEnd;             /*  68 |  80  0x200, path pixels 0..10000
                                    *  over which it falls to 0 at the end */
    DWORD penStabiliser;           /*  72 |  84  0x400, PNT_PEN_STABILISER_* */
    DWORD penStabiliserAmount;     /*  76 |  88  0x400, pixels 0..1000: the
                                    *  weighted fit's reach (sigma), or the
                                    *  string's length; 0 = off */
    DWORD penSpeedScale;           /*  80 |  92  0x800, pixels per second
                                    *  that make speed input 1, 0..1000000;
                                    *  0 = 2000 */
    /* Dynamics curves: each a head (input | point count << 8; input
     * PNT_PEN_INPUT_*, count 0..8, 0 = factor 1) and four words of points,
     * two points each (x0 | y0 << 8 | x1 << 16 | y1 << 24, points 0 and 1 in
     * the first word): x / 255 the input 0..1, y / 255 the factor 0..1,
     * x never decreasing; linear between points, flat beyond the ends. A
     * curve whose head or points break these rules is refused. The factors
     * multiply tipSize (the effective odd diameter), 255 - transparency,
     * hardness and the spacing. */
    DWORD penSizeCurve;            /*  84 |  96  0x1000 */
    DWORD penSizePoints01;         /*  88 | 100  0x1000 */
    DWORD penSizePoints23;         /*  92 | 104  0x1000 */
    DWORD penSizePoints45;         /*  96 | 108  0x1000 */
    DWORD penSizePoints67;         /* 100 | 112  0x1000 */
    DWORD penOpacityCurve;         /* 104 | 116  0x2000 */
    DWORD penOpacityPoints01;      /* 108 | 120  0x2000 */
    DWORD penOpacityPoints23;      /* 112 | 124  0x2000 */
    DWORD penOpacityPoints45;      /* 116 | 128  0x2000 */
    DWORD penOpacityPoints67;      /* 120 | 132  0x2000 */
    DWORD penHardnessCurve;        /* 124 | 136  0x4000 */
    DWORD penHardnessPoints01;     /* 128 | 140  0x4000 */
    DWORD penHardnessPoints23;     /* 132 | 144  0x4000 */
    DWORD penHardnessPoints45;     /* 136 | 148  0x4000 */
    DWORD penHardnessPoints67;     /* 140 | 152  0x4000 */
    DWORD penSpacingCurve;         /* 144 | 156  0x8000 */
    DWORD penSpacingPoints01;      /* 148 | 160  0x8000 */
    DWORD penSpacingPoints23;      /* 152 | 164  0x8000 */
    DWORD penSpacingPoints45;      /* 156 | 168  0x8000 */
    DWORD penSpacingPoints67;      /* 160 | 172  0x8000 */
    /* V3 (PNT_BRUSH_PROPS_SIZE_V3), layers (see "Premultiplied targets");
     * read by every brush export. */
    DWORD composite;               /* 164 | 176  0x10000, PNT_COMPOSITE_OVER
                                    *  (default: paints) or PNT_COMPOSITE_ERASE
                                    *  (removes by the same dabs); else refused */
    DWORD reserved3;               /* 168 | 180  0x10000, set 0; kept */
} PntBrushProps;

#define PNT_BRUSH_MASK_PEN_SPACING 0x100
#define PNT_BRUSH_MASK_PEN_TAPER 0x200
#define PNT_BRUSH_MASK_PEN_STABILISER 0x400
#define PNT_BRUSH_MASK_PEN_SPEED 0x800
#define PNT_BRUSH_MASK_PEN_SIZE_CURVE 0x1000
#define PNT_BRUSH_MASK_PEN_OPACITY_CURVE 0x2000
#define PNT_BRUSH_MASK_PEN_HARDNESS_CURVE 0x4000
#define PNT_BRUSH_MASK_PEN_SPACING_CURVE 0x8000
#define PNT_BRUSH_MASK_COMPOSITE 0x10000 /* V3 */
#define PNT_PEN_SPACING_MAX 1000
#define PNT_PEN_TAPER_MAX 10000
#define PNT_PEN_STABILISER_OFF 0
#define PNT_PEN_STABILISER_WEIGHTED 1 /* smoothed by a fit over path distance */
#define PNT_PEN_STABILISER_STRING 2   /* a dead zone: pulled along on a string */
#define PNT_PEN_STABILISER_AMOUNT_MAX 1000
#define PNT_PEN_SPEED_SCALE_MAX 1000000
#define PNT_PEN_INPUT_NONE 0
#define PNT_PEN_INPUT_PRESSURE 1
#define PNT_PEN_INPUT_SPEED 2
#define PNT_PEN_INPUT_TILT 3

/* ---- Shape (group 1) ---------------------------------------------------
 * interiorStyle       PNT_SHAPE_INTERIOR_NONE (not painted), _COLOR
 *                     (interiorColor), _BITMAP (interiorBitmap tiled from
 *                     the target's origin), _GRADIENT (over the interior's
 *                     box). Kept: another value makes the closed shapes
 *                     fail when drawn (-13). Default _COLOR.
 * interiorColor       Default 0xFFFFFF (white).
 * interiorBitmap      Default null.
 * borderStyle         PNT_SHAPE_BORDER_SOLID .. _SPARSE_DASHDOTDOTDOT
 *                     (0..10): solid, or a dash pattern whose lengths grow
 *                     with borderWidth; 6..10 are 1..5 with wider gaps.
 *                     Kept: above 10 (compared unsigned) there is no border:
 *                     a line or Bezier then fails when drawn (-13), a closed
 *                     shape draws its interior only. Default solid.
 * borderWidth         pen width, pixels, 1 and up; a value <= 0 (kept)
 *                     draws as 1. Default 1.
 * borderBrushKind     PNT_SHAPE_BORDERBRUSH_COLOR (borderColor) or _PATTERN
 *                     (borderPattern as a pattern brush). Kept: another
 *                     value makes the border fail when drawn. Default color.
 * borderColor         Default 0 (black).
 * borderPattern       a GDI bitmap (HBITMAP), copied; anything else refused.
 *                     Default null.
 * gradientStyle       PNT_GRADIENT_*. Default PNT_GRADIENT_HORIZONTAL.
 * gradientStartColor  Default 0 (black).
 * gradientEndColor    Default 0xFFFFFF (white).
 * gradientSteps       bands of equal colour, kept: 0 and 1 paint one band of
 *                     the start colour, above 65536 as 65536. Default 255.
 * borderPenStyle      the pen's end cap and join, Win32's bits, OR'd: caps
 *                     PS_ENDCAP_ROUND 0x0, PS_ENDCAP_SQUARE 0x100,
 *                     PS_ENDCAP_FLAT 0x200; joins PS_JOIN_ROUND 0x0,
 *                     PS_JOIN_BEVEL 0x1000, PS_JOIN_MITER 0x2000. Kept:
 *                     other bits reach the pen as given. Default 0x100.
 * cornerWidth         the round rectangle's corner ellipse, width and height
 * cornerHeight        in pixels; the sign is ignored. Default 0 (square).
 * transparency        0..255. Default 0.
 * textureBitmap       tiled over the whole painted shape from the target's
 *                     origin. Default null.
 * antialias           (V2) PNT_ANTIALIAS_OFF: the shape as GDI regions,
 *                     each pixel in or out; PNT_ANTIALIAS_ON: border and
 *                     interior weighed by the exact area of each pixel they
 *                     cover (a coordinate names a pixel's centre; the border
 *                     is the pen's stroke centred on the outline, with the
 *                     caps, joins and dashes of the aliased shape; curves
 *                     are true ellipse arcs and cubics). Refused outside
 *                     0..1. Default off. */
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
#define PNT_SHAPE_MASK_ANTIALIAS 0x20000
#define PNT_ANTIALIAS_OFF 0
#define PNT_ANTIALIAS_ON 1

typedef struct PntShapeProps {
    DWORD size;                    /*   0 |   0 */
    DWORD mask;                    /*   4 |   4 */
    int interiorStyle;             /*   8 |   8  0x1 */
    COLORREF interiorColor;        /*  12 |  12  0x2 */
    BitmapRecord *interiorBitmap;  /*  16 |  16  0x4 */
    int borderStyle;               /*  20 |  24  0x8 */
    int borderWidth;               /*  24 |  28  0x10 */
    int borderBrushKind;           /*  28 |  32  0x20 */
    COLORREF borderColor;          /*  32 |  36  0x40 */
    HBITMAP borderPattern;         /*  36 |  40  0x80 */
    DWORD gradientStyle;           /*  40 |  48  0x100 */
    COLORREF gradientStartColor;   /*  44 |  52  0x200 */
    COLORREF gradientEndColor;     /*  48 |  56  0x400 */
    DWORD gradientSteps;           /*  52 |  60  0x800 */
    DWORD borderPenStyle;          /*  56 |  64  0x1000 */
    int cornerWidth;               /*  60 |  68  0x2000 */
    int cornerHeight;              /*  64 |  72  0x4000 */
    DWORD transparency;            /*  68 |  76  0x8000 */
    BitmapRecord *textureBitmap;   /*  72 |  80  0x10000 */
    int antialias;                 /*  76 |  88  0x20000  V2 */
} PntShapeProps;

/* ---- Region (group 2) --------------------------------------------------
 * upperTolerance      how far above the reference colour a pixel's channel
 * lowerTolerance      may lie, and how far below, per channel in COLORREF
 *                     layout (byte 0 red, 1 green, 2 blue, 0..255 each;
 *                     byte 3 ignored): a pixel matches when every channel
 *                     lies in [ref - lower, ref + upper] clamped to 0..255.
 *                     Default 0 (the exact colour).
 * cornerWidth         V_PntRegionRoundRect's corner ellipse, width and
 * cornerHeight        height in pixels; kept as given. Default 0. */
#define PNT_REGION_MASK_UPPER_TOLERANCE 0x1
#define PNT_REGION_MASK_LOWER_TOLERANCE 0x2
#define PNT_REGION_MASK_CORNER_WIDTH 0x4
#define PNT_REGION_MASK_CORNER_HEIGHT 0x8
#define PNT_REGION_MASK_GAP_SIZE 0x10 /* V2 */
#define PNT_REGION_MASK_GROW 0x20 /* V2 */
#define PNT_REGION_MASK_REFERENCE 0x40 /* V2 */
#define PNT_REGION_MASK_ALPHA_TOLERANCE 0x80 /* V3 */
#define PNT_SCALE_ANCHOR_LEFT 0x1
#define PNT_SCALE_ANCHOR_HCENTER 0x2
#define PNT_SCALE_ANCHOR_RIGHT 0x4
#define PNT_SCALE_ANCHOR_TOP 0x8
#define PNT_SCALE_ANCHOR_VCENTER 0x10
#define PNT_SCALE_ANCHOR_BOTTOM 0x20

typedef struct PntRegionProps {
    DWORD size;                    /*   0 |   0 */
    DWORD mask;                    /*   4 |   4 */
    DWORD upperTolerance;          /*   8 |   8  0x1 */
    DWORD lowerTolerance;          /*  12 |  12  0x2 */
    int cornerWidth;               /*  16 |  16  0x4 */
    int cornerHeight;              /*  20 |  20  0x8 */
    /* V2 (PNT_REGION_PROPS_SIZE_V2): */
    int gapSize;                   /*  24 |  24  0x10: gap closing of V_PntRegionSurface and
                                    *            V_PntRegionBorder, target pixels, 0..64
                                    *            (PNT_GAP_SIZE_MAX), default 0 = off; see
                                    *            PntFillProps.gapSize */
    int grow;                      /*  28 |  28  0x20: pixels (of the target bitmap; without one,
                                    *            of the DC), -64..64 (PNT_FILL_GROW_MAX; a set
                                    *            outside fails), default 0. The colour region
                                    *            grown: a pixel joins when its centre lies
                                    *            within grow of a selected pixel's centre
                                    *            (exact Euclidean); or shrunk by -grow: a
                                    *            selected pixel stays when no unselected pixel
                                    *            of the target lies within -grow (the target's
                                    *            edge does not shrink it). Cut to the target. */
    BitmapRecord *referenceBitmap; /*  32 |  32  0x40: null (default): V_PntRegionSurface,
                                    *            V_PntRegionBorder and V_PntRegionColor search
                                    *            the target; else they search this host bitmap
                                    *            (read at each call, never copied: the host
                                    *            keeps it alive while named), which must have
                                    *            the target bitmap's displayed size and a
                                    *            readable depth (1, 4, 8 with a colour table,
                                    *            24, 32), else those calls return -2 and make
                                    *            no region; also -2 without a target bitmap. */
    /* V3 (PNT_REGION_PROPS_SIZE_V3), layers: */
    DWORD alphaTolerance;          /*  36 |  40  0x80: on a premultiplied target (see
                                    *            "Premultiplied targets"), how far a pixel's
                                    *            alpha may lie from the seed's (or the given
                                    *            colour's, taken as alpha 255) and still match,
                                    *            0..255 (a set outside fails), default 0.
                                    *            Other targets have no alpha: not used. */
    DWORD reserved3;               /*  40 |  44  0x80: set 0; kept */
} PntRegionProps;

/* ---- Fill (group 3) ----------------------------------------------------
 * fillStyle           PNT_FILL_STYLE_COLOR (fillColor), _GRADIENT (over the
 *                     clip region's box, or the whole target without one),
 *                     _BITMAP (fillBitmap tiled from the target's origin).
 *                     Kept: another value makes every fill fail (0, or -600
 *                     for V_PntFillColorReplace). Default _COLOR.
 * fillColor           Default 0xFFFFFF (white).
 * fillBitmap          Default null.
 * gradientStyle       PNT_GRADIENT_*. Default PNT_GRADIENT_HORIZONTAL.
 * gradientStartColor  Default 0 (black).
 * gradientEndColor    Default 0xFFFFFF (white).
 * gradientSteps       bands of equal colour, kept as for shapes. Default 255.
 * upperTolerance      the area's colour test, as the region record's.
 * lowerTolerance      Default 0.
 * transparency        0..255. Default 0.
 * textureBitmap       tiled over whatever the style paints. Default null. */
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
#define PNT_FILL_MASK_GAP_SIZE 0x800 /* V2 */
#define PNT_FILL_MASK_LINE_ART 0x1000 /* V2 */
#define PNT_FILL_MASK_GROW 0x2000 /* V2 */
#define PNT_FILL_MASK_FEATHER 0x4000 /* V2 */
#define PNT_FILL_MASK_REFERENCE 0x8000 /* V2 */
#define PNT_FILL_MASK_COMPOSITE 0x10000 /* V3 */
#define PNT_FILL_MASK_ALPHA_TOLERANCE 0x20000 /* V3 */
#define PNT_GAP_SIZE_MAX 64

typedef struct PntFillProps {
    DWORD size;                    /*   0 |   0 */
    DWORD mask;                    /*   4 |   4 */
    int fillStyle;                 /*   8 |   8  0x1 */
    COLORREF fillColor;            /*  12 |  12  0x2 */
    BitmapRecord *fillBitmap;      /*  16 |  16  0x4 */
    int gradientStyle;             /*  20 |  24  0x8 */
    COLORREF gradientStartColor;   /*  24 |  28  0x10 */
    COLORREF gradientEndColor;     /*  28 |  32  0x20 */
    int gradientSteps;             /*  32 |  36  0x40 */
    DWORD upperTolerance;          /*  36 |  40  0x80 */
    DWORD lowerTolerance;          /*  40 |  44  0x100 */
    DWORD transparency;            /*  44 |  48  0x200 */
    BitmapRecord *textureBitmap;   /*  48 |  56  0x400 */
    /* V2 (PNT_FILL_PROPS_SIZE_V2): */
    int gapSize;                   /*  52 |  64  0x800: gap closing of V_PntFillSurface and
                                    *            V_PntFillBorder, target pixels, 0..64
                                    *            (PNT_GAP_SIZE_MAX; a set outside fails),
                                    *            default 0 = off. With G > 0 the area
                                    *            does not pass through an opening of its
                                    *            boundary G pixels wide or narrower (the
                                    *            line between the opening's ends stops
                                    *            it), while corners and corridors
                                    *            narrower than G that open onto it are
                                    *            filled; an opening of G + 4 pixels or
                                    *            wider stays open, and an area with no
                                    *            narrower opening is filled as with 0.
                                    *            An opening counts when the parts on
                                    *            both sides are at least 2 pixels wider
                                    *            than it (so a jagged line cuts nothing).
                                    *            The canvas edge closes nothing. */
    /* V2, fills for line art: the area is found (in referenceBitmap when
     * set), then grown or shrunk, then its edge softened (lineArt,
     * feather), then painted. Every default paints as version 1. */
    DWORD lineArt;                 /*  56 |  68  0x1000: PNT_FILL_SOFT_EDGE |
                                    *            PNT_FILL_GROW_UNDER_LINES, default 0 (other
                                    *            bits: the set fails); see below. */
    int grow;                      /*  60 |  72  0x2000: pixels, -64..64 (PNT_FILL_GROW_MAX; a set
                                    *            outside fails), default 0. Grown: a pixel joins
                                    *            when its centre lies within grow of the area's
                                    *            (exact Euclidean), but growth stops at line
                                    *            pixels (see PNT_FILL_GROW_UNDER_LINES; without a
                                    *            target bitmap it goes under them). Shrunk by
                                    *            -grow: an area pixel stays when no pixel outside
                                    *            the area lies within -grow (the searched area's
                                    *            edge does not shrink it). */
    int feather;                   /*  64 |  76  0x4000: pixels, 0..64 (PNT_FILL_FEATHER_MAX; a set
                                    *            outside fails), default 0. The fill's strength
                                    *            ramps across the area's edge: a pixel at signed
                                    *            distance s from it (inside positive) takes the
                                    *            fill at 1/2 (1 + erf(3 s / (feather sqrt 2))):
                                    *            50 % on the edge, 7 % and 93 % at feather/2
                                    *            outside and inside, nothing beyond feather + 1
                                    *            outside. s is the pixel centre's distance to the
                                    *            nearest pixel centre across the edge, less 1/2.
                                    *            The fill is blended at its opacity times that
                                    *            share, rounded once. */
    BitmapRecord *referenceBitmap; /*  68 |  80  0x8000: null (default): the area is found in the
                                    *            target; else in this host bitmap (its line
                                    *            layer, or a flattened view), read at each fill
                                    *            and never copied (the host keeps it alive while
                                    *            named), while the fill is written into the
                                    *            target. It must have the target bitmap's
                                    *            displayed size and a readable depth (1, 4, 8
                                    *            with a colour table, 24, 32): else, and without
                                    *            a target bitmap, the fills return -2 and paint
                                    *            nothing. */
    /* V3 (PNT_FILL_PROPS_SIZE_V3), layers: */
    DWORD composite;               /*  72 |  88  0x10000: PNT_COMPOSITE_OVER (default: the
                                    *            fill paints) or PNT_COMPOSITE_ERASE (the
                                    *            area found is removed at the fill's opacity,
                                    *            softened and clipped as a painted fill
                                    *            would be); else refused */
    DWORD alphaTolerance;          /*  76 |  92  0x20000: as PntRegionProps.alphaTolerance,
                                    *            for V_PntFillSurface, V_PntFillBorder and
                                    *            V_PntFillColorReplace; 0..255, default 0 */
} PntFillProps;

/* PntFillProps.lineArt bits.
 * PNT_FILL_SOFT_EDGE: the pixels just outside the area that mix a line
 * colour L with the paper colour W (the searched picture's colour under the
 * seed; for V_PntFillColorReplace the colour replaced) take the fill in
 * proportion to their paper share, so an antialiased line keeps its ramp
 * and no paper fringe is left along it. A rim pixel is one within 2 pixels
 * (Euclidean, centre to centre) of the area that the search did not take
 * and whose colour is not within the tolerances of W (a paper-coloured pixel
 * of another area is never touched). Its L is, of the pixels within 2 of it
 * that are not in the area (itself included), the one farthest from W
 * (squared RGB distance); its paper share a is the least-squares solution of
 * p = (1 - a) L + a W over the three channels, held to 0..1. A rim pixel
 * nearer to paper of another area than to this one (across a thin line) is
 * left to a fill there. It becomes (1 - a) L + a F, F the fill's colour
 * there (the gradient's or bitmap's pixel for those styles), then blended
 * with the fill's transparency like every filled pixel; with a feather, at
 * the feather's share too. With a referenceBitmap, p, L and W are read there and
 * the target pixel T becomes (1 - a) T + a F. Measured on closed-form line
 * art (black lines on white, discs, rings and lines at six angles): within
 * 1/255 per channel of (1 - c) L + c F (c the exact paper coverage on the
 * filled side) for lines 2 pixels and wider. A thinner line has no pixel of
 * pure L and pixels that hold paper of both sides: up to 18 levels off at
 * 1.5 pixels, 92 at 1 pixel.
 * PNT_FILL_GROW_UNDER_LINES: grow takes every pixel within reach, line
 * pixels and paper beyond them alike (for a fill written under the lines of
 * a reference picture). Without it growth stops at line pixels: a grown
 * pixel outside the area joins only when it is a rim pixel (as above, in the
 * searched picture) within grow of the area with a paper share of at least
 * 1/2, so the fill takes the antialiased fringe and never passes a line.
 * The soft edge and the feather are painted into 24-bit target bitmaps (the
 * rows a fill writes directly: no palette, or one of more than two colours);
 * into other targets the area is filled without them. grow, shrink and
 * referenceBitmap work with every target. A shrink that leaves nothing
 * finds no area: the fill returns as when none is found. */
#define PNT_FILL_SOFT_EDGE 0x1
#define PNT_FILL_GROW_UNDER_LINES 0x2
#define PNT_FILL_GROW_MAX 64
#define PNT_FILL_FEATHER_MAX 64

/* ---- Text (group 4) ----------------------------------------------------
 * text                zero-terminated wide text, copied (ANSI text through
 *                     the ...A exports); CR LF breaks a line, long lines
 *                     wrap at words. Default null (none).
 * font                the font (its LOGFONT is read at each draw); held, not
 *                     copied: keep it alive while set. Default null.
 * outlineStyle        PNT_TEXT_OUTLINE_NONE or _COLOR (an outline of
 *                     outlineColor around the glyphs). Kept: another value
 *                     draws nothing (V_PntApplyText returns 1). Default
 *                     _COLOR.
 * outlineWidth        how far the outline reaches beyond the glyphs,
 *                     pixels; kept as given. Default 1.
 * outlineColor        Default 0 (black).
 * faceStyle           PNT_TEXT_FACE_NONE (faces not painted), _COLOR
 *                     (faceColor), _BITMAP (faceBitmap tiled). Kept: another
 *                     value leaves the faces unpainted inside the text's
 *                     shape (they blend in black). Default _COLOR.
 * faceColor           Default 0xFFFFFF (white).
 * faceBitmap          Default null.
 * alignment           one of PNT_TEXT_ALIGN_LEFT/HCENTER/RIGHT OR'd with one
 *                     of _TOP/VCENTER/BOTTOM. Kept: another combination
 *                     draws nothing (V_PntApplyText returns 1). Default
 *                     HCENTER | VCENTER.
 * transparency        0..255. Default 0.
 * textureBitmap       tiled over the painted text from the target's origin.
 *                     Default null.
 * angle               rotation of the glyph shapes in degrees; used only when
 *                     alignment centres both ways; kept. Default 0.
 * widthScale          percent of the font's average character width and of
 * heightScale         its height; kept. Default 100 each.
 *   (mask bit PNT_TEXT_MASK_TRANSFORM applies angle and both scales)
 * antialias           (V2) PNT_ANTIALIAS_OFF: glyphs as two-level regions;
 *                     PNT_ANTIALIAS_ON: the font rasteriser's greyscale
 *                     coverage of the glyphs (antialiased quality), the
 *                     outline grown from that coverage, both blended with
 *                     the text's opacity. Refused outside 0..1. Default
 *                     off.
 * reserved2           (V2) set 0; kept (it makes V2 larger than V1 on x64,
 *                     where V1 ends in padding). */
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
#define PNT_TEXT_MASK_ANTIALIAS 0x1000

typedef struct PntTextProps {
    DWORD size;                    /*   0 |   0 */
    DWORD mask;                    /*   4 |   4 */
    const wchar_t *text;           /*   8 |   8  0x1 */
    HFONT font;                    /*  12 |  16  0x2 */
    int outlineStyle;              /*  16 |  24  0x4 */
    int outlineWidth;              /*  20 |  28  0x8 */
    COLORREF outlineColor;         /*  24 |  32  0x10 */
    int faceStyle;                 /*  28 |  36  0x20 */
    COLORREF faceColor;            /*  32 |  40  0x40 */
    BitmapRecord *faceBitmap;      /*  36 |  48  0x80 */
    DWORD alignment;               /*  40 |  56  0x100 */
    DWORD transparency;            /*  44 |  60  0x200 */
    BitmapRecord *textureBitmap;   /*  48 |  64  0x400 */
    int angle;                     /*  52 |  72  0x800 */
    int widthScale;                /*  56 |  76  0x800 */
    int heightScale;               /*  60 |  80  0x800 */
    int antialias;                 /*  64 |  84  0x1000  V2 */
    int reserved2;                 /*  68 |  88  0x1000  V2, 0 */
} PntTextProps;

/* ---- Record sizes and versions -----------------------------------------
 * The records have their natural layout on each architecture: pointer and
 * handle fields are 4 bytes on x86 and 8 on x64, aligned to their size, so
 * the x64 records are larger and some fields sit further on (each field's
 * comment gives its offset as x86 | x64).
 *
 * Records grow by versions, the Win32 way. A version adds fields after all
 * the fields of the one before, with mask bits of their own, and the size
 * field says which version the host speaks:
 *   - V_PntSetProperty reads the version whose size the record's size field
 *     holds exactly (PNT_<GROUP>_PROPS_SIZE_V<n>); fields of later versions
 *     keep their values. Any other size (0, an unset field, a version this
 *     DLL does not know) is read as version 1, which is how every record
 *     was always read: hosts built against an older header, or that never
 *     filled size, see no change.
 *   - V_PntGetProperty writes the version whose size the caller's buffer
 *     holds in its size field beforehand (fill size before the call, as with
 *     GetVersionEx), and never more bytes than that version's size; any
 *     other value there gets version 1. The size field comes back as the
 *     size of the version written.
 *   - A host built against a newer header than the DLL it loads asks
 *     V_PntGetVersion for the sizes the DLL knows and sets one of those.
 * PNT_<GROUP>_PROPS_SIZE is the size of the newest version, which is the
 * record's sizeof; the sizes are checked at compile time here, so a host
 * built with other packing stops at this point. */
#if defined(_WIN64)
#define PNT_BRUSH_PROPS_SIZE_V1 72
#define PNT_BRUSH_PROPS_SIZE_V2 176
#define PNT_BRUSH_PROPS_SIZE_V3 184
#define PNT_SHAPE_PROPS_SIZE_V1 88
#define PNT_REGION_PROPS_SIZE_V1 24
#define PNT_FILL_PROPS_SIZE_V1 64
#define PNT_TEXT_PROPS_SIZE_V1 88
#define PNT_REGION_PROPS_SIZE_V2 40
#define PNT_REGION_PROPS_SIZE_V3 48
#define PNT_FILL_PROPS_SIZE_V2 88
#define PNT_FILL_PROPS_SIZE_V3 96
#define PNT_SHAPE_PROPS_SIZE_V2 96
#define PNT_TEXT_PROPS_SIZE_V2 96
#else
#define PNT_BRUSH_PROPS_SIZE_V1 60
#define PNT_BRUSH_PROPS_SIZE_V2 164
#define PNT_BRUSH_PROPS_SIZE_V3 172
#define PNT_SHAPE_PROPS_SIZE_V1 76
#define PNT_REGION_PROPS_SIZE_V1 24
#define PNT_FILL_PROPS_SIZE_V1 52
#define PNT_TEXT_PROPS_SIZE_V1 64
#define PNT_REGION_PROPS_SIZE_V2 36
#define PNT_REGION_PROPS_SIZE_V3 44
#define PNT_FILL_PROPS_SIZE_V2 72
#define PNT_FILL_PROPS_SIZE_V3 80
#define PNT_SHAPE_PROPS_SIZE_V2 80
#define PNT_TEXT_PROPS_SIZE_V2 72
#endif
#define PNT_BRUSH_PROPS_SIZE PNT_BRUSH_PROPS_SIZE_V3
#define PNT_SHAPE_PROPS_SIZE PNT_SHAPE_PROPS_SIZE_V2
#define PNT_REGION_PROPS_SIZE PNT_REGION_PROPS_SIZE_V3
#define PNT_FILL_PROPS_SIZE PNT_FILL_PROPS_SIZE_V3
#define PNT_TEXT_PROPS_SIZE PNT_TEXT_PROPS_SIZE_V2
#define PNT_TRANSFORM_SIZE 12

#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define PNT_CHECK_SIZE(type, bytes) static_assert(sizeof(type) == (bytes), #type " must be " #bytes " bytes")
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PNT_CHECK_SIZE(type, bytes) _Static_assert(sizeof(type) == (bytes), #type " must be " #bytes " bytes")
#else
#define PNT_CHECK_SIZE(type, bytes) typedef char type##_must_be_##bytes##_bytes[sizeof(type) == (bytes) ? 1 : -1]
#endif
PNT_CHECK_SIZE(BitmapRecord, CORE_BITMAP_RECORD_SIZE);
PNT_CHECK_SIZE(PntTransform, PNT_TRANSFORM_SIZE);
PNT_CHECK_SIZE(PntBrushProps, PNT_BRUSH_PROPS_SIZE);
PNT_CHECK_SIZE(PntShapeProps, PNT_SHAPE_PROPS_SIZE);
PNT_CHECK_SIZE(PntRegionProps, PNT_REGION_PROPS_SIZE);
PNT_CHECK_SIZE(PntFillProps, PNT_FILL_PROPS_SIZE);
PNT_CHECK_SIZE(PntTextProps, PNT_TEXT_PROPS_SIZE);

/* ---- Version and capabilities (ordinal 40 on) ---------------------------
 * V_PntGetVersion tells what the loaded DLL offers, so that a host built
 * against this header can use a newer export or record version only where
 * the DLL has it. The exports from ordinal 40 on are new in 0.10: a host
 * that must also run with an older DLL finds them with GetProcAddress
 * (a missing one is an older DLL) and then calls V_PntGetVersion. */

/* Capability bits of PntVersion.capabilities. */
#define PNT_CAP_RECORD_VERSIONS 0x1 /* records grow by size (see above) */
#define PNT_CAP_LINEART 0x2 /* PntFillProps and PntRegionProps V2: soft edge, grow, feather, reference */
#define PNT_CAP_GAP_CLOSE 0x4 /* PntFillProps.gapSize, PntRegionProps.gapSize */
#define PNT_CAP_PEN 0x8 /* V_PntBrushStroke and the brush record's version 2 */
#define PNT_CAP_ANTIALIAS 0x10      /* antialiased shapes and text (V2 fields) */
#define PNT_CAP_SOFT_MASKS 0x20     /* soft masks and the soft clip (ordinals 42 to 50) */
#define PNT_CAP_PREMULTIPLIED 0x40  /* premultiplied targets and erasing (ordinals 51 to 53, records V3) */

typedef struct PntVersion {
    DWORD size;         /*  0  in: PNT_VERSION_SIZE_V1 (40) */
    DWORD major;        /*  4  ZARPAINT_VERSION_MAJOR of the DLL */
    DWORD minor;        /*  8  ZARPAINT_VERSION_MINOR */
    DWORD patch;        /* 12  ZARPAINT_VERSION_PATCH */
    DWORD capabilities; /* 16  PNT_CAP_* bits the DLL offers */
    DWORD recordSize[5]; /* 20  per group (PntGroupBrush..PntGroupText): the
                          *     largest record size the DLL reads; a host
                          *     built against a newer header sets
                          *     min(sizeof(record), this) as a record's size */
} PntVersion;
#define PNT_VERSION_SIZE_V1 40
#define PNT_VERSION_SIZE PNT_VERSION_SIZE_V1
PNT_CHECK_SIZE(PntVersion, PNT_VERSION_SIZE);

/* Fills *version with the DLL's version and capabilities. version->size
 * must be set first to a size the DLL knows (PNT_VERSION_SIZE_V1); no more
 * than that many bytes are written. Needs no handle.
 * Returns 1; -13 for a null or unwritable version, or an unknown size
 * (nothing written). */
ZARPAINT_API int WINAPI V_PntGetVersion(PntVersion *version);

/* ---- Soft masks (ordinals 42 on) ----------------------------------------
 * A mask is an 8-bit selection: for each pixel of its box how much of the
 * pixel it holds, 0 (none) to 255 (all); nothing outside the box. Masks
 * lie in the coordinates of the clip region (V_PntSetClipRgn): those of the
 * pixels a call writes, the DC's on a DC target, the bitmap's on a bitmap
 * target. A mask handle is the host's from its creation until
 * V_PntMaskFree; any other value (null, freed, garbage) is refused with
 * PNT_ERR_INVALID_PARAMETER (-13) and nothing changes. Masks belong to no
 * paint handle and need none, except where made from a shape or colours.
 * Every export below returns 1, or -13 for a bad mask handle, pointer or
 * number, or -1 when memory ran out (nothing made or changed). A call that
 * makes a mask writes *mask only on success. */
typedef struct PntMask PntMask;

#define PNT_MASK_ADD 0       /* each pixel the greater of the two */
#define PNT_MASK_SUBTRACT 1  /* the lesser of the mask and 255 - other */
#define PNT_MASK_INTERSECT 2 /* the lesser of the two */

#define PNT_MASK_SHAPE_LINE 0      /* points: the two ends */
#define PNT_MASK_SHAPE_RECTANGLE 1 /* points: two opposite corners */
#define PNT_MASK_SHAPE_ROUNDRECT 2 /* as the rectangle, the shape's corners */
#define PNT_MASK_SHAPE_ELLIPSE 3   /* the ellipse in the corners' rectangle */
#define PNT_MASK_SHAPE_POLYGON 4   /* count points, at least 3 */
#define PNT_MASK_SHAPE_BEZIER 5    /* 3n + 1 points */

/* A mask of 255 inside region (a GDI region; the host keeps it), over its
 * box. An empty region gives an empty mask. */
ZARPAINT_API int WINAPI V_PntMaskFromRegion(HRGN region, PntMask **mask);
/* The antialiased shape of the handle's shape properties (border, width,
 * dashes, caps, joins, interior style; colours do not matter): each pixel
 * the area of it the shape covers (as PntShapeProps.antialias describes),
 * points in mask coordinates as given. -13 also for an unknown kind, too
 * few points, or a shape that covers nothing. */
ZARPAINT_API int WINAPI V_PntMaskFromShape(PaintHandle *h, int kind, const POINT *points, int count,
                                           PntMask **mask);
/* Every pixel of the target whose colour lies within the region tool's
 * tolerances of color (PntRegionProps) gets 255; one that lies d levels
 * beyond them in its farthest channel gets 255 x (1 - d / (softness + 1)),
 * so softness (0..255) is the width of the soft ramp; over the target's
 * area. 1 and no mask (*mask untouched) without a target. */
ZARPAINT_API int WINAPI V_PntMaskFromColor(PaintHandle *h, HDC hdc, COLORREF color, int softness, PntMask **mask);
/* mask = mask op other (PNT_MASK_*), pixel by pixel; ADD grows mask's box
 * to hold other's. */
ZARPAINT_API int WINAPI V_PntMaskCombine(PntMask *mask, const PntMask *other, int op);
/* Grows (pixels > 0) or shrinks (< 0) the selection by |pixels|, exact
 * Euclidean distance between pixel centres: growing, every pixel within
 * |pixels| of a pixel held at least half (128 and up) becomes 255;
 * shrinking, every pixel within |pixels| of one held less than half (or of
 * the outside of the box) becomes 0; other pixels keep their value. The
 * box grows by the radius. |pixels| up to 4096. */
ZARPAINT_API int WINAPI V_PntMaskGrow(PntMask *mask, int pixels);
/* Feathers the selection's edge over radius pixels (1..4096): the pixels
 * held at least half are the selection, and each pixel becomes
 * 255 x Phi(d / sigma), d its signed distance to the selection's edge
 * (positive inside), sigma = radius / 2, Phi the normal distribution: a
 * straight edge blurred by a Gaussian of that sigma (the erf profile). The
 * cost does not grow with the radius. The box grows by the radius. */
ZARPAINT_API int WINAPI V_PntMaskFeather(PntMask *mask, int radius);
/* A new GDI region (the caller's) of the pixels at threshold (1..255) or
 * more: an empty region when there are none. */
ZARPAINT_API int WINAPI V_PntMaskToRegion(const PntMask *mask, int threshold, HRGN *region);
/* Ends the mask handle. Freeing null is 1 and does nothing. */
ZARPAINT_API int WINAPI V_PntMaskFree(PntMask *mask);
/* The soft clip: every tool's written pixel moves from its old value toward
 * the tool's result by the mask's coverage there, new = old + (result -
 * old) x coverage / 255 (0 outside the mask's box). The region clip stays
 * as it is and applies as well: the two multiply. The handle keeps its own
 * copy (the host may free its mask); null ends the soft clip. 1; 0 invalid
 * handle; -13 bad mask handle (the clip stays). */
ZARPAINT_API int WINAPI V_PntSetClipMask(PaintHandle *h, const PntMask *mask);

/* ---- Premultiplied targets (ordinals 51 to 53) --------------------------
 * A 32-bit target bitmap can hold a layer with real alpha: every pixel
 * B, G, R, A with the colour premultiplied by its alpha (B, G, R <= A), the
 * form AlphaBlend and UpdateLayeredWindow take. By default
 * (PNT_ALPHA_IGNORED) the library paints 32-bit targets as it always did,
 * the fourth byte being no alpha. After V_PntSetTargetAlpha(h,
 * PNT_ALPHA_PREMULTIPLIED) it treats every 32-bit target bitmap of the
 * handle as premultiplied (24-bit and smaller targets, and painting straight
 * into a DC, are not affected):
 *  - Painting (PNT_COMPOSITE_OVER) is source-over: each tool blends its
 *    colour into B, G, R by exactly the rule it uses on a 24-bit target, and
 *    blends 255 into A by the same rule with the same weight. A pixel of
 *    alpha 255 thus comes out as on a 24-bit target, a transparent pixel
 *    painted at full opacity becomes the colour at alpha 255, and no colour
 *    channel ever exceeds its alpha.
 *  - Erasing (PNT_COMPOSITE_ERASE, brush and fill records) is
 *    destination-out: all four channels are blended toward 0 by the same
 *    rule and weight, so a pixel erased at full strength becomes 0, 0, 0, 0.
 *    On a target without alpha, erasing changes no pixel (the host is told
 *    of the dabs and the fill as usual).
 *  - The rules, per byte c of B, G, R, A, with s the source byte (the
 *    tool's colour byte and 255 for A painting, 0 erasing) and d the
 *    target's; each is the tool's 24-bit rule:
 *      shapes, text, fills at opacity a: a = 0 keeps d, 255 takes s, else
 *        d + floor((s - d) * a / 256);
 *      antialiased shapes and text (coverage w): a' = (a * w * 256 + 32512) / 65025,
 *        0 keeps d, 256 and up take s, else d + floor(((s - d) * a' + 128)
 *        / 256);
 *      the fill's soft line-art rim and feather (level l):
 *        (d * (65025 - l * a) + s * l * a + 32512) / 65025;
 *      brush dabs (V_PntBrushMoveTo, V_PntBrushLineTo, and the pen dabs of
 *        bitmap or textured tips), mask grey g, textured colour byte
 *        (s * t + 127) / 255: w = ((255 - g) * a + 127) / 255,
 *        (d * (255 - w) + s * w + 127) / 255;
 *      pen strokes of the round tip: the stroke's alpha per pixel (computed
 *        as on a 24-bit target), each byte its value before the stroke
 *        moved toward s by it, rounded once; a pixel any of whose four
 *        bytes changed behind the stroke (the host, the soft clip) starts
 *        over from its bytes then;
 *      the soft clip, last: each byte from the target's d toward that
 *        result r by d + floor(((r - d) * m + 128) / 256), m = (255 * k *
 *        256 + 32512) / 65025 for clip coverage k (256 takes r).
 *    Each rule is non-decreasing in d and s, so B, G, R <= A holds after
 *    every call on a target that held it before. The context's palette, if
 *    any, maps the tools' colours, not the blended pixels.
 *  - The colour searches (fills, colour regions, V_PntMaskFromColor) compare
 *    straight colours: each pixel's colour divided by its alpha (each
 *    channel c * 255 / A rounded to nearest, halves up: (255 c + A / 2) / A
 *    in integers, held to 255), and alpha as a fourth channel: a pixel
 *    matches when its alpha lies within the record's alphaTolerance of the
 *    reference's and, unless either alpha is 0, its straight colour within
 *    the colour tolerances. A pixel of alpha 0 has no colour: it matches
 *    another within the alpha tolerance whatever its colour bytes (and a
 *    transparent seed matches every pixel within the alpha tolerance).
 *    Colours the host names (a border colour, a colour to replace, the
 *    colour of V_PntRegionColor and V_PntMaskFromColor) are opaque (alpha
 *    255). V_PntMaskFromColor's softness counts the alpha's distance below
 *    255 - alphaTolerance as a channel's. A 32-bit referenceBitmap is read
 *    as premultiplied too.
 *  - The repaint of a changed part onto the call's hdc composites the
 *    target over what the DC holds, as AlphaBlend with AC_SRC_OVER,
 *    AC_SRC_ALPHA and constant alpha 255 does: per channel, alpha included
 *    on a 32-bit DC, d = s + d (255 - A) / 255 rounded to nearest (zoomed,
 *    the same pixels are sampled as before). Each repaint composites once
 *    more: a host that shows a layer over a backdrop repaints its backdrop
 *    in the changed rectangle from the callback's PNT_NOTIFY_BEFORE call,
 *    so that the PNT_NOTIFY_AFTER repaint shows the layer over it once (a
 *    brush stroke without a callback composites its gathered parts once
 *    each).
 * The mode is the handle's, kept across V_PntSetMetrics; it applies to
 * whichever 32-bit target bitmap the handle has. */
#define PNT_ALPHA_IGNORED 0
#define PNT_ALPHA_PREMULTIPLIED 1
#define PNT_COMPOSITE_OVER 0
#define PNT_COMPOSITE_ERASE 1
/* Sets the handle's alpha mode (PNT_ALPHA_*). Returns 1; 0 invalid handle;
 * -13 for another mode (the mode stays). */
ZARPAINT_API int WINAPI V_PntSetTargetAlpha(PaintHandle *h, int alphaMode);
/* Stores the handle's alpha mode in *alphaMode. Returns 1; 0 invalid
 * handle; -13 for a null or unwritable alphaMode. */
ZARPAINT_API int WINAPI V_PntGetTargetAlpha(PaintHandle *h, int *alphaMode);
/* As V_PntPickColor, and stores the pixel's alpha in *alpha (null: not
 * stored). On a premultiplied target *color is the straight colour (each
 * channel c * 255 / A, rounded to nearest; 0 for a pixel of alpha 0); on
 * any other target *color is V_PntPickColor's and *alpha 255. Returns as
 * V_PntPickColor; -13 also for an unwritable alpha (nothing stored). */
ZARPAINT_API int WINAPI V_PntPickColorAlpha(PaintHandle *h, HDC hdc, int x, int y, COLORREF *color, BYTE *alpha);

/* ---- Exports (ordinals in Zarpaint.def) --------------------------------
 * Every export below returns PNT_FAILURE (0) for an invalid handle and then
 * changes nothing; the codes listed are those besides it. Coordinates
 * (x, y, seed, rect, points) are display pixels: the library maps them
 * * 100 / zoom and, with a target bitmap, adds the offsets.
 *
 * The same exports at the same ordinals on x86 and x64, all exported by
 * their plain names (V_PntInit). On x86 they are WINAPI (stdcall) and a host
 * compiled against this header references the decorated _V_PntInit@4, which
 * the import libraries map to the plain name; x64 has one calling convention
 * and no decoration. */

/* Draws the text tool's text into rect (normalised in place: left/right and
 * top/bottom swapped where reversed) with its font, alignment, rotation,
 * outline and face. hdc may be null with a target bitmap.
 * Returns 1; -13 for a null or empty rect, no text or no font set, or a
 * rect that misses the target; -600 with neither a target bitmap nor an
 * hdc, or when its hidden layout window (which needs a window station and
 * desktop), a surface or another resource cannot be made: then nothing is
 * drawn or notified. An alignment or outline style it cannot draw paints nothing and
 * returns 1. Only what can show is laid out: lines below rect are not
 * read, and a text centred or set at the bottom is placed by its height
 * counted up to 128 lines below rect (a text taller than that is placed
 * as if it ended there). The handle keeps its last layout: the same text,
 * font, scales, antialiasing, rect size and alignment again are laid out
 * from it, without the window. It also keeps the hidden edit control it
 * lays out with, a window of the thread that first lays a text out on the
 * handle (a call on another thread makes one of its own for the call); the
 * control goes with V_PntFree, or, freed on another thread, in its own
 * thread's next message loop or at that thread's end. */
ZARPAINT_API int WINAPI V_PntApplyText(PaintHandle *h, HDC hdc, RECT *rect);
/* Brush stroke: V_PntBrushMoveTo starts a stroke at (x, y) with a first dab;
 * V_PntBrushLineTo continues it from the last point to (x, y), one dab every
 * spacing pixels (each dab notified before and after). hdc may be null
 * with a target bitmap. Returns 1, also when there is nothing to paint into
 * (then nothing changes) or when the brush has no tip yet; -600 when the
 * stroke engine fails. */
ZARPAINT_API int WINAPI V_PntBrushLineTo(PaintHandle *h, HDC hdc, int x, int y);
ZARPAINT_API int WINAPI V_PntBrushMoveTo(PaintHandle *h, HDC hdc, int x, int y);
/* Pen stroke (ordinal 41): a stroke from pen samples with sub-pixel
 * positions, pressure, tilt and time, painted with the brush and the pen
 * fields of its record's version 2 (dynamics curves, spacing by each dab's
 * size, tapers, stabiliser). A sample flagged PNT_PEN_FIRST starts a stroke
 * (ending the one before as if its last sample had been flagged
 * PNT_PEN_LAST); one flagged PNT_PEN_LAST ends it on the pen's last point;
 * a sample with no stroke running starts one. The stroke's state lives
 * between calls, so the same samples paint the same pixels however they are
 * split into calls; with an end taper or a stabiliser the last dabs wait
 * for later samples, and all are painted by the PNT_PEN_LAST sample.
 *
 * The layout is fixed (32 bytes on x86 and x64); a later layout would come
 * with an export of its own. From Windows' pointer input
 * (GetPointerPenInfoHistory, POINTER_PEN_INFO):
 *   x, y      = the pixel location in the host's view (ScreenToClient of
 *               pointerInfo.ptPixelLocation, or of the HIMETRIC location
 *               scaled, for sub-pixel precision)
 *   pressure  = penInfo.pressure / 1024.0f (flag PNT_PEN_PRESSURE when
 *               penMask has PEN_MASK_PRESSURE)
 *   tiltX, Y  = penInfo.tiltX, tiltY (flag PNT_PEN_TILT with PEN_MASK_TILT_X
 *               or _Y)
 *   twist     = penInfo.rotation (flag PNT_PEN_TWIST with PEN_MASK_ROTATION)
 *   time      = pointerInfo.dwTime, or GetMessageTime for mouse messages
 *   flags     = PNT_PEN_FIRST on POINTER_FLAG_DOWN, PNT_PEN_LAST on
 *               POINTER_FLAG_UP.
 * A sample without PNT_PEN_PRESSURE (a mouse) gets a pressure simulated
 * from its speed: 1 at rest, falling to 0.5 at the speed scale.
 *
 * The dabs: a round tip with density 100 and no texture is drawn at the
 * exact sub-pixel centre, each pixel weighted by the disc's exact area in
 * it times the tip's hardness ramp 1 - e^(k (d / R - 1)) (d the pixel
 * centre's distance, R the radius; 1 for a solid tip), and the stroke's
 * opacity is worked out from all its dabs at once: a straight stroke's
 * centre line shows exactly 255 - transparency wherever n = diameter /
 * spacing dabs overlap (a whole number: at 5, 10, 25, 50 and 100 %; above
 * 100 % each dab shows it alone), its rims the coverage times that, and a
 * stroke that crosses itself builds up. Each dab carries 1 - (1 - a)^(1/n)
 * of it, so the first and last radius of a stroke, under fewer dabs, show
 * less (a lone sample paints one such dab). A dab wider than 1024 pixels
 * where it is drawn (a large tip at a high zoom on a host DC) is not drawn. A bitmap tip, or a round tip with
 * a density below 100 or a texture, stamps today's dabs at the nearest
 * whole pixel with each dab's opacity 1 - (1 - a)^(1/n), its size and
 * hardness as set. fadeDistance lowers the opacity linearly to 0 over
 * 2 x fadeDistance pixels of path. Dynamics: speed is the path's pace
 * between samples (filtered over 20 ms) over penSpeedScale, tilt is the
 * pen's angle from upright, 0..90 degrees as 0..1.
 *
 * Each dab is notified before and after it lands, with its box (the
 * pixels it may change, cut at the target's edges; a dab wholly outside the
 * target paints and notifies nothing), under the clip region, on the target
 * bitmap or the host's DC as V_PntBrushLineTo, the zoom and offsets mapping
 * the samples as they map its points.
 * Returns 1 (also with count 0 or nothing to paint into); -13 for a count
 * below 0 or above 1000000, samples null or unreadable, or a sample with a
 * position that is not finite or maps beyond 2^27, a flagged pressure
 * outside 0..1, tilt outside -90..90, twist outside 0..360, or an unknown
 * flag (nothing painted, the stroke's state unchanged); -600 when the
 * engine fails. */
typedef struct PntPenSample {
    float x, y;       /*  0,  4  display pixels; whole numbers are pixel
                       *         centres, as V_PntBrushMoveTo's x, y */
    float pressure;   /*  8  0..1, with PNT_PEN_PRESSURE */
    float tiltX;      /* 12  degrees -90..90, with PNT_PEN_TILT */
    float tiltY;      /* 16  degrees -90..90, with PNT_PEN_TILT */
    float twist;      /* 20  degrees 0..360, with PNT_PEN_TWIST (a round tip
                       *     has no angle: read and checked only) */
    DWORD time;       /* 24  milliseconds, wrapping */
    DWORD flags;      /* 28  PNT_PEN_* */
} PntPenSample;
#define PNT_PEN_SAMPLE_SIZE 32
PNT_CHECK_SIZE(PntPenSample, PNT_PEN_SAMPLE_SIZE);
#define PNT_PEN_FIRST 0x1
#define PNT_PEN_LAST 0x2
#define PNT_PEN_PRESSURE 0x4
#define PNT_PEN_TILT 0x8
#define PNT_PEN_TWIST 0x10
#define PNT_PEN_SAMPLES_MAX 1000000
ZARPAINT_API int WINAPI V_PntBrushStroke(PaintHandle *h, HDC hdc, const PntPenSample *samples, int count);
/* The six shapes, drawn with the shape tool's interior, border, corners,
 * transparency and texture: an ellipse in rect, a line from (x1, y1) to
 * (x2, y2), a poly-Bezier through count points (3n + 1), a closed polygon of
 * count points (at least 4, the last may repeat the first), a rectangle and
 * a rounded rectangle in rect. rect is normalised in place. points is read
 * only; it stays the host's. hdc may be null with a target bitmap.
 * Returns 1; -13 for a null rect or points, an empty rect, a line of equal
 * ends, a point count that does not fit the shape, a shape that misses the
 * target, coordinates beyond GDI's space or a shape too large to paint, or
 * shape properties that make nothing to draw; -600 with neither
 * a target bitmap nor an hdc; -1 for a negative count or no memory for the
 * point copy. Nothing is drawn or notified on failure. */
ZARPAINT_API int WINAPI V_PntDrawShapeEllipse(PaintHandle *h, HDC hdc, RECT *rect);
ZARPAINT_API int WINAPI V_PntDrawShapeLine(PaintHandle *h, HDC hdc, int x1, int y1, int x2, int y2);
ZARPAINT_API int WINAPI V_PntDrawShapePolyBezier(PaintHandle *h, HDC hdc, const POINT *points, int count);
ZARPAINT_API int WINAPI V_PntDrawShapePolygon(PaintHandle *h, HDC hdc, const POINT *points, int count);
ZARPAINT_API int WINAPI V_PntDrawShapeRectangle(PaintHandle *h, HDC hdc, RECT *rect);
ZARPAINT_API int WINAPI V_PntDrawShapeRoundRect(PaintHandle *h, HDC hdc, RECT *rect);
/* Fills: V_PntFillBorder the connected area around *seed up to borderColor,
 * V_PntFillSurface the connected area around *seed whose colours match the
 * seed's, V_PntFillColorReplace every pixel of color; each within the fill
 * tool's tolerances, painted with its colour, gradient or tiled bitmap at
 * its transparency, cut to the clip region. The area searched is the target
 * bitmap, or without one the DC extents of hdc. A gradient spans the clip
 * region's box, or the whole target without a clip region. hdc may be null
 * with a target bitmap.
 * V_PntFillBorder, V_PntFillSurface: 1 filled; 0 no area found (the seed
 * outside the clip region's box) or an unknown fillStyle; -13 a null seed,
 * a seed outside the target (the bitmap, or the DC extents), or an
 * unreadable target bitmap record; -600 with neither a target bitmap nor
 * an hdc.
 * V_PntFillColorReplace: 1 filled, or nothing to paint into; -13 an
 * unreadable target bitmap record; -600 no pixel of the colour, an unknown
 * fillStyle, or the fill failed.
 * All three: -2 for a PntFillProps referenceBitmap that does not fit the
 * target (see the record), with nothing painted or notified.
 * A fill that cannot get the memory it needs fails before any notification
 * and leaves the target as it was. */
ZARPAINT_API int WINAPI V_PntFillBorder(PaintHandle *h, HDC hdc, const POINT *seed, COLORREF borderColor);
ZARPAINT_API int WINAPI V_PntFillColorReplace(PaintHandle *h, HDC hdc, COLORREF color);
ZARPAINT_API int WINAPI V_PntFillSurface(PaintHandle *h, HDC hdc, const POINT *seed);
/* Frees the handle and all it owns: its tools and their bitmap copies, the
 * palette copy, the clip region, the DC on the target bitmap. The host's
 * bitmap record, palette and DCs are not touched. Returns 1; h is invalid
 * afterwards. */
ZARPAINT_API int WINAPI V_PntFree(PaintHandle *h);
/* Stores in *region a new copy of the clip region (null when there is none),
 * which the host deletes with DeleteObject. A null region pointer stores
 * nothing. Returns 1; -13 for an unwritable region pointer. */
ZARPAINT_API int WINAPI V_PntGetClipRgn(PaintHandle *h, HRGN *region);
/* Copies out the DC extents as stored. Returns 1; -13 for a null or
 * unwritable extents pointer. */
ZARPAINT_API int WINAPI V_PntGetDCExtents(PaintHandle *h, RECT *extents);
/* Copies the group's stored record (as last set) into record, which must
 * hold the group's full size (PNT_*_PROPS_SIZE); the size and mask fields
 * come back as stored. For PntGroupText the text field then points to the
 * tool's own wide text: it stays the library's, valid until the text is set
 * again or the handle is freed; do not free it. Bitmap fields come back as
 * the pointers the host set. Returns 1; 0 for a group outside 0..4; -13 for
 * a null or unwritable record. */
ZARPAINT_API int WINAPI V_PntGetProperty(PaintHandle *h, int group, void *record);
/* Copies out the zoom and the offsets, in target-bitmap pixels (offsets are
 * stored * 100 / zoom). Returns 1; -13 for an unwritable transform. */
ZARPAINT_API int WINAPI V_PntGetTransformation(PaintHandle *h, PntTransform *transform);
/* Creates a paint handle with its five tools at their defaults and writes it
 * to *handle. Returns 1; 0 when handle is null or not writable or memory
 * runs out (then *handle is left as it was). Free it with V_PntFree. */
ZARPAINT_API int WINAPI V_PntInit(PaintHandle **handle);
/* 1 when h is a live handle (readable and not yet freed), else 0. It does
 * not fault on a wild pointer, but memory freed by V_PntFree may be reused:
 * a host stops using a handle once it has freed it. */
ZARPAINT_API int WINAPI V_PntIsValid(PaintHandle *h);
/* Moves the clip region by (dx, dy): with a target bitmap, or at zoom 100 or
 * less, as given; painting into a DC at a zoom above 100, * zoom / 100.
 * Returns 1, also without a clip region; 0 when GDI cannot move it. */
ZARPAINT_API int WINAPI V_PntOffsetClipRgn(PaintHandle *h, int dx, int dy);
/* Stores in *color the colour of the target pixel under (x, y) (the nearest
 * palette colour when a palette is set). With a target bitmap hdc is not
 * used and may be null; without one the pixel is read from hdc, at (x, y)
 * as given (no zoom), and must lie in the DC extents.
 * Returns 1; -13 for a point outside the target bitmap or the DC extents,
 * a null hdc without a target bitmap, or a null or unwritable color (then
 * nothing is stored). */
ZARPAINT_API int WINAPI V_PntPickColor(PaintHandle *h, HDC hdc, int x, int y, COLORREF *color);
/* Colour selections, searched within the region tool's tolerances in the
 * target bitmap, or without one in the DC extents of hdc (hdc may be null
 * with a target bitmap): V_PntRegionBorder the connected area around *seed
 * up to borderColor, V_PntRegionColor every pixel of color, V_PntRegionSurface
 * the connected area around *seed whose colours match the seed's. On
 * success *region receives a new region, in target-bitmap pixels (without a
 * target bitmap, in the DC's pixels), that belongs to the host (DeleteObject).
 * V_PntRegionBorder, V_PntRegionSurface: 1 made, or nothing to search (no
 * target bitmap and a null hdc: *region untouched); -13 for an unwritable
 * region pointer, a null seed, or a seed outside the target; -1 when the
 * search or the region cannot be built (out of memory).
 * V_PntRegionColor: 1 made, or nothing to search; 0 no pixel matches (*region
 * = null); -13 for an unwritable region pointer; -1 as above.
 * All three: -2 (*region null) for a PntRegionProps referenceBitmap that
 * does not fit the target; a region the tool's grow shrinks to nothing is
 * none found. */
ZARPAINT_API int WINAPI V_PntRegionBorder(PaintHandle *h, HDC hdc, const POINT *seed, COLORREF borderColor,
                                          HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionColor(PaintHandle *h, HDC hdc, COLORREF color, HRGN *region);
/* Geometric selections: an ellipse or rectangle in rect, a polygon of count
 * points (alternate fill), a rectangle with the region tool's round corners.
 * hdc is not drawn on; it only says, without a target bitmap, that the
 * region is wanted in the DC's (display) pixels; with a target bitmap it is
 * in target-bitmap pixels. On success *region receives a new region that
 * belongs to the host (DeleteObject). The ellipse and the round rectangle
 * are pixel for pixel CreateEllipticRgn's and CreateRoundRectRgn's regions
 * (the toolkit's ViewRegionFromRoundRect states the rule), computed exactly
 * for every box in GDI's space.
 * Returns 1 made, or nothing to map to (no target bitmap and a null hdc:
 * *region untouched); 0 for an empty shape after mapping, coordinates
 * beyond GDI's space, round corners (an ellipse's box) more than
 * PNT_REGION_MAX_CORNER pixels both wide and high, or a region GDI refuses
 * (*region = null); -13 for an
 * unwritable region pointer, a null rect or points, or a polygon beyond
 * PNT_REGION_POLYGON_MAX_EDGE_ROWS; -1 for a negative count, no memory for
 * the shape's work (*region = null for the box shapes), or (without a
 * target bitmap) a region that cannot be scaled to the DC's pixels. */
#define PNT_REGION_MAX_CORNER (1 << 20)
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
/* Scales the host's region *region by xPercent and yPercent about the
 * origin, then moves it so that the anchor edges or centres stay put:
 * anchor is one of PNT_SCALE_ANCHOR_LEFT/HCENTER/RIGHT or'ed with one of
 * _TOP/VCENTER/BOTTOM. *region is replaced by a new region (the old one is
 * deleted); the new one is the host's. Returns 1; -13 for a null or
 * unwritable region pointer; -1 for a null *region, an invalid anchor (the
 * region is then scaled but not moved), or a scaling that fails or would
 * leave GDI's coordinate space (the host keeps its region). Uses nothing of
 * the handle but its validity. */
ZARPAINT_API int WINAPI V_PntRegionScale(PaintHandle *h, int xPercent, int yPercent, int anchor, HRGN *region);
ZARPAINT_API int WINAPI V_PntRegionSurface(PaintHandle *h, HDC hdc, const POINT *seed, HRGN *region);
/* Moves the host's region *region by (dx, dy); *region is replaced by a new
 * region (the old one is deleted), which is the host's. Returns 1; -13 for
 * a null or unwritable region pointer; -1 for a null *region, or a move that
 * fails or would leave GDI's coordinate space (the host keeps its region).
 * Uses nothing of the handle but its validity. */
ZARPAINT_API int WINAPI V_PntRegionTranslate(PaintHandle *h, int dx, int dy, HRGN *region);
/* Sets the change callback and the pointer passed back to it (null when
 * userData is not a readable address). A callback can be replaced, not
 * removed. Returns 1; -13 for a null callback (the previous one stays). */
ZARPAINT_API int WINAPI V_PntSetCallback(PaintHandle *h, PntCallback callback, void *userData);
/* Sets the clip region that limits all painting, in target pixels, as a
 * copy: the host keeps region and may delete it at once. A null region
 * removes the clip. Returns 1; -13 for a handle that is no region (the
 * previous clip stays). */
ZARPAINT_API int WINAPI V_PntSetClipRgn(PaintHandle *h, HRGN region);
/* Sets the drawable area of the host's DC, used when there is no target
 * bitmap: fills, colour selections and the pick search only inside it, and
 * shapes and text that miss it are refused. Stored as given (not
 * normalised); empty by default. Returns 1; -13 for a null or unreadable
 * extents pointer. */
ZARPAINT_API int WINAPI V_PntSetDCExtents(PaintHandle *h, const RECT *extents);
/* Sets the target bitmap (null: paint into the call's hdc from now on) and
 * the palette (copied; null: none) colours are mapped to. The bitmap record
 * stays the host's and must outlive its use as target: free the handle, or
 * set another target, before freeing the bitmap. reserved is ignored. Every
 * tool then re-applies its stored properties.
 * Returns 1; -13 for an allocated bitmap of an unsupported depth (nothing
 * changed); -2 for a record that holds no image or is not a live kernel
 * bitmap (the palette is already replaced); -602 when the DC on the bitmap
 * cannot be made. */
ZARPAINT_API int WINAPI V_PntSetMetrics(PaintHandle *h, int reserved, BitmapRecord *bitmap, HPALETTE palette);
/* Applies record (a PntBrushProps, PntShapeProps, PntRegionProps,
 * PntFillProps or PntTextProps as group says) to its tool: the fields whose
 * mask bits are set, or all with mask 0, in record order; a refused field
 * stops there, earlier fields staying applied. Colours are mapped to the
 * palette, bitmaps and the pattern copied, text copied; the record itself
 * is stored as given (see Ownership above).
 * Returns 1; 0 for a group outside 0..4 or a record the tool refuses (a
 * value out of range, a bitmap that holds no image); -13 for a null or
 * unreadable record. */
ZARPAINT_API int WINAPI V_PntSetProperty(PaintHandle *h, int group, const void *record);
/* Sets the zoom (percent, 1..10000) and the offsets (display pixels, stored
 * * 100 / zoom); a new zoom makes every tool re-apply its properties. A
 * null transform resets to zoom 100 and no offsets (re-applying the
 * properties when the zoom was another). Returns 1; -13 for an
 * unreadable transform or a zoom outside 1..10000 (nothing changed). */
ZARPAINT_API int WINAPI V_PntSetTransformation(PaintHandle *h, const PntTransform *transform);
/* Makes the DC on the target bitmap anew, after the host has resized or
 * re-created the bitmap's image (CoreSizeBitmap and the like); bitmap must
 * be the record given to V_PntSetMetrics. Returns 1; -13 for a record that
 * is unreadable, holds no image or is not the target; -2 when the handle has
 * no usable target bitmap; -600 when it has no DC on it; -602 when the new
 * DC cannot be made (later calls then paint into their hdc). */
ZARPAINT_API int WINAPI V_PntUpdateVorligDC(PaintHandle *h, BitmapRecord *bitmap);
/* ANSI forms of V_PntSetProperty / V_PntGetProperty: for PntGroupText the
 * record's text field points to ANSI text (system code page); every other
 * group passes straight through.
 * V_PntSetPropertyA copies the text; the host keeps its own. Returns as
 * V_PntSetProperty; -13 for a null record, whatever the handle.
 * V_PntGetPropertyA reads the text record and writes into the text field a
 * new ANSI copy of the tool's text (null when none), even for an invalid
 * handle: the copy belongs to the host, who frees it with CoreFreeString
 * (Zarcore.h). The text pointer the host put in the record is read, not
 * freed. Returns as V_PntGetProperty; -13 for a null record. */
ZARPAINT_API int WINAPI V_PntSetPropertyA(PaintHandle *h, int group, const void *record);
ZARPAINT_API int WINAPI V_PntGetPropertyA(PaintHandle *h, int group, void *record);

#ifdef __cplusplus
}
#endif

#endif
