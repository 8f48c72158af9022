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

// Four at once with SSE2: the same steps, lane by lane.
#include <emmintrin.h>

inline __m128 PenExp4(__m128 x)
{
    const __m128 zero = _mm_setzero_ps();
    x = _mm_max_ps(_mm_min_ps(x, zero), _mm_set1_ps(-87.0f));
    const __m128 t = _mm_mul_ps(x, _mm_set1_ps(1.44269504f));
    __m128i n = _mm_cvttps_epi32(t); // toward zero, so n >= t
    __m128 nf = _mm_cvtepi32_ps(n);
    const __m128 over = _mm_cmpgt_ps(nf, t);
    n = _mm_add_epi32(n, _mm_castps_si128(over)); // -1 where over
    nf = _mm_cvtepi32_ps(n);
    const __m128 f = _mm_sub_ps(t, nf);
    __m128 p = _mm_set1_ps(1.5252733e-5f);
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.5403530e-4f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.3333558e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(9.6181291e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(5.5504109e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(2.4022651e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(6.9314718e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f));
    const __m128i bits = _mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(p, _mm_castsi128_ps(bits));
}

// Eight at once with AVX2, for callers built for it: PenExp4's steps.
#include <immintrin.h>

__attribute__((target("avx2"))) inline __m256 PenExp8(__m256 x)
{
    const __m256 zero = _mm256_setzero_ps();
    x = _mm256_max_ps(_mm256_min_ps(x, zero), _mm256_set1_ps(-87.0f));
    const __m256 t = _mm256_mul_ps(x, _mm256_set1_ps(1.44269504f));
    __m256i n = _mm256_cvttps_epi32(t);
    const __m256 over = _mm256_cmp_ps(_mm256_cvtepi32_ps(n), t, _CMP_GT_OS);
    n = _mm256_add_epi32(n, _mm256_castps_si256(over));
    const __m256 f = _mm256_sub_ps(t, _mm256_cvtepi32_ps(n));
    __m256 p = _mm256_set1_ps(1.5252733e-5f);
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(1.5403530e-4f));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(1.3333558e-3f));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(9.6181291e-3f));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(5.5504109e-2f));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(2.4022651e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(6.9314718e-1f));
    p = _mm256_add_ps(_mm256_mul_ps(p, f), _mm256_set1_ps(1.0f));
    const __m256i bits = _mm256_slli_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(bits));
}

// floor and ceil to int for values well inside the int range, without the
// runtime's calls.
inline int PenFloor(double v)
{
    const int i = int(v);
    return i - (double(i) > v);
}
inline int PenCeil(double v)
{
    const int i = int(v);
    return i + (double(i) < v);
}

#endif
