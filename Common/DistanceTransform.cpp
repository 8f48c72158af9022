// Exact squared Euclidean distances by separable passes (see the header).
#include "DistanceTransform.h"

#include <string.h>

namespace dt {

size_t ScratchBytes(int width, int height)
{
    // Column distances as bytes, then three rows of ints for the row pass.
    return ((size_t(width) * height + 15) & ~size_t(15)) + 3 * size_t(width) * sizeof(int32_t);
}

namespace detail {

void ColumnDistances(const BitRows &mask, bool to, uint8_t cap, uint8_t *g)
{
    const int w = mask.width, h = mask.height;
    const uint32_t flip = to ? 0u : ~0u;
    // Down: distance to the nearest marked cell above or at; up: below.
    for (int y = 0; y < h; ++y) {
        const uint32_t *row = mask.bits + size_t(y) * mask.rowWords;
        uint8_t *cur = g + size_t(y) * w;
        const uint8_t *prev = y ? cur - w : nullptr;
        for (int x0 = 0; x0 < w; x0 += 32) {
            const uint32_t marked = row[x0 >> 5] ^ flip;
            const int n = w - x0 < 32 ? w - x0 : 32;
            if (marked == ~0u && n == 32) {
                memset(cur + x0, 0, 32);
                continue;
            }
            for (int k = 0; k < n; ++k) {
                const int above = prev ? prev[x0 + k] + 1 : cap;
                cur[x0 + k] = (marked >> k) & 1 ? 0 : uint8_t(above < cap ? above : cap);
            }
        }
    }
    for (int y = h - 2; y >= 0; --y) {
        uint8_t *cur = g + size_t(y) * w;
        const uint8_t *next = cur + w;
        for (int x = 0; x < w; ++x) {
            const int below = next[x] + 1;
            if (below < cur[x]) cur[x] = uint8_t(below);
        }
    }
}

namespace {
// floor(a / b) for b > 0.
inline int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The envelope over the sites among cells [from, to) of a row, evaluated
// at [a, b).
void Envelope(const uint8_t *g, int from, int to, int a, int b, int limit, int32_t *sites,
              int32_t *bounds, int32_t *d)
{
    const int32_t limit2 = int32_t(limit) * limit, far = limit2 + 1;
    const int cap = limit + 1;
    // Envelope: parabola sites[k] is lowest from bounds[k] on. Cells whose
    // column distance reached the cap cannot bring any cell within the
    // limit and are no sites.
    int k = -1;
    for (int32_t u = from; u < to; ++u) {
        const int32_t gu = g[u];
        if (gu >= cap) continue;
        const int32_t fu = gu * gu;
        while (k >= 0) {
            const int32_t i = sites[k], t = bounds[k];
            const int32_t fi = int32_t(g[i]) * g[i];
            if ((t - i) * (t - i) + fi <= (t - u) * (t - u) + fu) break;
            --k;
        }
        if (k < 0) {
            k = 0;
            sites[0] = u;
            bounds[0] = a;
            continue;
        }
        const int32_t i = sites[k], fi = int32_t(g[i]) * g[i];
        // The first cell at which u is at least as low as i.
        const int32_t first = 1 + FloorDiv(u * u - i * i + fu - fi, 2 * (u - i));
        if (first < b) {
            ++k;
            sites[k] = u;
            bounds[k] = first > a ? first : a;
        }
    }
    if (k < 0) {
        for (int x = a; x < b; ++x) d[x] = far;
        return;
    }
    for (int32_t x = b - 1; x >= a; --x) {
        const int32_t s = sites[k];
        const int32_t D = (x - s) * (x - s) + int32_t(g[s]) * g[s];
        d[x] = D > limit2 ? far : D;
        while (k > 0 && x <= bounds[k]) --k;
    }
}

} // namespace

// One row: marked cells are 0; each run of unmarked cells takes its
// envelope from its own cells and the marked cell at either end (a marked
// cell farther along is never nearer than the end one).
void RowEnvelope(const BitRows &mask, bool to, int y, const uint8_t *g, int limit, int32_t *sites,
                 int32_t *bounds, int32_t *d)
{
    const int w = mask.width;
    const uint32_t *row = mask.bits + size_t(y) * mask.rowWords;
    const uint32_t flip = to ? 0u : ~0u;
    int x = 0;
    while (x < w) {
        // The marked run from x.
        int e = x;
        while (e < w) {
            const uint32_t m = ~(row[e >> 5] ^ flip) & (~0u << (e & 31));
            if (m) {
                e = (e & ~31) + __builtin_ctz(m);
                break;
            }
            e = (e & ~31) + 32;
        }
        if (e > w) e = w;
        for (int i = x; i < e; ++i) d[i] = 0;
        if (e >= w) return;
        // The unmarked run from e.
        int f = e;
        while (f < w) {
            const uint32_t m = (row[f >> 5] ^ flip) & (~0u << (f & 31));
            if (m) {
                f = (f & ~31) + __builtin_ctz(m);
                break;
            }
            f = (f & ~31) + 32;
        }
        if (f > w) f = w;
        Envelope(g, e > 0 ? e - 1 : 0, f < w ? f + 1 : w, e, f, limit, sites, bounds, d);
        x = f;
    }
}

} // namespace detail

void Grow(const BitRows &in, int r, uint32_t *out, void *scratch)
{
    const int w = in.width, words = (w + 31) / 32, stride = in.rowWords;
    const uint32_t tail = (w & 31) ? (1u << (w & 31)) - 1 : ~0u;
    if (r == 0) {
        for (int y = 0; y < in.height; ++y)
            for (int i = 0; i < words; ++i)
                out[size_t(y) * stride + i] = in.bits[size_t(y) * stride + i] & (i == words - 1 ? tail : ~0u);
        return;
    }
    const bool grow = r > 0;
    const int radius = grow ? r : -r;
    const int32_t r2 = int32_t(radius) * radius;
    SquaredDistances(in, grow, radius, scratch, [&](int y, const int32_t *d) {
        uint32_t *o = out + size_t(y) * stride;
        const uint32_t *src = in.bits + size_t(y) * stride;
        for (int i = 0; i < words; ++i) {
            uint32_t bits = 0;
            const int x0 = i << 5, n = w - x0 < 32 ? w - x0 : 32;
            for (int k = 0; k < n; ++k) bits |= uint32_t(d[x0 + k] <= r2) << k;
            o[i] = grow ? bits : src[i] & ~bits & (i == words - 1 ? tail : ~0u);
        }
    });
}

} // namespace dt
