// PenLayer — what one pen stroke has laid on each pixel it touched, so that
// the stroke's opacity is worked out once from the sum of its dabs instead
// of rounding the picture to bytes after every dab. Pure code (no Win32; the
// caller gives the allocator), fuzzed natively.
//
// Per pixel the stroke keeps C = sum of w over its dabs (w the dab's weight
// there: disc coverage times the hardness ramp) and P = sum of (w / n) *
// -ln(1 - a) (a the dab's opacity, n the number of dabs that overlap a
// point of the stroke's centre line: diameter / spacing, at least 1). The
// stroke's alpha there is
//     A = 1 - exp(-P)               where C >= 1: at least one tip's worth
//                                    lies on the pixel; a straight stroke's
//                                    centre line, where the weights add up
//                                    to n, gets exactly 1 - (1 - a) = a
//                                    whatever the spacing, and crossings
//                                    build up as dabs do;
//     A = C * (1 - exp(-P / C))      where C < 1: the pixel is only partly
//                                    covered, so coverage times opacity
//                                    (a lone dab's rim is c * a exactly);
// continuous at C = 1. The pixel is its colour before the stroke blended
// towards the brush colour by A, rounded once. A pixel the picture changed
// behind the stroke's back (a host drawing from its callback) is taken as
// it is then, and the stroke starts over on it.
#ifndef ZAR_PEN_LAYER_H
#define ZAR_PEN_LAYER_H

#include <stddef.h>
#include <stdint.h>

struct PenLayer {
    typedef void *(*Allocate)(size_t bytes); // zeroed memory, or null
    typedef void (*Release)(void *block);

    PenLayer(Allocate allocate, Release release) : allocate_(allocate), release_(release) {}
    ~PenLayer() { Clear(); }
    PenLayer(const PenLayer &) = delete;
    PenLayer &operator=(const PenLayer &) = delete;

    // Forgets the stroke (its memory goes).
    void Clear();
    // Lays one dab's row on pixels [x, x + count) of row y: px holds their
    // B, G, R bytes, w their weights (0..1), overlap the dab's n (>= 1),
    // opacity its a (0..1), color the brush's B, G, R. Without memory for
    // the row's tile the dab is blended on its own (the same formula with
    // C and P of this dab alone).
    void LayRow(int y, int x, int count, uint8_t *px, const float *w, double overlap, double opacity,
                const uint8_t color[3]);

    static const int kTileShift = 6, kTile = 1 << kTileShift; // 64 x 64 pixels a tile

private:
    struct Tile {
        int tx, ty;
        float c[kTile * kTile], p[kTile * kTile];
        uint8_t before[kTile * kTile * 3], written[kTile * kTile * 3];
        uint8_t touched[kTile * kTile];
    };
    Allocate allocate_;
    Release release_;
    Tile **slots_ = nullptr; // open addressing by tile position
    size_t capacity_ = 0, used_ = 0;
    Tile *Find(int tx, int ty, bool make);
    bool Grow();
};

#endif
