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

// ours and peer timed alternately, pairs times each (after one warm-up
// pair), so that a slow spell of the machine lands on both. Prints the
// median time of each, then the median of the per-pair ratios ours / peer
// with their minimum and maximum:
//   <name>: <ms> ms    <peer>: <ms> ms    <name>/<peer>: <ratio> (min <r>, max <r>)
template <typename A, typename B> double PairedRatio(const char *name, const char *peer, A ours, B theirs, int pairs = 9)
{
    ours();
    theirs();
    std::vector<double> a, b, ratios;
    for (int i = 0; i < pairs; ++i) {
        double start = NowMs();
        ours();
        double mid = NowMs();
        theirs();
        double end = NowMs();
        a.push_back(mid - start);
        b.push_back(end - mid);
        ratios.push_back(end > mid ? (mid - start) / (end - mid) : 0.0);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::sort(ratios.begin(), ratios.end());
    Figure(name, a[a.size() / 2], "ms");
    Figure(peer, b[b.size() / 2], "ms");
    std::printf("%s/%s: %.2f (min %.2f, max %.2f)\n", name, peer, ratios[ratios.size() / 2], ratios.front(),
                ratios.back());
    std::fflush(stdout);
    return ratios[ratios.size() / 2];
}

} // namespace bench

#endif
