// Line — the dash tracer of shape borders. It walks straight lines and
// cubic Bezier segments through a dash pattern and records each dash as a
// sub-path of the device context it is given (MoveToEx / LineTo /
// PolyBezierTo inside an open path), so that the border can be widened and
// turned into a region afterwards. Line.cpp holds the tracer and the dash
// patterns, DashTrace.h the walk itself, DibCurve.cpp the curve routines
// (Bezier.h).
//
// Invariant: as DashTrace's, except that count may be 0 (pattern null, a
// solid line); SetPattern raises entries below 1 pixel to 1. The pattern
// state carries over from one LineTo or BezierTo to the next until MoveTo
// restarts it.
#ifndef ZAR_LINE_H
#define ZAR_LINE_H

#include <windows.h>

#include "DashTrace.h"

struct Line : DashTrace {
    // Optional: called when a dash is about to begin after a whole gap, the
    // moment inside a trace when the path holds only whole sub-paths and the
    // next one starts at the current point, a gap away from the last (a
    // border closes its path there in bounded batches).
    void (*dashBegins)(void *context, HDC dc) = nullptr;
    void *dashContext = nullptr;
    // Optional, for figures of one straight line, where every dash is one
    // segment: LineTo hands each dash over by its two ends (from, to)
    // instead of drawing it into the path. dashX, dashY: where the open
    // dash began.
    void (*dashSink)(void *context, POINT from, POINT to) = nullptr;
    int dashX = 0;
    int dashY = 0;
    // Pieces put into the path that stay on the point they start from (a
    // LineTo to it, a PolyBezierTo whose three points are it), counted from
    // construction: only they can make a figure of one point.
    DWORD pointPieces = 0;

    Line();
    ~Line();
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    void SetPattern(const int *entries, DWORD entryCount);
    void MoveTo(int x, int y, HDC dc);
    void LineTo(int x, int y, HDC dc);
    void BezierTo(POINT c1, POINT c2, POINT end, HDC dc);

private:
    struct PathOut;
    void EndDash(HDC dc);
    void BeginDash(HDC dc);
    // The path's calls, keeping where the last one left the current point.
    void PathMove(HDC dc, int x, int y);
    void PathLine(HDC dc, int x, int y);
    void PathBezier(HDC dc, const POINT three[3]);
    int pathX_ = 0, pathY_ = 0;
};

// The dash pattern of border style `style` for border width `width`:
// entries written to out (at most 8), their number returned (0 = solid).
int BuildDashPattern(int *out, int width, DWORD style);
// The 13 points of four cubic segments approximating the ellipse inscribed
// in (l, t, r, b), starting at the middle of the left side.
void EllipseBezierPoints(int l, int t, int r, int b, POINT out[13]);

#endif
