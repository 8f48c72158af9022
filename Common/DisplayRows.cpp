// DisplayRows: repaints of a brush LineTo copied into a DIB-section display.
#include "DisplayRows.h"

#include "CpuFeatures.h"

#include <immintrin.h>
#include <string.h>

void DisplayRows::Settle(HDC display, const BitmapRecord *target, int offsetX, int offsetY, bool premultiplied)
{
    End();
    if (!display || !target || !(target->flags & CORE_BITMAP_ALLOCATED) ||
        target->bitsPerPixel != (premultiplied ? 32 : 24))
        return;
    if (GetObjectType(display) != OBJ_MEMDC) return;
    HGDIOBJ bitmap = GetCurrentObject(display, OBJ_BITMAP);
    DIBSECTION ds;
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits ||
        !(ds.dsBmih.biBitCount == 24 || (premultiplied && ds.dsBmih.biBitCount == 32)) ||
        ds.dsBmih.biCompression != BI_RGB)
        return;
    RECT box;
    POINT viewport, window;
    const LONG w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
    if (GetClipBox(display, &box) != SIMPLEREGION || box.left != 0 || box.top != 0 || box.right != w ||
        box.bottom != h || !GetViewportOrgEx(display, &viewport) || !GetWindowOrgEx(display, &window) ||
        viewport.x || viewport.y || window.x || window.y || GetMapMode(display) != MM_TEXT ||
        GetGraphicsMode(display) != GM_COMPATIBLE || GetLayout(display) != 0)
        return;
    int stride = 0;
    const BYTE *rows = CoreGetBits(target, &stride); // flushes GDI drawing on the target
    if (!rows) return;
    GdiFlush(); // and any on the display, before its bits are touched
    dc_ = display;
    section_ = static_cast<BYTE *>(ds.dsBm.bmBits);
    sectionStride_ = ds.dsBm.bmWidthBytes;
    width_ = w, height_ = h;
    target_ = rows, targetStride_ = stride;
    offsetX_ = offsetX, offsetY_ = offsetY;
    premultiplied_ = premultiplied;
    sectionBytes_ = ds.dsBmih.biBitCount / 8;
    // Learned again for every call: a handle and an address may come back
    // for another section.
    order_ = 0;
    if (premultiplied) {
        order_ = ProbeOrder();
        active_ = order_ != 0;
    }
}

// 1 when GDI's row 0 is the section's first row, -1 when its last, 0 when
// that cannot be told.
int DisplayRows::ProbeOrder() const
{
    if (height_ == 1) return 1;
    BYTE *top = section_, *bottom = section_ + ptrdiff_t(height_ - 1) * sectionStride_;
    BYTE heldTop[4], heldBottom[4];
    memcpy(heldTop, top, sectionBytes_);
    memcpy(heldBottom, bottom, sectionBytes_);
    BYTE v = 0;
    while (v == top[0] || v == bottom[0]) ++v;
    int order = 0;
    if (SetPixelV(dc_, 0, 0, RGB(v, v, v))) {
        GdiFlush();
        order = top[0] == v ? 1 : bottom[0] == v ? -1 : 0;
    }
    memcpy(top, heldTop, sectionBytes_);
    memcpy(bottom, heldBottom, sectionBytes_);
    return order;
}

namespace {

// 0x00FFFFFF in 32-bit lane i: the colour bytes of pixel i.
inline __m128i ColourLane(int i)
{
    return _mm_set_epi32(i == 3 ? 0xFFFFFF : 0, i == 2 ? 0xFFFFFF : 0, i == 1 ? 0xFFFFFF : 0, i == 0 ? 0xFFFFFF : 0);
}

// t = d k + 128, then (t + (t >> 8)) >> 8, OverPixels' rule, in 16-bit
// lanes: that is t * 257 >> 16 (t stays below 65536, and adding t's
// fraction of 256 to a whole number moves no multiple of 256).
inline __m128i Scale(__m128i d, __m128i k)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Four premultiplied pixels s over four 4-byte pixels d: s + d (255 - A) /
// 255 on every byte, wrapping as a byte does (a colour byte above its alpha
// overflows there too); where A is 0 d stays as it is. At A = 255 this is s
// with alpha 255, as OverPixels writes it.
inline __m128i Over4(__m128i d, __m128i s, __m128i clear)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i k = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    k = _mm_or_si128(k, _mm_slli_epi32(k, 16));
    const __m128i lo = Scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(k, k));
    const __m128i hi = Scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(k, k));
    const __m128i r = _mm_add_epi8(_mm_packus_epi16(lo, hi), s);
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, r));
}

// Twelve bytes at p (four 24-bit pixels) into a register's bytes 0..11, and
// back.
inline __m128i Load12(const BYTE *p)
{
    int tail;
    memcpy(&tail, p + 8, 4);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), _mm_cvtsi32_si128(tail));
}
inline void Store12(BYTE *p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v);
    const int tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    memcpy(p + 8, &tail, 4);
}

// Scale on sixteen lanes.
__attribute__((target("avx2"))) inline __m256i Scale16(__m256i d, __m256i k)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(d, k), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// Over4 on eight pixels at once with AVX2, each 128-bit half four of them;
// a 24-bit d is spread to a pixel a lane and packed back by byte shuffles.
// The whole steps of 8 pixels of the row; how many pixels it did.
__attribute__((target("avx2"))) int OverAvx2(BYTE *d, const BYTE *s, int n, int dBytes)
{
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u)), zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    // Bytes 3i..3i+2 to lane i (its fourth byte 0), and back.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 8 <= n; i += 8, s += 32, d += 8 * dBytes) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha), zero);
        if (_mm256_movemask_epi8(clear) == -1) continue; // nothing painted here
        const __m256i dv = dBytes == 4 ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d))
                                       : _mm256_shuffle_epi8(_mm256_set_m128i(Load12(d + 12), Load12(d)), spread);
        __m256i k = _mm256_sub_epi32(full, _mm256_srli_epi32(sv, 24));
        k = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
        const __m256i lo = Scale16(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi32(k, k));
        const __m256i hi = Scale16(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi32(k, k));
        const __m256i r = _mm256_add_epi8(_mm256_packus_epi16(lo, hi), sv);
        const __m256i out = _mm256_blendv_epi8(r, dv, clear);
        if (dBytes == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), out);
            continue;
        }
        const __m256i packed = _mm256_shuffle_epi8(out, pack);
        Store12(d, _mm256_castsi256_si128(packed));
        Store12(d + 12, _mm256_extracti128_si256(packed, 1));
    }
    _mm256_zeroupper();
    return i;
}

} // namespace

bool DisplayRows::wide = CpuHasAvx2();

void DisplayRows::Over(BYTE *d, const BYTE *s, int n, int dBytes)
{
    // Rows that overlap without coinciding (a host showing the target on
    // itself, shifted) are composited pixel by pixel, in order.
    const size_t dSpan = size_t(n) * dBytes, sSpan = size_t(n) * 4;
    if (d != s && d < s + sSpan && s < d + dSpan) {
        OverPixels(d, s, n, dBytes);
        return;
    }
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u)), zero = _mm_setzero_si128();
    const __m128i m0 = ColourLane(0), m1 = ColourLane(1), m2 = ColourLane(2), m3 = ColourLane(3);
    int i = 0;
    if (wide) {
        i = OverAvx2(d, s, n, dBytes);
        s += 4 * i, d += size_t(dBytes) * i;
    }
    for (; i + 4 <= n; i += 4, s += 16, d += 4 * dBytes) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(sv, alpha), zero);
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue; // nothing painted here
        if (dBytes == 4) {
            __m128i *q = reinterpret_cast<__m128i *>(d);
            _mm_storeu_si128(q, Over4(_mm_loadu_si128(q), sv, clear));
            continue;
        }
        // Twelve bytes of B, G, R spread to a pixel a lane and back.
        const __m128i v = Load12(d);
        const __m128i first = _mm_or_si128(_mm_and_si128(v, m0), _mm_and_si128(_mm_slli_si128(v, 1), m1));
        const __m128i last =
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), m2), _mm_and_si128(_mm_slli_si128(v, 3), m3));
        const __m128i r = Over4(_mm_or_si128(first, last), sv, clear);
        const __m128i lo = _mm_or_si128(_mm_and_si128(r, m0), _mm_srli_si128(_mm_and_si128(r, m1), 1));
        const __m128i hi =
            _mm_or_si128(_mm_srli_si128(_mm_and_si128(r, m2), 2), _mm_srli_si128(_mm_and_si128(r, m3), 3));
        Store12(d, _mm_or_si128(lo, hi));
    }
    OverPixels(d, s, n - i, dBytes);
}

void DisplayRows::OverPixels(BYTE *d, const BYTE *s, int n, int dBytes)
{
    for (int i = 0; i < n; ++i, s += 4, d += dBytes) {
        const int a = s[3];
        if (a == 0) continue;
        if (a == 255) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            if (dBytes == 4) d[3] = 255;
            continue;
        }
        const int k = 255 - a;
        for (int c = 0; c < dBytes; ++c) {
            const int t = d[c] * k + 128;
            d[c] = BYTE(s[c] + ((t + (t >> 8)) >> 8));
        }
    }
}

void DisplayRows::End()
{
    dc_ = nullptr;
    active_ = false;
}

// The display part of target rectangle r: columns [x0, x1) and rows
// [y0, y1) of the section; false when it shows nothing.
bool DisplayRows::Clip(const RECT &r, LONG *x0, LONG *y0, LONG *x1, LONG *y1) const
{
    *x0 = r.left - offsetX_, *y0 = r.top - offsetY_, *x1 = r.right - offsetX_, *y1 = r.bottom - offsetY_;
    if (*x0 < 0) *x0 = 0;
    if (*y0 < 0) *y0 = 0;
    if (*x1 > width_) *x1 = width_;
    if (*y1 > height_) *y1 = height_;
    return *x0 < *x1 && *y0 < *y1;
}

bool DisplayRows::Repaint(HDC display, const RECT &r)
{
    if (!active_ || display != dc_) return false;
    LONG x0, y0, x1, y1;
    if (!Clip(r, &x0, &y0, &x1, &y1)) return true;
    if (premultiplied_) {
        for (LONG y = y0; y < y1; ++y)
            Over(section_ + ptrdiff_t(order_ > 0 ? y : height_ - 1 - y) * sectionStride_ + sectionBytes_ * size_t(x0),
                 target_ + ptrdiff_t(y + offsetY_) * targetStride_ + 4 * size_t(x0 + offsetX_), x1 - x0,
                 sectionBytes_);
        return true;
    }
    const size_t bytes = size_t(x1 - x0) * 3;
    for (LONG y = y0; y < y1; ++y) {
        BYTE *d = section_ + ptrdiff_t(order_ > 0 ? y : height_ - 1 - y) * sectionStride_ + 3 * size_t(x0);
        // memmove: a host may show the target bitmap itself.
        memmove(d, target_ + ptrdiff_t(y + offsetY_) * targetStride_ + 3 * size_t(x0 + offsetX_), bytes);
    }
    return true;
}

void DisplayRows::Learn(HDC display, const RECT &r)
{
    if (!dc_ || active_ || premultiplied_ || display != dc_) return;
    LONG x0, y0, x1, y1;
    if (!Clip(r, &x0, &y0, &x1, &y1)) return;
    GdiFlush();
    // The first row that tells the two orders apart (rows equal to what
    // the display held tell nothing).
    const size_t bytes = size_t(x1 - x0) * 3;
    for (LONG y = y0; y < y1; ++y) {
        const BYTE *source = target_ + ptrdiff_t(y + offsetY_) * targetStride_ + 3 * size_t(x0 + offsetX_);
        const bool top = memcmp(section_ + ptrdiff_t(y) * sectionStride_ + 3 * size_t(x0), source, bytes) == 0;
        const bool bottom =
            memcmp(section_ + ptrdiff_t(height_ - 1 - y) * sectionStride_ + 3 * size_t(x0), source, bytes) == 0;
        if (top != bottom) {
            order_ = top ? 1 : -1;
            active_ = true;
            return;
        }
    }
}
