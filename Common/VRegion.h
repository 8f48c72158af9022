// VRegion — the region tool: turns gestures into GDI regions in target
// coordinates (geometry, colours) and moves or scales host regions. It keeps
// no region of its own; every region it returns belongs to the caller.
#ifndef ZAR_VREGION_H
#define ZAR_VREGION_H

#include "RecordVersion.h"
#include "VPaint.h"

struct Dib;

struct VRegion {
    DWORD upperTolerance = 0;
    DWORD lowerTolerance = 0;
    int cornerWidth = 0;
    int cornerHeight = 0;
    int gapSize = 0; // 0: the plain area
    // The grow (negative: shrink) of the colour regions' result, and the
    // host's bitmap they search, read at each call (as the fill's reference).
    int grow = 0;
    BitmapRecord *referenceBitmap = nullptr;
    // How far alphas may differ on a premultiplied target.
    DWORD alphaTolerance = 0;
    DWORD reserved3 = 0;
    VPaint *owner = nullptr;
    PntRegionProps props = {};

    // The record starts as the working fields say, as every tool's does.
    explicit VRegion(VPaint *context) : owner(context) { props = EffectiveProps(); }
    PntRegionProps EffectiveProps() const
    {
        return {sizeof(PntRegionProps), 0, upperTolerance, lowerTolerance, cornerWidth, cornerHeight, gapSize, grow,
                referenceBitmap, alphaTolerance, reserved3};
    }
    int SetProps(VPaint *context, const RecordIn<PntRegionProps> &record);

    // Geometric regions (exports V_PntRegionRect ... V_PntRegionPolygon).
    static int RegionRect(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region);
    static int RegionRoundRect(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region);
    static int RegionEllipse(VPaint *ctx, HDC hdc, const RECT *rect, HRGN *region);
    static int RegionPolygon(VPaint *ctx, HDC hdc, const POINT *points, int count, HRGN *region);
    // Colour-based regions (V_PntRegionSurface, V_PntRegionBorder, V_PntRegionColor).
    static int RegionSurface(VPaint *ctx, HDC hdc, const POINT *seed, HRGN *region);
    static int RegionBorder(VPaint *ctx, HDC hdc, const POINT *seed, COLORREF border, HRGN *region);
    static int RegionColor(VPaint *ctx, HDC hdc, COLORREF color, HRGN *region);
    // Host region transforms (V_PntRegionTranslate, V_PntRegionScale).
    static int Translate(int dx, int dy, HRGN *region);
    static int Scale(int xPercent, int yPercent, int anchor, HRGN *region);
};

// Rebuilds *region from its data under xform. 1, or 0 (region unchanged)
// when the data cannot be buffered or the new region cannot be built.
int TransformRegion(HRGN *region, const XFORM *xform);

// Colour-based region builders. Each returns 1 with a new region in
// *result, 0 with *result = null when nothing was found, or PNT_ERR_FAILED
// with *result = null when the search or the region could not be built.
int RegionFromSurface(const RECT *area, const VRegion *tolerances, HDC dc, POINT seed, HRGN *result);
int RegionFromBorder(const RECT *area, POINT seed, const VRegion *tolerances, HDC dc, COLORREF border,
                     HRGN *result);
int RegionFromColor(const RECT *area, const VRegion *tolerances, HDC dc, COLORREF color, HRGN *result);
// Whether every channel of pixel lies in [ref - lower, ref + upper] (clamped).
bool ColorInTolerance(COLORREF pixel, COLORREF reference, DWORD upper, DWORD lower);

#endif
