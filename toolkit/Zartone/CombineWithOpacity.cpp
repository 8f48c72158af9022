// ToneCombineWithOpacity: the masked, textured opacity blend that stamps a
// brush dab. The arithmetic is the header's; 24- and 32-bit bitmaps are
// worked on in place row by row, other formats pixel by pixel through the
// kernel with the same arithmetic.
#include "ToneInternal.h"

using namespace tone;

namespace {

// (v + 127) / 255, exact for 0 <= v <= 255 * 255 + 127.
inline int Div255(int v) { return ((v + 128) * 257) >> 16; }

// Columns (or rows) i of the box [0, n) for which every start + i lies in
// [0, size) of its bitmap.
void ClipAxis(long long *lo, long long *hi, long long start, long long size)
{
    if (-start > *lo) *lo = -start;
    if (size - start < *hi) *hi = size - start;
}

inline int Wrap(long long v, int size)
{
    long long m = v % size;
    return int(m < 0 ? m + size : m);
}

struct Blend {
    Pixels dst, src, mask, tex;
    bool textured = false;
    int tw = 0, th = 0;
    long long ox = 0, oy = 0;
    int alpha[3 * 255 + 1];  // by the sum of the mask's channels

    // One row of the box: dst row dy from column dx0, source and mask row sy
    // from column sx0, n pixels.
    void Row(int dy, int sy, int dx0, int sx0, int n) const
    {
        bool direct = dst.step && src.step && mask.step && (!textured || tex.step);
        if (direct && textured)
            DirectRow<true>(dy, sy, dx0, sx0, n);
        else if (direct)
            DirectRow<false>(dy, sy, dx0, sx0, n);
        else
            KernelRow(dy, sy, dx0, sx0, n);
    }

    // 24- and 32-bit rows in place: the hot path of every dab.
    template <bool Textured> void DirectRow(int dy, int sy, int dx0, int sx0, int n) const
    {
        BYTE *d = dst.At(dy, dx0);
        const BYTE *s = src.At(sy, sx0), *m = mask.At(sy, sx0);
        const int ds = dst.step, ss = src.step, ms = mask.step, ts = tex.step;
        const BYTE *texRow = Textured ? tex.At(Wrap(dy + oy, th), 0) : nullptr;
        int tx = Textured ? Wrap(dx0 + ox, tw) : 0;
        for (int i = 0; i < n; ++i, d += ds, s += ss, m += ms) {
            int a = alpha[m[0] + m[1] + m[2]];
            if (a) {
                int s0 = s[0], s1 = s[1], s2 = s[2];
                if (Textured) {
                    const BYTE *t = texRow + tx * ts;
                    s0 = Div255(s0 * t[0]);
                    s1 = Div255(s1 * t[1]);
                    s2 = Div255(s2 * t[2]);
                }
                int keep = 255 - a;
                d[0] = BYTE(Div255(d[0] * keep + s0 * a));
                d[1] = BYTE(Div255(d[1] * keep + s1 * a));
                d[2] = BYTE(Div255(d[2] * keep + s2 * a));
            }
            if (Textured && ++tx == tw) tx = 0;
        }
    }

    // Any other format: the same arithmetic through the kernel's pixel calls.
    void KernelRow(int dy, int sy, int dx0, int sx0, int n) const
    {
        const int ty = textured ? Wrap(dy + oy, th) : 0;
        int tx = textured ? Wrap(dx0 + ox, tw) : 0;
        BYTE d[3], s[3], m[3], t[3] = {255, 255, 255};
        for (int i = 0; i < n; ++i) {
            mask.Get(sy, sx0 + i, m);
            int a = alpha[m[0] + m[1] + m[2]];
            if (a) {
                dst.Get(dy, dx0 + i, d);
                src.Get(sy, sx0 + i, s);
                if (textured) tex.Get(ty, tx, t);
                for (int c = 0; c < 3; ++c) {
                    int sv = textured ? Div255(s[c] * t[c]) : s[c];
                    d[c] = BYTE(Div255(d[c] * (255 - a) + sv * a));
                }
                dst.Put(dy, dx0 + i, d);
            }
            if (textured && ++tx == tw) tx = 0;
        }
    }
};

} // namespace

int WINAPI ToneCombineWithOpacity(BitmapRecord *dst, int dx, int dy, int w, int h, const BitmapRecord *source,
                                  int sx, int sy, const BitmapRecord *mask, int opacity,
                                  const BitmapRecord *texture, const POINT *textureOrigin)
{
    if (!Writable(dst, sizeof(BitmapRecord)) || !HasImage(dst) || !HasImage(source) || !HasImage(mask))
        return 0;
    if (texture && !HasImage(texture)) return 0;
    if (textureOrigin && !Readable(textureOrigin, sizeof(POINT))) return 0;
    if (opacity <= 0 || w <= 0 || h <= 0) return 1;
    if (opacity > 255) opacity = 255;

    long long i0 = 0, i1 = w, j0 = 0, j1 = h;
    ClipAxis(&i0, &i1, dx, DisplayedWidth(dst));
    ClipAxis(&i0, &i1, sx, DisplayedWidth(source));
    ClipAxis(&i0, &i1, sx, DisplayedWidth(mask));
    ClipAxis(&j0, &j1, dy, DisplayedHeight(dst));
    ClipAxis(&j0, &j1, sy, DisplayedHeight(source));
    ClipAxis(&j0, &j1, sy, DisplayedHeight(mask));
    if (i0 >= i1 || j0 >= j1) return 1;

    Blend b;
    if (!b.dst.Open(dst) || !b.src.Open(source) || !b.mask.Open(mask)) return 0;
    if (texture) {
        if (!b.tex.Open(texture)) return 0;
        b.textured = true;
        b.tw = DisplayedWidth(texture);
        b.th = DisplayedHeight(texture);
        if (textureOrigin) {
            b.ox = textureOrigin->x;
            b.oy = textureOrigin->y;
        }
    }
    for (int sum = 0; sum <= 3 * 255; ++sum) b.alpha[sum] = Div255((255 - sum / 3) * opacity);
    for (long long j = j0; j < j1; ++j)
        b.Row(int(dy + j), int(sy + j), int(dx + i0), int(sx + i0), int(i1 - i0));
    return 1;
}
