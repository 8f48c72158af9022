// The exports of Zarpaint. Each validates the paint handle first (an
// invalid one gives 0 and changes nothing), then hands its arguments on,
// unchanged, to the tool or context step that does the work. No export lets
// a C++ exception escape.
#include "VBrush.h"
#include "VFill.h"
#include "VRegion.h"
#include "VShape.h"
#include "VText.h"
#include "VMask.h"
#include "PaintHandle.h"
#include "FloatControl.h"
#include "Probe.h"
#include "RecordVersion.h"
#include "CoreTesting.h"

// Runs body with the handle's context, held by this thread meanwhile: 0
// for an invalid handle; PNT_ERR_FAILED, with nothing touched, while a call
// on another thread holds it, or (when nested is false) while a call on
// this thread does, that is from its callback. A V_PntFree from inside
// (the host's callback) only retires the handle: the call stops at its next
// step, gives PNT_FAILURE, and the outermost frame releases the context as
// it returns, so nothing runs on or writes to freed memory. The work is done
// in the library's floating-point mode (FloatControl.h).
template <typename F> static int Framed(PaintHandle *h, bool nested, F body)
{
    VPaint *ctx = nullptr;
    switch (EnterContext(h, &ctx)) {
    case Entry::Invalid: return PNT_FAILURE;
    case Entry::Busy: return PNT_ERR_FAILED;
    case Entry::Nested:
        if (nested) break;
        LeaveContext(ctx);
        return PNT_ERR_FAILED;
    case Entry::Idle: break;
    }
#ifdef ZAR_CHECKING
    if (const char *broken = ctx->BrokenInvariant()) CoreTestingCheckFailed(broken, ZAR_HERE);
#endif
    int result;
    {
        PinnedFloatControl pinned;
        const unsigned host = ctx->hostFloatControl;
        ctx->hostFloatControl = pinned.Saved();
        try {
            result = body(ctx);
        } catch (...) {
            result = PNT_ERR_FAILED;
        }
        ctx->hostFloatControl = host;
    }
    const bool stopped = ctx->Stopped();
    LeaveContext(ctx);
    return stopped ? PNT_FAILURE : result;
}

// Calls that only read or set a record, the clip region or a region run
// from the callback too.
template <typename F> static int WithContext(PaintHandle *h, F body) { return Framed(h, true, body); }

// Calls that change the target, its DC or the zoom, and every drawing call,
// are refused (PNT_ERR_FAILED, nothing changed) while another call runs on
// the handle, that is from its callback: that call keeps the target and the
// zoom it started with, and its dabs are never stamped twice.
template <typename F> static int WhenIdle(PaintHandle *h, F body) { return Framed(h, false, body); }

// Drawing calls keep the host's DC as the display DC for their duration.
template <typename F> static int WithDisplayDC(PaintHandle *h, HDC hdc, F body)
{
    return WhenIdle(h, [&](VPaint *ctx) {
        ctx->displayDC = hdc;
        int result;
        try {
            result = body(ctx);
        } catch (...) {
            result = PNT_ERR_FAILED;
        }
        ctx->displayDC = nullptr;
        return result;
    });
}

// Regions the library hands to the host leave the kernel's tracking: the
// host deletes them with DeleteObject. Only a handle the call stored is
// handed out; the variable's earlier content is the host's.
static HRGN Peek(HRGN *region) { return IsReadable(region, sizeof(HRGN)) ? *region : nullptr; }

template <typename F> static int HandingOut(HRGN *region, F body)
{
    HRGN before = Peek(region);
    int result = body();
    HRGN after = Peek(region);
    if (after && after != before) {
        ZAR_CHECK_REGION(after);
        CoreDisownObject(after, ZAR_HERE);
    }
    return result;
}

// The region transforms replace a host region: it is tracked while the
// library owns it, and whatever the variable then holds is handed back.
// Only a real region is adopted; anything else the transform refuses
// untouched, and it must not count as tracking misuse.
template <typename F> static int TransformingHostRegion(HRGN *region, F body)
{
    HRGN host = Peek(region);
    if (host && GetObjectType(host) == OBJ_REGION) CoreAdoptObject(host, ZAR_HERE);
    int result = body();
    if (HRGN after = Peek(region)) {
        if (after != host) ZAR_CHECK_REGION(after);
        CoreDisownObject(after, ZAR_HERE);
    }
    return result;
}

// ---- Handle frame -------------------------------------------------------

int WINAPI V_PntInit(PaintHandle **handle)
{
    // The handle is written there, so a read-only variable is refused too.
    if (!IsWritable(handle, sizeof(PaintHandle *))) return PNT_FAILURE;
    PaintHandle *h = CreatePaintHandle();
    if (!h) return PNT_FAILURE;
    *handle = h;
    return PNT_SUCCESS;
}

// Frees the handle, its context and everything the context owns; from
// inside a call on the handle (its callback) the handle dies at once and
// the memory goes when that call returns. 1, or 0 for an invalid handle;
// -1, the handle kept, while a call on another thread holds it.
int WINAPI V_PntFree(PaintHandle *h)
{
    VPaint *ctx = nullptr;
    switch (EnterContext(h, &ctx)) {
    case Entry::Invalid: return PNT_FAILURE;
    case Entry::Busy: return PNT_ERR_FAILED; // another thread's call holds it
    default: break;
    }
    RetireContext(h, ctx);
    LeaveContext(ctx); // the outermost call releases it
    return PNT_SUCCESS;
}

int WINAPI V_PntIsValid(PaintHandle *h)
{
    return LiveContext(h) ? PNT_SUCCESS : PNT_FAILURE;
}

int WINAPI V_PntSetCallback(PaintHandle *h, PntCallback callback, void *userData)
{
    return WithContext(h, [&](VPaint *ctx) {
        if (!IsReadable(reinterpret_cast<const void *>(callback), 4)) return PNT_ERR_INVALID_PARAMETER;
        ctx->callback = callback;
        ctx->userData = IsReadable(userData, 4) ? userData : nullptr;
        return PNT_SUCCESS;
    });
}

// ---- Context, properties ------------------------------------------------

int WINAPI V_PntSetMetrics(PaintHandle *h, int, BitmapRecord *bitmap, HPALETTE palette)
{
    return WhenIdle(h, [&](VPaint *ctx) { return ctx->SetMetrics(bitmap, palette); });
}

int WINAPI V_PntSetTransformation(PaintHandle *h, const PntTransform *transform)
{
    return WhenIdle(h, [&](VPaint *ctx) { return ctx->SetTransformation(transform); });
}

int WINAPI V_PntGetTransformation(PaintHandle *h, PntTransform *transform)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->GetTransformation(transform); });
}

// A null or unreadable extents pointer is refused (-13) rather than read.
int WINAPI V_PntSetDCExtents(PaintHandle *h, const RECT *extents)
{
    return WithContext(h, [&](VPaint *ctx) {
        if (!IsReadable(extents, sizeof(RECT))) return PNT_ERR_INVALID_PARAMETER;
        ctx->dcExtents = *extents;
        return PNT_SUCCESS;
    });
}

int WINAPI V_PntGetDCExtents(PaintHandle *h, RECT *extents)
{
    return WithContext(h, [&](VPaint *ctx) {
        if (!IsWritable(extents, sizeof(RECT))) return PNT_ERR_INVALID_PARAMETER;
        *extents = ctx->dcExtents;
        return PNT_SUCCESS;
    });
}

int WINAPI V_PntUpdateVorligDC(PaintHandle *h, BitmapRecord *bitmap)
{
    return WhenIdle(h, [&](VPaint *ctx) { return ctx->UpdateVorligDC(bitmap); });
}

int WINAPI V_PntSetProperty(PaintHandle *h, int group, const void *record)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->SetProperty(group, record); });
}

int WINAPI V_PntGetProperty(PaintHandle *h, int group, void *record)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->GetProperty(group, record); });
}

// The ANSI variants convert the text field (offset 8) of a text record and
// pass every other group straight through.
// The ANSI text record goes through the wide one in the same version, so
// that neither reads nor writes a byte past the version the host speaks.
int WINAPI V_PntSetPropertyA(PaintHandle *h, int group, const void *record)
{
    if (!record) return PNT_ERR_INVALID_PARAMETER;
    if (group != PntGroupText) return V_PntSetProperty(h, group, record);
    RecordIn<PntTextProps> in;
    if (!ReadRecord(record, in)) return PNT_ERR_INVALID_PARAMETER;
    PntTextProps wide = in.r;
    wide.size = SizeOfVersion<PntTextProps>(in.version);
    const char *text = reinterpret_cast<const char *>(in.r.text);
    bool setsText = in.Applies(text_field::text);
    // An unreadable text fails the set, as it does for the wide record,
    // rather than reaching the tool as "no text" and clearing it.
    if (setsText && text && IsBadStringPtrA(text, UINT_PTR(-1))) return PNT_FAILURE;
    wide.text = text && setsText ? CoreAnsiToWide(text) : nullptr;
    int result = V_PntSetProperty(h, PntGroupText, &wide);
    CoreFreeString(const_cast<wchar_t *>(wide.text));
    return result;
}

int WINAPI V_PntGetPropertyA(PaintHandle *h, int group, void *record)
{
    if (!record) return PNT_ERR_INVALID_PARAMETER;
    if (group != PntGroupText) return V_PntGetProperty(h, group, record);
    const int version = VersionOfBuffer<PntTextProps>(record);
    const DWORD bytes = SizeOfVersion<PntTextProps>(version);
    if (!IsWritable(record, bytes)) return PNT_ERR_INVALID_PARAMETER;
    PntTextProps *ansi = static_cast<PntTextProps *>(record);
    PntTextProps wide = {};
    memcpy(&wide, ansi, bytes);
    wide.size = bytes;
    const char *text = reinterpret_cast<const char *>(ansi->text);
    wchar_t *temporary = IsReadable(text, 1) ? CoreAnsiToWide(text) : nullptr;
    wide.text = temporary;
    int result = V_PntGetProperty(h, PntGroupText, &wide);
    const wchar_t *returned = wide.text;
    memcpy(ansi, &wide, bytes); // with its zeroed padding
    ansi->size = bytes;
    ansi->text = reinterpret_cast<const wchar_t *>(CoreWideToAnsi(returned));
    CoreFreeString(temporary);
    return result;
}

// ---- Version ------------------------------------------------------------

// Needs no handle: a host asks it before it makes one.
int WINAPI V_PntGetVersion(PntVersion *version)
{
    if (!IsReadable(version, sizeof(DWORD)) || version->size != PNT_VERSION_SIZE_V1 ||
        !IsWritable(version, PNT_VERSION_SIZE_V1))
        return PNT_ERR_INVALID_PARAMETER;
    PntVersion v = {};
    v.size = PNT_VERSION_SIZE_V1;
    v.major = ZARPAINT_VERSION_MAJOR;
    v.minor = ZARPAINT_VERSION_MINOR;
    v.patch = ZARPAINT_VERSION_PATCH;
    v.capabilities = PNT_CAP_RECORD_VERSIONS | PNT_CAP_LINEART | PNT_CAP_GAP_CLOSE | PNT_CAP_PEN | PNT_CAP_ANTIALIAS |
                     PNT_CAP_SOFT_MASKS | PNT_CAP_PREMULTIPLIED;
    v.recordSize[PntGroupBrush] = PNT_BRUSH_PROPS_SIZE;
    v.recordSize[PntGroupShape] = PNT_SHAPE_PROPS_SIZE;
    v.recordSize[PntGroupRegion] = PNT_REGION_PROPS_SIZE;
    v.recordSize[PntGroupFill] = PNT_FILL_PROPS_SIZE;
    v.recordSize[PntGroupText] = PNT_TEXT_PROPS_SIZE;
    memcpy(version, &v, PNT_VERSION_SIZE_V1);
    return PNT_SUCCESS;
}

// ---- Soft masks -----------------------------------------------------------

// The mask exports that need no handle run in the same exception guard.
template <typename F> static int Guarded(F body)
{
    try {
        return body();
    } catch (...) {
        return PNT_ERR_FAILED;
    }
}

int WINAPI V_PntMaskFromRegion(HRGN region, PntMask **mask)
{
    return Guarded([&] { return MaskFromRegion(region, mask); });
}

int WINAPI V_PntMaskFromShape(PaintHandle *h, int kind, const POINT *points, int count, PntMask **mask)
{
    return WithContext(h, [&](VPaint *ctx) { return MaskFromShape(ctx, kind, points, count, mask); });
}

int WINAPI V_PntMaskFromColor(PaintHandle *h, HDC hdc, COLORREF color, int softness, PntMask **mask)
{
    return WithContext(h, [&](VPaint *ctx) { return MaskFromColor(ctx, hdc, color, softness, mask); });
}

int WINAPI V_PntMaskCombine(PntMask *mask, const PntMask *other, int op)
{
    return Guarded([&] { return MaskCombine(mask, other, op); });
}

int WINAPI V_PntMaskGrow(PntMask *mask, int pixels)
{
    return Guarded([&] { return MaskGrow(mask, pixels); });
}

int WINAPI V_PntMaskFeather(PntMask *mask, int radius)
{
    return Guarded([&] { return MaskFeather(mask, radius); });
}

int WINAPI V_PntMaskToRegion(const PntMask *mask, int threshold, HRGN *region)
{
    return Guarded([&] { return HandingOut(region, [&] { return MaskToRegion(mask, threshold, region); }); });
}

int WINAPI V_PntMaskFree(PntMask *mask)
{
    return Guarded([&] { return MaskFree(mask); });
}

int WINAPI V_PntSetClipMask(PaintHandle *h, const PntMask *mask)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->SetClipMask(mask); });
}

// ---- Premultiplied targets ------------------------------------------------

int WINAPI V_PntSetTargetAlpha(PaintHandle *h, int alphaMode)
{
    return WithContext(h, [&](VPaint *ctx) {
        if (alphaMode != PNT_ALPHA_IGNORED && alphaMode != PNT_ALPHA_PREMULTIPLIED) return PNT_ERR_INVALID_PARAMETER;
        ctx->alphaMode = alphaMode;
        return PNT_SUCCESS;
    });
}

int WINAPI V_PntGetTargetAlpha(PaintHandle *h, int *alphaMode)
{
    return WithContext(h, [&](VPaint *ctx) {
        if (!IsWritable(alphaMode, sizeof(int))) return PNT_ERR_INVALID_PARAMETER;
        *alphaMode = ctx->alphaMode;
        return PNT_SUCCESS;
    });
}

int WINAPI V_PntPickColorAlpha(PaintHandle *h, HDC hdc, int x, int y, COLORREF *color, BYTE *alpha)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->PickColorAlpha(hdc, x, y, color, alpha); });
}

// ---- Clip region and colour pick ----------------------------------------

int WINAPI V_PntSetClipRgn(PaintHandle *h, HRGN region)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->SetClipRgn(region); });
}

int WINAPI V_PntGetClipRgn(PaintHandle *h, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) {
        if (region && !IsWritable(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
        return HandingOut(region, [&] { return ctx->CopyClipRegion(region); });
    });
}

int WINAPI V_PntOffsetClipRgn(PaintHandle *h, int dx, int dy)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->OffsetClipRgn(dx, dy); });
}

int WINAPI V_PntPickColor(PaintHandle *h, HDC hdc, int x, int y, COLORREF *color)
{
    return WithContext(h, [&](VPaint *ctx) { return ctx->PickColor(hdc, x, y, color); });
}

// ---- Brush --------------------------------------------------------------

int WINAPI V_PntBrushMoveTo(PaintHandle *h, HDC hdc, int x, int y)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VBrush::StrokeMoveTo(ctx, hdc, x, y); });
}

int WINAPI V_PntBrushLineTo(PaintHandle *h, HDC hdc, int x, int y)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VBrush::StrokeLineTo(ctx, hdc, x, y); });
}

int WINAPI V_PntBrushStroke(PaintHandle *h, HDC hdc, const PntPenSample *samples, int count)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VBrush::StrokePen(ctx, hdc, samples, count); });
}

// ---- Shapes -------------------------------------------------------------
// One shape with the shape tool's properties, painted into the target bitmap
// (hdc, when given, is the display repainted) or, without one, into hdc
// within the DC extents; coordinates are display pixels. The rectangle
// forms normalise the caller's RECT in place. Before and after writing, the
// callback gets the changed rectangle. Returns 1; -13 a null or unreadable
// RECT or point array, equal line ends, an empty rectangle, fewer than 4
// polygon points, a Bezier count not 3n + 1, coordinates beyond GDI's space,
// or nothing visible; -1 a negative or huge point count, or no memory for
// the points; -600 no target, or no memory for the work; 0 the host freed
// the handle from its callback (the call stops there). Nothing is drawn or
// told on any other failure.

int WINAPI V_PntDrawShapeLine(PaintHandle *h, HDC hdc, int x1, int y1, int x2, int y2)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return ctx->DrawShapeLine(hdc, x1, y1, x2, y2); });
}

int WINAPI V_PntDrawShapeRectangle(PaintHandle *h, HDC hdc, RECT *rect)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return ctx->DrawShapeRectangle(hdc, rect); });
}

int WINAPI V_PntDrawShapeRoundRect(PaintHandle *h, HDC hdc, RECT *rect)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return ctx->DrawShapeRoundRect(hdc, rect); });
}

int WINAPI V_PntDrawShapeEllipse(PaintHandle *h, HDC hdc, RECT *rect)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return ctx->DrawShapeEllipse(hdc, rect); });
}

int WINAPI V_PntDrawShapePolygon(PaintHandle *h, HDC hdc, const POINT *points, int count)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return ctx->DrawShapePolygon(hdc, points, count); });
}

int WINAPI V_PntDrawShapePolyBezier(PaintHandle *h, HDC hdc, const POINT *points, int count)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return ctx->DrawShapePolyBezier(hdc, points, count); });
}

// ---- Regions ------------------------------------------------------------

int WINAPI V_PntRegionRect(PaintHandle *h, HDC hdc, const RECT *rect, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionRect(ctx, hdc, rect, region); }); });
}

int WINAPI V_PntRegionRoundRect(PaintHandle *h, HDC hdc, const RECT *rect, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionRoundRect(ctx, hdc, rect, region); }); });
}

int WINAPI V_PntRegionEllipse(PaintHandle *h, HDC hdc, const RECT *rect, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionEllipse(ctx, hdc, rect, region); }); });
}

int WINAPI V_PntRegionPolygon(PaintHandle *h, HDC hdc, const POINT *points, int count, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionPolygon(ctx, hdc, points, count, region); }); });
}

int WINAPI V_PntRegionSurface(PaintHandle *h, HDC hdc, const POINT *seed, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionSurface(ctx, hdc, seed, region); }); });
}

int WINAPI V_PntRegionBorder(PaintHandle *h, HDC hdc, const POINT *seed, COLORREF borderColor, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionBorder(ctx, hdc, seed, borderColor, region); }); });
}

int WINAPI V_PntRegionColor(PaintHandle *h, HDC hdc, COLORREF color, HRGN *region)
{
    return WithContext(h, [&](VPaint *ctx) { return HandingOut(region, [&] { return VRegion::RegionColor(ctx, hdc, color, region); }); });
}

int WINAPI V_PntRegionTranslate(PaintHandle *h, int dx, int dy, HRGN *region)
{
    return WithContext(h, [&](VPaint *) { return TransformingHostRegion(region, [&] { return VRegion::Translate(dx, dy, region); }); });
}

int WINAPI V_PntRegionScale(PaintHandle *h, int xPercent, int yPercent, int anchor, HRGN *region)
{
    return WithContext(h, [&](VPaint *) { return TransformingHostRegion(region, [&] { return VRegion::Scale(xPercent, yPercent, anchor, region); }); });
}

// ---- Fills and text -----------------------------------------------------

int WINAPI V_PntFillSurface(PaintHandle *h, HDC hdc, const POINT *seed)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VFill::FillSurface(ctx, hdc, seed); });
}

int WINAPI V_PntFillBorder(PaintHandle *h, HDC hdc, const POINT *seed, COLORREF borderColor)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VFill::FillBorder(ctx, hdc, seed, borderColor); });
}

int WINAPI V_PntFillColorReplace(PaintHandle *h, HDC hdc, COLORREF color)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VFill::FillColorReplace(ctx, hdc, color); });
}

int WINAPI V_PntApplyText(PaintHandle *h, HDC hdc, RECT *rect)
{
    return WithDisplayDC(h, hdc, [&](VPaint *ctx) { return VText::ApplyText(ctx, hdc, rect); });
}
