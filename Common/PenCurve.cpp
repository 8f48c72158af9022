// PenCurve: unpacking the record's bytes and evaluating the polyline.
#include "PenCurve.h"

// Only the x bytes of the first count points are checked; equal neighbours pass and make a step in
// the curve.
bool PenCurve::Valid(uint32_t head, const uint32_t points[4])
{
    const int input = int(head & 0xFF), count = int((head >> 8) & 0xFF);
    if ((head >> 16) != 0 || input > kPenInputTilt || count > kMaxPoints) return false;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        const int x = int((points[i / 2] >> (16 * (i % 2))) & 0xFF);
        if (x < last) return false;
        last = x;
    }
    return true;
}

bool PenCurve::Unpack(uint32_t head, const uint32_t points[4])
{
    if (!Valid(head, points)) return false;
    input = int(head & 0xFF);
    count = int((head >> 8) & 0xFF);
    for (int i = 0; i < kMaxPoints; ++i) {
        // Two points share a word, the even one in the low half: point 3 is the upper half of
        // points[1].
        const uint32_t pair = points[i / 2] >> (16 * (i % 2));
        x[i] = uint8_t(pair & 0xFF);
        y[i] = uint8_t((pair >> 8) & 0xFF);
    }
    return true;
}

double PenCurve::At(double t) const
{
    if (input == kPenInputNone || count == 0) return 1.0;
    const double v = t * 255.0;
    if (!(v > x[0])) return y[0] / 255.0; // also NaN
    for (int i = 1; i < count; ++i) {
        // Where points share an x, v equal to it takes the first one's y, and v just above starts
        // from the last one's.
        if (v <= x[i]) {
            const double span = double(x[i]) - x[i - 1];
            if (span <= 0) return y[i] / 255.0;
            const double f = (v - x[i - 1]) / span;
            // Points (51, 0) and (153, 255) at t = 0.4: v = 102, f = 0.5, factor 0.5.
            return (y[i - 1] + f * (double(y[i]) - y[i - 1])) / 255.0;
        }
    }
    return y[count - 1] / 255.0;
}
