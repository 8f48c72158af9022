// VBrush pen strokes: V_PntBrushStroke. The samples are checked, mapped to
// target coordinates and fed one by one to the stroke (PenStroke.h), whose
// dabs land here: a round tip of density 100 without texture as a
// sub-pixel disc through the stroke's layer (PenLayer.h), any other tip as
// today's dab at the nearest pixel (StampDab). The pen stroke has its own
// state; MoveTo / LineTo's stroke state, fade and opacity stay as they were.
#include <cmath>

#include "Probe.h"
#include "VBrush.h"

void *PenLayerAllocate(size_t bytes)
{
    return bytes > 0xFFFFFFFFu ? nullptr : CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE);
}

void PenLayerRelease(void *block) { CoreFreeMemory(block, ZAR_HERE); }

namespace {

const DWORD kKnownFlags = PNT_PEN_FIRST | PNT_PEN_LAST | PNT_PEN_PRESSURE | PNT_PEN_TILT | PNT_PEN_TWIST;

// The sample's target position (continuous; whole host numbers at pixel
// centres, as MoveTo maps them).
void MapSample(const PaintTarget &t, const PntPenSample &s, double *x, double *y)
{
    *x = double(s.x) * t.scaleNum / t.scaleDen + t.offset.x + 0.5;
    *y = double(s.y) * t.scaleNum / t.scaleDen + t.offset.y + 0.5;
}

bool SampleValid(const PaintTarget &t, const PntPenSample &s)
{
    if ((s.flags & ~kKnownFlags) != 0 || !std::isfinite(s.x) || !std::isfinite(s.y)) return false;
    if ((s.flags & PNT_PEN_PRESSURE) && !(s.pressure >= 0 && s.pressure <= 1)) return false;
    if ((s.flags & PNT_PEN_TILT) && !(s.tiltX >= -90 && s.tiltX <= 90 && s.tiltY >= -90 && s.tiltY <= 90))
        return false;
    if ((s.flags & PNT_PEN_TWIST) && !(s.twist >= 0 && s.twist <= 360)) return false;
    double x, y;
    MapSample(t, s, &x, &y);
    return std::fabs(x) <= kGdiCoordinateLimit && std::fabs(y) <= kGdiCoordinateLimit;
}

// The pen's angle from upright, 0..90 degrees as 0..1: tan^2 of it is the
// sum of the two planes' tan^2.
double TiltInput(const PntPenSample &s)
{
    if (!(s.flags & PNT_PEN_TILT)) return 0;
    const double kDegree = 3.14159265358979323846 / 180;
    if (std::fabs(s.tiltX) >= 89.99 || std::fabs(s.tiltY) >= 89.99) return 1;
    const double a = std::tan(s.tiltX * kDegree), b = std::tan(s.tiltY * kDegree);
    return std::atan(std::sqrt(a * a + b * b)) / (90 * kDegree);
}

PenSampleIn Convert(const PaintTarget &t, const PntPenSample &s)
{
    PenSampleIn in;
    MapSample(t, s, &in.x, &in.y);
    in.pressure = (s.flags & PNT_PEN_PRESSURE) ? s.pressure : -1;
    in.tilt = TiltInput(s);
    in.time = s.time;
    in.first = (s.flags & PNT_PEN_FIRST) != 0;
    in.last = (s.flags & PNT_PEN_LAST) != 0;
    return in;
}

} // namespace

PenSettings VBrush::PenSettingsNow() const
{
    PenSettings s;
    s.diameter = tipSize;
    s.opacity = opacity / 255.0;
    s.hardness = hardness;
    s.spacing = spacing;
    s.spacingPercent = penSpacing;
    s.taperStart = penTaperStart;
    s.taperEnd = penTaperEnd;
    s.fadeDistance = fadeDistance;
    s.speedScale = (penSpeedScale ? penSpeedScale : 2000) / 1000.0;
    s.stabiliser = int(penStabiliser);
    s.stabiliserAmount = penStabiliserAmount;
    s.size = penCurves[0];
    s.alpha = penCurves[1];
    s.hard = penCurves[2];
    s.space = penCurves[3];
    return s;
}

// Export V_PntBrushStroke.
int VBrush::StrokePen(VPaint *ctx, HDC hdc, const PntPenSample *samples, int count)
{
    if (count < 0 || count > PNT_PEN_SAMPLES_MAX) return PNT_ERR_INVALID_PARAMETER;
    if (count == 0) return PNT_SUCCESS;
    if (!IsReadable(samples, DWORD(count) * sizeof(PntPenSample))) return PNT_ERR_INVALID_PARAMETER;
    const PaintTarget t = ctx->Target(hdc);
    for (int i = 0; i < count; ++i)
        if (!SampleValid(t, samples[i])) return PNT_ERR_INVALID_PARAMETER;
    if (!t.Exists()) return PNT_SUCCESS;
    VBrush *b = ctx->brush;
    // Pixels of another kind of target are not the layer's.
    if (b->penKind != t.kind) {
        b->pen.Reset();
        b->penLayer.Clear();
        b->penKind = t.kind;
    }
    HRGN clip = nullptr;
    ctx->CopyClipRegion(&clip);
    // Today's dabs (bitmap tips) work their part on the DC that drawing reaches.
    if (t.OnDC()) b->dcReach = t.Reachable();
    const bool settle = !ctx->callback && b->fastRows && t.OnBitmap() && ctx->displayDC &&
                        ctx->scaleNum == ctx->scaleDen;
    if (settle) ctx->displayRows.Settle(ctx->displayDC, ctx->bitmap, ctx->offsetX, ctx->offsetY, ctx->Premultiplied());
    b->penSettledBits = nullptr;
    if (!ctx->callback && t.OnBitmap() && t.dc == ctx->dc && ctx->bitmap && ctx->bitmap->bitsPerPixel == 24 &&
        (ctx->bitmap->flags & CORE_BITMAP_ALLOCATED))
        b->penSettledBits = CoreGetBits(ctx->bitmap, &b->penSettledStride);
    // Nor can anyone see the target or the display between two dabs: the
    // display's repaints are gathered (VPaint::MayGatherRepaints), and the
    // round dabs' bytes are worked out only before a repaint shows them and
    // when the call ends.
    ctx->gatherRepaints = ctx->MayGatherRepaints();
    if (b->penSettledBits && !clip && !ctx->clipMask && b->fastRows) {
        b->penLayer.Hold(b->penSettledBits, b->penSettledStride);
        ctx->heldLayer = &b->penLayer;
    }
    int result = PNT_SUCCESS;
    auto emit = [&](const PenDab &dab) {
        if (b->StampPenDab(t, dab, clip) != 1) result = PNT_ERR_PAINT_FAILED;
        return result == PNT_SUCCESS && !ctx->Stopped();
    };
    for (int i = 0; i < count && result == PNT_SUCCESS && !ctx->Stopped(); ++i) {
        // Read again: a callback may have rewritten the host's samples.
        const PntPenSample s = samples[i];
        if (!SampleValid(t, s)) break;
        const PenSampleIn in = Convert(t, s);
        // A new stroke ends the one before and starts on a clean layer.
        if (in.first && b->pen.Active()) {
            if (!b->pen.End(b->PenSettingsNow(), emit)) b->pen.Reset();
            b->penLayer.Clear();
            if (result != PNT_SUCCESS || ctx->Stopped()) break;
        }
        if (!b->pen.Feed(in, b->PenSettingsNow(), emit)) b->pen.Reset();
        if (!b->pen.Active()) b->penLayer.Clear();
    }
    b->penLayer.EndHold();
    ctx->heldLayer = nullptr;
    if (!ctx->Stopped()) ctx->FlushRepaints();
    ctx->gatherRepaints = false;
    ctx->displayRows.End();
    b->penSettledBits = nullptr;
    if (clip) CoreDeleteObject(clip, ZAR_HERE);
    return result;
}

int VBrush::StampPenDab(const PaintTarget &t, const PenDab &dab, HRGN clip)
{
    const bool round = tipKind == PNT_BRUSH_TIP_ROUND;
    if (round && density == 100 && !(textureBitmap.flags & CORE_BITMAP_ALLOCATED)) return StampPenRound(t, dab, clip);
    if (!round && tipKind != PNT_BRUSH_TIP_BITMAP) return 1;
    if (!(dab.opacity > 0) || !std::isfinite(dab.x) || !std::isfinite(dab.y)) return 1;
    if (!SurfacesReady(t.kind)) return 0;
    // Today's dab at the pixel under the centre, with this dab's share of
    // the opacity; MoveTo / LineTo's opacity is put back after it.
    const POINT p = {LONG(std::floor(dab.x)), LONG(std::floor(dab.y))};
    const double saved = currentOpacity;
    const double a = 1 - std::pow(1 - dab.opacity, 1 / dab.overlap);
    currentOpacity = std::floor(255 * a + 0.5);
    StampDab(t, PlaceDab(t, p), clip);
    currentOpacity = saved;
    return 1;
}
