// The paint context: creation and release, the target bitmap with its DC
// and palette, and the zoom and offsets that map caller coordinates.
#include "VPaint.h"

#include "SoftMask.h"

#include "Probe.h"
#include "VBrush.h"
#include "VFill.h"
#include "VRegion.h"
#include "VShape.h"
#include "VText.h"

// An allocated record is taken only when it is a live bitmap of the kernel:
// a stale copy of a freed one, or a forged one, has no rows to paint into.
static bool IsAllocatedRecord(const BitmapRecord *b)
{
    return IsReadable(b, sizeof(BitmapRecord)) && (b->flags & CORE_BITMAP_ALLOCATED) && CoreIsLiveBitmap(b);
}

static bool IsSupportedDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool VPaint::Init()
{
    Reset();
    brush = TrackNew(new (std::nothrow) VBrush(this), ZAR_HERE);
    if (!brush) return false;
    shape = TrackNew(new (std::nothrow) VShape(this), ZAR_HERE);
    if (!shape) return false;
    region = TrackNew(new (std::nothrow) VRegion(this), ZAR_HERE);
    if (!region) return false;
    fill = TrackNew(new (std::nothrow) VFill(this), ZAR_HERE);
    if (!fill) return false;
    text = TrackNew(new (std::nothrow) VText(this), ZAR_HERE);
    return text != nullptr;
}

void VPaint::Reset()
{
    if (dc) CoreDeleteBitmapDC(dc);
    if (palette) CoreDeleteObject(palette, ZAR_HERE);
    if (clipRegion) CoreDeleteObject(clipRegion, ZAR_HERE);
    SoftMask::Free(clipMask);
    clipMask = nullptr;
    // The tools' destructors release what each owns.
    UntrackDelete(brush, ZAR_HERE);
    UntrackDelete(shape, ZAR_HERE);
    UntrackDelete(region, ZAR_HERE);
    UntrackDelete(fill, ZAR_HERE);
    UntrackDelete(text, ZAR_HERE);
    *this = VPaint();
}

HPALETTE VPaint::CopyPalette(HPALETTE source)
{
    WORD count = 0;
    if (!source || !GetObjectW(source, sizeof(count), &count) || count == 0) return nullptr;
    auto *lp = static_cast<LOGPALETTE *>(CoreAllocMemory(1, count * 4 + 8, ZAR_HERE));
    if (!lp) return nullptr;
    lp->palVersion = 0x300;
    lp->palNumEntries = count;
    HPALETTE copy = nullptr;
    if (GetPaletteEntries(source, 0, count, lp->palPalEntry) == count) copy = CoreCreatePalette(lp, ZAR_HERE);
    CoreFreeMemory(lp, ZAR_HERE);
    return copy;
}

int VPaint::TargetWidth() const { return bitmap ? CoreDisplayedWidth(bitmap) : 0; }
int VPaint::TargetHeight() const { return bitmap ? CoreDisplayedHeight(bitmap) : 0; }

// The Vorlig DC's invariant: no clip region, palette realized, COLORONCOLOR.
void VPaint::PrepareVorligDC()
{
    SelectClipRgn(dc, nullptr);
    RealizePaletteIn(dc, palette);
    SetStretchBltMode(dc, COLORONCOLOR);
}

int VPaint::SetMetrics(BitmapRecord *target, HPALETTE hostPalette)
{
    bool readable = IsReadable(target, sizeof(BitmapRecord));
    if (readable && (target->flags & CORE_BITMAP_ALLOCATED) && !IsSupportedDepth(target->bitsPerPixel))
        return PNT_ERR_INVALID_PARAMETER;
    if (palette) CoreDeleteObject(palette, ZAR_HERE);
    palette = hostPalette ? CopyPalette(hostPalette) : nullptr;
    if (!readable) {
        if (dc) CoreDeleteBitmapDC(dc);
        dc = nullptr;
        bitmap = nullptr;
    } else {
        if (!IsAllocatedRecord(target)) return PNT_ERR_BAD_BITMAP;
        bitmap = target;
        if (dc) CoreDeleteBitmapDC(dc);
        dc = CoreCreateBitmapDC(target);
        if (!dc) return PNT_ERR_DC_CREATE;
        PrepareVorligDC();
    }
    ApplyAllProperties();
    return PNT_SUCCESS;
}

int VPaint::SetTransformation(const PntTransform *transform)
{
    if (!transform) {
        // A reset that changes the zoom is a zoom change: what depends on
        // the zoom follows (the brush's zoomed tips among it).
        const bool zoomChanges = zoom != 100;
        zoom = 100;
        offsetX = offsetY = 0;
        scaleDen = scaleNum = 100;
        if (zoomChanges) ApplyAllProperties();
        return PNT_SUCCESS;
    }
    if (!IsReadable(transform, sizeof(PntTransform))) return PNT_ERR_INVALID_PARAMETER;
    int z = transform->zoom;
    if (z < 1 || z > 10000) return PNT_ERR_INVALID_PARAMETER;
    offsetX = MulDiv(transform->offsetX, 100, z);
    offsetY = MulDiv(transform->offsetY, 100, z);
    if (z == zoom) return PNT_SUCCESS;
    zoom = z;
    scaleDen = z;
    scaleNum = 100;
    ApplyAllProperties();
    return PNT_SUCCESS;
}

int VPaint::GetTransformation(PntTransform *transform)
{
    if (!IsWritable(transform, sizeof(PntTransform))) return PNT_ERR_INVALID_PARAMETER;
    transform->zoom = zoom;
    transform->offsetX = offsetX;
    transform->offsetY = offsetY;
    return PNT_SUCCESS;
}

int VPaint::UpdateVorligDC(BitmapRecord *target)
{
    if (!IsAllocatedRecord(target)) return PNT_ERR_INVALID_PARAMETER;
    if (!IsAllocatedRecord(bitmap)) return PNT_ERR_BAD_BITMAP;
    if (target != bitmap) return PNT_ERR_INVALID_PARAMETER;
    if (!dc) return PNT_ERR_PAINT_FAILED;
    CoreDeleteBitmapDC(dc);
    dc = CoreCreateBitmapDC(bitmap);
    if (!dc) return PNT_ERR_DC_CREATE;
    PrepareVorligDC();
    return PNT_SUCCESS;
}
