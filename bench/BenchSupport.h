// Timing for the benchmark programs. Every figure is the median of several
// timed runs taken after warm-up runs, so one slow run (a page fault, the
// wine server waking) does not move it. Output lines:
//   <name>: <value> <unit>
//   <name>/<peer>: <ratio>      our time / the peer's; below 1 is faster
#ifndef ZAR_BENCH_SUPPORT_H
#define ZAR_BENCH_SUPPORT_H

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Median time of one call of run, in milliseconds.
template <typename F> double MedianMs(F run, int runs = 9, int warmups = 2)
{
    for (int i = 0; i < warmups; ++i) run();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = NowMs();
        run();
        times.push_back(NowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void Figure(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

inline void Ratio(const char *name, const char *peer, double ours, double theirs)
{
    std::printf("%s/%s: %.2f\n", name, peer, theirs > 0 ? ours / theirs : 0.0);
    std::fflush(stdout);
}

// Our time against a peer's on the same work, measured in pairs (ours, then
// the peer's) so that both see the same machine load; prints the median of
// the per-pair ratios with the smallest and largest beside it:
//   <name>/<peer>: <median> (min <a>, max <b>)
template <typename F, typename G> void PairedRatio(const char *name, const char *peer, F ours, G theirs, int pairs = 5)
{
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        double start = NowMs();
        ours();
        double mid = NowMs();
        theirs();
        double end = NowMs();
        if (end > mid) ratios.push_back((mid - start) / (end - mid));
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    std::printf("%s/%s: %.4f (min %.4f, max %.4f)\n", name, peer, ratios[ratios.size() / 2], ratios.front(),
                ratios.back());
    std::fflush(stdout);
}

} // namespace bench

#endif
