// Premultiplied targets against their 24-bit twins and a plain peer,
// interleaved pair by pair:
//   fill-surface-uniform-4096-argb/fill-surface-uniform-4096
//       V_PntFillSurface of a whole uniform 4096 x 4096 premultiplied
//       32-bit target (opaque white, painted red) over the same fill of a
//       24-bit target: the layer's extra byte a pixel, searched and written
//   blend-argb-1024/floor
//       the layer blend of a 1024 x 1024 24-bit surface into a 32-bit layer
//       at opacity 128 (BlendLayerSpan, the write step's and the fill's
//       span blend) over a premultiplied source-over pass written plainly
//       with SSE2: d = s * k + d * (1 - s.alpha * k), k = 128 / 255, on
//       32-bit source and target rows
//   brush-21-argb/brush-21
//       strokes of a soft round tip of 21 pixels (spacing 2) across a
//       1024 x 1024 premultiplied target over the same strokes on a 24-bit
//       one, no display (the dabs alone)
//   pen-21-argb/pen-21
//       the same strokes as pen strokes (V_PntBrushStroke, round tip)
#include "BenchSupport.h"

#include <emmintrin.h>

#include <cstring>
#include <vector>

#include "Premultiplied.h"
#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

using bench::Fail;

// A paint handle on one target bitmap of its own, premultiplied when 32-bit.
struct BenchTarget {
    PaintHandle *h = nullptr;
    BitmapRecord bitmap = {};
    BYTE *bits = nullptr;
    int stride = 0, bytes = 0, size = 0;

    bool Open(int side, int bitsPerPixel)
    {
        size = side;
        bytes = bitsPerPixel / 8;
        if (V_PntInit(&h) != PNT_SUCCESS) return false;
        if (CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, side, side, bitsPerPixel, 1, nullptr, 1, nullptr,
                             0) != 1)
            return false;
        bits = CoreGetBits(&bitmap, &stride);
        if (!bits || V_PntSetMetrics(h, 0, &bitmap, nullptr) != PNT_SUCCESS) return false;
        return bitsPerPixel != 32 || V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED) == PNT_SUCCESS;
    }
    // The tool's record as it stands.
    template <typename R> R Record(int group) const
    {
        R r = {};
        r.size = sizeof r;
        V_PntGetProperty(h, group, &r);
        return r;
    }
    ~BenchTarget()
    {
        if (h) {
            V_PntSetMetrics(h, 0, nullptr, nullptr);
            V_PntFree(h);
        }
        if (bitmap.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&bitmap);
    }
};

// 4096 x 4096, filled red with the canvases' tolerance.
struct FillTarget : BenchTarget {
    bool Open(int bitsPerPixel)
    {
        if (!BenchTarget::Open(4096, bitsPerPixel)) return false;
        PntFillProps fill = Record<PntFillProps>(PntGroupFill);
        fill.mask = PNT_FILL_MASK_COLOR | PNT_FILL_MASK_UPPER_TOLERANCE | PNT_FILL_MASK_LOWER_TOLERANCE;
        fill.fillColor = RGB(230, 20, 20);
        fill.upperTolerance = fill.lowerTolerance = RGB(20, 20, 20);
        return V_PntSetProperty(h, PntGroupFill, &fill) == PNT_SUCCESS;
    }
    // One fill of the freshly whitened target; its milliseconds, or -1.
    double Fill()
    {
        for (int y = 0; y < size; ++y) std::memset(bits + ptrdiff_t(y) * stride, 0xFF, size_t(size) * bytes);
        const POINT seed = {size / 2, size / 2};
        const double t0 = bench::NowMs();
        const int r = V_PntFillSurface(h, nullptr, &seed);
        const double ms = bench::NowMs() - t0;
        return r == PNT_SUCCESS ? ms : -1;
    }
};

int BenchFill()
{
    FillTarget layer, plain;
    if (!layer.Open(32) || !plain.Open(24)) return Fail("cannot set up the 4096 targets");
    bool ok = true;
    const bench::PairRatios r = bench::InterleavedTimes(
        [&] {
            const double ms = layer.Fill();
            ok &= ms >= 0;
            return ms;
        },
        [&] {
            const double ms = plain.Fill();
            ok &= ms >= 0;
            return ms;
        },
        7);
    bench::Figure("fill-surface-uniform-4096-argb", r.oursMs, "ms");
    bench::Figure("fill-surface-uniform-4096", r.peerMs, "ms");
    bench::PairRatio("fill-surface-uniform-4096-argb", "fill-surface-uniform-4096", r);
    return ok ? 0 : Fail("a fill failed");
}

// (x + 128) * 257 >> 16 in 16-bit lanes: x / 255 rounded, x <= 255 * 255.
inline __m128i Div255(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// The peer: premultiplied source-over with a constant opacity, four pixels
// a step.
void SourceOver(BYTE *d, const BYTE *s, size_t pixels, int opacity)
{
    const __m128i zero = _mm_setzero_si128(), k = _mm_set1_epi16(short(opacity)), full = _mm_set1_epi16(255);
    auto half = [&](__m128i dv, __m128i sv) {
        sv = Div255(_mm_mullo_epi16(sv, k));
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, 0xFF), 0xFF);
        return _mm_add_epi16(sv, Div255(_mm_mullo_epi16(dv, _mm_sub_epi16(full, a))));
    };
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        __m128i *q = reinterpret_cast<__m128i *>(d + 4 * i);
        const __m128i dv = _mm_loadu_si128(q), sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * i));
        const __m128i lo = half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
        _mm_storeu_si128(q, _mm_packus_epi16(lo, hi));
    }
    for (; i < pixels; ++i) {
        BYTE *p = d + 4 * i;
        const BYTE *q = s + 4 * i;
        const int a = (q[3] * opacity + 127) / 255;
        for (int c = 0; c < 4; ++c) p[c] = BYTE((q[c] * opacity + 127) / 255 + (p[c] * (255 - a) + 127) / 255);
    }
}

int BenchBlend()
{
    const int size = 1024;
    std::vector<BYTE> layer(size_t(size) * size * 4), surface(size_t(size) * size * 3), source(size_t(size) * size * 4);
    for (size_t i = 0; i < surface.size(); ++i) surface[i] = BYTE(i * 7 + i / 4096 * 13);
    for (size_t i = 0; i < source.size(); ++i) source[i] = i % 4 == 3 ? 255 : BYTE(i * 7 + i / 4096 * 13);
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = i % 4 == 3 ? 200 : BYTE(i * 3 % 200);
    const bench::PairRatios r = bench::Interleaved(
        [&] {
            for (int y = 0; y < size; ++y)
                BlendLayerSpan(layer.data() + size_t(y) * size * 4, surface.data() + size_t(y) * size * 3, 3, 0, size,
                               128, false);
        },
        [&] { SourceOver(layer.data(), source.data(), size_t(size) * size, 128); }, 11, 4);
    bench::Figure("blend-argb-1024", r.oursMs, "ms");
    bench::PairRatio("blend-argb-1024", "floor", r);
    return 0;
}

// 1024 x 1024, painted by soft 21-pixel dabs.
struct BrushTarget : BenchTarget {
    bool Open(int bitsPerPixel)
    {
        if (!BenchTarget::Open(1024, bitsPerPixel)) return false;
        PntBrushProps b = Record<PntBrushProps>(PntGroupBrush);
        b.mask = PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_HARDNESS | PNT_BRUSH_MASK_SPACING;
        b.color = RGB(200, 40, 90);
        b.tipSize = 21;
        b.solid = 0;
        b.hardness = 50;
        b.spacing = 2;
        return V_PntSetProperty(h, PntGroupBrush, &b) == PNT_SUCCESS;
    }
    void PenStrokes()
    {
        for (int y = 20; y < size; y += 40) {
            const PntPenSample line[2] = {{10, float(y), 1, 0, 0, 0, 0, PNT_PEN_FIRST},
                                          {float(size - 14), float(y + 13), 1, 0, 0, 0, 100, PNT_PEN_LAST}};
            V_PntBrushStroke(h, nullptr, line, 2);
        }
    }
    void Strokes()
    {
        for (int y = 20; y < size; y += 40) {
            V_PntBrushMoveTo(h, nullptr, 10, y);
            V_PntBrushLineTo(h, nullptr, size - 14, y + 13);
        }
    }
};

int BenchBrush()
{
    BrushTarget layer, plain;
    if (!layer.Open(32) || !plain.Open(24)) return Fail("cannot set up the brush targets");
    const bench::PairRatios r = bench::Interleaved([&] { layer.Strokes(); }, [&] { plain.Strokes(); }, 7, 1);
    bench::Figure("brush-21-argb", r.oursMs, "ms");
    bench::Figure("brush-21", r.peerMs, "ms");
    bench::PairRatio("brush-21-argb", "brush-21", r);
    const bench::PairRatios pen = bench::Interleaved([&] { layer.PenStrokes(); }, [&] { plain.PenStrokes(); }, 7, 1);
    bench::Figure("pen-21-argb", pen.oursMs, "ms");
    bench::Figure("pen-21", pen.peerMs, "ms");
    bench::PairRatio("pen-21-argb", "pen-21", pen);
    return 0;
}

} // namespace

int main()
{
    int failed = BenchBlend();
    failed |= BenchFill();
    failed |= BenchBrush();
    return failed;
}
