// VBrush strokes: MoveTo stamps one dab and starts a stroke; LineTo stamps
// dabs every `spacing` pixels along the segment from the stroke's last dab.
//
// The dab pipeline (everything it reads was built when the properties were
// applied, so a dab allocates nothing; only the round
// tip's host-DC surfaces wait for the first DC dab after a rebuild):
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
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "VBrush.h"
#include "Zartone.h"

// Points of a segment generated at once; the rest follow as these are used.
static const int kPointBatch = 4096;
static_assert(kPointBatch <= DabPoints::kCapacity, "a batch fits the brush's queue");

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
    return ctx->brush->MoveTo(t, p.x, p.y) == 1 ? PNT_SUCCESS : PNT_ERR_PAINT_FAILED;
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
    brush->AimWalk(t);
    brush->GeneratePoints();
    if (brush->LineTo(t) != 1) return PNT_ERR_PAINT_FAILED;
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
// Dabs that show nothing are passed, not listed: only while the list is
// empty, so that the fade of the passed dabs comes after the listed ones.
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
        // The conversion truncates toward zero itself (no call to trunc).
        const POINT at = {LONG(walkX), LONG(walkY)};
        if (!DabShows(at)) {
            if (made > 0 || !points.Empty()) break;
            PassHidden(HiddenRun());
            continue;
        }
        POINT *p = points.Push();
        if (!p) {
            walking = false;
            break;
        }
        *p = at;
        previousPoint = *p;
        walkX += stepX;
        walkY += stepY;
        ++made;
    }
    return made > 0;
}

namespace {

// x after n additions of s, each rounded as the walk's own `x += s` rounds
// it (IEEE double, to nearest, ties to even), in about one pass per binade
// instead of n. Within one binade the rounding grid (the ulp) is fixed, so
// every addition whose exact sum stays inside the binade adds the same
// multiple of it (a tie rounds to even once, then always the same way):
// those runs are one exact multiplication. Additions near zero or at a
// binade's edge are made one by one.
double AddRepeatedly(double x, double s, unsigned long long n)
{
    while (n > 0) {
        if (s == 0) return x;
        if (std::fabs(x) < 4 * std::fabs(s)) {
            x += s;
            --n;
            continue;
        }
        int e = 0;
        std::frexp(x, &e); // |x| in [2^(e-1), 2^e)
        const double lo = std::ldexp(1.0, e - 1), hi = std::ldexp(1.0, e), ulp = std::ldexp(1.0, e - 53);
        auto inBinade = [&](double v) { return (v > 0) == (x > 0) && std::fabs(v) >= lo && std::fabs(v) < hi; };
        const double x1 = x + s;
        --n;
        if (n == 0 || !inBinade(x1)) {
            x = x1;
            continue;
        }
        const double x2 = x1 + s;
        --n;
        if (n == 0 || !inBinade(x2)) {
            x = x2;
            continue;
        }
        const double d = x2 - x1; // exact: a multiple of ulp inside the binade
        if (d == 0) return x2;    // s is below half an ulp: x no longer moves
        const bool outward = (d > 0) == (x2 > 0);
        const double room = (outward ? hi - std::fabs(x2) : std::fabs(x2) - lo) - std::fabs(s) - 2 * ulp;
        if (room <= std::fabs(d)) {
            x = x2;
            continue;
        }
        unsigned long long k = (unsigned long long)(room / std::fabs(d));
        if (k > n) k = n;
        x = x2 + double(k) * d; // exact: k * d is a multiple of ulp below 2^e
        n -= k;
    }
    return x;
}

// How far k additions of step to p may drift from p + k * step, for a run
// that stays between p and end: at most an ulp of the largest coordinate
// reached per addition (twice that, to be safe).
double Drift(double p, double step, double end, double k)
{
    const double largest = std::fmax(std::fabs(p), std::fabs(end)) + std::fabs(step);
    const double ulp = largest > 0 ? std::ldexp(1.0, std::ilogb(largest) - 52) : 0;
    return 2 * k * ulp;
}

// The k (0 <= k, a real number) for which p + k * step lies in [lo, hi];
// empty when from > to.
void StepsInside(double p, double step, double lo, double hi, double *from, double *to)
{
    if (step == 0) {
        *from = p >= lo && p <= hi ? 0 : 1;
        *to = p >= lo && p <= hi ? HUGE_VAL : 0;
        return;
    }
    double a = (lo - p) / step, b = (hi - p) / step;
    if (a > b) std::swap(a, b);
    *from = a < 0 ? 0 : a;
    *to = b;
}

} // namespace

// The window of a LineTo: the target bitmap, or the DC's clip box (none
// when the DC has none to give, and then every dab is stamped, as before).
void VBrush::AimWalk(const PaintTarget &t)
{
    window = WalkWindow();
    window.target = t;
    window.nothing = tipKind != PNT_BRUSH_TIP_ROUND && tipKind != PNT_BRUSH_TIP_BITMAP;
    window.fades = !window.nothing;
    if (t.OnBitmap()) {
        window.shown = t.area;
    } else if (GetClipBox(t.dc, &window.shown) == ERROR) {
        window.shown = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    }
}

// Whether the dab at p draws any pixel inside the window. A tip of no size
// (no tip image, or a round tip zoomed to nothing) paints nothing anywhere,
// but its dabs on the target still notify, as they always did: it counts
// as one pixel at its corner.
bool VBrush::DabShows(POINT p) const
{
    if (window.nothing) return false;
    const DabRect r = PlaceDab(window.target, p);
    const int width = r.width == 0 && r.tipX == 0 ? 1 : r.width, height = r.height == 0 && r.tipY == 0 ? 1 : r.height;
    const RECT &w = window.shown;
    return width > 0 && height > 0 && r.targetX < w.right && r.targetX + width > w.left && r.targetY < w.bottom &&
           r.targetY + height > w.top;
}

// How many dabs from the walk's position on surely show nothing and lie
// within the segment (at least 1: the caller found the first one hidden).
// Reckoned on the ideal line p + k * step, widened on each axis by the
// drift of the additions and by the truncation to whole pixels.
unsigned long long VBrush::HiddenRun() const
{
    // k of the last dab of the segment on each moving axis, less the drift.
    double last = HUGE_VAL, driftX = 0, driftY = 0;
    if (walkDx != 0) {
        const double k = (walkEnd.x - walkX) / stepX;
        driftX = Drift(walkX, stepX, walkEnd.x, k);
        last = std::fmin(last, k - driftX / std::fabs(stepX) - 1);
    }
    if (walkDy != 0) {
        const double k = (walkEnd.y - walkY) / stepY;
        driftY = Drift(walkY, stepY, walkEnd.y, k);
        last = std::fmin(last, k - driftY / std::fabs(stepY) - 1);
    }
    if (!(last >= 1) || last == HUGE_VAL) return 1;
    const double safe = std::floor(last) + 1; // dabs k = 0 .. floor(last)
    if (window.nothing) return (unsigned long long)safe;

    // The dab points whose box could reach the window, per axis, in target
    // coordinates: x - h < right and x - h + s > left, where on a DC x is
    // the display position x * zoom / 100 (rounded) and s, h the tip's
    // displayed size and half.
    const DabExtent e = Extent(window.target);
    int s = e.width, h = e.halfWidth, sy = e.height, hy = e.halfHeight;
    if (s < 1) s = 1; // a tip of no size counts as one pixel (see DabShows)
    if (sy < 1) sy = 1;
    const RECT &w = window.shown;
    double x0 = double(w.left) + h - s, x1 = double(w.right) + h, y0 = double(w.top) + hy - sy,
           y1 = double(w.bottom) + hy;
    if (window.target.OnDC()) {
        const double toTarget = double(window.target.scaleNum) / window.target.scaleDen;
        x0 = (x0 - 1) * toTarget, x1 = (x1 + 1) * toTarget, y0 = (y0 - 1) * toTarget, y1 = (y1 + 1) * toTarget;
    }
    double ax, bx, ay, by;
    StepsInside(walkX, stepX, x0 - 2 - driftX, x1 + 2 + driftX, &ax, &bx);
    StepsInside(walkY, stepY, y0 - 2 - driftY, y1 + 2 + driftY, &ay, &by);
    const double from = std::fmax(ax, ay), to = std::fmin(bx, by);
    if (from > to) return (unsigned long long)safe; // the rest of the segment misses the window
    const double before = std::ceil(from) - 1; // dabs surely outside, ahead of the first that may show
    if (before < 1) return 1;
    return (unsigned long long)std::fmin(before, safe);
}

// Passes n dabs exactly as walking them would: the stroke state ends at the
// last of them and the fade goes down once per dab.
void VBrush::PassHidden(unsigned long long n)
{
    if (n > 1) {
        walkX = AddRepeatedly(walkX, stepX, n - 1);
        walkY = AddRepeatedly(walkY, stepY, n - 1);
    }
    previousPoint = {LONG(std::trunc(walkX)), LONG(std::trunc(walkY))};
    walkX += stepX;
    walkY += stepY;
    if (window.fades) FadeSteps(window.target.kind, n);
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

// The part of dab r inside box (its tip part moved along); empty when they
// do not meet.
static DabRect DabInside(const DabRect &r, const RECT &box)
{
    const long long x0 = r.targetX > box.left ? r.targetX : box.left, y0 = r.targetY > box.top ? r.targetY : box.top;
    const long long x1 = (long long)r.targetX + r.width < box.right ? (long long)r.targetX + r.width : box.right;
    const long long y1 = (long long)r.targetY + r.height < box.bottom ? (long long)r.targetY + r.height : box.bottom;
    if (x1 <= x0 || y1 <= y0) return {r.tipX, r.tipY, r.targetX, r.targetY, 0, 0};
    DabRect part;
    part.tipX = int(r.tipX + (x0 - r.targetX));
    part.tipY = int(r.tipY + (y0 - r.targetY));
    part.targetX = int(x0);
    part.targetY = int(y0);
    part.width = int(x1 - x0);
    part.height = int(y1 - y0);
    return part;
}

// The round tip on a DC is its zoomed size, placed by half of the unzoomed
// size zoomed again; the bitmap tip keeps its size on either target.
DabExtent VBrush::Extent(const PaintTarget &t) const
{
    if (tipKind != PNT_BRUSH_TIP_ROUND) {
        const int w = Dib::Width(&imageSource), h = Dib::Height(&imageSource);
        return {w, h, w / 2, h / 2};
    }
    if (t.OnDC()) {
        const int half = t.ToDisplay(t.ToTarget(zoomedTipSize) / 2);
        return {zoomedTipSize, zoomedTipSize, half, half};
    }
    return {tipSize, tipSize, tipSize / 2, tipSize / 2};
}

// The dab at a point in target coordinates, on a DC at display scale.
DabRect VBrush::PlaceDab(const PaintTarget &t, POINT point) const
{
    if (t.OnDC()) {
        point.x = t.ToDisplay(point.x);
        point.y = t.ToDisplay(point.y);
    }
    const DabExtent e = Extent(t);
    return ClipDab(point.x - e.halfWidth, point.y - e.halfHeight, e.width, e.height);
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

// n fade steps at once. Once the running opacity is below 0 every later
// dab has opacity 0 until the next MoveTo, so the steps after that point
// change nothing that shows and are not taken.
void VBrush::FadeSteps(int targetKind, unsigned long long n)
{
    if (fadeDistance == 0) return;
    const double &running = targetKind == PNT_TARGET_DC ? runningOpacityDC : runningOpacityBitmap;
    for (; n > 0 && running >= 0; --n) FadeStep(targetKind);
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
              unsigned generation, const VBrush::RowCache *settled = nullptr)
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
        if (settled && settled->bits) {
            target = settled->bits;
            targetStride = settled->stride;
        } else {
            target = CoreGetBits(bitmap, &targetStride); // also flushes pending GDI drawing
        }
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

// The target's pixels under a dab, kept for the soft clip; freed with the call.
struct SoftClipCopy : Dib {
    SoftClipCopy() : Dib() {}
    ~SoftClipCopy() { Dib::Free(this); }
};

} // namespace

void VBrush::StampDab(const PaintTarget &t, const DabRect &r, HRGN clip)
{
    const HDC dc = t.dc;
    const int targetKind = t.kind;
    Dib *work;
    const Dib *maskSurface = nullptr, *plate = nullptr;
    const BitmapRecord *mask, *source;
    if (tipKind == PNT_BRUSH_TIP_ROUND) {
        const bool onBitmap = targetKind == PNT_TARGET_BITMAP;
        work = onBitmap ? &roundWork : &roundWorkZoomed;
        maskSurface = onBitmap ? &roundTip : &roundTipZoomed;
        plate = onBitmap ? &colorPlate : &colorPlateZoomed;
        mask = &maskSurface->bitmap;
        source = &plate->bitmap;
    } else {
        work = &imageWork;
        mask = &imageMask;
        source = &imageSource.bitmap;
    }
    int alpha = int(currentOpacity);
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    const BitmapRecord *texture = (textureBitmap.flags & CORE_BITMAP_ALLOCATED) ? &textureBitmap : nullptr;
    if (t.premultiplied) {
        StampLayerDab(t, r, clip, mask, source, alpha, texture);
        return;
    }
    if (composite == PNT_COMPOSITE_ERASE) {
        // Nothing to erase on a target without alpha; the host hears of the dab.
        const RECT changed = {r.targetX, r.targetY, r.targetX + r.width, r.targetY + r.height};
        owner->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, t);
        if (owner->Stopped()) return;
        owner->UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, t);
        return;
    }
    // The fast row copies run only while painting into the target bitmap's
    // own DC, with no clip region; everything else goes through the DCs.
    // A soft clip needs the target's pixels beside the dab's result.
    const bool direct = targetKind == PNT_TARGET_BITMAP && !clip && !owner->clipMask && dc == owner->dc && fastRows;
    // An untextured round tip on 24-bit surfaces blends its weights (the
    // image-effects blend's pixels) instead of the plate through the mask;
    // not while fading, where the opacity and so every weight change from
    // one dab to the next.
    const bool weighed = direct && maskSurface && !texture && alpha > 0 && fadeDistance == 0 &&
                         DabWeights::Fits(maskSurface, plate, work) &&
                         dabWeights.Follow(maskSurface, plate, alpha, surfaceGeneration);
    const RECT changed = {r.targetX, r.targetY, r.targetX + r.width, r.targetY + r.height};
    DabRows rows;
    if (weighed && !owner->callback &&
        rows.Open(owner->bitmap, work, r, &workRows, surfaceGeneration, &settledTarget)) {
        // No host hears the dab before it lands, so nothing can tell copying
        // in, blending and writing back from blending straight into the
        // target's rows.
        dabWeights.Blend(rows.tipX, rows.tipY, rows.width, rows.height, [&](int i) { return rows.TargetRow(i); });
        owner->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, t);
        if (owner->Stopped()) return;
        owner->UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, t);
        return;
    }
    const bool copied = direct && rows.Open(owner->bitmap, work, r, &workRows, surfaceGeneration);
    // On a DC only the part of the dab that drawing can reach is worked: a
    // tip zoomed far past the DC costs what lands on it.
    const DabRect part = t.OnDC() ? DabInside(r, dcReach) : r;
    if (copied) rows.CopyIn();
    else
        Dib::CopyFromDC(work, dc, part.tipX, part.tipY, part.width, part.height, part.targetX, part.targetY,
                        part.width, part.height);
    SoftClipCopy softClip;
    if (owner->clipMask && work->IsAllocated()) Dib::CopySurface(&softClip, work);
    if (weighed && copied) {
        dabWeights.Blend(rows.tipX, rows.tipY, rows.width, rows.height, [&](int i) { return rows.WorkRow(i); });
    } else if (work->IsAllocated()) {
        // Where the tip's top-left corner lies in the target.
        POINT textureOrigin = {r.tipX > 0 ? -r.tipX : r.targetX, r.tipY > 0 ? -r.tipY : r.targetY};
        if (t.OnDC())
            ToneCombineWithOpacity(&work->bitmap, part.tipX, part.tipY, part.width, part.height, source, part.tipX,
                                   part.tipY, mask, alpha, texture, &textureOrigin);
        else
            ToneCombineWithOpacity(&work->bitmap, 0, 0, Dib::Width(work), Dib::Height(work), source, 0, 0, mask,
                                   alpha, texture, &textureOrigin);
    }
    // Through the soft clip, the pixels drawn are the target's moved toward the dab's.
    Dib *drawn = work;
    if (softClip.IsAllocated() &&
        owner->ThroughClipMask(&softClip, work, part.targetX - part.tipX, part.targetY - part.tipY))
        drawn = &softClip;
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_BEFORE, t);
    if (owner->Stopped()) return;
    // Opened again: the host may have resized its bitmap from the callback.
    if (direct && rows.Open(owner->bitmap, work, r, &workRows, surfaceGeneration)) rows.CopyOut();
    else
        Dib::DrawToDC(drawn, dc, part.tipX, part.tipY, part.width, part.height, part.targetX, part.targetY, part.width,
                      part.height, clip);
    owner->UpdateAndNotify(&changed, PNT_NOTIFY_AFTER, t);
}

// Whether the surfaces a dab of this kind uses exist or could be made: a
// round dab on the host's DC builds the zoomed tip the first time after a
// rebuild. False when they cannot be made; the dab is then not stamped.
bool VBrush::SurfacesReady(int targetKind)
{
    return tipKind != PNT_BRUSH_TIP_ROUND || targetKind != PNT_TARGET_DC || BuildZoomedTip() == 1;
}

// Starts a stroke at full strength (picking up a changed transparency) and
// stamps one dab. Any tip kind other than round or bitmap paints nothing.
// 0 when the dab's surfaces cannot be made (nothing painted or notified).
int VBrush::MoveTo(const PaintTarget &t, int x, int y)
{
    const int targetKind = t.kind;
    currentOpacity = runningOpacityDC = runningOpacityBitmap = opacity;
    if (tipKind != PNT_BRUSH_TIP_ROUND && tipKind != PNT_BRUSH_TIP_BITMAP) return 1;
    if (targetKind != PNT_TARGET_DC && targetKind != PNT_TARGET_BITMAP) return 0;
    if (!SurfacesReady(targetKind)) return 0;
    currentPoint = {x, y};
    if (t.OnDC()) dcReach = t.Reachable();
    HRGN clip = nullptr;
    owner->CopyClipRegion(&clip);
    const DabRect r = PlaceDab(t, currentPoint);
    // A layer's dab composites onto a settled display by rows, as LineTo's
    // do: far cheaper than the blend through GDI (a 24-bit target's copy is
    // cheap either way).
    const bool layer = owner->Premultiplied();
    if (layer) SettleDisplay(targetKind);
    StampDab(t, r, clip);
    if (layer) owner->displayRows.End();
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    return 1;
}

// The display's repaints by rows (DisplayRows), where nothing can change
// the display between them: no callback, a target bitmap at zoom 100.
void VBrush::SettleDisplay(int targetKind)
{
    if (!owner->callback && fastRows && targetKind == PNT_TARGET_BITMAP && owner->displayDC &&
        owner->scaleNum == owner->scaleDen)
        owner->displayRows.Settle(owner->displayDC, owner->bitmap, owner->offsetX, owner->offsetY,
                                  owner->Premultiplied());
}

// Stamps every point of the segment GeneratePoints started, with one clip
// copy for the whole call. 0 when a dab's surfaces cannot be made: that dab
// and the rest of the segment are neither painted nor notified.
int VBrush::LineTo(const PaintTarget &t)
{
    const HDC dc = t.dc;
    const int targetKind = t.kind;
    const bool paints = tipKind == PNT_BRUSH_TIP_ROUND || tipKind == PNT_BRUSH_TIP_BITMAP;
    if (!paints || (targetKind != PNT_TARGET_DC && targetKind != PNT_TARGET_BITMAP)) {
        // Walk the segment to its end all the same: the stroke state follows it.
        do points.Clear();
        while (GenerateMore());
        EndWalk();
        return paints ? 0 : 1;
    }
    if (t.OnDC()) dcReach = t.Reachable();
    HRGN clip = nullptr;
    owner->CopyClipRegion(&clip);
    // Without a callback nothing changes the display between two dabs: its
    // repaints are settled once for the call.
    SettleDisplay(targetKind);
    // Nor the target's rows, and nothing draws on it through GDI meanwhile:
    // they are asked for (and GDI flushed) once.
    settledTarget = RowCache();
    if (!owner->callback && fastRows && targetKind == PNT_TARGET_BITMAP && dc == owner->dc && owner->bitmap &&
        (owner->bitmap->flags & CORE_BITMAP_ALLOCATED))
        settledTarget.bits = CoreGetBits(owner->bitmap, &settledTarget.stride);
    owner->gatherRepaints = !owner->callback;
    int result = 1;
    while (!points.Empty() || GenerateMore()) {
        // Asked at every dab: a property set from the callback rebuilds the tip.
        if (!SurfacesReady(targetKind)) {
            points.Clear();
            result = 0;
            break;
        }
        POINT *p = points.First();
        currentPoint = *p;
        const DabRect r = PlaceDab(t, currentPoint);
        FadeStep(targetKind);
        StampDab(t, r, clip);
        points.Remove(p);
        if (owner->Stopped()) {
            points.Clear();
            break;
        }
    }
    EndWalk();
    if (!owner->Stopped()) owner->FlushRepaints();
    owner->gatherRepaints = false;
    owner->displayRows.End();
    settledTarget = RowCache();
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    return result;
}
