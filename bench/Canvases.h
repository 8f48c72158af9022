// The canvases the fill and region figures run on, drawn the same way by
// the wine programs and by the native OpenCV peer (bench/opencv), so both
// search exactly the same pixels. Plain C++: no Windows header.
//
//   uniform  every pixel white; seed at the centre. One run per row: the
//            search is a read of the canvas and the paint a write of it.
//   maze     a binary-tree maze: cells of 3 x 3 white pixels on a 4-pixel
//            pitch, black walls 1 pixel wide; every cell opens either up or
//            left (chosen by the generator; the top row always opens left,
//            the left column always up), so the white pixels form one
//            connected, irregular area with a run per cell in most rows and
//            long vertical corridors. Seed (1, 1), the top-left cell.
//   noise    grey noise: every pixel's three channels one value drawn evenly
//            from 100..160, the seed (the centre) set to 130. With the
//            tolerance of 20 the pixels 110..150 (about 67 %, above the
//            4-connected percolation threshold of 59 %) match: one large
//            area full of holes and short runs.
// The fills paint red (0, 0, 255 as B, G, R bytes) with both tolerances 20
// on every channel.
//
// Rows are 24-bit, B, G, R bytes per pixel, top-down, `stride` bytes apart.
#ifndef ZAR_BENCH_CANVASES_H
#define ZAR_BENCH_CANVASES_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace canvas {

enum Kind { kUniform, kMaze, kNoise };
const Kind kKinds[] = {kUniform, kMaze, kNoise};
const int kSizes[] = {512, 1024, 2048, 4096};
const int kTolerance = 20;
const uint8_t kPaint[3] = {0, 0, 255}; // B, G, R

inline const char *Name(Kind k)
{
    return k == kUniform ? "uniform" : k == kMaze ? "maze" : "noise";
}

inline bool Parse(const char *name, Kind *k)
{
    for (Kind c : kKinds)
        if (strcmp(name, Name(c)) == 0) {
            *k = c;
            return true;
        }
    return false;
}

// xorshift32: the same numbers on every compiler.
struct Random {
    uint32_t s;
    explicit Random(uint32_t seed) : s(seed) {}
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

inline void Seed(Kind k, int size, int *x, int *y)
{
    *x = *y = k == kMaze ? 1 : size / 2;
}

inline void Render(Kind k, int size, uint8_t *bits, int stride)
{
    Random rng(0x2545F491u + uint32_t(size));
    for (int y = 0; y < size; ++y) {
        uint8_t *row = bits + ptrdiff_t(y) * stride;
        if (k == kUniform) {
            memset(row, 255, size_t(size) * 3);
        } else if (k == kNoise) {
            for (int x = 0; x < size; ++x) memset(row + 3 * x, int(100 + rng.Next() % 61), 3);
        } else {
            memset(row, 0, size_t(size) * 3);
        }
    }
    if (k == kNoise) {
        int sx, sy;
        Seed(k, size, &sx, &sy);
        memset(bits + ptrdiff_t(sy) * stride + 3 * sx, 130, 3);
    }
    if (k != kMaze) return;
    const int pitch = 4, corridor = 3, cells = (size - 1) / pitch;
    auto white = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y) memset(bits + ptrdiff_t(y) * stride + 3 * x0, 255, size_t(w) * 3);
    };
    for (int cy = 0; cy < cells; ++cy)
        for (int cx = 0; cx < cells; ++cx) {
            const int x = 1 + cx * pitch, y = 1 + cy * pitch;
            white(x, y, corridor, corridor);
            bool up = cx == 0 ? true : cy == 0 ? false : (rng.Next() >> 16) & 1;
            if (cx == 0 && cy == 0) continue;
            if (up) white(x, y - 1, corridor, 1);
            else white(x - 1, y, 1, corridor);
        }
}

// FNV-1a of the rows: both programs print it, so a reader sees they
// painted the same pixels.
inline uint32_t Hash(const uint8_t *bits, int size, int stride)
{
    uint32_t h = 2166136261u;
    for (int y = 0; y < size; ++y) {
        const uint8_t *row = bits + ptrdiff_t(y) * stride;
        for (int i = 0; i < size * 3; ++i) h = (h ^ row[i]) * 16777619u;
    }
    return h;
}

} // namespace canvas

#endif
