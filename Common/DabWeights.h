// DabWeights — the round tip's blend for one opacity, worked out once
// instead of per dab. Through mask pixel m the image-effects blend gives the
// colour plate the weight a = (255 - grey) * opacity / 255 rounded (grey the
// mean of m's three bytes rounded down) and makes each byte
// d = (d * (255 - a) + colour * a) / 255 rounded, which is
// (d * keep + lift) * 257 >> 16 with keep = 255 - a and lift = colour * a +
// 128. Both terms are kept per channel byte of the tip, and per row the span
// of pixels whose weight is not 0, so a dab blends the plate's one colour
// straight into its rows: exactly the pixels of that blend, without reading
// the mask, the plate or the grey test again.
//
// Invariant: while keep is set, keep and lift hold size x size x 3 terms for
// the tip of surface generation `generation`, its plate's colour and
// `opacity`; spans holds 2 x size ints, row y's non-zero weights lying in
// [spans[2y], spans[2y+1]). While layerFor is 0 (painting) or 1 (erasing),
// keep4 and lift4 hold the same weights' size x size x 4 terms for a
// premultiplied target's B, G, R, A (the source byte 255 or 0 for A).
#ifndef ZAR_DABWEIGHTS_H
#define ZAR_DABWEIGHTS_H

#include <stdint.h>

#include "Dib.h"

struct DabWeights {
    uint16_t *keep = nullptr, *lift = nullptr; // tracked
    int *spans = nullptr;                       // tracked
    int size = 0, opacity = -1;
    unsigned generation = 0;
    BYTE color[3] = {0, 0, 0}; // B, G, R: the plate's
    // The same terms for a premultiplied target's four bytes a pixel (the
    // plate's colour and 255 for alpha, all 0 erasing), made by FollowLayer
    // for the weights as they stand; layerFor says for which (-1: none).
    uint16_t *keep4 = nullptr, *lift4 = nullptr; // tracked
    int layerFor = -1;

    // Rows are blended 32 bytes at a time with AVX2 where the processor has
    // it (the same pixels; off only to compare the two).
    static bool wide;

    DabWeights() = default;
    ~DabWeights() { Release(); }
    DabWeights(const DabWeights &) = delete;
    DabWeights &operator=(const DabWeights &) = delete;

    // Whether a 24-bit tip, plate and work surface of one square size allow
    // the weights (any other mix goes through the image-effects blend).
    static bool Fits(const Dib *tip, const Dib *plate, const Dib *work);
    // Makes the weights follow the tip, the plate and opacity (1..255) of
    // surface generation `generation`; false when memory ran out.
    bool Follow(const Dib *tip, const Dib *plate, int opacity, unsigned generation);
    void Release();
    // Makes keep4 and lift4 follow the weights (after Follow) for painting
    // or erasing; false when memory ran out.
    bool FollowLayer(bool erase);

    // Blends the dab's rows: tip rows [tipY, tipY + height) and columns
    // [tipX, tipX + width) land on rows(i) + 3 * (column - tipX), i the row
    // from tipY.
    template <typename Rows> void Blend(int tipX, int tipY, int width, int height, Rows rows) const
    {
        BlendRows<3>(keep, lift, tipX, tipY, width, height, rows);
    }
    // As Blend on layer rows, four bytes a pixel (FollowLayer first).
    template <typename Rows> void BlendLayer(int tipX, int tipY, int width, int height, Rows rows) const
    {
        BlendRows<4>(keep4, lift4, tipX, tipY, width, height, rows);
    }

private:
    // Blend's rows with the terms k, l of Bytes bytes a pixel.
    template <int Bytes, typename Rows>
    void BlendRows(const uint16_t *k, const uint16_t *l, int tipX, int tipY, int width, int height, Rows rows) const
    {
        for (int i = 0; i < height; ++i) {
            const int y = tipY + i;
            int a = spans[2 * y], b = spans[2 * y + 1];
            if (a < tipX) a = tipX;
            if (b > tipX + width) b = tipX + width;
            const size_t at = Bytes * (size_t(y) * size + tipX);
            if (a < b) BlendRow<Bytes>(rows(i), k + at, l + at, a - tipX, b - tipX, width);
        }
    }
    // Pixels [a, b) of a row of the box, of Bytes bytes each, d and w at its
    // first pixel; the box holds `room` pixels. Weights outside the span are
    // 0, and a weight of 0 leaves a pixel exactly as it is, so whole blocks
    // of 16 pixels may reach into the box beyond the span.
    template <int Bytes> void BlendRow(BYTE *d, const uint16_t *k, const uint16_t *l, int a, int b, int room) const;
};

#endif
