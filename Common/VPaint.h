// VPaint — the paint context behind every handle.
//
// Owns: the five tools, the palette copy, the clip region and the DC on the
// target bitmap (dc). Does not own: the host's bitmap record and its DCs.
// Invariant: after Init succeeds every tool exists (Init fails otherwise),
// so no operation checks for a missing tool. dc is non-null only while
// bitmap points to an allocated bitmap;
// while it exists it has no clip region, the context palette (if any) is
// realized in it and its stretch mode is COLORONCOLOR.
#ifndef ZAR_VPAINT_H
#define ZAR_VPAINT_H

#include <new>

#include "DisplayRows.h"
#include "PaintTarget.h"
#include "Palette.h"
#include "Zarpaint.h"

struct VBrush;
struct VShape;
struct VRegion;
struct VFill;
struct VText;
struct WorkPiece;

struct SoftMask;
struct Dib;
struct PenLayer;

struct VPaint {
    VBrush *brush = nullptr;
    VShape *shape = nullptr;
    VRegion *region = nullptr;
    VFill *fill = nullptr;
    VText *text = nullptr;
    BitmapRecord *bitmap = nullptr;  // host's target, not owned
    HDC dc = nullptr;                // the Vorlig DC on bitmap, owned
    HDC displayDC = nullptr;         // hdc of the drawing call in progress
    HPALETTE palette = nullptr;      // own copy of the host palette
    int zoom = 100;
    int offsetX = 0;                 // target-bitmap pixels
    int offsetY = 0;
    int scaleDen = 100;              // == zoom after a zoom change
    int scaleNum = 100;              // always 100
    RECT dcExtents = {0, 0, 0, 0};
    HRGN clipRegion = nullptr;       // owned
    SoftMask *clipMask = nullptr;    // owned copy; null: no soft clip
    int alphaMode = PNT_ALPHA_IGNORED; // how 32-bit target bitmaps hold alpha
    PntCallback callback = nullptr;
    void *userData = nullptr;
    POINT brushPointDC = {0, 0};
    POINT brushPointBitmap = {0, 0};
    // Set when the host frees the handle from inside its callback: the
    // running operation stops at its next step and returns PNT_FAILURE.
    bool releasePending = false;
    // The thread whose export runs on this context now, 0 while idle: set
    // and cleared by an interlocked test-and-set (PaintHandle.cpp), so that
    // a call from another thread meanwhile is refused, not let in.
    volatile LONG owner = 0;
    // Exports running on this context now, all on owner's thread (its
    // callback calls in again): above 0 the context is busy, and a release
    // waits for 0. Only owner's thread reads or writes it.
    int busy = 0;
    // The host's floating-point control word on entry to the outermost
    // export, given back to the host's callback (FloatControl.h).
    unsigned hostFloatControl = 0;
    // The display's rows while a brush LineTo has settled them (DisplayRows.h).
    DisplayRows displayRows;
    // While a brush LineTo runs without a callback no one sees the display
    // between two dabs: its repaints are gathered into runs of changed
    // rectangles whose union is a rectangle, each run repainted once from
    // the target (RepaintDisplay), the last by FlushRepaints. Write gathers
    // its two repaints the same way.
    bool gatherRepaints = false;
    // Write blends straight into a 24-bit target bitmap where that gives
    // the same pixels (VPaintWrite.cpp); off only to compare the two paths.
    bool directWrites = true;
    RECT gathered = {0, 0, 0, 0};
    // A pen stroke's layer holding its pixels' bytes while gathering
    // (PenLayer.h): flushed before a repaint shows them.
    PenLayer *heldLayer = nullptr;
    void RepaintDisplay(const RECT &r);
    void FlushRepaints();

    // Lifecycle and routing.
    bool Init();
    void Reset();
    HPALETTE CopyPalette(HPALETTE source);
    void ApplyAllProperties();
    int SetProperty(int group, const void *record);
    int GetProperty(int group, void *record);

    // Target and transformation exports.
    int SetMetrics(BitmapRecord *target, HPALETTE hostPalette);
    int SetTransformation(const PntTransform *transform);
    int GetTransformation(PntTransform *transform);
    int UpdateVorligDC(BitmapRecord *target);

    // True once the running call must stop (the handle was freed from the
    // host's callback); every tool checks it after each notification.
    bool Stopped() const { return releasePending; }
    // The invariants the checking build tests at each export's entry
    // (VPaintChecks.cpp): tools made, zoom and scale consistent, the DC only
    // with a bitmap, no display DC outside a drawing call, owned GDI
    // objects of their kind and the clip region well formed.
    // Null when they hold, else what is broken.
    const char *BrokenInvariant() const;

    // The target of a call with this HDC (PaintTarget.h).
    PaintTarget Target(HDC hdc) const;

    // Width and height of the target bitmap as displayed (0 without one).
    int TargetWidth() const;
    int TargetHeight() const;

    // Clip region and change notification.
    int SetClipRgn(HRGN host);
    // V_PntSetClipMask (VMask.cpp): the context's own copy of the mask.
    int SetClipMask(const PntMask *mask);
    // Through the soft clip: before (the target's pixels) moved toward
    // result by the clip mask, result's pixel (0, 0) lying at (x, y) of the
    // clip's coordinates. False without memory. Only with a clip mask.
    bool ThroughClipMask(Dib *before, const Dib *result, LONG x, LONG y) const;
    int CopyClipRegion(HRGN *destination);
    int OffsetClipRgn(int dx, int dy);
    int UpdateAndNotify(const RECT *changed, int phase, const PaintTarget &target);
    int ClipRectToTarget(RECT *rect, const PaintTarget &target);

    // A finished work piece into the call's target (VPaintWrite.cpp):
    // texture, resize to the output, blend over a copy of the target, the
    // two notifications around the write through the clip region. 1; -600
    // when a surface cannot be made (nothing written or told); 0 when the
    // host freed the handle from its callback.
    int Write(const PaintTarget &target, WorkPiece &piece);

    // Colour pick.
    int PickColor(HDC hdc, int x, int y, COLORREF *color);
    int PickColorAlpha(HDC hdc, int x, int y, COLORREF *color, BYTE *alpha);

    // True while the target bitmap holds premultiplied alpha: a 32-bit
    // target and the premultiplied mode (Zarpaint.h, "Premultiplied targets").
    bool Premultiplied() const;
    // With no callback nobody sees the display between two notices, so
    // their repaints may be gathered into one. Not from a premultiplied
    // target: each of its repaints composites once more over the display.
    bool MayGatherRepaints() const { return !callback && !Premultiplied(); }

    // Draw-shape fronts (VShapeDraw.cpp): check the input, choose the target,
    // map the caller's coordinates, then the shape tool's operation.
    int DrawShapeLine(HDC hdc, int x1, int y1, int x2, int y2);
    int DrawShapeRectangle(HDC hdc, RECT *rect);
    int DrawShapeRoundRect(HDC hdc, RECT *rect);
    int DrawShapeEllipse(HDC hdc, RECT *rect);
    int DrawShapePolygon(HDC hdc, const POINT *points, int count);
    int DrawShapePolyBezier(HDC hdc, const POINT *points, int count);

private:
    void PrepareVorligDC();
};


// Tracking helpers for objects made with new.
template <typename T> T *TrackNew(T *object, int line, const wchar_t *file)
{
    if (object) CoreTrackObject(CORE_KIND_OBJECT, object, line, file);
    return object;
}
template <typename T> void UntrackDelete(T *&object, int line, const wchar_t *file)
{
    if (!object) return;
    CoreUntrackObject(CORE_KIND_OBJECT, object, line, file);
    delete object;
    object = nullptr;
}

#endif
