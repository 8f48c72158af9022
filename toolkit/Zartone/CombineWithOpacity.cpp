// ToneCombineWithOpacity: the masked, textured opacity blend that stamps a
// brush dab. The arithmetic is the header's; 24- and 32-bit bitmaps are
// worked on in place row by row, other formats pixel by pixel through the
// kernel with the same arithmetic.
#include "ToneInternal.h"

using namespace tone;

namespace {

inline int Div255(int v) { return (v + 127) / 255; }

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

    void Row(int dy, int sy, int dx0, int sx0, int n) const
    {
        const int tyRow = textured ? Wrap(dy + oy, th) : 0;
        int tx = textured ? Wrap(dx0 + ox, tw) : 0;
        bool direct = dst.step && src.step && mask.step && (!textured || tex.step);
        BYTE d[3], s[3], m[3], t[3];
        for (int i = 0; i < n; ++i) {
            int dx = dx0 + i, sx = sx0 + i;
            const BYTE *mp = m;
            if (direct)
                mp = mask.At(sy, sx);
            else
                mask.Get(sy, sx, m);
            int a = alpha[mp[0] + mp[1] + mp[2]];
            if (a) {
                BYTE *dp = direct ? dst.At(dy, dx) : d;
                const BYTE *sp = direct ? src.At(sy, sx) : s;
                if (!direct) {
                    dst.Get(dy, dx, d);
                    src.Get(sy, sx, s);
                }
                const BYTE *tp = t;
                if (textured) {
                    if (direct)
                        tp = tex.At(tyRow, tx);
                    else
                        tex.Get(tyRow, tx, t);
                }
                for (int c = 0; c < 3; ++c) {
                    int sv = textured ? Div255(sp[c] * tp[c]) : sp[c];
                    dp[c] = BYTE(Div255(dp[c] * (255 - a) + sv * a));
                }
                if (!direct) dst.Put(dy, dx, d);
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
