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

// Ours against a peer, measured interleaved (ours, peer, ours, peer, ...)
// after a warm-up run of each; prepare runs untimed before every timed call
// (a fresh input for an operation that consumes it). The figure is the
// median of the per-pair ratios, with the smallest and the largest beside
// it, and the median time of each side.
struct Paired {
    double ratio, least, most, oursMs, peerMs;
};

template <typename P, typename A, typename B> Paired MeasurePaired(P prepare, A ours, B peer, int pairs = 9)
{
    auto timed = [&](auto &op) {
        prepare();
        const double start = NowMs();
        op();
        return NowMs() - start;
    };
    timed(ours);
    timed(peer);
    std::vector<double> ratios, a, b;
    for (int i = 0; i < pairs; ++i) {
        a.push_back(timed(ours));
        b.push_back(timed(peer));
        ratios.push_back(b.back() > 0 ? a.back() / b.back() : 0.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    return {median(ratios), *range.first, *range.second, median(a), median(b)};
}

// Prints "<name>: <ours> ms", "<name>-<peer>: <peer's> ms" and
// "<name>/<peer>: <ratio> (min <least>, max <most>)".
inline void Report(const char *name, const char *peer, const Paired &p)
{
    std::printf("%s: %.3f ms\n%s-%s: %.3f ms\n%s/%s: %.4f (min %.4f, max %.4f)\n", name, p.oursMs, name, peer,
                p.peerMs, name, peer, p.ratio, p.least, p.most);
    std::fflush(stdout);
}

} // namespace bench

#endif
