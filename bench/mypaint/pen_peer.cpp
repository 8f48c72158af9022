// The native peer of the pen strokes: a libmypaint brush painting the same
// strokes as bench_pen into libmypaint's own fixed tiled surface, 2048 x
// 2048, no display: the same row path (a sample every 2 pixels and 1 ms at
// sub-pixel positions), the same pressure swing 0.5..1 through the same
// size curve (radius 10.5 times 0.4 + 0.6 pressure, as log-radius points),
// opacity 128/255 (opaque, its linearisation at the default), hardness 0.5
// (libmypaint's ramp nearest our fall-off k = 2), the colour of ours, and
// as many dabs a stroke as ours: dabs_per_actual_radius is tuned until the
// dabs counted at the surface's draw_dab match our stroke's count. The
// surface's legacy draw_dab blends normally (no pigment mode), as ours
// does; its 15-bit premultiplied RGBA tiles are libmypaint's own format.
// Ours also runs its stabiliser; libmypaint's smoothing (slow_tracking)
// stays at its default, off. One thread (our strokes run on one). A
// competent host batches a stroke's events in one begin_atomic /
// end_atomic, which is timed with the stroke.
// A native Linux program, built by scripts/bench against the system's
// libmypaint.
//
// Usage: pen_peer <command starting bench_pen.exe --serve>...
// It starts our side as a child and interleaves, stroke by stroke, one of
// our strokes into the target alone (timed inside wine) and one of
// libmypaint's (timed here), after one warm-up pair. Output:
//   libmypaint-21-dynamics: <dabs/s>
//   pen-21-dynamics/libmypaint: <time per dab, ours / libmypaint's> (min, max)
#include "BenchSupport.h"
#include "NativePeer.h"

#include <math.h>
#include <omp.h>
#include <signal.h>
#include <stdlib.h>

#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>

namespace {

const int kSize = 2048, kSamples = 1000;

using bench::Ours;

// Dabs the surface accepted, counted on the way to its own draw_dab.
MyPaintSurfaceDrawDabFunction surfaceDrawDab;
long drawnDabs;

int CountingDrawDab(MyPaintSurface *self, float x, float y, float radius, float r, float g, float b, float opaque,
                    float hardness, float eraser, float aspect, float angle, float lockAlpha, float colorize)
{
    const int drawn =
        surfaceDrawDab(self, x, y, radius, r, g, b, opaque, hardness, eraser, aspect, angle, lockAlpha, colorize);
    drawnDabs += drawn != 0;
    return drawn;
}

struct Mypaint {
    MyPaintFixedTiledSurface *tiles = mypaint_fixed_tiled_surface_new(kSize, kSize);
    MyPaintSurface *surface = mypaint_fixed_tiled_surface_interface(tiles);
    MyPaintBrush *brush = mypaint_brush_new();
    int y = 300;
    Mypaint()
    {
        surfaceDrawDab = surface->draw_dab;
        surface->draw_dab = CountingDrawDab;
        mypaint_brush_from_defaults(brush);
        auto set = [&](MyPaintBrushSetting id, float v) { mypaint_brush_set_base_value(brush, id, v); };
        // RGB(20, 60, 160) as hue, saturation, value.
        set(MYPAINT_BRUSH_SETTING_COLOR_H, (4 - 40 / 140.0f) / 6);
        set(MYPAINT_BRUSH_SETTING_COLOR_S, 140 / 160.0f);
        set(MYPAINT_BRUSH_SETTING_COLOR_V, 160 / 255.0f);
        set(MYPAINT_BRUSH_SETTING_OPAQUE, 128 / 255.0f);
        set(MYPAINT_BRUSH_SETTING_HARDNESS, 0.5f);
        set(MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0);
        set(MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0);
        set(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, logf(10.5f));
        // Opacity does not follow the pressure in ours; the size does.
        set(MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, 1);
        mypaint_brush_set_mapping_n(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, MYPAINT_BRUSH_INPUT_PRESSURE, 0);
        const int points = 5;
        mypaint_brush_set_mapping_n(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, MYPAINT_BRUSH_INPUT_PRESSURE,
                                    points);
        for (int k = 0; k < points; ++k) {
            const float p = k / float(points - 1);
            mypaint_brush_set_mapping_point(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                            MYPAINT_BRUSH_INPUT_PRESSURE, k, p, logf(0.4f + 0.6f * p));
        }
    }
    ~Mypaint()
    {
        mypaint_brush_unref(brush);
        mypaint_surface_unref(surface);
    }
    void Spacing(float dabsPerRadius)
    {
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, dabsPerRadius);
    }
    // One stroke on the next row: its dabs, and its time in *ms.
    long Stroke(double *ms)
    {
        y = y >= kSize - 300 ? 300 : y + 7;
        drawnDabs = 0;
        const double t0 = bench::NowMs();
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i <= kSamples; ++i)
            mypaint_brush_stroke_to(brush, surface, float(24 + 2 * i + 0.37), float(y + 0.21 + 0.002 * i),
                                    float(0.75 + 0.25 * sin(i / 40.0)), 0, 0, 0.001);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        *ms = bench::NowMs() - t0;
        return drawnDabs;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pen_peer <command starting bench_pen.exe --serve>\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    omp_set_num_threads(1);
    Ours ours;
    if (!ours.Start(argv + 1)) {
        std::fprintf(stderr, "pen_peer: cannot start our side\n");
        return 1;
    }
    const long ourDabs = long(ours.Ask("dabs"));
    Mypaint mypaint;
    // Spacing scales the dab count almost in proportion: a few steps match it.
    float spacing = 2;
    long dabs = 0;
    double ms;
    for (int step = 0; step < 8 && ourDabs > 0; ++step) {
        mypaint.Spacing(spacing);
        dabs = mypaint.Stroke(&ms);
        if (dabs == ourDabs || dabs == 0) break;
        spacing *= float(ourDabs) / float(dabs);
    }
    if (ourDabs <= 0 || dabs <= 0 || labs(dabs - ourDabs) * 100 > ourDabs) {
        std::fprintf(stderr, "pen_peer: dab counts differ: ours %ld, libmypaint %ld\n", ourDabs, dabs);
        ours.Stop();
        return 1;
    }
    bool ok = true;
    double perDab = 0;
    const bench::PairRatios r = bench::InterleavedTimes(
        [&] {
            const double t = ours.Ask("pen");
            ok &= t >= 0;
            return t / double(ourDabs);
        },
        [&] {
            const long n = mypaint.Stroke(&ms);
            ok &= n > 0;
            return perDab = ms / double(n > 0 ? n : 1);
        },
        41);
    ours.Stop();
    if (!ok) {
        std::fprintf(stderr, "pen_peer: a stroke failed\n");
        return 1;
    }
    bench::Figure("libmypaint-21-dynamics", 1000.0 / r.peerMs, "dabs/s");
    bench::PairRatio("pen-21-dynamics", "libmypaint", r);
    return 0;
}
