// Dib — the pixel work surface every tool renders through: a kernel bitmap
// with a device context on it and an optional palette used for colour
// mapping. A zeroed Dib is an empty surface; it is allocated when bit 0 of
// bitmap.flags is set. Width and height always mean the bitmap as displayed.
// Pixels are addressed (row, column), row 0 at the top.
//
// Colour mapping: with a palette, every colour written or read is replaced
// by the palette's nearest entry (its four bytes taken as the colour).
#ifndef ZAR_DIB_H
#define ZAR_DIB_H

#include "Zarcore.h"
#include "Zarpaint.h"

struct VPaint;
struct TextLayoutMemo;
class TextLayoutControl;

// The blend rule of every surface blend and of the fill's row writer, on
// two colours as the surfaces read them: equal RGB stays; opacity 0 keeps
// d; 255 takes s; otherwise per channel n = ((s - d) * a + d * 256) >> 8,
// that is (d * (256 - a) + s * a) / 256, low 8 bits kept. False when the
// pixel stays. (d 0, s 255, a 128: n = 128.)
inline int BlendChannel(int d, int s, int a) { return (((s - d) * a + d * 256) >> 8) & 0xFF; }
inline bool BlendColor(COLORREF d, COLORREF s, int a, COLORREF *out)
{
    if (((d ^ s) & 0x00FFFFFF) == 0 || a == 0) return false;
    if (a == 255) {
        *out = s;
        return true;
    }
    *out = RGB(BlendChannel(GetRValue(d), GetRValue(s), a), BlendChannel(GetGValue(d), GetGValue(s), a),
               BlendChannel(GetBValue(d), GetBValue(s), a));
    return true;
}

// Whether a bitmap record holds an image with pixels (a tool's private
// copy, a tile, a texture).
inline bool HasImage(const BitmapRecord &b)
{
    return (b.flags & CORE_BITMAP_ALLOCATED) && CoreDisplayedWidth(&b) > 0 && CoreDisplayedHeight(&b) > 0;
}

struct Dib {
    VPaint *owner;
    HPALETTE palette;    // referenced, never deleted here
    HDC dc;              // owned; stretch mode COLORONCOLOR
    BitmapRecord bitmap; // owned image

    static int Create(Dib *surface, VPaint *owner, int width, int height, HPALETTE palette,
                      const BitmapRecord *source);
    static void Free(Dib *surface);
    static int CopySurface(Dib *destination, const Dib *source);
    static int RecreateDC(Dib *surface);
    static int Width(const Dib *surface);
    static int Height(const Dib *surface);
    static int GetPixel(const Dib *surface, int row, int column, COLORREF *color);
    static int SetPixel(Dib *surface, int row, int column, COLORREF color);
    static int RealizePalette(Dib *surface);
    static int DrawToDC(Dib *surface, HDC destination, int sx, int sy, int sw, int sh, int dx, int dy,
                        int dw, int dh, HRGN clip);
    static int CopyFromDC(Dib *surface, HDC source, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                          int sh);
    static int FillColor(Dib *surface, int red, int green, int blue);
    // Paints region with colour as FillRgn with a solid brush of it does
    // (by rows where that is exact); 0 when not allocated, else 1.
    static int FillRegion(Dib *surface, HRGN region, COLORREF color);
    static int GradientFill(Dib *surface, const RECT *rect, DWORD style, COLORREF start, COLORREF end,
                            DWORD steps);
    static int TileBitmap(Dib *surface, const BitmapRecord *tile, int ox, int oy);
    static int TileBitmapMasked(Dib *surface, const BitmapRecord *tile, int ox, int oy);
    static int BlendFrom(Dib *destination, const Dib *source, int opacity);
    static int BlendFromInRegion(Dib *destination, const Dib *source, int opacity, HRGN region);
    static int BlendFromWeighted(Dib *destination, const Dib *source, int opacity, const BYTE *weights, HRGN region);
    // BlendFromInRegion into a copy of the target bitmap's pixels at (x, y)
    // that is then drawn back 1:1, done in the bitmap's own rows: the
    // region's pixels that lie in the bitmap. -1 (nothing done) unless both
    // are 24-bit without palettes, the bitmap is displayed as stored and
    // the opacity is 0 to 255; 0 when the region cannot be read (nothing
    // changed); else 1.
    static int BlendIntoBitmapInRegion(BitmapRecord *target, int x, int y, const Dib *source, int opacity,
                                       HRGN region);

    // Shape builders (DibShapes.cpp): paint one shape with its interior and
    // border on the surface, in surface coordinates, and return the region
    // it covers (tracked, the caller's), or null.
    static HRGN DrawLineShape(Dib *surface, const PntShapeProps *props, int x1, int y1, int x2, int y2);
    static HRGN DrawRectShape(Dib *surface, const PntShapeProps *props, int left, int top, int right, int bottom);
    static HRGN DrawRoundRectShape(Dib *surface, const PntShapeProps *props, int left, int top, int right,
                                   int bottom);
    static HRGN DrawEllipseShape(Dib *surface, const PntShapeProps *props, int left, int top, int right,
                                 int bottom);
    // onSurface: border figures that cannot reach the surface are left out,
    // so the region is exact on the surface only (what a caller blends).
    static HRGN DrawPolygonShape(Dib *surface, const PntShapeProps *props, const POINT *points, int count,
                                 bool onSurface = false);
    static HRGN DrawBezierShape(Dib *surface, const PntShapeProps *props, const POINT *points, int count,
                                bool onSurface = false);
    // Text renderer (DibText.cpp): the text of props drawn white on black,
    // its face and outline painted; the painted region (the caller's), or
    // null, with *failed set when that is because something could not be
    // made (the surface's image, the layout window, a font, memory).
    // With coverage (antialiased text), *coverage gets the text's coverage
    // of each surface pixel (tracked, the caller's) and the region is its
    // non-zero pixels.
    // With memo, a layout equal to the one it holds is taken from it, and
    // one made by the control is kept in it; with control, the layout is
    // made with that kept control, else with a window of the call's own.
    static HRGN RenderText(Dib *surface, const PntTextProps *props, bool *failed = nullptr, BYTE **coverage = nullptr,
                           TextLayoutMemo *memo = nullptr, TextLayoutControl *control = nullptr);
    // The renderer's reference path: every character drawn by a TextOutW of
    // its own (tests compare it with the runs drawn by default).
    static bool textOneByOne;
    // The renderer's reference regions and paints: GDI's region operations
    // and brushes for every text (tests compare them with the masks used
    // where they give the same).
    static bool textRegionsByGdi;

    bool IsAllocated() const { return (bitmap.flags & CORE_BITMAP_ALLOCATED) != 0; }
    // Maps a colour through the surface palette (unchanged without one).
    COLORREF MapColor(COLORREF color) const;
};

#endif
