// PenMath — e^x for the pen's per-pixel work, without the C library's
// exp (a call per pixel, and slow in some runtimes): 2^(x log2 e) split
// into a power of two, put straight into the exponent bits, and a degree-7
// polynomial of the fraction. Relative error below 1e-5 over [-87, 0]
// (a thousandth of a byte's step); below that it is 0. Pure arithmetic, fuzzed natively.
#ifndef ZAR_PEN_MATH_H
#define ZAR_PEN_MATH_H

#include <stdint.h>
#include <string.h>

// e^x for x <= 0 (larger x are taken as 0).
inline float PenExp(float x)
{
    if (!(x < 0)) return 1.0f;
    if (x < -87.0f) return 0.0f;
    const float t = x * 1.44269504f; // log2 e
    int n = int(t);                  // toward zero: n >= t
    if (float(n) > t) --n;
    const float f = t - float(n);    // 0 <= f < 1
    // 2^f on [0, 1).
    float p = 1.5252733e-5f;
    p = p * f + 1.5403530e-4f;
    p = p * f + 1.3333558e-3f;
    p = p * f + 9.6181291e-3f;
    p = p * f + 5.5504109e-2f;
    p = p * f + 2.4022651e-1f;
    p = p * f + 6.9314718e-1f;
    p = p * f + 1.0f;
    const uint32_t bits = uint32_t(n + 127) << 23;
    float scale;
    memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

#endif
