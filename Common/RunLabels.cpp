// The run labelling of RunLabels.h.
#include "RunLabels.h"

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

uint32_t RunLabels::JoinRows(const int *prev, int np, uint32_t prevBase, const int *cur, int nc, uint32_t curBase)
{
    uint32_t joined = 0;
    int j = 0;
    for (int k = 0; k < nc; ++k) {
        const int a0 = cur[2 * k], a1 = cur[2 * k + 1];
        while (j < np && prev[2 * j + 1] <= a0) ++j;
        int jj = j;
        for (; jj < np && prev[2 * jj] < a1; ++jj) joined += Join(curBase + k, prevBase + jj);
        // The last run above may reach past this one into the next.
        if (jj > j) j = jj - 1;
    }
    return joined;
}

uint32_t RunLabels::LabelBand(int y0, int y1, int *scratch)
{
    uint32_t joined = 0;
    int *prev = scratch, *cur = scratch + ScratchInts() / 2;
    int np = 0;
    for (int y = y0; y < y1; ++y) {
        const int nc = RowRuns(Row(y), words_, cur);
        const uint32_t base = first_[y];
        for (int k = 0; k < nc; ++k) parent_[base + k] = base + k;
        if (y > y0) joined += JoinRows(prev, np, first_[y - 1], cur, nc, base);
        int *t = prev;
        prev = cur;
        cur = t;
        np = nc;
    }
    // Every root lies in the band and below its entries: one pass in index
    // order points each entry at its root.
    for (uint32_t i = first_[y0]; i < first_[y1]; ++i) parent_[i] = parent_[parent_[i]];
    return joined;
}

uint32_t RunLabels::JoinAt(int y, int *scratch)
{
    int *prev = scratch, *cur = scratch + ScratchInts() / 2;
    const int np = RowRuns(Row(y - 1), words_, prev), nc = RowRuns(Row(y), words_, cur);
    return JoinRows(prev, np, first_[y - 1], cur, nc, first_[y]);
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
