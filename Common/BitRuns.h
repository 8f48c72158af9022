// BitRuns — the runs of set bits in a row of 32-bit words (bit x % 32 of
// word x / 32 is pixel x), as the colour searches keep their selections
// (ColorArea.h). No platform types, so that it also builds natively for
// fuzzing.
#ifndef ZAR_BITRUNS_H
#define ZAR_BITRUNS_H

#include <stdint.h>

// Calls run(x0, x1) for every maximal run [x0, x1) of set bits of row that
// lies within [from, to), in increasing x; runs are cut at from and to.
template <typename F> inline void ForEachRun(const uint32_t *row, int from, int to, F run)
{
    int x = from;
    while (x < to) {
        int i = x >> 5;
        uint32_t w = row[i] & (~0u << (x & 31));
        while (!w) {
            if ((++i << 5) >= to) return;
            w = row[i];
        }
        int a = (i << 5) + __builtin_ctz(w);
        if (a >= to) return;
        w = ~row[i] & (~0u << (a & 31));
        while (!w) {
            if ((++i << 5) >= to) break;
            w = ~row[i];
        }
        int b = w ? (i << 5) + __builtin_ctz(w) : to;
        if (b > to) b = to;
        run(a, b);
        x = b;
    }
}

#endif
