// Timing for the benchmark programs. Every figure is the median of several
// timed runs taken after warm-up runs, so one slow run (a page fault, the
// wine server waking) does not move it. Output lines:
//   <name>: <value> <unit>
//   <name>/<peer>: <ratio>      our time / the peer's; below 1 is faster
//   <name>/<peer>: <median> (min <min>, max <max>)   the same, from pairs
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

// Our time over a peer's, measured in pairs run back to back (ours, peer,
// ours, peer, ...) after warm-up pairs, so that both see the same machine
// state: the median of the per-pair ratios, with the smallest and largest.
struct PairedRatio {
    double median = 0, min = 0, max = 0;
    double oursMs = 0, peerMs = 0; // median times of each side
};

template <typename A, typename B> PairedRatio Paired(A ours, B peer, int pairs = 15, int warmups = 2)
{
    for (int i = 0; i < warmups; ++i) {
        ours();
        peer();
    }
    std::vector<double> ratios, a, b;
    for (int i = 0; i < pairs; ++i) {
        double t0 = NowMs();
        ours();
        double t1 = NowMs();
        peer();
        double t2 = NowMs();
        a.push_back(t1 - t0);
        b.push_back(t2 - t1);
        ratios.push_back(t2 > t1 ? (t1 - t0) / (t2 - t1) : 0.0);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    PairedRatio r;
    r.median = ratios[ratios.size() / 2];
    r.min = ratios.front();
    r.max = ratios.back();
    r.oursMs = a[a.size() / 2];
    r.peerMs = b[b.size() / 2];
    return r;
}

// <name>/<peer>: <median> (min <min>, max <max>)
inline void RatioRange(const char *name, const char *peer, const PairedRatio &r)
{
    std::printf("%s/%s: %.2f (min %.2f, max %.2f)\n", name, peer, r.median, r.min, r.max);
    std::fflush(stdout);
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

} // namespace bench

#endif
