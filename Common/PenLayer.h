// PenLayer — what one pen stroke has laid on each pixel it touched, so that
// the stroke's opacity is worked out once from the sum of its dabs instead
// of rounding the picture to bytes after every dab. Pure code (no Win32; the
// caller gives the allocator), fuzzed natively.
//
// Per pixel the stroke keeps, over its dabs (w a dab's weight there: disc
// coverage times the hardness ramp; a its opacity; n the number of dabs
// that overlap a point of the stroke's centre line, diameter / spacing, at
// least 1):
//     M = the largest w,   Q = sum of w / n,   P = sum of (w / n) * -ln(1 - a).
// U = min(1, max(M, Q)) is how much of the pixel the stroke covers: 1
// inside any dab, and on the centre line where the dabs' parts add up to a
// whole; at a rim, where a few discs graze the pixel, about the largest
// one's part. The stroke's alpha there is
//     A = U * (1 - exp(-P / U)),
// so a straight stroke's centre line, where the weights add up to n, gets
// exactly 1 - (1 - a) = a whatever the spacing, rims get coverage times
// opacity (antialiased, not hardened by the dabs piled on them), and a
// stroke that crosses itself builds up. The pixel is its colour before the
// stroke blended towards the brush colour by A, rounded once. A pixel the
// picture changed behind the stroke's back (a host drawing from its
// callback) is taken as it is then, and the stroke starts over on it.
#ifndef ZAR_PEN_LAYER_H
#define ZAR_PEN_LAYER_H

#include <stddef.h>
#include <stdint.h>

#include <emmintrin.h>

struct PenLayer {
    typedef void *(*Allocate)(size_t bytes); // zeroed memory, or null
    typedef void (*Release)(void *block);

    PenLayer(Allocate allocate, Release release) : allocate_(allocate), release_(release) {}
    ~PenLayer();
    PenLayer(const PenLayer &) = delete;
    PenLayer &operator=(const PenLayer &) = delete;

    // Forgets the stroke. Its tiles are kept for the next stroke, up to
    // kSpare of them (a tile handed out again only has its marks cleared).
    void Clear();
    static const size_t kSpare = 512;
    // One dab's terms: overlap its n (>= 1), opacity its a (0..1), color
    // the brush's B, G, R.
    struct Dab {
        float perDab, depth; // 1 / n, -ln(1 - a)
        uint8_t color[3];
        Dab(double overlap, double opacity, const uint8_t c[3]);
    };
    // Lays the dab's row on pixels [x, x + count) of row y: px holds their
    // B, G, R bytes, w their weights (0..1). Without memory for the row's
    // tile the dab is blended on its own (the same formula with M, Q and P
    // of this dab alone).
    void LayRow(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab);
    // As LayRow on B, G, R, A pixels of a premultiplied layer: the alpha
    // byte moves from its value before the stroke toward alphaTo (255
    // painting, 0 erasing) by the stroke's alpha, as the colour bytes
    // toward the dab's colour. A stroke lays its rows by one of the two.
    void LayLayerRow(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab, uint8_t alphaTo);

    // Holding: while nothing but the stroke can write the picture or see it
    // (no host callback), its bytes need working out only when someone
    // looks, not after every dab. Between Hold and EndHold, LayHeld adds a
    // dab's row to the sums and leaves the bytes for Flush, which writes
    // every pixel laid on since the last Flush: the bytes LayRow would have
    // left after the same dabs. The picture's pixel (x, y) is at
    // bits + y * stride + 3 * x. Clear flushes first.
    void Hold(uint8_t *bits, ptrdiff_t stride);
    void LayHeld(int y, int x, int count, const float *w, const Dab &dab);
    void Flush();
    void EndHold();
    bool Holding() const { return heldBits_ != nullptr; }
    // Flush works eight pixels at a time with AVX2 where the processor has
    // it (the same bytes; off only to compare the two).
    static bool wide;

    static const int kTileShift = 5, kTile = 1 << kTileShift; // 32 x 32 pixels a tile

private:
    struct Tile {
        int tx, ty;
        float m[kTile * kTile], q[kTile * kTile], p[kTile * kTile];
        // B | G << 8 | R << 16 of each pixel; written also has kTouched once
        // the stroke has laid anything there.
        uint32_t before[kTile * kTile], written[kTile * kTile];
        // While holding: the box of pixels laid on since the last Flush
        // (empty when heldY1 <= heldY0), and the next tile with one.
        int heldX0, heldX1, heldY0, heldY1;
        Tile *nextHeld;
        // The alpha bytes of a layer's pixels, before the stroke and as
        // written (LayLayerRow only).
        uint8_t beforeA[kTile * kTile], writtenA[kTile * kTile];
    };
    Allocate allocate_;
    Release release_;
    Tile **slots_ = nullptr; // open addressing by tile position
    size_t capacity_ = 0, used_ = 0;
    // The two tiles found last: a dab's rows mostly stay in one or cross
    // into the next.
    Tile *last_ = nullptr, *other_ = nullptr;
    Tile **spare_ = nullptr; // tiles of earlier strokes, kSpare places
    size_t spares_ = 0;
    Tile *Find(int tx, int ty, bool make);
    Tile *Look(int tx, int ty, bool make);
    static const uint32_t kTouched = 0x1000000;
    // written's mark of a pixel laid on while holding whose bytes wait for
    // Flush (written then holds the bytes the picture still has).
    static const uint32_t kHeld = 0x2000000;
    uint8_t *heldBits_ = nullptr;
    ptrdiff_t heldStride_ = 0;
    Tile *held_ = nullptr; // tiles with held pixels
    uint8_t heldColor_[3] = {0, 0, 0};
    uint8_t *PixelAt(int x, int y) const { return heldBits_ + ptrdiff_t(y) * heldStride_ + 3 * ptrdiff_t(x); }
    void FlushTile(Tile *t);
    int FlushAvx2(Tile *t, int at0, int count, uint8_t *pr) const;
    bool Grow();
    template <int Channels>
    void Lay(int y, int x, int count, uint8_t *px, const float *w, const Dab &dab, uint8_t alphaTo);
    static void Restart(Tile *t, int at, const float *w, float *alpha, const uint32_t *now, const uint8_t *nowA, int mask,
                        float perDab, float depth);
    static void Blend1(Tile *t, int at, float alpha, const uint8_t color[3], uint8_t *p);
    template <int Channels>
    static void LayAlone(int count, uint8_t *px, const float *w, const Dab &dab, const uint8_t *target);
    template <int Channels>
    static void Blend4(Tile *t, int at, __m128 alpha, __m128i now, __m128i nowA, __m128i laid, const uint8_t color[3],
                       uint8_t alphaTo, uint8_t *p);
};

#endif
