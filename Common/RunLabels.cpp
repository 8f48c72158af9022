// The run labelling of RunLabels.h.
#include "RunLabels.h"

#include <string.h>

int CountRuns(const uint32_t *row, int words)
{
    // A run starts at a set bit whose lower neighbour (the previous word's
    // top bit for bit 0) is clear.
    int n = 0;
    uint32_t carry = 0;
    for (int i = 0; i < words; ++i) {
        const uint32_t w = row[i];
        n += __builtin_popcount(w & ~((w << 1) | carry));
        carry = w >> 31;
    }
    return n;
}

int RowRuns(const uint32_t *row, int words, int *xs)
{
    int n = 0;
    bool open = false; // a run reaches the end of the previous word
    for (int i = 0; i < words; ++i) {
        uint32_t w = row[i];
        const int base = i << 5;
        if (open) {
            if (w == ~0u) continue;
            const int e = __builtin_ctz(~w);
            xs[2 * n + 1] = base + e;
            ++n;
            open = false;
            w &= ~0u << e;
        }
        while (w) {
            const int s = __builtin_ctz(w);
            xs[2 * n] = base + s;
            const uint32_t rest = ~w & (~0u << s);
            if (!rest) {
                open = true;
                break;
            }
            const int e = __builtin_ctz(rest);
            xs[2 * n + 1] = base + e;
            ++n;
            w &= ~0u << e;
        }
    }
    if (open) xs[2 * n + 1] = words << 5, ++n;
    return n;
}

template <bool fresh> uint32_t RunLabels::JoinRows(int y)
{
    // Every run of the rows' overlap lies in exactly one run of each row: the
    // run of a row holding pixel x is the row's first run plus the run starts
    // at or before x, less one. So the runs are counted word by word and never
    // listed, and a word where the rows share no pixel costs a few operations.
    const uint32_t *above = Row(y - 1), *row = Row(y);
    if (fresh && memcmp(above, row, size_t(words_) * 4) == 0) {
        // The same runs as the row above, each joined to its own: it takes
        // that run's parent, no further from the root.
        const uint32_t n = first_[y + 1] - first_[y], *from = parent_ + first_[y - 1];
        uint32_t *to = parent_ + first_[y];
        for (uint32_t k = 0; k < n; ++k) to[k] = from[k];
        return n;
    }
    uint32_t joined = 0, curBase = first_[y] - 1, prevBase = first_[y - 1] - 1;
    uint32_t carryCur = 0, carryPrev = 0, carryBoth = 0, last = ~0u;
    for (int i = 0; i < words_; ++i) {
        const uint32_t c = row[i], p = above[i], both = c & p;
        const uint32_t startsCur = c & ~((c << 1) | carryCur), startsPrev = p & ~((p << 1) | carryPrev);
        for (uint32_t m = both & ~((both << 1) | carryBoth); m; m &= m - 1) {
            const uint32_t upTo = m ^ (m - 1); // bits at and below the overlap's start
            const uint32_t a = curBase + uint32_t(__builtin_popcount(startsCur & upTo)),
                           b = prevBase + uint32_t(__builtin_popcount(startsPrev & upTo));
            if (fresh && a != last) {
                // The run's first overlap: it is still a root of its own,
                // above every run of the row above, and joins for sure.
                parent_[a] = Find(b);
                last = a;
                ++joined;
            } else {
                joined += Join(a, b);
            }
        }
        curBase += uint32_t(__builtin_popcount(startsCur));
        prevBase += uint32_t(__builtin_popcount(startsPrev));
        carryCur = c >> 31, carryPrev = p >> 31, carryBoth = both >> 31;
    }
    return joined;
}

uint32_t RunLabels::LabelBand(int y0, int y1)
{
    uint32_t joined = 0;
    for (uint32_t i = first_[y0]; i < first_[y1]; ++i) parent_[i] = i;
    for (int y = y0 + 1; y < y1; ++y) joined += JoinRows<true>(y);
    // Every root lies in the band and below its entries: one pass in index
    // order points each entry at its root.
    for (uint32_t i = first_[y0]; i < first_[y1]; ++i) parent_[i] = parent_[parent_[i]];
    return joined;
}

uint32_t RunLabels::JoinAt(int y)
{
    return JoinRows<false>(y);
}

uint32_t RunLabels::RunAt(int x, int y) const
{
    // The runs that start at or before x, less one.
    const uint32_t *row = Row(y);
    const int i = x >> 5;
    int n = i ? CountRuns(row, i) : 0;
    // Starts in word i at or below bit x, with the carry of word i - 1.
    const uint32_t w = row[i], carry = i ? row[i - 1] >> 31 : 0;
    n += __builtin_popcount(w & ~((w << 1) | carry) & (~0u >> (31 - (x & 31))));
    return first_[y] + uint32_t(n - 1);
}

void RunLabels::KeepOnly(uint32_t root, int y0, int y1, int *scratch, int box[4])
{
    for (int y = y0; y < y1; ++y) {
        uint32_t *row = Row(y);
        const int n = RowRuns(row, words_, scratch);
        const uint32_t base = first_[y];
        bool any = false;
        for (int k = 0; k < n; ++k) {
            const int a = scratch[2 * k], b = scratch[2 * k + 1];
            if (RootOf(base + k) == root) {
                if (a < box[0]) box[0] = a;
                if (b > box[2]) box[2] = b;
                any = true;
                continue;
            }
            const int i = a >> 5, j = (b - 1) >> 5;
            const uint32_t head = ~0u << (a & 31), tail = ~0u >> (31 - ((b - 1) & 31));
            if (i == j) {
                row[i] &= ~(head & tail);
            } else {
                row[i] &= ~head;
                for (int m = i + 1; m < j; ++m) row[m] = 0;
                row[j] &= ~tail;
            }
        }
        if (any) {
            if (y < box[1]) box[1] = y;
            if (y + 1 > box[3]) box[3] = y + 1;
        }
    }
}
