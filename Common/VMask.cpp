// The soft-mask exports' work: V_PntMaskFromRegion, V_PntMaskFromShape,
// V_PntMaskFromColor, V_PntMaskCombine, V_PntMaskToRegion, V_PntMaskFree,
// and V_PntSetClipMask (the context's copy). The frame (Zarpnt.cpp) has
// checked the paint handle where there is one; the mask handles, pointers
// and numbers are checked here, before anything changes.
#include "VMask.h"

#include <math.h>

#include "Palette.h"
#include "PixelRows.h"
#include "StraightColor.h"
#include "GdiSpace.h"
#include "Probe.h"
#include "RegionRects.h"
#include "SmoothShape.h"
#include "SoftMask.h"
#include "VRegion.h"
#include "VShape.h"

namespace {

// An out pointer must pass both probes for the full size of the handle it will receive. Callers
// test it before they allocate, so a bad pointer is refused while there is still nothing to undo.
bool UsableOut(void *p, size_t bytes) { return IsReadable(p, bytes) && IsWritable(p, bytes); }

// The new mask handed to the host.
int HandOut(SoftMask *m, PntMask **out)
{
    if (!m) return PNT_ERR_FAILED;
    if (!RegisterMask(m)) {
        SoftMask::Free(m);
        return PNT_ERR_FAILED;
    }
    *out = reinterpret_cast<PntMask *>(m);
    return PNT_SUCCESS;
}

} // namespace

int MaskFromRegion(HRGN region, PntMask **out)
{
    // GetObjectType turns away null, deleted handles and GDI objects of other types before the
    // region is read.
    if (!UsableOut(out, sizeof(PntMask *)) || !region || GetObjectType(region) != OBJ_REGION)
        return PNT_ERR_INVALID_PARAMETER;
    RECT box;
    if (GetRgnBox(region, &box) == ERROR) return PNT_ERR_INVALID_PARAMETER;
    // An empty region is accepted and gives a mask of no width and no height at 0, 0.
    if (IsRectEmpty(&box)) box = {0, 0, 0, 0};
    SoftMask *m = SoftMask::New(box.left, box.top, box.right - box.left, box.bottom - box.top);
    if (!m) return PNT_ERR_FAILED;
    // Region rectangles are in the region's own coordinates, so m->left and m->top are subtracted
    // to index bits. With a box starting at 10, 20, the pixel 12, 21 lands at width + 2. Only
    // covered spans are written, so the rest depends on New supplying zeroed bits.
    const bool read = ForEachRegionRect(region, [&](const RECT &r) {
        for (LONG y = r.top; y < r.bottom; ++y)
            CoreFillMemory(m->bits + size_t(y - m->top) * m->width + (r.left - m->left), 255, DWORD(r.right - r.left));
    });
    if (!read) {
        SoftMask::Free(m);
        return PNT_ERR_FAILED;
    }
    return HandOut(m, out);
}

int MaskFromShape(VPaint *ctx, int kind, const POINT *points, int count, PntMask **out)
{
    if (!UsableOut(out, sizeof(PntMask *)) || kind < PNT_MASK_SHAPE_LINE || kind > PNT_MASK_SHAPE_BEZIER)
        return PNT_ERR_INVALID_PARAMETER;
    const int least = kind == PNT_MASK_SHAPE_POLYGON ? 3 : kind == PNT_MASK_SHAPE_BEZIER ? 4 : 2;
    // A Bezier needs one start point and three more for each segment, so 4, 7 or 10 points pass
    // and 5 does not. Kinds below the polygon take exactly two points. The upper limit also keeps
    // the byte count in the next check from overflowing.
    if (count < least || count > 1 << 20 || (kind == PNT_MASK_SHAPE_BEZIER && (count - 1) % 3 != 0) ||
        (kind < PNT_MASK_SHAPE_POLYGON && count != 2))
        return PNT_ERR_INVALID_PARAMETER;
    if (!IsReadable(points, DWORD(count) * sizeof(POINT))) return PNT_ERR_INVALID_PARAMETER;
    for (int i = 0; i < count; ++i)
        if (!InGdiSpace(points[i].x) || !InGdiSpace(points[i].y)) return PNT_ERR_INVALID_PARAMETER;
    // Indexed directly by kind, so the order must match the PNT_MASK_SHAPE constants, with the
    // line at 0.
    static const SmoothKind kinds[] = {SmoothKind::Line,    SmoothKind::Rectangle, SmoothKind::RoundRect,
                                       SmoothKind::Ellipse, SmoothKind::Polygon,   SmoothKind::Bezier};
    SmoothFigure f = {kinds[kind], {0, 0, 0, 0}, points, count};
    if (kind < PNT_MASK_SHAPE_POLYGON) {
        f.rect = {points[0].x, points[0].y, points[1].x, points[1].y};
        // A line keeps its points in the given order. Sorting the corners of a line from 0, 10 to
        // 10, 0 would turn it into the other diagonal, from 0, 0 to 10, 10.
        if (kind != PNT_MASK_SHAPE_LINE) NormaliseRect(&f.rect);
    }
    const PntShapeProps props = ctx->shape->EffectiveProps();
    coverage::Area area;
    coverage::Rule rule;
    bool simple;
    if (!SmoothOutlines(area, f, props, &rule, &simple)) return PNT_ERR_FAILED;
    int l, t, r, b;
    if (!area.Bounds(&l, &t, &r, &b)) return PNT_ERR_INVALID_PARAMETER;
    // Bounds gives the last pixel inside, so one is added to make the right and bottom edges
    // exclusive.
    ++r, ++b;
    // The product is taken in 64 bits, so a huge shape can't wrap round and slip under the limit.
    // 16384 by 16384 is the largest square that passes.
    if ((long long)(r - l) * (b - t) > (1LL << 28)) return PNT_ERR_INVALID_PARAMETER;
    SoftMask *m = SoftMask::New(l, t, r - l, b - t);
    if (!m) return PNT_ERR_FAILED;
    if (!RasteriseShape(area, rule, simple, l, t, m->width, m->height, m->bits, nullptr)) {
        SoftMask::Free(m);
        return PNT_ERR_FAILED;
    }
    return HandOut(m, out);
}

namespace {

// How far colour c (with alpha, 255 for a picture without) lies beyond the
// tolerances of the opaque reference, in the farthest channel: a pixel of
// alpha 0 has no colour, and alpha counts as a fourth channel that may lie
// up to alphaTolerance below 255.
int Beyond(COLORREF c, int alpha, COLORREF color, DWORD up, DWORD down, DWORD alphaTolerance)
{
    const int floor = 255 - int(alphaTolerance);
    int beyond = alpha < floor ? floor - alpha : 0;
    if (!alpha) return beyond;
    for (int ch = 0; ch < 3; ++ch) {
        const int v = (c >> (8 * ch)) & 0xFF, ref = (color >> (8 * ch)) & 0xFF;
        const int lo = ref - int((down >> (8 * ch)) & 0xFF), hi = ref + int((up >> (8 * ch)) & 0xFF);
        const int d = v < lo ? lo - v : v > hi ? v - hi : 0;
        if (d > beyond) beyond = d;
    }
    return beyond;
}

} // namespace

int MaskFromColor(VPaint *ctx, HDC hdc, COLORREF color, int softness, PntMask **out)
{
    if (!UsableOut(out, sizeof(PntMask *)) || softness < 0 || softness > 255) return PNT_ERR_INVALID_PARAMETER;
    // With a palette set, the reference becomes its nearest entry before any pixel is compared.
    if (ctx->palette) color = NearestPaletteColor(ctx->palette, color);
    const PaintTarget t = ctx->Target(hdc);
    if (!t.Exists()) return PNT_SUCCESS;
    const RECT a = t.area;
    const int w = a.right - a.left, h = a.bottom - a.top;
    if (w <= 0 || h <= 0) return PNT_ERR_INVALID_PARAMETER;
    // A premultiplied target is read by its rows (a copy would lose its
    // alpha), its straight colours compared.
    PixelRows rows;
    // Rows are opened only for a premultiplied bitmap target. If opening fails, the copy below is
    // used and every pixel counts as opaque.
    const bool premultiplied = t.OnBitmap() && ctx->Premultiplied() && rows.Open(ctx->bitmap);
    Dib pixels = {};
    if (!premultiplied) {
        if (!Dib::Create(&pixels, ctx, w, h, nullptr, nullptr)) return PNT_ERR_FAILED;
        Dib::CopyFromDC(&pixels, t.dc, 0, 0, w, h, a.left, a.top, w, h);
    }
    SoftMask *m = SoftMask::New(a.left, a.top, w, h);
    if (!m) {
        if (!premultiplied) Dib::Free(&pixels);
        return PNT_ERR_FAILED;
    }
    const COLORREF up = ctx->region->upperTolerance, down = ctx->region->lowerTolerance;
    // A tolerance of 255 puts the floor at 0, so alpha has no say for a copied picture.
    const DWORD alphaTolerance = premultiplied ? ctx->region->alphaTolerance : 255;
    const int k = softness + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = 0;
            int alpha = 255;
            if (premultiplied) {
                // Rows are addressed in target coordinates, hence the area's origin is added,
                // while the copy below starts at 0, 0.
                const BYTE *p = rows.Row(a.top + y) + size_t(a.left + x) * 4;
                c = StraightColorAt(p);
                alpha = p[3];
            } else {
                Dib::GetPixel(&pixels, y, x, &c);
            }
            const int beyond = Beyond(c, alpha, color, up, down, alphaTolerance);
            // Coverage falls in even steps from 255 to 0 at k, and k / 2 rounds to nearest.
            // Softness 3 gives k = 4 and the values 255, 191, 128, 64, then 0. Softness 0 gives a
            // hard mask of 255 or 0.
            m->bits[size_t(y) * w + x] = BYTE(beyond >= k ? 0 : (255 * (k - beyond) + k / 2) / k);
        }
    if (!premultiplied) Dib::Free(&pixels);
    return HandOut(m, out);
}

int MaskCombine(PntMask *handle, const PntMask *otherHandle, int op)
{
    SoftMask *m = LiveMask(handle);
    const SoftMask *o = LiveMask(otherHandle);
    if (!m || !o || op < PNT_MASK_ADD || op > PNT_MASK_INTERSECT) return PNT_ERR_INVALID_PARAMETER;
    RECT box = {m->left, m->top, m->left + m->width, m->top + m->height};
    // Only adding can cover pixels outside the first mask, so only then does the box grow.
    // Subtracting and intersecting never raise a value and keep the first mask's box.
    if (op == PNT_MASK_ADD) {
        const RECT other = {o->left, o->top, o->left + o->width, o->top + o->height};
        if (IsRectEmpty(&box)) box = other;
        else if (!IsRectEmpty(&other)) UnionRect(&box, &box, &other);
    }
    SoftMask *n = SoftMask::New(box.left, box.top, box.right - box.left, box.bottom - box.top);
    if (!n) return PNT_ERR_FAILED;
    // The result is built in a separate mask, so both sources stay intact while they are read,
    // even if the two handles are the same, and a failed allocation leaves the host's mask as it
    // was.
    for (int y = 0; y < n->height; ++y)
        for (int x = 0; x < n->width; ++x) {
            const int a = m->At(n->left + x, n->top + y), b = o->At(n->left + x, n->top + y);
            int v;
            switch (op) {
            case PNT_MASK_ADD: v = a > b ? a : b; break;
            // Subtracting takes the lesser of a and the inverse of b: 200 less a mask value of 100
            // gives 155, and a full 255 in b always gives 0.
            case PNT_MASK_SUBTRACT: v = a < 255 - b ? a : 255 - b; break;
            default: v = a < b ? a : b; break;
            }
            n->bits[size_t(y) * n->width + x] = BYTE(v);
        }
    // The handle stays the host's: the new pixels move into it.
    CoreFreeMemory(m->bits, ZAR_HERE);
    *m = *n;
    // Both structs point to the same pixels after the assignment, so n must let go of them before
    // it is freed.
    n->bits = nullptr;
    SoftMask::Free(n);
    return PNT_SUCCESS;
}

int MaskToRegion(const PntMask *handle, int threshold, HRGN *region)
{
    const SoftMask *m = LiveMask(handle);
    if (!m || threshold < 1 || threshold > 255 || !UsableOut(region, sizeof(HRGN))) return PNT_ERR_INVALID_PARAMETER;
    // The mask's origin goes along, so the region lies where the mask does. The mask is left
    // unchanged, and the new region becomes the host's.
    HRGN r = RegionOfCoverage(m->bits, m->width, m->height, threshold, m->left, m->top);
    if (!r) return PNT_ERR_FAILED;
    *region = r;
    return PNT_SUCCESS;
}

int MaskFree(PntMask *handle)
{
    if (!handle) return PNT_SUCCESS;
    SoftMask *m = LiveMask(handle);
    // The mask leaves the register before its memory goes, so a handle still listed as live never
    // points to freed memory.
    if (!m || !UnregisterMask(m)) return PNT_ERR_INVALID_PARAMETER;
    SoftMask::Free(m);
    return PNT_SUCCESS;
}

// Null removes the clip. Otherwise the context owns its own copy, so the host may change or free
// its mask afterwards without affecting the clip.
int VPaint::SetClipMask(const PntMask *handle)
{
    if (!handle) {
        SoftMask::Free(clipMask);
        clipMask = nullptr;
        return PNT_SUCCESS;
    }
    const SoftMask *m = LiveMask(handle);
    if (!m) return PNT_ERR_INVALID_PARAMETER;
    SoftMask *copy = SoftMask::Copy(*m);
    if (!copy) return PNT_ERR_FAILED;
    // The old clip is freed only once the copy exists, so a failure leaves the previous clip in
    // force.
    SoftMask::Free(clipMask);
    clipMask = copy;
    return PNT_SUCCESS;
}

// Needs a clip mask to be set, as clipMask is used unchecked. Weights are sampled for a block the
// size of result placed at x, y, and result is then blended into before by them, so before holds
// the outcome. False means that sampling or blending failed.
bool VPaint::ThroughClipMask(Dib *before, const Dib *result, LONG x, LONG y) const
{
    BYTE *weights = clipMask->Sample(x, y, Dib::Width(result), Dib::Height(result));
    if (!weights) return false;
    const bool blended = Dib::BlendFromWeighted(before, result, 255, weights, nullptr) == 1;
    CoreFreeMemory(weights, ZAR_HERE);
    return blended;
}
