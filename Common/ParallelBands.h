// ParallelBands — one step's independent parts (bands of rows, strips of
// columns) run at once, for the line-art steps whose per-pixel work on a
// large picture would otherwise outlast the fill itself. Each part writes
// only its own cells, so the result is the one a single thread gives.
//
// A Crew is a few threads that one operation starts once and hands every
// parallel step to (starting a thread costs about 0.7 ms under wine, more
// than many a step); it ends them before the operation returns, so nothing
// runs after the call. The caller's thread always takes the last part.
#ifndef ZAR_PARALLEL_BANDS_H
#define ZAR_PARALLEL_BANDS_H

#include <windows.h>

enum { kMaxBands = 8 };

// How many parts are worth their threads for work on `cells` cells: 1 below
// a size where the threads cost more than they save, at most one per
// processor and kMaxBands.
int BandsFor(size_t cells);

class Crew {
public:
    // Up to parts - 1 threads besides the caller's (fewer when they cannot
    // be made; none for parts <= 1).
    explicit Crew(int parts);
    ~Crew();
    Crew(const Crew &) = delete;
    Crew &operator=(const Crew &) = delete;
    int Parts() const { return workers_ + 1; }

    // Runs work(part, begin, end) over consecutive parts of [0, n), at most
    // `parts` of them (and no more than the crew has), each begin and end a
    // multiple of align except the last end; returns when all are done.
    template <typename F> void ForBands(int n, int parts, int align, F work);

    struct Part {
        void (*run)(void *fn, int part, int begin, int end);
        void *fn;
        int part, begin, end;
    };

private:
    struct Worker {
        HANDLE thread = nullptr, go = nullptr, done = nullptr;
        Part part = {};
        bool stop = false;
    };
    static DWORD WINAPI Loop(void *worker);
    void Run(Part *parts, int count);
    template <typename F> static void Call(void *fn, int part, int begin, int end)
    {
        (*static_cast<F *>(fn))(part, begin, end);
    }

    Worker w_[kMaxBands - 1];
    int workers_ = 0;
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
    if (parts > Parts()) parts = Parts();
    if (parts < 1) parts = 1;
    Part p[kMaxBands];
    int count = 0, begin = 0;
    for (int i = 0; i < parts && begin < n; ++i) {
        int end = i == parts - 1 ? n : int((long long)n * (i + 1) / parts / align * align);
        if (end <= begin) continue;
        if (end > n) end = n;
        p[count] = {&Call<F>, &work, count, begin, end};
        ++count;
        begin = end;
    }
    Run(p, count);
}

#endif
