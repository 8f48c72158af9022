// The native peer of the antialiased shapes: cairo filling and stroking the
// same path antialiased into a 2048 x 2048 image surface, as bench_smooth
// draws under wine: a 200-pixel ellipse and the five-pointed star polygon
// (each edge its own figure with square caps, the interior by the
// alternate rule), 5-pixel border, colour interior, the whole shape at
// opacity 200 (a group painted with that alpha), then the same blit our
// repaint does (the box's rows copied to a display image). A native Linux
// program, built by scripts/bench against the system's cairo.
//
// Usage: shape_peer <command starting bench_smooth.exe --serve>...
// It starts our side as a child and interleaves, pair by pair, one of our
// shapes (timed inside wine) and one of cairo's (timed here), after one
// warm-up pair. Output (ours over cairo's):
//   cairo-<kind>-200-aa: <ms> ms
//   shape-<kind>-200-aa/cairo: <median> (min <r>, max <r>)
#include "BenchSupport.h"
#include "NativePeer.h"

#include <cairo.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

const int kSize = 2048;

using bench::Ours;

struct Cairo {
    cairo_surface_t *target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_surface_t *display = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t *cr = cairo_create(target);
    int i = 0;
    Cairo()
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    ~Cairo()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        cairo_surface_destroy(display);
    }
    double Draw(bool polygon)
    {
        const int x = 100 + (i * 211) % (kSize - 400), y = 100 + (i * 137) % (kSize - 400);
        ++i;
        const double t0 = bench::NowMs();
        cairo_push_group(cr);
        cairo_set_line_width(cr, 5);
        if (polygon) {
            double px[5], py[5];
            for (int k = 0; k < 5; ++k) {
                const double a = -1.5707963 + k * 4 * 3.14159265 / 5;
                px[k] = x + 100 + long(100 * cos(a)) + 0.5, py[k] = y + 100 + long(100 * sin(a)) + 0.5;
            }
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_move_to(cr, px[0], py[0]);
            for (int k = 1; k < 5; ++k) cairo_line_to(cr, px[k], py[k]);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, 230 / 255.0, 190 / 255.0, 60 / 255.0);
            cairo_fill(cr);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            for (int k = 0; k < 5; ++k) {
                cairo_move_to(cr, px[k], py[k]);
                cairo_line_to(cr, px[(k + 1) % 5], py[(k + 1) % 5]);
            }
        } else {
            cairo_save(cr);
            cairo_translate(cr, x + 100.5, y + 100.5);
            cairo_arc(cr, 0, 0, 100, 0, 2 * 3.14159265358979);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 230 / 255.0, 190 / 255.0, 60 / 255.0);
            cairo_fill_preserve(cr);
        }
        cairo_set_source_rgb(cr, 30 / 255.0, 40 / 255.0, 120 / 255.0);
        cairo_stroke(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 200 / 255.0);
        // The repaint: the box's rows to the display.
        cairo_surface_flush(target);
        const int stride = cairo_image_surface_get_stride(target);
        const unsigned char *from = cairo_image_surface_get_data(target);
        unsigned char *to = cairo_image_surface_get_data(display);
        for (int row = y - 4; row < y + 206; ++row)
            memcpy(to + size_t(row) * stride + (x - 4) * 4, from + size_t(row) * stride + (x - 4) * 4, 210 * 4);
        cairo_surface_mark_dirty(display);
        return bench::NowMs() - t0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: shape_peer <command starting bench_smooth.exe --serve>\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    Ours ours;
    if (!ours.Start(argv + 1)) {
        std::fprintf(stderr, "shape_peer: cannot start our side\n");
        return 1;
    }
    Cairo cairo;
    bool ok = true;
    for (int polygon = 0; polygon < 2; ++polygon) {
        const char *kind = polygon ? "polygon" : "ellipse";
        const bench::PairRatios r = bench::InterleavedTimes(
            [&] {
                const double ms = ours.Ask(kind);
                ok &= ms >= 0;
                return ms;
            },
            [&] { return cairo.Draw(polygon); }, 41);
        const std::string name = std::string("shape-") + kind + "-200-aa";
        bench::Figure((std::string("cairo-") + kind + "-200-aa").c_str(), r.peerMs, "ms");
        bench::PairRatio(name.c_str(), "cairo", r);
    }
    ours.Stop();
    if (!ok) {
        std::fprintf(stderr, "shape_peer: our side failed\n");
        return 1;
    }
    return 0;
}
