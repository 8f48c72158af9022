// Exact squared Euclidean distances by separable passes (see the header).
#include "DistanceTransform.h"

#include <emmintrin.h>
#include <string.h>

namespace dt {

size_t ScratchBytes(int width, int limit)
{
    const Transform t = {{nullptr, width, 0, 0}, true, limit};
    return ((t.ChunkBytes() + 15) & ~size_t(15)) + (RowInts(width) + width) * sizeof(int32_t);
}

namespace {

// 0xFF in byte k of the result where bit k of the 16 bits m is set.
inline __m128i ByteMask(unsigned m)
{
    const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i spread = _mm_unpacklo_epi64(_mm_set1_epi8(char(m & 0xFF)), _mm_set1_epi8(char(m >> 8)));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

// Column distances of mask rows [a, b) into g (row a first), as if no row
// lay outside them.
void ColumnDistances(const BitRows &mask, bool to, uint8_t cap, uint8_t *g, int a, int b)
{
    const int w = mask.width;
    const uint32_t flip = to ? 0u : ~0u;
    const __m128i one = _mm_set1_epi8(1), caps = _mm_set1_epi8(char(cap));
    // Down: distance to the nearest marked cell above or at; 16 cells at a
    // time.
    for (int y = a; y < b; ++y) {
        const uint32_t *row = mask.bits + size_t(y) * mask.rowWords;
        uint8_t *cur = g + size_t(y - a) * w;
        const uint8_t *prev = y > a ? cur - w : nullptr;
        int x = 0;
        for (; x + 16 <= w; x += 16) {
            const unsigned marked = ((row[x >> 5] ^ flip) >> (x & 16)) & 0xFFFF;
            const __m128i above = prev ? _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + x)), one)
                                       : caps;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(cur + x),
                             _mm_andnot_si128(ByteMask(marked), _mm_min_epu8(above, caps)));
        }
        for (; x < w; ++x) {
            const int above = prev ? prev[x] + 1 : cap;
            cur[x] = ((row[x >> 5] ^ flip) >> (x & 31)) & 1 ? 0 : uint8_t(above < cap ? above : cap);
        }
    }
    // Up: the nearest below, where nearer.
    for (int y = b - 2; y >= a; --y) {
        uint8_t *cur = g + size_t(y - a) * w;
        const uint8_t *next = cur + w;
        int x = 0;
        for (; x + 16 <= w; x += 16) {
            __m128i *c = reinterpret_cast<__m128i *>(cur + x);
            const __m128i below = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(next + x)), one);
            _mm_storeu_si128(c, _mm_min_epu8(_mm_loadu_si128(c), below));
        }
        for (; x < w; ++x) {
            const int below = next[x] + 1;
            if (below < cur[x]) cur[x] = uint8_t(below);
        }
    }
}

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

} // namespace

const uint8_t *Transform::Columns(int y0, int y1, uint8_t *buffer) const
{
    const int halo = limit + 1;
    const int a = y0 - halo > 0 ? y0 - halo : 0, b = y1 + halo < mask.height ? y1 + halo : mask.height;
    ColumnDistances(mask, to, uint8_t(limit + 1), buffer, a, b);
    return buffer + size_t(y0 - a) * mask.width;
}

void Transform::Row(int y, const uint8_t *g, int32_t *work, int32_t *d) const
{
    RowEnvelope(mask, to, y, g, limit, work, work + mask.width, d);
}

void GrowRows(const Transform &t, int r, uint32_t *out, int y0, int y1, uint8_t *buffer, int32_t *work)
{
    const BitRows &in = t.mask;
    const int w = in.width, words = (w + 31) / 32, stride = in.rowWords;
    const uint32_t tail = (w & 31) ? (1u << (w & 31)) - 1 : ~0u;
    const bool grow = r > 0;
    const int32_t r2 = int32_t(r) * r;
    int32_t *d = work + RowInts(w);
    t.Rows(y0, y1, buffer, [&](int y, const uint8_t *g) {
        t.Row(y, g, work, d);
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
    const Transform t = {in, r > 0, r > 0 ? r : -r};
    uint8_t *buffer = static_cast<uint8_t *>(scratch);
    GrowRows(t, r, out, 0, in.height, buffer, reinterpret_cast<int32_t *>(buffer + ((t.ChunkBytes() + 15) & ~size_t(15))));
}

} // namespace dt
