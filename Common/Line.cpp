// Line — the dash tracer on a device context's path, and the dash patterns
// of the border styles; the walk itself is DashTrace's.
//
// A trace is a series of sub-paths in the device context's open path: each
// dash is a MoveToEx followed by LineTo or PolyBezierTo calls; gaps add
// nothing but the MoveToEx that starts the next dash. Dash lengths are
// counted in pixels along the major axis on straight lines (a Bresenham
// walk) and in arc length on curves (BezierAdvance, DibCurve.cpp).
#include "Line.h"

#include <stdlib.h>

#include "Zarcore.h"

// Widths up to 2^29 keep 4w inside int32; callers stay far below (a border
// wider than GDI's coordinate space is refused before it is traced).
int BuildDashPattern(int *out, int width, DWORD style)
{
    if (style == 0) return 0;
    const int dash = 2 * width, gap = style >= 6 ? 4 * width : 2 * width;
    int count;
    switch (style) {
    case 1: case 6: count = 2; out[0] = dash; break;
    case 2: case 7: count = 2; out[0] = 1; break;
    case 3: case 8: count = 4; out[0] = dash; break;
    case 4: case 9: count = 6; out[0] = dash; break;
    default: count = 8; out[0] = dash; break;
    }
    // After the first entry: gaps at odd indices, 1-pixel dots between them.
    for (int i = 1; i < count; ++i) out[i] = (i & 1) ? gap : 1;
    return count;
}

namespace {

// Half of 4 (sqrt 2 - 1) / 3, the control distance of a quarter circle,
// applied to the full width: the control distance of the half axis.
const double kEllipseFactor = 0.2761423749154;

} // namespace

// P0 (l, cy), P1 (l, cy - ky), P2 (cx - kx, t), P3 (cx, t), P4 (cx + kx, t),
// P5 (r, cy - ky), P6 (r, cy), P7 (r, cy + ky), P8 (cx + kx, b), P9 (cx, b),
// P10 (cx - kx, b), P11 (l, cy + ky), P12 (l, cy). (0, 0, 100, 50) gives
// cx 50, cy 25, kx trunc(27.61) = 27, ky trunc(13.81) = 13.
void EllipseBezierPoints(int l, int t, int r, int b, POINT out[13])
{
    const LONG cx = LONG(((long long)l + r) / 2), cy = LONG(((long long)t + b) / 2);
    const long long w = (long long)r - l, h = (long long)b - t;
    const LONG kx = LONG(double(w < 0 ? -w : w) * kEllipseFactor);
    const LONG ky = LONG(double(h < 0 ? -h : h) * kEllipseFactor);
    const POINT points[13] = {{l, cy},      {l, cy - ky}, {cx - kx, t}, {cx, t},      {cx + kx, t},
                              {r, cy - ky}, {r, cy},      {r, cy + ky}, {cx + kx, b}, {cx, b},
                              {cx - kx, b}, {l, cy + ky}, {l, cy}};
    for (int i = 0; i < 13; ++i) out[i] = points[i];
}

Line::Line() { SetPattern(nullptr, 0); }

Line::~Line() { SetPattern(nullptr, 0); }

void Line::SetPattern(const int *entries, DWORD entryCount)
{
    if (pattern) {
        CoreUntrackObject(CORE_KIND_ARRAY, pattern, ZAR_HERE);
        free(pattern);
        pattern = nullptr;
    }
    count = 0;
    index = 0;
    if (entryCount == 0 || !entries) return;
    // Patterns have at most 8 entries; anything absurd stays solid.
    if (entryCount > 0x1000) return;
    pattern = static_cast<int *>(malloc(entryCount * sizeof(int)));
    if (!pattern) return; // no memory: the line stays solid
    CoreTrackObject(CORE_KIND_ARRAY, pattern, ZAR_HERE);
    // An entry below 1 pixel would never end on a curve (the walk cannot
    // advance by nothing), so it counts as 1; the border styles' own
    // patterns start at 1.
    for (DWORD i = 0; i < entryCount; ++i) pattern[i] = entries[i] > 0 ? entries[i] : 1;
    count = entryCount;
    remaining = pattern[0];
}

void Line::PathMove(HDC dc, int x, int y)
{
    MoveToEx(dc, x, y, nullptr);
    pathX_ = x;
    pathY_ = y;
}

void Line::PathLine(HDC dc, int x, int y)
{
    if (x == pathX_ && y == pathY_) ++pointPieces;
    ::LineTo(dc, x, y);
    pathX_ = x;
    pathY_ = y;
}

void Line::PathBezier(HDC dc, const POINT three[3])
{
    bool still = true;
    for (int i = 0; i < 3; ++i) still = still && three[i].x == pathX_ && three[i].y == pathY_;
    if (still) ++pointPieces;
    PolyBezierTo(dc, three, 3);
    pathX_ = three[2].x;
    pathY_ = three[2].y;
}

void Line::MoveTo(int x, int y, HDC dc)
{
    index = 0;
    if (count > 0) remaining = pattern[0];
    currentX = x;
    currentY = y;
    dashX = x;
    dashY = y;
    PathMove(dc, x, y);
}

// The dash that began at (dashX, dashY) ends at the current point.
void Line::EndDash(HDC dc)
{
    if (!dashSink) {
        PathLine(dc, currentX, currentY);
        return;
    }
    dashSink(dashContext, {dashX, dashY}, {currentX, currentY});
    dashX = currentX;
    dashY = currentY;
}

void Line::BeginDash(HDC dc)
{
    dashX = currentX;
    dashY = currentY;
    if (dashSink) return;
    if (dashBegins) dashBegins(dashContext, dc);
    PathMove(dc, currentX, currentY);
}

// Where the walk's events go: the device context's open path (or the
// dash sink and hook of a border).
struct Line::PathOut {
    Line &line;
    HDC dc;
    void DashEnds() { line.EndDash(dc); }
    void DashBegins() { line.BeginDash(dc); }
    void CurveGap(DashPoint p) { line.PathMove(dc, p.x, p.y); }
    void CurveDash(const DashPoint q[3])
    {
        const POINT points[3] = {{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}};
        line.PathBezier(dc, points);
    }
    void CurveDashBegins()
    {
        if (line.dashBegins) line.dashBegins(line.dashContext, dc);
    }
};

void Line::LineTo(int x, int y, HDC dc)
{
    if (count == 0) { // callers trace solid lines with the plain LineTo
        PathLine(dc, x, y);
        currentX = x;
        currentY = y;
        return;
    }
    PathOut out = {*this, dc};
    DashLineTo(x, y, out);
}

void Line::BezierTo(POINT c1, POINT c2, POINT end, HDC dc)
{
    if (count == 0) {
        const POINT points[3] = {c1, c2, end};
        PathBezier(dc, points);
        currentX = end.x;
        currentY = end.y;
        return;
    }
    PathOut out = {*this, dc};
    DashBezierTo({c1.x, c1.y}, {c2.x, c2.y}, {end.x, end.y}, out);
}
