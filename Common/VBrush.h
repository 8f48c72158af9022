// VBrush — the brush tool: tip kind, size, hardness, density, colour,
// spacing, transparency, fade and texture, the tips built from them, and the
// stroke engine that stamps dabs along MoveTo / LineTo gestures.
#ifndef ZAR_VBRUSH_H
#define ZAR_VBRUSH_H

#include "DabWeights.h"
#include "DiscCoverage.h"
#include "Dib.h"
#include "DabPoints.h"
#include "PenDabWeights.h"
#include "PenLayer.h"
#include "PenStroke.h"
#include "RecordVersion.h"
#include "VPaint.h"

// Placement of one dab: the part of the tip used and where it lands.
struct DabRect {
    int tipX, tipY;
    int targetX, targetY;
    int width, height;
};

// The size of a dab's box on a target and how far its corner lies left of
// and above the dab's point.
struct DabExtent {
    int width, height;
    int halfWidth, halfHeight;
};

struct VBrush {
    int reserved = 0;
    int tipKind = PNT_BRUSH_TIP_ROUND;
    COLORREF color = 0;
    BitmapRecord tipImage = {}; // own copy of the host's tip bitmap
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
    DabPoints points;
    BYTE ramp[200];
    double currentOpacity = 255.0;
    double runningOpacityDC = 255.0;
    double runningOpacityBitmap = 255.0;
    VPaint *owner = nullptr;
    PntBrushProps props = {};
    // Pen fields (version 2), as applied; the curves unpacked.
    DWORD penSpacing = 0, penTaperStart = 0, penTaperEnd = 0;
    DWORD penStabiliser = 0, penStabiliserAmount = 0, penSpeedScale = 0;
    DWORD penCurveWords[4][5] = {}; // size, opacity, hardness, spacing: head, points
    // Layers: erase by the dabs instead of painting them.
    DWORD composite = PNT_COMPOSITE_OVER, reserved3 = 0;
    PenCurve penCurves[4];

    explicit VBrush(VPaint *context);
    ~VBrush();
    int SetProps(VPaint *context, const RecordIn<PntBrushProps> &record);
    int SetPenProps(const RecordIn<PntBrushProps> &record);
    PntBrushProps EffectiveProps() const;

    // Export V_PntBrushStroke (VBrushPen.cpp): the pen stroke's own state,
    // apart from MoveTo / LineTo's.
    static int StrokePen(VPaint *ctx, HDC hdc, const PntPenSample *samples, int count);
    PenStroke pen;
    PenLayer penLayer;
    int penKind = 0;         // target kind of the running pen stroke
    Dib penWork = {};        // a dab's pixels where they cannot be written in place
    PenDabWeights penWeights; // the dab being laid
    DiscCoverage penDisc; // the dab being laid
    // The target's rows while a pen call without a callback runs (else
    // null): nothing else draws on the target meanwhile.
    BYTE *penSettledBits = nullptr;
    int penSettledStride = 0;
    PenSettings PenSettingsNow() const;
    int StampPenDab(const PaintTarget &t, const PenDab &dab, HRGN clip);
    int StampPenRound(const PaintTarget &t, const PenDab &dab, HRGN clip);

    // Exports V_PntBrushMoveTo and V_PntBrushLineTo.
    static int StrokeMoveTo(VPaint *ctx, HDC hdc, int x, int y);
    static int StrokeLineTo(VPaint *ctx, HDC hdc, int x, int y);

    // Property steps (VBrush.cpp). The Set* steps return 1, or 0 when the
    // value is refused or a copy fails.
    COLORREF MapColor(COLORREF color) const;
    void SetColor(COLORREF color);
    int SetTipSize(int size);
    int SetTipImage(const BitmapRecord *image);
    int SetTexture(const BitmapRecord *texture);

    // Tips (VBrushTip.cpp), rebuilt whenever a property they depend on is set.
    void BuildRoundTip();
    void BuildImageMask();
    // The round tip's three host-DC surfaces (roundTipZoomed, colorPlateZoomed,
    // roundWorkZoomed, zoomedTipSize a side) are built on the first DC dab
    // after a rebuild, not by the property set: only DC strokes use them, and
    // at a high zoom they are huge. 1, or 0 when one cannot be made.
    int BuildZoomedTip();
    bool zoomedTipStale = true; // the zoomed surfaces no longer follow the tip

    // Stroke engine (VBrushStroke.cpp), in target coordinates.
    int MoveTo(const PaintTarget &target, int x, int y);
    int LineTo(const PaintTarget &target);
    void SettleDisplay(int targetKind);
    void GeneratePoints();
    DabExtent Extent(const PaintTarget &target) const;
    DabRect PlaceDab(const PaintTarget &target, POINT point) const;

    // Internal to the stroke engine: a segment is walked in batches of
    // points, so that a very long LineTo never holds more than one batch.
    bool walking = false;
    double walkX = 0, walkY = 0, stepX = 0, stepY = 0;
    double walkDx = 0, walkDy = 0;
    POINT walkEnd = {0, 0}; // currentPoint moves on to each dab stamped
    // What the walk shows: dabs whose box misses `shown` (the target bitmap,
    // or on a DC target the DC's clip box) change nothing and are passed by
    // arithmetic, unnotified, as if walked (stroke state and fade follow).
    struct WalkWindow {
        PaintTarget target; // the call's: placement rule and scale of the dabs
        RECT shown = {0, 0, 0, 0};
        bool nothing = false; // no dab shows (a tip kind that paints nothing)
        bool fades = true;    // passed dabs lower the running opacity
    };
    WalkWindow window;
    // On a DC target: what drawing can reach there (PaintTarget::Reachable),
    // taken once per MoveTo or LineTo; a dab works only its part inside.
    RECT dcReach = {0, 0, 0, 0};
    void AimWalk(const PaintTarget &t);
    bool DabShows(POINT p) const;
    unsigned long long HiddenRun() const;
    void PassHidden(unsigned long long n);
    // Dabs on a 24-bit target bitmap copy rows instead of blitting through
    // the DCs (same pixels); off only to compare the two paths.
    bool fastRows = true;
    // Row access to the work surface last copied through, reused while no
    // property set (which may rebuild the surfaces, even from inside a
    // callback) has bumped surfaceGeneration.
    struct RowCache {
        const Dib *surface = nullptr;
        unsigned generation = 0;
        BYTE *bits = nullptr;
        int stride = 0;
    };
    RowCache workRows;
    // The target's rows while a LineTo without a callback runs (else empty).
    RowCache settledTarget;
    unsigned surfaceGeneration = 0;
    // The round tip's weights at the current opacity (dabs on the target
    // bitmap with fastRows, no texture).
    DabWeights dabWeights;
    bool GenerateMore();
    void EndWalk();
    void FadeStep(int targetKind);
    void FadeSteps(int targetKind, unsigned long long n);
    bool SurfacesReady(int targetKind);
    void StampDab(const PaintTarget &target, const DabRect &r, HRGN clip);
    // A dab on a premultiplied target (VBrushLayerDab.cpp).
    void StampLayerDab(const PaintTarget &target, const DabRect &r, HRGN clip, const BitmapRecord *mask,
                       const BitmapRecord *source, int alpha, const BitmapRecord *texture);
};

// The pen layer's memory: tracked blocks of the kernel.
void *PenLayerAllocate(size_t bytes);
void PenLayerRelease(void *block);

// Process-wide random source of the density knock-outs: L'Ecuyer's combined
// generator. Shared by every brush of the process, never reseeded, so that
// the same properties applied in the same order always give the same tips.
struct NoiseGenerator {
    static LONG s1; // 0 at load
    static LONG s2; // 100 at load
    // Next value, a double in (0, 1).
    static double Next();
};

#endif
