// VBrush — the brush tool's properties.
//
// props holds the caller's record as last applied: colours unmapped, the
// caller's own bitmap pointers, size 60 and mask 0. The working fields hold
// what painting uses: colours mapped through the context palette, the odd
// tip size, private copies of the tip image and the texture, and every work
// surface the dabs need, all built here so that a dab never builds anything;
// the one exception is the round tip's host-DC surfaces, built by the first
// DC dab after a rebuild (BuildZoomedTip), since only DC strokes use them.
#include "VBrush.h"

#include "Probe.h"
#include "ToolProps.h"

VBrush::VBrush(VPaint *context) : owner(context), penLayer(PenLayerAllocate, PenLayerRelease)
{
    FillMemory(ramp, sizeof(ramp), 255);
    props = EffectiveProps();
    props.size = sizeof(PntBrushProps);
    props.mask = 0;
}

VBrush::~VBrush()
{
    ReleaseBitmapCopy(tipImage);
    ReleaseBitmapCopy(textureBitmap);
    if (imageMask.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&imageMask);
    points.Clear();
    Dib *surfaces[] = {&roundTip, &roundTipZoomed, &colorPlate, &colorPlateZoomed,
                       &roundWork, &roundWorkZoomed, &imageSource, &imageWork};
    for (Dib *surface : surfaces) Dib::Free(surface);
    Dib::Free(&penWork);
    penLayer.Clear();
}

// Applies the fields selected by mask (0 = all) in a fixed order; the first
// refused field stops the set, leaving the fields before it applied.
int VBrush::SetProps(VPaint *context, const RecordIn<PntBrushProps> &record)
{
    owner = context;
    ++surfaceGeneration; // row pointers into the old surfaces are stale
    const PntBrushProps &in = record.r;
    props.size = sizeof(PntBrushProps);
    props.mask = 0;

    if (record.Applies(brush_field::tipKind)) {
        props.reserved = reserved = in.reserved;
        props.tipKind = tipKind = in.tipKind;
        SetColor(in.color);
        props.color = in.color;
        // Used by the image mask, which the tip bitmap step just below rebuilds.
        transparentColor = MapColor(in.tipTransparentColor);
        props.tipTransparentColor = in.tipTransparentColor;
        if (!SetTipImage(in.tipBitmap)) return PNT_FAILURE;
        props.tipBitmap = in.tipBitmap;
    }
    if (record.Applies(brush_field::tipSize)) {
        if (!SetTipSize(in.tipSize)) return PNT_FAILURE;
        props.tipSize = in.tipSize;
    }
    if (record.Applies(brush_field::hardness)) {
        // The tip is built after each of the two fields: every build draws
        // its density holes from the shared noise generator, so the number
        // of builds decides the tips a host sees, and only the last counts.
        props.solid = solid = in.solid;
        BuildRoundTip();
        props.hardness = hardness = in.hardness;
        BuildRoundTip();
    }
    if (record.Applies(brush_field::spacing)) {
        if (record.Refuses(brush_field::spacing, in.spacing)) return PNT_FAILURE;
        props.spacing = spacing = in.spacing;
    }
    if (record.Applies(brush_field::density)) {
        if (record.Refuses(brush_field::density, in.density)) return PNT_FAILURE;
        props.density = density = in.density;
        BuildRoundTip();
        BuildImageMask();
    }
    // The new opacity reaches the dabs at the next MoveTo.
    if (record.Applies(brush_field::transparency) &&
        !ApplyTransparency(opacity, props.transparency, in.transparency))
        return PNT_FAILURE;
    if (record.Applies(brush_field::fadeDistance)) {
        if (record.Refuses(brush_field::fadeDistance, in.fadeDistance)) return PNT_FAILURE;
        fadeDistance = int(in.fadeDistance);
        props.fadeDistance = in.fadeDistance;
    }
    if (record.Applies(brush_field::textureBitmap)) {
        if (!SetTexture(in.textureBitmap)) return PNT_FAILURE;
        props.textureBitmap = in.textureBitmap;
    }
    return SetPenProps(record);
}

// The pen fields of version 2, in record order; a V1 record applies none.
int VBrush::SetPenProps(const RecordIn<PntBrushProps> &record)
{
    const PntBrushProps &in = record.r;
    auto number = [&](const FieldMeta &f, DWORD value, DWORD &working, DWORD &stored) {
        if (!record.Applies(f)) return true;
        if (record.Refuses(f, value)) return false;
        working = stored = value;
        return true;
    };
    if (!number(brush_field::penSpacing, in.penSpacing, penSpacing, props.penSpacing) ||
        !number(brush_field::penTaperStart, in.penTaperStart, penTaperStart, props.penTaperStart) ||
        !number(brush_field::penTaperEnd, in.penTaperEnd, penTaperEnd, props.penTaperEnd) ||
        !number(brush_field::penStabiliser, in.penStabiliser, penStabiliser, props.penStabiliser) ||
        !number(brush_field::penStabiliserAmount, in.penStabiliserAmount, penStabiliserAmount,
                props.penStabiliserAmount) ||
        !number(brush_field::penSpeedScale, in.penSpeedScale, penSpeedScale, props.penSpeedScale))
        return PNT_FAILURE;
    // A curve is its head and its four words of points, applied together.
    struct Curve {
        const FieldMeta &head;
        DWORD PntBrushProps::*words[5];
    };
    const Curve curves[4] = {
        {brush_field::penSizeCurve,
         {&PntBrushProps::penSizeCurve, &PntBrushProps::penSizePoints01, &PntBrushProps::penSizePoints23,
          &PntBrushProps::penSizePoints45, &PntBrushProps::penSizePoints67}},
        {brush_field::penOpacityCurve,
         {&PntBrushProps::penOpacityCurve, &PntBrushProps::penOpacityPoints01, &PntBrushProps::penOpacityPoints23,
          &PntBrushProps::penOpacityPoints45, &PntBrushProps::penOpacityPoints67}},
        {brush_field::penHardnessCurve,
         {&PntBrushProps::penHardnessCurve, &PntBrushProps::penHardnessPoints01,
          &PntBrushProps::penHardnessPoints23, &PntBrushProps::penHardnessPoints45,
          &PntBrushProps::penHardnessPoints67}},
        {brush_field::penSpacingCurve,
         {&PntBrushProps::penSpacingCurve, &PntBrushProps::penSpacingPoints01, &PntBrushProps::penSpacingPoints23,
          &PntBrushProps::penSpacingPoints45, &PntBrushProps::penSpacingPoints67}},
    };
    for (int c = 0; c < 4; ++c) {
        if (!record.Applies(curves[c].head)) continue;
        uint32_t words[5];
        for (int k = 0; k < 5; ++k) words[k] = in.*curves[c].words[k];
        if (!penCurves[c].Unpack(words[0], words + 1)) return PNT_FAILURE;
        for (int k = 0; k < 5; ++k) penCurveWords[c][k] = props.*curves[c].words[k] = words[k];
    }
    if (!number(brush_field::composite, in.composite, composite, props.composite)) return PNT_FAILURE;
    if (record.Applies(brush_field::reserved3)) reserved3 = props.reserved3 = in.reserved3;
    return PNT_SUCCESS;
}

PntBrushProps VBrush::EffectiveProps() const
{
    PntBrushProps p = {};
    p.size = sizeof(PntBrushProps);
    p.reserved = reserved;
    p.tipKind = tipKind;
    p.color = color;
    p.tipTransparentColor = transparentColor;
    p.tipSize = tipSize;
    p.solid = solid;
    p.hardness = hardness;
    p.spacing = spacing;
    p.density = density;
    p.transparency = 255 - opacity;
    p.fadeDistance = fadeDistance;
    p.textureBitmap = BitmapCopyOrNull(textureBitmap);
    p.penSpacing = penSpacing;
    p.penTaperStart = penTaperStart;
    p.penTaperEnd = penTaperEnd;
    p.penStabiliser = penStabiliser;
    p.penStabiliserAmount = penStabiliserAmount;
    p.penSpeedScale = penSpeedScale;
    p.composite = composite;
    p.reserved3 = reserved3;
    return p;
}

COLORREF VBrush::MapColor(COLORREF given) const { return MapThroughPalette(owner, given); }

// Maps the colour and refills the plates that exist.
void VBrush::SetColor(COLORREF given)
{
    color = MapColor(given);
    if (colorPlate.IsAllocated()) CoreFillBitmap(&colorPlate.bitmap, color);
    if (colorPlateZoomed.IsAllocated()) CoreFillBitmap(&colorPlateZoomed.bitmap, color);
}

// Diameter 1..200, raised to the next odd value; zoomedTipSize is the size
// the tip has on the host's DC, size × zoom / 100 rounded by MulDiv. The
// round-tip surfaces of the target bitmap are made at their size, then the
// tip is drawn (which leaves the host-DC surfaces to the next DC dab).
int VBrush::SetTipSize(int size)
{
    if (!InRange(brush_field::tipSize, size)) return 0;
    if (size % 2 == 0) ++size;
    tipSize = size;
    const int den = owner ? owner->scaleDen : 100;
    const int num = owner ? owner->scaleNum : 100;
    zoomedTipSize = MulDiv(size, den, num);
    HPALETTE palette = owner ? owner->palette : nullptr;
    Dib::Create(&colorPlate, owner, size, size, palette, nullptr);
    Dib::Create(&roundWork, owner, size, size, palette, nullptr);
    color = MapColor(color);
    if (colorPlate.IsAllocated()) CoreFillBitmap(&colorPlate.bitmap, color);
    Dib::Create(&roundTip, owner, size, size, nullptr, nullptr);
    BuildRoundTip();
    return 1;
}

// Replaces the private tip image by a copy of image. A null image leaves
// the brush without one, and the bitmap tip then paints nothing (its
// surfaces go with the image). An unreadable record, one that holds no
// image, or a failed copy fails and leaves the brush without a tip image.
int VBrush::SetTipImage(const BitmapRecord *image)
{
    ReleaseBitmapCopy(tipImage);
    if (!image) {
        Dib::Free(&imageSource);
        Dib::Free(&imageWork);
        if (imageMask.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&imageMask);
        return 1;
    }
    if (!IsReadable(image, CORE_BITMAP_RECORD_SIZE) || !(image->flags & CORE_BITMAP_ALLOCATED)) return 0;
    if (!ReplaceBitmapCopy(tipImage, image)) return 0;
    HPALETTE palette = owner ? owner->palette : nullptr;
    const int w = CoreDisplayedWidth(&tipImage), h = CoreDisplayedHeight(&tipImage);
    Dib::Create(&imageSource, owner, w, h, palette, &tipImage);
    Dib::Create(&imageWork, owner, w, h, palette, nullptr);
    BuildImageMask();
    return 1;
}

// Replaces the private texture by a copy; null leaves no texture. The old
// texture goes first, so a failed copy leaves none.
int VBrush::SetTexture(const BitmapRecord *texture)
{
    return ReplaceBitmapCopy(textureBitmap, texture) ? 1 : 0;
}
