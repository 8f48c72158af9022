// Line — the dash tracer, and the dash patterns of the border styles.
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

void Line::MoveTo(int x, int y, HDC dc)
{
    index = 0;
    if (count > 0) remaining = pattern[0];
    currentX = x;
    currentY = y;
    dashX = x;
    dashY = y;
    MoveToEx(dc, x, y, nullptr);
}

// The dash that began at (dashX, dashY) ends at the current point.
void Line::EndDash(HDC dc)
{
    if (!dashSink) {
        ::LineTo(dc, currentX, currentY);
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
    MoveToEx(dc, currentX, currentY, nullptr);
}

// Bresenham walk along the major axis: error starts at N, loses m per step
// and gains N whenever the minor coordinate steps, so after N steps the
// minor coordinate has moved exactly m and the walk ends on (x, y).
void Line::LineTo(int x, int y, HDC dc)
{
    if (count == 0) { // callers trace solid lines with the plain LineTo
        ::LineTo(dc, x, y);
        currentX = x;
        currentY = y;
        return;
    }
    const long long dx = (long long)x - currentX, dy = (long long)y - currentY;
    const long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const long long n = xMajor ? adx : ady, m = xMajor ? ady : adx;
    const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    int &major = xMajor ? currentX : currentY;
    int &minor = xMajor ? currentY : currentX;
    const int majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
    long long error = n;
    for (long long i = 0; i < n; ++i) {
        error -= m;
        if (error <= 0) {
            minor += minorStep;
            error += n;
        }
        major += majorStep;
        if (--remaining != 0) continue;
        index = (index + 1) % count;
        remaining = pattern[index];
        if (index & 1) EndDash(dc); // a gap begins: the dash ends here
        else BeginDash(dc);
        if (i == n - 1) return;
    }
    if ((index & 1) == 0) EndDash(dc); // the walk has ended on (x, y)
}

namespace {

POINT Truncated(double x, double y) { return {LONG(x), LONG(y)}; }

} // namespace

// One pattern entry per round: advance along the rest of the curve by what
// is left of the entry, split there, emit the piece (a dash piece as a
// Bezier, a gap as a move), and go on with the next entry while the curve
// lasts.
void Line::BezierTo(POINT c1, POINT c2, POINT end, HDC dc)
{
    if (count == 0) {
        const POINT points[3] = {c1, c2, end};
        PolyBezierTo(dc, points, 3);
        currentX = end.x;
        currentY = end.y;
        return;
    }
    BezierCurve curve = {0, double(currentX), double(currentY), double(c1.x), double(c1.y),
                         double(c2.x), double(c2.y), double(end.x), double(end.y)};
    // Every entry is at least 1 pixel, so each round moves on along the
    // curve, and on the used-up curve (a point) the entry no longer ends.
    for (;;) {
        double t = BezierAdvance(remaining, &curve);
        BezierCurve piece;
        BezierSplitAt(t, &curve, &piece);
        const POINT q1 = Truncated(piece.p1x, piece.p1y), q2 = Truncated(piece.p2x, piece.p2y);
        const POINT q3 = Truncated(piece.p3x, piece.p3y);
        currentX = q3.x;
        currentY = q3.y;
        if (index & 1) {
            MoveToEx(dc, q3.x, q3.y, nullptr);
        } else {
            const POINT points[3] = {q1, q2, q3};
            PolyBezierTo(dc, points, 3);
        }
        if (remaining != 0) return;
        index = (index + 1) % count;
        remaining = pattern[index];
        // A dash begins at the current point (where the gap's move left it).
        if (!(index & 1) && dashBegins) dashBegins(dashContext, dc);
    }
}
