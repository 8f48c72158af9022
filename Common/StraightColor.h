// StraightColor — the straight colour of a premultiplied pixel (B, G, R, A
// with each colour byte at most A): each channel c * 255 / A rounded to the
// nearest integer, halves up, that is (255 c + floor(A / 2)) / A in integer
// division; held to 255 (a byte above its alpha is no premultiplied colour,
// and reads as full); 0 at A = 0, where the pixel has no colour. Worked
// values: (64, A 128) -> 128; (1, A 2) -> 128 (127.5 up); (100, A 255) -> 100.
// The one rule for the pick and the colour searches. No platform types, so
// that it also builds natively for fuzzing.
#ifndef ZAR_STRAIGHTCOLOR_H
#define ZAR_STRAIGHTCOLOR_H

#include <stdint.h>

inline int StraightChannel(int c, int a)
{
    if (a <= 0) return 0;
    const int s = (255 * c + a / 2) / a;
    return s > 255 ? 255 : s;
}

// The straight colour of the premultiplied pixel at p (memory order B, G,
// R, A) as 0x00BBGGRR (a COLORREF's layout).
inline uint32_t StraightColorAt(const uint8_t *p)
{
    const int a = p[3];
    return uint32_t(StraightChannel(p[2], a)) | uint32_t(StraightChannel(p[1], a)) << 8 |
           uint32_t(StraightChannel(p[0], a)) << 16;
}

#endif
