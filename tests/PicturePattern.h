// A picture whose every pixel differs from its neighbours in each channel,
// for tests of picture files and packings: a pixel out of place shows.
#ifndef ZAR_TEST_PICTURE_PATTERN_H
#define ZAR_TEST_PICTURE_PATTERN_H

#include "Image.h"

inline Picture PicturePattern(int w, int h)
{
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *px = p.Pixel(x, y);
            px[0] = static_cast<uint8_t>(x * 37 + y);
            px[1] = static_cast<uint8_t>(y * 11 + x);
            px[2] = static_cast<uint8_t>((x ^ y) * 13);
        }
    return p;
}

#endif
