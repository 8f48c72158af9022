// VBrush strokes: MoveTo stamps one dab and starts a stroke; LineTo stamps
// dabs every `spacing` pixels along the segment from the stroke's last dab.
//
// The dab pipeline (everything it reads was built when the properties were
// applied, so a dab allocates nothing but its list point):
//   1. place: the tip box centred on the point, its part beyond the target's
//      left or top edge cut off (tip part and target part of a DabRect);
//   2. copy the target pixels under the box into the work surface, at their
//      place in the tip's frame;
//   3. blend the colour source into the work surface through the mask with
//      the current opacity (and the texture, anchored to the target);
//   4. notify (before), draw the work surface back under the clip copy,
//      notify (after) — both with the changed rectangle, the target part.
// Fade: every LineTo dab first lowers the stroke's running opacity by
// 255·spacing / (2·fadeDistance), so the stroke is gone after 2·fadeDistance
// pixels; MoveTo restores full strength.
#include <cmath>
#include <cstring>

#include "VBrush.h"
#include "Zartone.h"

// Points of a segment generated at once; the rest follow as these are used.
static const int kPointBatch = 4096;

// The stroke state of each target kind: where its last dab was placed.
static POINT *StrokeState(VPaint *ctx, const PaintTarget &t)
{
    return t.OnBitmap() ? &ctx->brushPointBitmap : &ctx->brushPointDC;
}

// Export V_PntBrushMoveTo: 1, or -600 when the engine fails.
int VBrush::StrokeMoveTo(VPaint *ctx, HDC hdc, int x, int y)
{
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    const POINT p = t.Map(x, y);
    *StrokeState(ctx, t) = p;
    return ctx->brush->MoveTo(t.dc, t.kind, p.x, p.y) == 1 ? PNT_SUCCESS : PNT_ERR_PAINT_FAILED;
}

// Export V_PntBrushLineTo: 1, or -600 when the engine fails. The stroke
// state ends at the last dab placed, so a remainder shorter than the
// spacing carries over to the next LineTo.
int VBrush::StrokeLineTo(VPaint *ctx, HDC hdc, int x, int y)
{
    VBrush *brush = ctx->brush;
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    POINT *state = StrokeState(ctx, t);
    brush->previousPoint = *state;
    brush->currentPoint = t.Map(x, y);
    brush->GeneratePoints();
    if (brush->LineTo(t.dc, t.kind) != 1) return PNT_ERR_PAINT_FAILED;
    *state = brush->previousPoint;
    return PNT_SUCCESS;
}

// Starts the walk previousPoint -> currentPoint and appends its first batch
// of dab points. Real arithmetic in double precision; points truncated
// toward zero.
void VBrush::GeneratePoints()
{
    EndWalk();
    walkDx = double(currentPoint.x) - previousPoint.x;
    walkDy = double(currentPoint.y) - previousPoint.y;
    const double L = std::trunc(std::sqrt(walkDx * walkDx + walkDy * walkDy));
    if (L <= 0) return;
    stepX = spacing * (walkDx / L);
    stepY = spacing * (walkDy / L);
    if (std::sqrt(stepX * stepX + stepY * stepY) > L) return; // shorter than one step
    walkX = previousPoint.x + stepX;
    walkY = previousPoint.y + stepY;
    walkEnd = currentPoint;
    walking = true;
    GenerateMore();
}

// Appends up to one batch of the walk's points; false when none was left.
bool VBrush::GenerateMore()
{
    int made = 0;
    while (walking && made < kPointBatch) {
        const bool inX = walkDx > 0 ? walkX <= walkEnd.x : walkX >= walkEnd.x;
        const bool inY = walkDy > 0 ? walkY <= walkEnd.y : walkY >= walkEnd.y;
        if (!inX || !inY) {
            walking = false;
            break;
        }
        POINT *p = points.Push();
        if (!p) {
            walking = false;
            break;
        }
        p->x = LONG(std::trunc(walkX));
        p->y = LONG(std::trunc(walkY));
        previousPoint = *p;
        walkX += stepX;
        walkY += stepY;
        ++made;
    }
    return made > 0;
}

void VBrush::EndWalk()
{
    walking = false;
}

// A w x h tip whose top-left corner lands at (dx, dy): the part sticking out
// beyond the target's left or top edge is cut off.
static DabRect ClipDab(int dx, int dy, int w, int h)
{
    DabRect r;
    r.tipX = dx < 0 ? -dx : 0;
    r.width = dx < 0 ? w + dx : w;
    r.targetX = dx < 0 ? 0 : dx;
    r.tipY = dy < 0 ? -dy : 0;
    r.height = dy < 0 ? h + dy : h;
    r.targetY = dy < 0 ? 0 : dy;
    return r;
}

DabRect VBrush::PlaceRoundDab(int targetKind, POINT point) const
{
    int s = tipSize, h = s / 2;
    if (targetKind == PNT_TARGET_DC) {
        point.x = owner->ToDisplay(point.x);
        point.y = owner->ToDisplay(point.y);
        s = zoomedTipSize;
        // Half of the unzoomed size, zoomed again.
        h = owner->ToDisplay(owner->ToTarget(s) / 2);
    }
    return ClipDab(point.x - h, point.y - h, s, s);
}

// The bitmap tip keeps its size on either target.
DabRect VBrush::PlaceImageDab(int targetKind, POINT point) const
{
    const int W = Dib::Width(&imageSource), H = Dib::Height(&imageSource);
    if (targetKind == PNT_TARGET_DC) {
        point.x = owner->ToDisplay(point.x);
        point.y = owner->ToDisplay(point.y);
    }
    return ClipDab(point.x - W / 2, point.y - H / 2, W, H);
}

// The running opacity of the target kind may go below 0; the dabs' opacity
// stops at 0.
void VBrush::FadeStep(int targetKind)
{
    if (fadeDistance == 0) return;
    double &running = targetKind == PNT_TARGET_DC ? runningOpacityDC : runningOpacityBitmap;
    // One division of exact integers: the step is 255·S / (2F) rounded once.
    running -= 255.0 * spacing / (2.0 * fadeDistance);
    const double next = std::ceil(running);
    currentOpacity = next < 0 ? 0.0 : next;
}

namespace {
// The dab's box on a 24-bit target bitmap and on a 24-bit work surface, as
// rows. Copying those rows is exactly what the 1:1 SRCCOPY blits through the
// two DCs do between surfaces of one format, without the blits' fixed cost,
// which dominates small dabs. Not used under a clip region (the blit back
// honours it) nor for any other format (the blits convert).
struct DabRows {
    BYTE *target = nullptr, *work = nullptr;
    int targetStride = 0, workStride = 0;
    int targetX = 0, targetY = 0, tipX = 0, tipY = 0, width = 0, height = 0;

    // False when the fast copy does not apply; an empty box is fine. The
    // target's rows are asked for every time (that flushes GDI drawing a
    // callback may have done); the work surface's come from the brush's
    // cache while no property set has rebuilt the surfaces.
    bool Open(const BitmapRecord *bitmap, Dib *surface, const DabRect &r, VBrush::RowCache *cache,
              unsigned generation)
    {
        if (!bitmap || !(bitmap->flags & CORE_BITMAP_ALLOCATED) || bitmap->bitsPerPixel != 24) return false;
        if (!surface->IsAllocated() || surface->bitmap.bitsPerPixel != 24) return false;
        const int w = CoreDisplayedWidth(bitmap), h = CoreDisplayedHeight(bitmap);
        // The part of the dab inside both the target and the work surface.
        int x0 = r.targetX, y0 = r.targetY, x1 = r.targetX + r.width, y1 = r.targetY + r.height;
        if (x1 > w) x1 = w;
        if (y1 > h) y1 = h;
        const int sw = Dib::Width(surface), sh = Dib::Height(surface);
        if (x1 - r.targetX > sw - r.tipX) x1 = r.targetX + sw - r.tipX;
        if (y1 - r.targetY > sh - r.tipY) y1 = r.targetY + sh - r.tipY;
        targetX = x0, targetY = y0, tipX = r.tipX, tipY = r.tipY;
        width = x1 > x0 ? x1 - x0 : 0;
        height = y1 > y0 ? y1 - y0 : 0;
        target = CoreGetBits(bitmap, &targetStride); // also flushes pending GDI drawing
        if (cache->surface != surface || cache->generation != generation || !cache->bits) {
            cache->bits = CoreGetBits(&surface->bitmap, &cache->stride);
            cache->surface = surface;
            cache->generation = generation;
        }
        work = cache->bits;
        workStride = cache->stride;
        return target && work;
    }
    BYTE *TargetRow(int i) const { return target + ptrdiff_t(targetY + i) * targetStride + 3 * targetX; }
    BYTE *WorkRow(int i) const { return work + ptrdiff_t(tipY + i) * workStride + 3 * tipX; }
    void CopyIn() const
    {
        for (int i = 0; i < height; ++i) memcpy(WorkRow(i), TargetRow(i), size_t(3) * width);
    }
    void CopyOut() const
    {
        for (int i = 0; i < height; ++i) memcpy(TargetRow(i), WorkRow(i), size_t(3) * width);
    }
};
} // namespace

void VBrush::StampDab(HDC dc, int targetKind, const DabRect &r, HRGN clip)
{
    Dib *work;
    const BitmapRecord *mask, *source;
    if (tipKind == PNT_BRUSH_TIP_ROUND) {
        const bool onBitmap = targetKind == PNT_TARGET_BITMAP;
        work = onBitmap ? &roundWork : &roundWorkZoomed;
        mask = onBitmap ? &roundTip.bitmap : &roundTipZoomed.bitmap;
        source = onBitmap ? &colorPlate.bitmap : &colorPlateZoomed.bitmap;
    } else {
        work = &imageWork;
        mask = &imageMask;
        source = &imageSource.bitmap;
    }
    // The fast row copies run only while painting into the target bitmap's
    // own DC, with no clip region; everything else goes through the DCs.
    const bool direct = targetKind == PNT_TARGET_BITMAP && !clip && dc == owner->dc && fastRows;
    DabRows rows;
    if (direct && rows.Open(owner->bitmap, work, r, &workRows, surfaceGeneration)) rows.CopyIn();
    else Dib::CopyFromDC(work, dc, r.tipX, r.tipY, r.width, r.height, r.targetX, r.targetY, r.width, r.height);
    if (work->IsAllocated()) {
        // Where the tip's top-left corner lies in the target.
        POINT textureOrigin = {r.tipX > 0 ? -r.tipX : r.targetX, r.tipY > 0 ? -r.tipY : r.targetY};
        const BitmapRecord *texture = (textureBitmap.flags & CORE_BITMAP_ALLOCATED) ? &textureBitmap : nullptr;
        int alpha = int(currentOpacity);
        alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
        ToneCombineWithOpacity(&work->bitmap, 0, 0, Dib::Width(work), Dib::Height(work), source, 0, 0, mask, alpha,
                               texture, &textureOrigin);
    }
    const RECT changed = {r.targetX, r.targetY, r.targetX + r.width, r.targetY + r.height};
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, targetKind);
    if (owner->Stopped()) return;
    // Opened again: the callback may have changed the target.
    if (direct && dc == owner->dc && rows.Open(owner->bitmap, work, r, &workRows, surfaceGeneration)) rows.CopyOut();
    else Dib::DrawToDC(work, dc, r.tipX, r.tipY, r.width, r.height, r.targetX, r.targetY, r.width, r.height, clip);
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, targetKind);
}

// Starts a stroke at full strength (picking up a changed transparency) and
// stamps one dab. Any tip kind other than round or bitmap paints nothing.
int VBrush::MoveTo(HDC dc, int targetKind, int x, int y)
{
    currentOpacity = runningOpacityDC = runningOpacityBitmap = opacity;
    if (tipKind != PNT_BRUSH_TIP_ROUND && tipKind != PNT_BRUSH_TIP_BITMAP) return 1;
    if (targetKind != PNT_TARGET_DC && targetKind != PNT_TARGET_BITMAP) return 0;
    currentPoint = {x, y};
    HRGN clip = nullptr;
    owner->CopyClipRegion(&clip);
    const DabRect r = tipKind == PNT_BRUSH_TIP_ROUND ? PlaceRoundDab(targetKind, currentPoint)
                                                     : PlaceImageDab(targetKind, currentPoint);
    StampDab(dc, targetKind, r, clip);
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    return 1;
}

// Stamps every point of the segment GeneratePoints started, with one clip
// copy for the whole call.
int VBrush::LineTo(HDC dc, int targetKind)
{
    const bool paints = tipKind == PNT_BRUSH_TIP_ROUND || tipKind == PNT_BRUSH_TIP_BITMAP;
    if (!paints || (targetKind != PNT_TARGET_DC && targetKind != PNT_TARGET_BITMAP)) {
        // Walk the segment to its end all the same: the stroke state follows it.
        do points.Clear();
        while (GenerateMore());
        EndWalk();
        return paints ? 0 : 1;
    }
    HRGN clip = nullptr;
    owner->CopyClipRegion(&clip);
    while (!points.Empty() || GenerateMore()) {
        POINT *p = points.First();
        currentPoint = *p;
        const DabRect r = tipKind == PNT_BRUSH_TIP_ROUND ? PlaceRoundDab(targetKind, currentPoint)
                                                         : PlaceImageDab(targetKind, currentPoint);
        FadeStep(targetKind);
        StampDab(dc, targetKind, r, clip);
        points.Remove(p);
        if (owner->Stopped()) {
            points.Clear();
            break;
        }
    }
    EndWalk();
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    return 1;
}
