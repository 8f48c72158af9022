// DabWeights — the round tip's blend weights for one opacity, worked out
// once instead of per dab: one byte per channel byte of the tip, each the
// weight the image-effects blend gives the colour plate through that mask
// pixel, a = (255 - grey) * opacity / 255 rounded (grey the mean of the
// pixel's three bytes rounded down), and per row the span of pixels whose
// weight is not 0. A dab then blends the plate's one colour straight into
// its rows, d = (d * (255 - a) + colour * a) / 255 rounded: exactly the
// pixels of that blend, without reading the mask, the plate or the grey test
// again.
//
// Invariant: while weights is set it holds size x size x 3 bytes for the
// tip of surface generation `generation` and for `opacity`; spans holds
// 2 x size ints, row y's non-zero weights lying in [spans[2y], spans[2y+1]).
#ifndef ZAR_DABWEIGHTS_H
#define ZAR_DABWEIGHTS_H

#include "Dib.h"

struct DabWeights {
    BYTE *weights = nullptr; // tracked
    int *spans = nullptr;    // tracked
    int size = 0, opacity = -1;
    unsigned generation = 0;
    BYTE colour[3] = {0, 0, 0}; // B, G, R: the plate's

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

    // Blends the dab's rows: tip rows [tipY, tipY + height) and columns
    // [tipX, tipX + width) land on rows(i) + 3 * (column - tipX), i the row
    // from tipY.
    template <typename Rows> void Blend(int tipX, int tipY, int width, int height, Rows rows) const
    {
        for (int i = 0; i < height; ++i) {
            const int y = tipY + i;
            int a = spans[2 * y], b = spans[2 * y + 1];
            if (a < tipX) a = tipX;
            if (b > tipX + width) b = tipX + width;
            if (a < b) BlendRow(rows(i) + 3 * (a - tipX), weights + 3 * (size_t(y) * size + a), b - a);
        }
    }

private:
    void BlendRow(BYTE *d, const BYTE *w, int pixels) const;
};

#endif
