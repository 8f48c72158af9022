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
// so that no band is missed when there are more steps than pixels. False
// when GDI refused a band (a DC that is no DC, for one).
bool FillLinear(HDC dc, const RECT &r, const Ramp &ramp, bool vertical, bool reversed)
{
    long long length = vertical ? r.bottom - r.top : r.right - r.left;
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DC_BRUSH));
    COLORREF oldColour = GetDCBrushColor(dc);
    long long p = 0;
    bool ok = true;
    while (p < length && ok) {
        unsigned long long b = ramp.BandAt(reversed ? length - 1 - p : p, length);
        long long q = p + 1;
        while (q < length && ramp.BandAt(reversed ? length - 1 - q : q, length) == b) ++q;
        SetDCBrushColor(dc, ramp.Band(b));
        if (vertical)
            ok = PatBlt(dc, r.left, int(r.top + p), r.right - r.left, int(q - p), PATCOPY) != FALSE;
        else
            ok = PatBlt(dc, int(r.left + p), r.top, int(q - p), r.bottom - r.top, PATCOPY) != FALSE;
        p = q;
    }
    SetDCBrushColor(dc, oldColour);
    if (previous) SelectObject(dc, previous);
    return ok;
}

// Position t of the pixels of a w × h rectangle for the non-linear styles.
struct Geometry {
    int w, h;
    double cx, cy, invDiagonal, invRim, invCx, invCy;
    Geometry(int width, int height) : w(width), h(height)
    {
        cx = (w - 1) / 2.0;
        cy = (h - 1) / 2.0;
        invDiagonal = w + h > 2 ? 1.0 / (w + h - 2) : 0;
        double rim = std::sqrt(cx * cx + cy * cy);
        invRim = rim > 0 ? 1 / rim : 0;
        invCx = cx > 0 ? 1 / cx : 0;
        invCy = cy > 0 ? 1 / cy : 0;
    }
    template <int Shape> double At(int x, int y) const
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

template <int Shape>
void RenderRows(const Geometry &g, const Ramp &ramp, const DWORD *colours, bool reversed, int top, int rows,
                DWORD *out)
{
    for (int j = 0; j < rows; ++j, out += g.w)
        for (int x = 0; x < g.w; ++x) {
            double t = g.At<Shape>(x, top + j);
            out[x] = colours[ramp.BandOf(reversed ? 1 - t : t)];
        }
}

bool FillShaped(HDC dc, const RECT &r, const Ramp &ramp, int shape, bool reversed)
{
    Geometry g(r.right - r.left, r.bottom - r.top);
    int rows = StripBytes / 4 / g.w;
    if (rows < 1) rows = 1;
    if (rows > g.h) rows = g.h;
    auto *strip = static_cast<DWORD *>(CoreAllocMemory(DWORD(g.w) * rows, 4, ZAR_HERE));
    if (!strip) return false;
    // Colours of the bands, as DIB pixels (B, G, R, 0).
    DWORD bands = ramp.n <= 1 ? 1 : ramp.n;
    auto *colours = static_cast<DWORD *>(CoreAllocMemory(bands, 4, ZAR_HERE));
    if (!colours) {
        CoreFreeMemory(strip, ZAR_HERE);
        return false;
    }
    for (DWORD b = 0; b < bands; ++b) {
        COLORREF c = ramp.Band(b);
        colours[b] = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = g.w;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bool ok = true;
    for (int top = 0; top < g.h && ok; top += rows) {
        int n = g.h - top < rows ? g.h - top : rows;
        switch (shape) {
        case 0: RenderRows<0>(g, ramp, colours, reversed, top, n, strip); break;
        case 1: RenderRows<1>(g, ramp, colours, reversed, top, n, strip); break;
        case 2: RenderRows<2>(g, ramp, colours, reversed, top, n, strip); break;
        default: RenderRows<3>(g, ramp, colours, reversed, top, n, strip); break;
        }
        info.bmiHeader.biHeight = -n;  // top-down rows
        ok = StretchDIBits(dc, r.left, r.top + top, g.w, n, 0, 0, g.w, n, strip, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
    }
    CoreFreeMemory(colours, ZAR_HERE);
    CoreFreeMemory(strip, ZAR_HERE);
    return ok;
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
    switch (code / 2) {
    case 0:
        return FillLinear(dc, r, ramp, false, reversed) ? 1 : 0;
    case 1:
        return FillLinear(dc, r, ramp, true, reversed) ? 1 : 0;
    default:
        return FillShaped(dc, r, ramp, int(code / 2) - 2, reversed) ? 1 : 0;
    }
}
