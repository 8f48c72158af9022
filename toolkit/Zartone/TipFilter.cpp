// ToneTipFilter: a box blur restricted to the bitmap's region. Each pixel
// inside the region becomes the rounded mean of the pixels inside both the
// region and the (2r + 1) square around it, so pixels outside the region
// neither change nor contribute. The blur is separable: row sums of value
// and count first, then column sums of those, kept in a ring of 2r + 2 rows
// so that rows can be written back in place once no later row needs them.
#include "ToneInternal.h"

using namespace tone;

namespace {

const int MaxRadius = 8;

// 1 for the pixels inside the region (all of them without one).
bool BuildInside(const BitmapRecord *b, int width, int height, BYTE *inside)
{
    if (!b->region) {
        for (size_t i = 0; i < size_t(width) * height; ++i) inside[i] = 1;
        return true;
    }
    Buffer<BYTE> storage;
    const RECT *rects;
    DWORD count;
    if (!ReadRegionRects(b->region, storage, &rects, &count)) return false;
    for (DWORD k = 0; k < count; ++k) {
        RECT r = rects[k];
        ClampToSize(r, width, height);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) inside[size_t(y) * width + x] = 1;
    }
    return true;
}

struct Filter {
    Pixels px;
    int width, height, radius, ringRows;
    const BYTE *inside;
    DWORD *rowSum;    // ring: per row, 4 values per column (B, G, R, count)
    DWORD *colSum;    // the window's sums per column, 4 values each

    DWORD *RingRow(int y) const { return rowSum + size_t(y % ringRows) * width * 4; }

    // Sums over [x - r, x + r] of row y, counting only inside pixels.
    void SumRow(int y) const
    {
        DWORD *out = RingRow(y);
        const BYTE *in = inside + size_t(y) * width;
        DWORD run[4] = {0, 0, 0, 0};
        auto add = [&](int x, int sign) {
            if (x < 0 || x >= width || !in[x]) return;
            BYTE v[3];
            px.Get(y, x, v);
            run[0] += sign * v[0];
            run[1] += sign * v[1];
            run[2] += sign * v[2];
            run[3] += sign;
        };
        for (int x = 0; x < radius && x < width; ++x) add(x, 1);
        for (int x = 0; x < width; ++x) {
            add(x + radius, 1);
            add(x - radius - 1, -1);
            for (int c = 0; c < 4; ++c) out[4 * x + c] = run[c];
        }
    }

    void AddRow(int y, int sign) const
    {
        const DWORD *row = RingRow(y);
        for (int i = 0; i < 4 * width; ++i) colSum[i] += sign * row[i];
    }

    void WriteRow(int y) const
    {
        const BYTE *in = inside + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            if (!in[x]) continue;
            const DWORD *s = colSum + 4 * x;
            DWORD n = s[3];  // at least the pixel itself
            BYTE v[3] = {BYTE((s[0] + n / 2) / n), BYTE((s[1] + n / 2) / n), BYTE((s[2] + n / 2) / n)};
            BYTE old[3];
            px.Get(y, x, old);
            if (old[0] != v[0] || old[1] != v[1] || old[2] != v[2]) px.Put(y, x, v);
        }
    }
};

} // namespace

int WINAPI ToneTipFilter(BitmapRecord *bitmap, int amount)
{
    if (!Writable(bitmap, sizeof(BitmapRecord)) || !HasImage(bitmap)) return 0;
    if (amount <= 0) return 1;
    Filter f;
    if (!f.px.Open(bitmap)) return 0;
    f.width = CoreDisplayedWidth(bitmap);
    f.height = CoreDisplayedHeight(bitmap);
    f.radius = amount < MaxRadius ? amount : MaxRadius;
    f.ringRows = 2 * f.radius + 2;
    Buffer<BYTE> inside(size_t(f.width) * f.height);
    Buffer<DWORD> rowSum(size_t(f.ringRows) * f.width * 4);
    Buffer<DWORD> colSum(size_t(f.width) * 4);
    if (!inside.Data() || !rowSum.Data() || !colSum.Data()) return 0;
    if (!BuildInside(bitmap, f.width, f.height, inside.Data())) return 0;
    f.inside = inside.Data();
    f.rowSum = rowSum.Data();
    f.colSum = colSum.Data();

    // Row y is written once the window has passed it; the rows it still
    // needs (y - r .. y + r) were summed before any of them was written.
    for (int y = 0; y < f.radius && y < f.height; ++y) {
        f.SumRow(y);
        f.AddRow(y, 1);
    }
    for (int y = 0; y < f.height; ++y) {
        if (y + f.radius < f.height) {
            f.SumRow(y + f.radius);
            f.AddRow(y + f.radius, 1);
        }
        if (y - f.radius - 1 >= 0) f.AddRow(y - f.radius - 1, -1);
        f.WriteRow(y);
    }
    return 1;
}
