// GlowGradientFill: gradients quantised into bands of equal colour.
//
// Every style maps a pixel to a position t in 0..1 (0 where the start colour
// lies); with n = steps the pixel takes band b = min(floor(t * n), n - 1) and
// band b has colour start + (end - start) * b / (n - 1) per channel, rounded
// to nearest. So the first band is exactly the start colour and the last
// exactly the end colour. Linear styles measure t between pixel centres
// (t = p / (L - 1) for pixel p of L along the axis) and paint each band as
// one rectangle with the DC brush; the others render strips of 32-bit rows
// and blit them 1:1, so any DC works, a DIB's memory DC included.
//
// Only the part of the rectangle inside the DC's clip box (its surface, cut
// by its clip region) is rendered, each pixel's t still measured over the
// whole rectangle: filling one pixel through a 2^30-wide gradient costs one
// pixel, and the pixels are those the whole rectangle would have there.
#include "Zarglow.h"

#include <cmath>
#include <utility>

namespace {

const DWORD MaxSteps = 65536;
const int StripBytes = 1 << 20;

struct Ramp {
    COLORREF start, end;
    DWORD n;
    COLORREF Band(unsigned long long b) const
    {
        if (n <= 1) return start;
        unsigned long long k = n - 1;
        auto mix = [&](int s, int e) { return int((s * (k - b) + e * b + k / 2) / k); };
        return RGB(mix(GetRValue(start), GetRValue(end)), mix(GetGValue(start), GetGValue(end)),
                   mix(GetBValue(start), GetBValue(end)));
    }
    // Band of pixel p of length pixels along a linear axis.
    unsigned long long BandAt(long long p, long long length) const
    {
        if (length <= 1 || n <= 1) return 0;
        unsigned long long b = (unsigned long long)p * n / (unsigned long long)(length - 1);
        return b >= n ? n - 1 : b;
    }
    DWORD BandOf(double t) const  // n <= MaxSteps, so the band fits an int
    {
        if (n <= 1 || !(t > 0)) return 0;
        double b = t * n;
        return b >= n ? n - 1 : DWORD(int(b));
    }
};

// Horizontal (vertical) bands as rectangles, pixel by pixel along the axis
// so that no band is missed when there are more steps than pixels; only the
// pixels of the visible part vis are walked and painted. False when GDI
// refused a band (a DC that is no DC, for one).
bool FillLinear(HDC dc, const RECT &r, const RECT &vis, const Ramp &ramp, bool vertical, bool reversed)
{
    const long long origin = vertical ? r.top : r.left;
    const long long length = (vertical ? (long long)r.bottom : (long long)r.right) - origin;
    const long long end = (vertical ? vis.bottom : vis.right) - origin;
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DC_BRUSH));
    COLORREF oldColor = GetDCBrushColor(dc);
    long long p = (vertical ? vis.top : vis.left) - origin;
    bool ok = true;
    while (p < end && ok) {
        unsigned long long b = ramp.BandAt(reversed ? length - 1 - p : p, length);
        long long q = p + 1;
        while (q < end && ramp.BandAt(reversed ? length - 1 - q : q, length) == b) ++q;
        SetDCBrushColor(dc, ramp.Band(b));
        if (vertical)
            ok = PatBlt(dc, vis.left, int(origin + p), vis.right - vis.left, int(q - p), PATCOPY) != FALSE;
        else
            ok = PatBlt(dc, int(origin + p), vis.top, int(q - p), vis.bottom - vis.top, PATCOPY) != FALSE;
        p = q;
    }
    SetDCBrushColor(dc, oldColor);
    if (previous) SelectObject(dc, previous);
    return ok;
}

// Position t of the pixels of a w × h rectangle for the non-linear styles;
// x and y count from the rectangle's top-left pixel.
struct Geometry {
    double w, h;
    double cx, cy, invDiagonal, invRim, invCx, invCy;
    Geometry(long long width, long long height) : w(double(width)), h(double(height))
    {
        cx = (w - 1) / 2.0;
        cy = (h - 1) / 2.0;
        invDiagonal = w + h > 2 ? 1.0 / (w + h - 2) : 0;
        double rim = std::sqrt(cx * cx + cy * cy);
        invRim = rim > 0 ? 1 / rim : 0;
        invCx = cx > 0 ? 1 / cx : 0;
        invCy = cy > 0 ? 1 / cy : 0;
    }
    template <int Shape> double At(double x, double y) const
    {
        switch (Shape) {
        case 0:  // diagonal, top-left to bottom-right
            return (x + y) * invDiagonal;
        case 1:  // rising diagonal, bottom-left to top-right
            return (x + (h - 1 - y)) * invDiagonal;
        case 2:  // radial, centre to corners
            return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) * invRim;
        default: {  // rectangular, centre to edges
            double tx = std::fabs(x - cx) * invCx, ty = std::fabs(y - cy) * invCy;
            return tx > ty ? tx : ty;
        }
        }
    }
};

// rows rows of columns pixels, the first at (x0, y0) of the rectangle.
template <int Shape>
void RenderRows(const Geometry &g, const Ramp &ramp, const DWORD *colors, bool reversed, long long x0,
                long long y0, int columns, int rows, DWORD *out)
{
    for (int j = 0; j < rows; ++j, out += columns)
        for (int i = 0; i < columns; ++i) {
            double t = g.At<Shape>(double(x0 + i), double(y0 + j));
            out[i] = colors[ramp.BandOf(reversed ? 1 - t : t)];
        }
}

bool FillShaped(HDC dc, const RECT &r, const RECT &vis, const Ramp &ramp, int shape, bool reversed)
{
    Geometry g((long long)r.right - r.left, (long long)r.bottom - r.top);
    const int w = vis.right - vis.left, h = vis.bottom - vis.top;
    const long long x0 = (long long)vis.left - r.left, y0 = (long long)vis.top - r.top;
    int rows = StripBytes / 4 / w;
    if (rows < 1) rows = 1;
    if (rows > h) rows = h;
    auto *strip = static_cast<DWORD *>(CoreAllocMemory(DWORD(w) * rows, 4, ZAR_HERE));
    if (!strip) return false;
    // Colours of the bands, as DIB pixels (B, G, R, 0).
    DWORD bands = ramp.n <= 1 ? 1 : ramp.n;
    auto *colors = static_cast<DWORD *>(CoreAllocMemory(bands, 4, ZAR_HERE));
    if (!colors) {
        CoreFreeMemory(strip, ZAR_HERE);
        return false;
    }
    for (DWORD b = 0; b < bands; ++b) {
        COLORREF c = ramp.Band(b);
        colors[b] = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bool ok = true;
    for (int top = 0; top < h && ok; top += rows) {
        int n = h - top < rows ? h - top : rows;
        switch (shape) {
        case 0: RenderRows<0>(g, ramp, colors, reversed, x0, y0 + top, w, n, strip); break;
        case 1: RenderRows<1>(g, ramp, colors, reversed, x0, y0 + top, w, n, strip); break;
        case 2: RenderRows<2>(g, ramp, colors, reversed, x0, y0 + top, w, n, strip); break;
        default: RenderRows<3>(g, ramp, colors, reversed, x0, y0 + top, w, n, strip); break;
        }
        info.bmiHeader.biHeight = -n;  // top-down rows
        ok = StretchDIBits(dc, vis.left, vis.top + top, w, n, 0, 0, w, n, strip, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
    }
    CoreFreeMemory(colors, ZAR_HERE);
    CoreFreeMemory(strip, ZAR_HERE);
    return ok;
}

// The part of r that reaches the DC's surface: r cut to the clip box. 1 with
// a part, 0 when nothing of r shows, -1 when the DC has no clip box (no DC).
int VisiblePart(HDC dc, const RECT &r, RECT *part)
{
    RECT box;
    int kind = GetClipBox(dc, &box);
    if (kind == ERROR) return -1;
    if (kind == NULLREGION) return 0;
    part->left = r.left > box.left ? r.left : box.left;
    part->top = r.top > box.top ? r.top : box.top;
    part->right = r.right < box.right ? r.right : box.right;
    part->bottom = r.bottom < box.bottom ? r.bottom : box.bottom;
    return part->left < part->right && part->top < part->bottom ? 1 : 0;
}

} // namespace

int WINAPI GlowGradientFill(HDC dc, const RECT *rect, DWORD style, COLORREF start, COLORREF end, DWORD steps)
{
    if (!dc || !rect || IsBadReadPtr(rect, sizeof(RECT))) return 0;
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left == r.right || r.top == r.bottom) return 1;
    Ramp ramp{start & 0xFFFFFF, end & 0xFFFFFF, steps > MaxSteps ? MaxSteps : steps};
    if (style < GLOW_GRADIENT_HORIZONTAL || style > GLOW_GRADIENT_RECTANGULAR_REVERSED)
        style = GLOW_GRADIENT_DEFAULT;
    DWORD code = style - GLOW_GRADIENT_HORIZONTAL;
    bool reversed = (code & 1) != 0;
    RECT vis;
    int shows = VisiblePart(dc, r, &vis);
    if (shows <= 0) return shows == 0 ? 1 : 0;
    switch (code / 2) {
    case 0:
        return FillLinear(dc, r, vis, ramp, false, reversed) ? 1 : 0;
    case 1:
        return FillLinear(dc, r, vis, ramp, true, reversed) ? 1 : 0;
    default:
        return FillShaped(dc, r, vis, ramp, int(code / 2) - 2, reversed) ? 1 : 0;
    }
}
