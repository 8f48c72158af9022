// PenCurve — a piecewise-linear map from a pen input (0..1) to a factor
// (0..1), through up to eight points given as bytes: x / 255 the input,
// y / 255 the factor. Before the first point and after the last the curve
// is flat; no points is the factor 1 everywhere. Pure arithmetic (no Win32),
// so that it can be fuzzed natively.
#ifndef ZAR_PEN_CURVE_H
#define ZAR_PEN_CURVE_H

#include <stdint.h>

struct PenCurve {
    static const int kMaxPoints = 8;
    int input = 0; // which pen input drives it (PenInput below); 0 none
    int count = 0;
    uint8_t x[kMaxPoints] = {}, y[kMaxPoints] = {};

    // The curve packed as the brush record holds it: head = input | count
    // << 8, points[i] = x0 | y0 << 8 | x1 << 16 | y1 << 24 for points 2i and
    // 2i + 1. False (curve unchanged) when the input or count is out of
    // range or the x values decrease.
    bool Unpack(uint32_t head, const uint32_t points[4]);
    static bool Valid(uint32_t head, const uint32_t points[4]);
    double At(double t) const;
};

// The inputs a curve may read.
enum PenInput { kPenInputNone = 0, kPenInputPressure = 1, kPenInputSpeed = 2, kPenInputTilt = 3 };

#endif
