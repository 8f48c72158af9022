// The pen stroke's layer (PenLayer.h), its four-pixel rows against its
// one-pixel path: the same dabs laid once as whole rows and once a pixel a
// call must leave the same bytes, for any weights, opacities and overlaps,
// with pixels the host changes behind the stroke's back and the stroke
// started over now and then. A third layer holds its bytes (LayHeld) and
// must show the same ones whenever it flushes. The same for a layer's four
// bytes a pixel (LayLayerRow), whose rows follow the same dabs.
#include <cstdlib>
#include <cstring>

#include "FuzzInput.h"
#include "PenLayer.h"

long fuzzAllocationsLeft = -1;

namespace {

void *Zeroed(size_t bytes) { return calloc(1, bytes); }

const int kWidth = 100, kHeight = 6, kLeft = -40; // rows cross tile edges and x 0

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    static uint8_t rows[kHeight][3 * kWidth], single[kHeight][3 * kWidth], kept[kHeight][3 * kWidth];
    static uint8_t rows4[kHeight][4 * kWidth], single4[kHeight][4 * kWidth];
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < 3 * kWidth; ++i) rows[y][i] = single[y][i] = kept[y][i] = in.U8();
    for (int y = 0; y < kHeight; ++y)
        for (int i = 0; i < 4 * kWidth; ++i) rows4[y][i] = single4[y][i] = rows[y][(3 * i / 4) % (3 * kWidth)];
    PenLayer whole(Zeroed, free), apart(Zeroed, free), held(Zeroed, free), whole4(Zeroed, free), apart4(Zeroed, free);
    // Pixel (x, y) of kept at bits + y * stride + 3 * x, x from kLeft.
    held.Hold(kept[0] - 3 * kLeft, 3 * kWidth);
    auto same = [&] {
        held.Flush();
        return std::memcmp(rows, kept, sizeof rows) == 0;
    };
    float w[kWidth];
    for (int dab = 0; dab < 64 && in.More(); ++dab) {
        const int action = in.U8() % 16;
        if (action == 0) {
            whole.Clear();
            apart.Clear();
            held.Clear();
            FUZZ_CHECK(same(), "held bytes differ at a clear after dab %d", dab);
            whole4.Clear();
            apart4.Clear();
            continue;
        }
        const int y = int(in.In(0, kHeight - 1));
        if (action == 1) { // the host draws under the stroke, between two calls
            FUZZ_CHECK(same(), "held bytes differ after dab %d", dab);
            const int i = int(in.In(0, 3 * kWidth - 1));
            rows[y][i] = single[y][i] = kept[y][i] = rows4[y][i] = single4[y][i] = in.U8();
            continue;
        }
        if (action == 2) {
            FUZZ_CHECK(same(), "held bytes differ after dab %d", dab);
            continue;
        }
        const int x = int(in.In(0, kWidth - 1)), count = int(in.In(0, kWidth - x));
        for (int k = 0; k < count; ++k) {
            const int kind = in.U8() % 4;
            w[k] = kind == 0 ? 0.0f : kind == 1 ? 1.0f : float(in.U16()) / 65535.0f;
        }
        const uint8_t color[3] = {in.U8(), in.U8(), in.U8()};
        const PenLayer::Dab terms(1 + in.U16() / 256.0, in.U16() / 65535.0, color);
        whole.LayRow(y, kLeft + x, count, rows[y] + 3 * x, w, terms);
        for (int k = 0; k < count; ++k) apart.LayRow(y, kLeft + x + k, 1, single[y] + 3 * (x + k), w + k, terms);
        held.LayHeld(y, kLeft + x, count, w, terms);
        FUZZ_CHECK(std::memcmp(rows, single, sizeof rows) == 0, "rows and pixels differ after dab %d", dab);
        const uint8_t alphaTo = color[0] & 1 ? 255 : 0;
        whole4.LayLayerRow(y, kLeft + x, count, rows4[y] + 4 * x, w, terms, alphaTo);
        for (int k = 0; k < count; ++k)
            apart4.LayLayerRow(y, kLeft + x + k, 1, single4[y] + 4 * (x + k), w + k, terms, alphaTo);
        FUZZ_CHECK(std::memcmp(rows4, single4, sizeof rows4) == 0, "layer rows and pixels differ after dab %d", dab);
    }
    FUZZ_CHECK(same(), "held bytes differ at the end");
    held.EndHold();
    return 0;
}
