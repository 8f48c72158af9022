// Exact squared Euclidean distances by separable passes (see the header).
#include "DistanceTransform.h"

#include <emmintrin.h>
#include <string.h>

namespace dt {

uint32_t ByteRows::Word(int i, int y) const
{
    const uint8_t *p = bytes + size_t(y) * width + size_t(i) * 32;
    const int n = width - i * 32;
    if (n >= 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        return uint32_t(_mm_movemask_epi8(lo)) | uint32_t(_mm_movemask_epi8(hi)) << 16;
    }
    uint32_t bits = 0;
    for (int k = 0; k < n; ++k) bits |= uint32_t(p[k] >> 7) << k;
    return bits;
}

size_t ScratchBytes(int width, int limit)
{
    const Transform t = {{nullptr, width, 0, 0}, true, limit};
    return ((t.ChunkBytes() + 15) & ~size_t(15)) + (RowInts(width) + width) * sizeof(int32_t);
}

namespace {

// The vector steps of a column distance type: kLanes cells a vector, marks
// read kLanes at a time (the first cell's x a multiple of kLanes).
template <typename Cell> struct Lanes;
template <> struct Lanes<uint8_t> {
    static constexpr int kLanes = 16;
    // 0xFF in byte k of the result where bit k of m is set.
    static __m128i Spread(unsigned m)
    {
        const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
        const __m128i spread = _mm_unpacklo_epi64(_mm_set1_epi8(char(m & 0xFF)), _mm_set1_epi8(char(m >> 8)));
        return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
    }
    static __m128i Splat(int v) { return _mm_set1_epi8(char(v)); }
    static __m128i Step(__m128i v) { return _mm_adds_epu8(v, _mm_set1_epi8(1)); }
    static __m128i Min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static unsigned Marks(const BitRows &r, int x, int y) { return (r.Word(x >> 5, y) >> (x & 16)) & 0xFFFF; }
    static unsigned Marks(const ByteRows &r, int x, int y)
    {
        return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(r.bytes + size_t(y) * r.width + x))));
    }
};
template <> struct Lanes<uint16_t> {
    static constexpr int kLanes = 8;
    static __m128i Spread(unsigned m)
    {
        const __m128i bits = _mm_set_epi16(128, 64, 32, 16, 8, 4, 2, 1);
        return _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(short(m)), bits), bits);
    }
    static __m128i Splat(int v) { return _mm_set1_epi16(short(v)); }
    static __m128i Step(__m128i v) { return _mm_adds_epu16(v, _mm_set1_epi16(1)); }
    // Signed: the distances stay below 2^15 (kMaxWideLimit).
    static __m128i Min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static unsigned Marks(const BitRows &r, int x, int y) { return (r.Word(x >> 5, y) >> (x & 24)) & 0xFF; }
    static unsigned Marks(const ByteRows &r, int x, int y)
    {
        return unsigned(_mm_movemask_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(r.bytes + size_t(y) * r.width + x))));
    }
};

// The column distances (Pass::Columns). Down each column, a cell's distance
// is 0 for a source; else 1 below a cell of the other kind (kOther); else one
// more than the cell above's, capped. Then up, the nearest below where
// nearer. The vectors take whole lanes from the first multiple of kLanes on.
template <bool kOther, typename Rows, typename Cell>
void ColumnDistances(const Rows &mask, bool toSet, bool edgeTop, bool edgeBottom, int cap, int a, int b, int x0,
                     int x1, Cell *g)
{
    typedef Lanes<Cell> L;
    const int w = mask.width, n = L::kLanes;
    const unsigned lanes = (1u << n) - 1, flip = toSet ? 0u : lanes;
    int v0 = (x0 + n - 1) / n * n, v1 = x1 / n * n;
    if (v1 < v0) v0 = v1 = x1;
    const __m128i one = L::Splat(1), caps = L::Splat(cap);
    // One cell of row y from the one above (prev; none on the first row).
    auto cell = [&](int x, int y, const Cell *prev) -> Cell {
        const bool set = mask.Get(x, y);
        if (!kOther && set == toSet) return 0;
        if (!prev) return Cell(edgeTop && set ? 1 : cap);
        if (kOther && set != mask.Get(x, y - 1)) return 1;
        return Cell(prev[x] + 1 < cap ? prev[x] + 1 : cap);
    };
    for (int y = a; y < b; ++y) {
        Cell *cur = g + size_t(y - a) * w;
        const Cell *prev = y > a ? cur - w : nullptr;
        for (int x = x0; x < v0; ++x) cur[x] = cell(x, y, prev);
        for (int x = v0; x < v1; x += n) {
            const unsigned m = L::Marks(mask, x, y);
            __m128i v;
            if (prev) {
                v = L::Min(L::Step(_mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + x))), caps);
                if (kOther) {
                    const __m128i cross = L::Spread(m ^ L::Marks(mask, x, y - 1));
                    v = _mm_or_si128(_mm_andnot_si128(cross, v), _mm_and_si128(cross, one));
                }
            } else if (edgeTop) {
                const __m128i edge = L::Spread(m);
                v = _mm_or_si128(_mm_andnot_si128(edge, caps), _mm_and_si128(edge, one));
            } else {
                v = caps;
            }
            if (!kOther) v = _mm_andnot_si128(L::Spread(m ^ flip), v);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(cur + x), v);
        }
        for (int x = v1; x < x1; ++x) cur[x] = cell(x, y, prev);
    }
    // The grid's bottom edge: the set cells on it are 1 from the outside.
    if (edgeBottom) {
        Cell *last = g + size_t(b - 1 - a) * w;
        for (int x = x0; x < x1; ++x)
            if (last[x] > 1 && mask.Get(x, b - 1)) last[x] = 1;
    }
    for (int y = b - 2; y >= a; --y) {
        Cell *cur = g + size_t(y - a) * w;
        const Cell *next = cur + w;
        auto up = [&](int x) {
            const int below = kOther && mask.Get(x, y) != mask.Get(x, y + 1) ? 1 : next[x] + 1;
            if (below < cur[x]) cur[x] = Cell(below);
        };
        for (int x = x0; x < v0; ++x) up(x);
        for (int x = v0; x < v1; x += n) {
            __m128i *c = reinterpret_cast<__m128i *>(cur + x);
            __m128i below = L::Step(_mm_loadu_si128(reinterpret_cast<const __m128i *>(next + x)));
            if (kOther) {
                const __m128i cross = L::Spread(L::Marks(mask, x, y) ^ L::Marks(mask, x, y + 1));
                below = _mm_or_si128(_mm_andnot_si128(cross, below), _mm_and_si128(cross, one));
            }
            _mm_storeu_si128(c, L::Min(_mm_loadu_si128(c), below));
        }
        for (int x = v1; x < x1; ++x) up(x);
    }
}

// floor(a / b) for b > 0.
inline int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The envelope over the sites [from, to) of a row, evaluated at the run
// [a, b) they enclose: the run's cells with their column distances g, and
// the sources just before and after it (from = a - 1, to = b + 1 where
// there is one, the grid's edge at -1 or width included) at 0. Int: the
// products' type, 32 bits while the run is at most 2^15 cells wide (no
// square then passes 2^31), else 64.
template <typename Int, typename Cell>
void Envelope(const Cell *g, int from, int to, int a, int b, int limit, int32_t *sites, int32_t *bounds,
              int32_t *heights, int32_t *d)
{
    const int32_t limit2 = int32_t(limit) * limit, far = limit2 + 1;
    const int cap = limit + 1;
    // Parabola sites[k] (its squared height heights[k]) is lowest from
    // bounds[k] on. Cells whose column distance reached the cap cannot
    // bring any cell within the limit and are no sites.
    int k = -1;
    for (int32_t u = from; u < to; ++u) {
        const int32_t gu = u < a || u >= b ? 0 : g[u];
        if (gu >= cap) continue;
        const int32_t fu = gu * gu;
        while (k >= 0) {
            const int32_t i = sites[k], t = bounds[k];
            if (Int(t - i) * (t - i) + heights[k] <= Int(t - u) * (t - u) + fu) break;
            --k;
        }
        if (k < 0) {
            k = 0;
            sites[0] = u;
            bounds[0] = a;
            heights[0] = fu;
            continue;
        }
        // The first cell at which u is lower than i: 1 + floor((u^2 - i^2 +
        // fu - fi) / 2(u - i)), in 32 bits as (u + i + floor((fu - fi) /
        // (u - i))) >> 1.
        const int32_t i = sites[k];
        const int32_t first = 1 + ((u + i + FloorDiv(fu - heights[k], u - i)) >> 1);
        if (first < b) {
            ++k;
            sites[k] = u;
            bounds[k] = first > a ? first : a;
            heights[k] = fu;
        }
    }
    if (k < 0) {
        for (int x = a; x < b; ++x) d[x] = far;
        return;
    }
    for (int32_t x = b - 1; x >= a; --x) {
        const Int dx = x - sites[k];
        const Int D = dx * dx + heights[k];
        d[x] = D > limit2 ? far : int32_t(D);
        while (k > 0 && x <= bounds[k]) --k;
    }
}

// The first cell from x on in row y whose kind is not set's (width if none).
template <typename Rows> int RunEnd(const Rows &mask, int y, int x, bool set)
{
    const int w = mask.width;
    const uint32_t flip = set ? ~0u : 0u;
    while (x < w) {
        const uint32_t m = (mask.Word(x >> 5, y) ^ flip) & (~0u << (x & 31));
        if (m) {
            x = (x & ~31) + __builtin_ctz(m);
            break;
        }
        x = (x & ~31) + 32;
    }
    return x < w ? x : w;
}

} // namespace

template <typename Rows, typename Cell> void Pass<Rows, Cell>::Columns(int a, int b, int x0, int x1, Cell *g) const
{
    if (a >= b || x0 >= x1) return;
    const bool top = edgeClear && a == 0, bottom = edgeClear && b == mask.height;
    if (side == kToOther) ColumnDistances<true>(mask, false, top, bottom, limit + 1, a, b, x0, x1, g);
    else ColumnDistances<false>(mask, side == kToSet, top, bottom, limit + 1, a, b, x0, x1, g);
}

// Run by run of cells of one kind: a run of sources is 0; any other takes
// its envelope from its own cells and the source at either end (one farther
// along is never nearer than the end one).
template <typename Rows, typename Cell> void Pass<Rows, Cell>::Row(int y, const Cell *g, int32_t *work, int32_t *d) const
{
    const int w = mask.width;
    int32_t *sites = work, *bounds = work + w + 2, *heights = work + 2 * (w + 2);
    for (int x = 0; x < w;) {
        const bool set = mask.Get(x, y);
        const int e = RunEnd(mask, y, x, set);
        if (side != kToOther && (side == kToSet) == set) {
            for (int i = x; i < e; ++i) d[i] = 0;
        } else {
            const bool edge = edgeClear && set; // the outside is of the other kind
            const int from = x > 0 || edge ? x - 1 : x, to = e < w || edge ? e + 1 : e;
            if (to - from <= 1 << 15) Envelope<int32_t>(g, from, to, x, e, limit, sites, bounds, heights, d);
            else Envelope<int64_t>(g, from, to, x, e, limit, sites, bounds, heights, d);
        }
        x = e;
    }
}

template struct Pass<BitRows, uint8_t>;
template struct Pass<ByteRows, uint16_t>;

const uint8_t *Transform::Columns(int y0, int y1, uint8_t *buffer) const
{
    const int halo = limit + 1;
    const int a = y0 - halo > 0 ? y0 - halo : 0, b = y1 + halo < mask.height ? y1 + halo : mask.height;
    Passes().Columns(a, b, 0, mask.width, buffer);
    return buffer + size_t(y0 - a) * mask.width;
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
