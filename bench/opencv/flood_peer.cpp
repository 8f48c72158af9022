// The native peer of the fills: OpenCV's cv::floodFill (4-connected, fixed
// range) and cv::inRange (with setTo through its mask) on the canvases of
// Canvases.h, drawn here from the same seeds as bench_flood draws them under
// wine. A native Linux program, built by scripts/bench against the system's
// OpenCV; wine runs our x86 or x64 code natively too, so both sides run on
// the same processor at full speed.
//
// Usage: flood_peer <command starting bench_flood.exe --serve>...
// It starts our side as a child, talks to it over its stdin and stdout
// (bench_flood.cpp, Serve), and interleaves pair by pair one of our fills
// (timed inside wine) and one of OpenCV's (timed here), each on a freshly
// drawn canvas, after one warm-up pair. Output (ratios: ours over OpenCV's):
//   fill-surface-<canvas>-<size>: <ms>    opencv-floodFill-<canvas>-<size>: <ms>
//   fill-surface-<canvas>-<size>/opencv: <median> (min <r>, max <r>)
//   fill-surface-<canvas>-<size>-same-pixels: 1   (0: the paintings differ)
//   fill-replace-<canvas>-<size>/opencv-inRange: <median> (min, max)
//   fill-surface-<canvas>-<size>-one-thread/opencv    from 2048 up: our fill
//                                        with its worker threads off
// OpenCV runs on one thread; our large fills use worker threads (the
// one-thread figures show what they add).
#include "BenchSupport.h"
#include "NativePeer.h"
#include "Canvases.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Our side, asked "op kind size".
struct Ours : bench::Ours {
    double Ask(const char *op, canvas::Kind k, int size)
    {
        char request[96];
        snprintf(request, sizeof request, "%s %s %d", op, canvas::Name(k), size);
        return bench::Ours::Ask(request);
    }
};

struct Canvas {
    canvas::Kind kind;
    int size;
    cv::Mat image;
    cv::Point seed;
    Canvas(canvas::Kind k, int s) : kind(k), size(s), image(s, s, CV_8UC3)
    {
        int x, y;
        canvas::Seed(k, s, &x, &y);
        seed = {x, y};
    }
    void Draw() { canvas::Render(kind, size, image.data, int(image.step)); }
    double Fill()
    {
        Draw();
        const cv::Scalar tol(canvas::kTolerance, canvas::kTolerance, canvas::kTolerance);
        const cv::Scalar paint(canvas::kPaint[0], canvas::kPaint[1], canvas::kPaint[2]);
        const double t0 = bench::NowMs();
        cv::floodFill(image, seed, paint, nullptr, tol, tol, 4 | cv::FLOODFILL_FIXED_RANGE);
        return bench::NowMs() - t0;
    }
    double Replace()
    {
        Draw();
        const int v = kind == canvas::kNoise ? 130 : 255, t = canvas::kTolerance;
        const cv::Scalar lo(std::max(v - t, 0), std::max(v - t, 0), std::max(v - t, 0));
        const cv::Scalar hi(std::min(v + t, 255), std::min(v + t, 255), std::min(v + t, 255));
        const cv::Scalar paint(canvas::kPaint[0], canvas::kPaint[1], canvas::kPaint[2]);
        const double t0 = bench::NowMs();
        cv::Mat mask;
        cv::inRange(image, lo, hi, mask);
        image.setTo(paint, mask);
        return bench::NowMs() - t0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: flood_peer <command starting bench_flood.exe --serve>\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    cv::setNumThreads(1);
    Ours ours;
    if (!ours.Start(argv + 1)) {
        std::fprintf(stderr, "flood_peer: cannot start our side\n");
        return 1;
    }
    bool ok = true;
    for (int size : canvas::kSizes)
        for (canvas::Kind k : canvas::kKinds) {
            Canvas c(k, size);
            const std::string name = std::string("fill-surface-") + canvas::Name(k) + "-" + std::to_string(size);
            c.Fill();
            const double theirs = double(canvas::Hash(c.image.data, size, int(c.image.step)));
            const double mine = ours.Ask("check", k, size);
            ok &= mine >= 0;
            std::printf("%s-same-pixels: %d\n", name.c_str(), mine == theirs ? 1 : 0);
            const int pairs = size >= 4096 ? 5 : 9;
            auto askFill = [&] {
                const double ms = ours.Ask("fill", k, size);
                ok &= ms >= 0;
                return ms;
            };
            const bench::PairRatios fill = bench::InterleavedTimes(askFill, [&] { return c.Fill(); }, pairs);
            bench::Figure(name.c_str(), fill.oursMs, "ms");
            bench::Figure((std::string("opencv-floodFill-") + canvas::Name(k) + "-" + std::to_string(size)).c_str(),
                          fill.peerMs, "ms");
            bench::PairRatio(name.c_str(), "opencv", fill);
            if (size >= 2048) {
                auto askOne = [&] {
                    const double ms = ours.Ask("fill1", k, size);
                    ok &= ms >= 0;
                    return ms;
                };
                const bench::PairRatios one = bench::InterleavedTimes(askOne, [&] { return c.Fill(); }, pairs);
                bench::PairRatio((name + "-one-thread").c_str(), "opencv", one);
            }
            auto askReplace = [&] {
                const double ms = ours.Ask("replace", k, size);
                ok &= ms >= 0;
                return ms;
            };
            const bench::PairRatios replace =
                bench::InterleavedTimes(askReplace, [&] { return c.Replace(); }, pairs);
            const std::string rname =
                std::string("fill-replace-") + canvas::Name(k) + "-" + std::to_string(size);
            bench::PairRatio(rname.c_str(), "opencv-inRange", replace);
            if (!ok) break;
        }
    ours.Stop();
    if (!ok) std::fprintf(stderr, "flood_peer: our side failed a request\n");
    return ok ? 0 : 1;
}
