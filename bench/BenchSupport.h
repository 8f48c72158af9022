// Timing for the benchmark programs. Every figure is the median of several
// timed runs taken after warm-up runs, so one slow run (a page fault, the
// wine server waking) does not move it. Output lines:
//   <name>: <value> <unit>
//   <name>/<peer>: <ratio>      our time / the peer's; below 1 is faster
//   <name>/<peer>: <median> (min <low>, max <high>)   interleaved pairs
#ifndef ZAR_BENCH_SUPPORT_H
#define ZAR_BENCH_SUPPORT_H

// Also built natively (the OpenCV peer, bench/opencv): there only the timing
// and the interleaving exist.
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// Reports a set-up that failed, under the program's name; returns 1, the
// program's status.
inline int Fail(const char *what)
{
    const char *name = "bench";
#ifdef _WIN32
    static char path[MAX_PATH];
    if (GetModuleFileNameA(nullptr, path, MAX_PATH))
        for (const char *p = name = path; *p; ++p)
            if (*p == '\\' || *p == '/') name = p + 1;
#endif
    std::fprintf(stderr, "%s: %s\n", name, what);
    return 1;
}

inline double NowMs()
{
#ifdef _WIN32
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
#else
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
#endif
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

#ifdef _WIN32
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
#endif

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

// As Interleaved, for sides that time themselves: ours() and peer() each
// run once (untimed set-up of their own allowed, such as restoring a canvas)
// and return the milliseconds of the timed part, which may be taken in
// another process (the native peers).
template <typename Ours, typename Peer> PairRatios InterleavedTimes(Ours ours, Peer peer, int pairs)
{
    ours();
    peer();
    std::vector<double> ratios, times, peerTimes;
    for (int p = 0; p < pairs; ++p) {
        const double a = ours(), b = peer();
        times.push_back(a);
        peerTimes.push_back(b);
        ratios.push_back(b > 0 ? a / b : 0.0);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(times.begin(), times.end());
    std::sort(peerTimes.begin(), peerTimes.end());
    return {times[times.size() / 2], peerTimes[peerTimes.size() / 2], ratios[ratios.size() / 2], ratios.front(),
            ratios.back()};
}

template <typename Ours, typename Peer> PairRatios Interleaved(Ours ours, Peer peer, int pairs, int batch)
{
    auto timed = [batch](auto &run) {
        const double t0 = NowMs();
        for (int i = 0; i < batch; ++i) run();
        return (NowMs() - t0) / batch;
    };
    // The warm-up pair runs `batch` calls of each side.
    for (int i = 1; i < batch; ++i) {
        ours();
        peer();
    }
    return InterleavedTimes([&] { return timed(ours); }, [&] { return timed(peer); }, pairs);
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
