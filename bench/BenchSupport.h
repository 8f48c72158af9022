// Timing for the benchmark programs. Every figure is the median of several
// timed runs taken after warm-up runs, so one slow run (a page fault, the
// wine server waking) does not move it. Output lines:
//   <name>: <value> <unit>
//   <name>/<peer>: <ratio>      our time / the peer's; below 1 is faster
//   <name>/<peer>: <median> (min <low>, max <high>)   interleaved pairs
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

// A host-owned 24-bit DIB section with a memory DC on it, white: the
// display a host shows its picture in.
struct Display {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Display(int width, int height)
    {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap) old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Display()
    {
        if (old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;
};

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

// Ours against a peer, interleaved: each pair times `batch` calls of ours,
// then `batch` of the peer's, and gives one ratio (our time / the peer's),
// so that a slow phase of the machine weighs on both sides of a pair.
// Returns our median time per call and the median, lowest and highest
// ratio of `pairs` pairs (after one warm-up pair).
struct PairRatios {
    double oursMs, peerMs, median, low, high;
};

template <typename Ours, typename Peer> PairRatios Interleaved(Ours ours, Peer peer, int pairs, int batch)
{
    for (int i = 0; i < batch; ++i) {
        ours();
        peer();
    }
    std::vector<double> ratios, times, peerTimes;
    for (int p = 0; p < pairs; ++p) {
        const double t0 = NowMs();
        for (int i = 0; i < batch; ++i) ours();
        const double t1 = NowMs();
        for (int i = 0; i < batch; ++i) peer();
        const double t2 = NowMs();
        times.push_back((t1 - t0) / batch);
        peerTimes.push_back((t2 - t1) / batch);
        ratios.push_back(t2 > t1 ? (t1 - t0) / (t2 - t1) : 0.0);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(times.begin(), times.end());
    std::sort(peerTimes.begin(), peerTimes.end());
    return {times[times.size() / 2], peerTimes[peerTimes.size() / 2], ratios[ratios.size() / 2], ratios.front(),
            ratios.back()};
}

// <name>/<peer>: <median ratio> (min <low>, max <high>)
inline void PairRatio(const char *name, const char *peer, const PairRatios &r)
{
    std::printf("%s/%s: %.2f (min %.2f, max %.2f)\n", name, peer, r.median, r.low, r.high);
    std::fflush(stdout);
}

// One call of ours against one of the peer's, interleaved (after one warm-up
// pair); prints both median times and the ratio line:
//   <name>: <ms> ms    <peer>: <ms> ms    <name>/<peer>: <ratio> (min <r>, max <r>)
template <typename A, typename B> double PairedRatio(const char *name, const char *peer, A ours, B theirs, int pairs = 9)
{
    const PairRatios r = Interleaved(ours, theirs, pairs, 1);
    Figure(name, r.oursMs, "ms");
    Figure(peer, r.peerMs, "ms");
    PairRatio(name, peer, r);
    return r.median;
}

} // namespace bench

#endif
