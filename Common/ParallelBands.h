// ParallelBands — one step's independent parts (bands of rows) run at once
// on the process's workers (Workers.h), for the line-art steps whose
// per-pixel work on a large picture would otherwise outlast the fill
// itself. Each part writes only its own cells, so the result is the one a
// single thread gives; everything has run when a step returns.
#ifndef ZAR_PARALLEL_BANDS_H
#define ZAR_PARALLEL_BANDS_H

#include <stddef.h>

#include "Workers.h"

enum { kMaxBands = 8 };

// How many parts are worth the workers for work on `cells` cells: 1 below
// about two million, at most the workers there are and kMaxBands (the
// worker switch of Workers.h decides as for the fills).
int BandsFor(size_t cells);

// What one operation lends its steps: at most Parts() parts at once.
class Crew {
public:
    explicit Crew(int parts) : parts_(parts < 1 ? 1 : parts > kMaxBands ? kMaxBands : parts) {}
    int Parts() const { return parts_; }

    // Runs work(part, begin, end) over consecutive parts of [0, n), at most
    // `parts` of them (and no more than Parts()), each begin and end a
    // multiple of align except the last end; returns when all are done.
    template <typename F> void ForBands(int n, int parts, int align, F work);

private:
    int parts_;
};

// One step on a crew that may be null (then on the caller's thread alone).
template <typename F> void ForBands(Crew *crew, int n, int parts, int align, F work)
{
    if (crew) {
        crew->ForBands(n, parts, align, work);
    } else if (n > 0) {
        work(0, 0, n);
    }
}

template <typename F> void Crew::ForBands(int n, int parts, int align, F work)
{
    if (parts > parts_) parts = parts_;
    if (parts < 1) parts = 1;
    int begins[kMaxBands], ends[kMaxBands], count = 0, begin = 0;
    for (int i = 0; i < parts && begin < n; ++i) {
        int end = i == parts - 1 ? n : int((long long)n * (i + 1) / parts / align * align);
        if (end <= begin) continue;
        if (end > n) end = n;
        begins[count] = begin, ends[count] = end;
        ++count;
        begin = end;
    }
    if (count == 1) {
        work(0, begins[0], ends[0]);
        return;
    }
    auto task = [&](int i) { work(i, begins[i], ends[i]); };
    RunTasks(count, task);
}

#endif
