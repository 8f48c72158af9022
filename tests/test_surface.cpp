// Work surface (Dib): creation, blends, fills, tiling and the DC blits.
// The bulk operations work on rows; each is checked against a plain
// per-pixel reference built from the kernel's single-pixel calls, which is
// how the operations are defined.
#undef ZARPAINT_BUILD // this program imports Zarpaint; it links the classes directly
#include "TestSupport.h"

#include <functional>
#include <random>
#include <vector>

#include "Dib.h"
#include "VPaint.h"
#include "Zarview.h"

namespace {

// A tracked palette of the given colours.
struct ScopedPalette {
    // The tests declare palettes before the surfaces built on them, so the palette is destroyed
    // after those surfaces.
    HPALETTE palette = nullptr;
    explicit ScopedPalette(const std::vector<COLORREF> &colors)
    {
        // The LOGPALETTE header is 4 bytes and each entry another 4, so 8 + 4n holds all n entries
        // with one to spare. Going through a byte buffer is needed because the struct itself
        // declares a single entry.
        std::vector<BYTE> buffer(8 + 4 * colors.size());
        auto *lp = reinterpret_cast<LOGPALETTE *>(buffer.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
            lp->palPalEntry[i] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
        palette = CoreCreatePalette(lp, ZAR_HERE);
    }
    ~ScopedPalette() { CoreDeleteObject(palette, ZAR_HERE); }
};

// Owns a surface for the length of a scope, so it is freed even when a failed ASSERT returns from
// the test early. It starts zeroed, and Free also runs on one that was never created or whose
// creation failed.
struct ScopedDib {
    Dib dib = {};
    ~ScopedDib() { Dib::Free(&dib); }
    Dib *operator->() { return &dib; }
    Dib *get() { return &dib; }
};

// Fills a bitmap's stored rows with seeded noise (valid indices for
// indexed formats, noise in the unused byte of 32-bit pixels too).
void Noise(BitmapRecord *b, unsigned seed, int distinct = 256)
{
    // A fixed seed gives the same bytes on each run, so a mismatch can be reproduced.
    std::mt19937 rng(seed);
    int stride = 0;
    BYTE *row0 = CoreGetBits(b, &stride);
    ASSERT_NE(row0, nullptr);
    int w = b->storedWidth, h = b->storedHeight;
    for (int y = 0; y < h; ++y) {
        BYTE *p = row0 + y * stride;
        if (b->bitsPerPixel <= 8) {
            // Several pixels share a byte below 8 bits, and the count is rounded up to take in a
            // partly used last byte: 37 pixels need 19 bytes at 4 bits and 5 bytes at 1 bit. The
            // distinct limit is not applied here; it holds for the deeper formats alone.
            int perByte = 8 / b->bitsPerPixel;
            for (int i = 0; i < (w + perByte - 1) / perByte; ++i) p[i] = BYTE(rng());
        } else {
            // Each byte is limited on its own, so distinct = 4 gives values 0 to 3 and 64 possible
            // colours at 24 bits. Row padding is not written.
            for (int i = 0; i < w * b->bitsPerPixel / 8; ++i) p[i] = BYTE(rng() % distinct);
        }
    }
}

// Takes whole rows with their padding, so comparing two results also catches writes past a row's
// pixels. The result is empty when the bitmap gives no bits.
std::vector<BYTE> Bytes(const BitmapRecord *b)
{
    int stride = 0;
    const BYTE *row0 = CoreGetBits(b, &stride);
    if (!row0) return {};
    return std::vector<BYTE>(row0, row0 + size_t(stride) * b->storedHeight);
}

// A surface copied from a fresh kernel bitmap of the given format.
void MakeSurface(Dib *d, int w, int h, int bits, HPALETTE palette, unsigned seed, int distinct = 256)
{
    // The source lives only until this helper returns, so the surface must hold its own pixels by
    // then. A failed ASSERT in here leaves the helper, not the test that called it.
    ScopedBitmap source(w, h, bits);
    Noise(&source, seed, distinct);
    ASSERT_EQ(Dib::Create(d, nullptr, w, h, palette, &source), 1);
}

// The blend as defined, one pixel at a time through the kernel.
void ReferenceBlend(Dib *d, const Dib *s, int a, HRGN region)
{
    // The row paths are compared with this byte for byte, so it must settle the special cases too:
    // which pixels are left alone, what full opacity does, and when the palette is applied. A null
    // region means the whole surface.
    for (int y = 0; y < Dib::Height(d); ++y)
        for (int x = 0; x < Dib::Width(d); ++x) {
            if (region && !PtInRegion(region, x, y)) continue;
            COLORREF dc, sc, n;
            Dib::GetPixel(d, y, x, &dc);
            Dib::GetPixel(s, y, x, &sc);
            // Skipping is not the same as writing the colour back: a write would pass through
            // MapColor and could change a pixel that is not a palette entry. The mask compares the
            // three channels and drops the high byte.
            if ((dc & 0xFFFFFF) == (sc & 0xFFFFFF) || a == 0) continue;
            // Full opacity has to be a case of its own, as the formula below falls short of the
            // source: d = 0, s = 255 gives 255 * 255 >> 8 = 254.
            if (a == 255) {
                n = sc;
            } else {
                // The sum equals dv * (256 - a) + sv * a, so it is not negative even when sv < dv.
                // For dv = 255, sv = 0, a = 128 it is 32640, and >> 8 gives 127.
                auto ch = [a](int dv, int sv) { return (((sv - dv) * a + dv * 256) >> 8) & 0xFF; };
                n = RGB(ch(GetRValue(dc), GetRValue(sc)), ch(GetGValue(dc), GetGValue(sc)),
                        ch(GetBValue(dc), GetBValue(sc)));
            }
            // The palette is applied to the blended colour, after the arithmetic, so rounding to
            // an entry does not feed into the blend.
            CorePutPixelColor(&d->bitmap, y, x, d->MapColor(n));
        }
}

class SurfaceTest : public LeakCheckedTest {};

TEST_F(SurfaceTest, CreateWithWidthZeroFailsAndKeepsOwner)
{
    // The address is made up and is only compared, to show that a failed Create still records the
    // owner it was given.
    VPaint *owner = reinterpret_cast<VPaint *>(0x1234);
    Dib d = {};
    EXPECT_EQ(Dib::Create(&d, owner, 0, 10, nullptr, nullptr), 0);
    EXPECT_EQ(d.owner, owner);
    EXPECT_FALSE(d.IsAllocated());
    EXPECT_EQ(d.dc, nullptr);
    // Freeing after a failed Create has to work, since ScopedDib does the same whenever a creation
    // fails.
    Dib::Free(&d);
}

// A surface on a palette of at most two entries is 1-bit, its colour table
// the palette's colours (B, G, R, 0), so its pixels take them exactly.
TEST_F(SurfaceTest, DepthFollowsPaletteSize)
{
    ScopedPalette one({RGB(10, 20, 30)});
    ScopedPalette two({RGB(200, 0, 0), RGB(0, 60, 250)});
    // Three entries is the first count past the 1-bit limit, and the surface then goes straight to
    // 24 bits rather than to a 4-bit or 8-bit indexed format.
    ScopedPalette three({RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 255)});
    struct Case {
        HPALETTE palette;
        int bits;
    } cases[] = {{one.palette, 1}, {two.palette, 1}, {three.palette, 24}, {nullptr, 24}};
    for (const Case &c : cases) {
        ScopedDib d;
        ASSERT_EQ(Dib::Create(d.get(), nullptr, 9, 4, c.palette, nullptr), 1);
        EXPECT_EQ(d->bitmap.bitsPerPixel, c.bits);
        EXPECT_NE(d->dc, nullptr);
        // A new DC starts with BLACKONWHITE, which combines the pixels dropped when shrinking;
        // COLORONCOLOR just leaves them out.
        EXPECT_EQ(GetStretchBltMode(d->dc), COLORONCOLOR);
    }
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 9, 4, two.palette, nullptr), 1);
    ASSERT_NE(d->bitmap.colorTable, nullptr);
    const RGBQUAD &first = d->bitmap.colorTable[0], &second = d->bitmap.colorTable[1];
    EXPECT_EQ(RGB(first.rgbRed, first.rgbGreen, first.rgbBlue), RGB(200, 0, 0));
    EXPECT_EQ(RGB(second.rgbRed, second.rgbGreen, second.rgbBlue), RGB(0, 60, 250));
    // Row 3, column 8 is the last pixel, and the ninth column is the first bit of a row's second
    // byte. The colour is in neither entry; it differs from the second by 10 in green and 5 in
    // blue, so it must land there.
    Dib::SetPixel(d.get(), 3, 8, RGB(0, 50, 255));
    COLORREF c;
    Dib::GetPixel(d.get(), 3, 8, &c);
    EXPECT_EQ(c, RGB(0, 60, 250));
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 0, 0), RGB(200, 0, 0)) << "a new surface starts at entry 0";
}

TEST_F(SurfaceTest, WidthAndHeightAreAsDisplayed)
{
    // The source's size wins over the 1 x 1 asked for. It is stored 100 x 50 but displayed turned,
    // so width and height come back swapped.
    ScopedBitmap source(100, 50, 24, 0, 7);
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 1, 1, nullptr, &source), 1);
    EXPECT_EQ(Dib::Width(d.get()), 50);
    EXPECT_EQ(Dib::Height(d.get()), 100);
}

// A colour fill reaches every pixel of every row and nothing past a row's
// pixels: widths with and without row padding, one row and many, read back
// through the kernel's own pixel call.
TEST_F(SurfaceTest, ColorFillCoversEveryPixelAndKeepsRowPadding)
{
    // Rows round up to 4 bytes: width 4 fills its 12 bytes exactly, while width 5 uses 15 of 16
    // and leaves one byte of padding to check.
    for (int w : {1, 4, 5, 32, 33, 200, 201})
        for (int h : {1, 3, 200}) {
            ScopedDib d;
            ASSERT_EQ(Dib::Create(d.get(), nullptr, w, h, nullptr, nullptr), 1);
            int stride = 0;
            BYTE *bits = CoreGetBits(&d->bitmap, &stride);
            ASSERT_NE(bits, nullptr);
            // The stride can be negative when rows are stored bottom up; the length of a row is
            // its absolute value, while stepping from row to row keeps the sign.
            const int rowBytes = stride < 0 ? -stride : stride;
            // The marker 0xA5 differs from each of the fill's bytes 12, 34 and 56, so a stray
            // write of any channel shows. Where a row has no padding the length is 0.
            for (int y = 0; y < h; ++y) memset(bits + ptrdiff_t(y) * stride + 3 * w, 0xA5, rowBytes - 3 * w);
            ASSERT_EQ(Dib::FillColor(d.get(), 12, 34, 56), 1);
            int wrong = 0, padding = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) wrong += CoreGetPixelColor(&d->bitmap, y, x) != RGB(12, 34, 56);
                for (int i = 3 * w; i < rowBytes; ++i) padding += bits[ptrdiff_t(y) * stride + i] != 0xA5;
            }
            EXPECT_EQ(wrong, 0) << w << " x " << h;
            EXPECT_EQ(padding, 0) << w << " x " << h;
        }
}

TEST_F(SurfaceTest, BlendArithmetic)
{
    // The results pin down that the shift truncates. At opacity 1, blue 255 over 0 gives 255 * 255
    // >> 8 = 254, while red 0 under 255 gives 255 >> 8 = 0. At 128, blue 200 and 100 meet at
    // exactly 150.
    struct Case {
        int opacity;
        COLORREF d, s, expected;
    } cases[] = {
        {128, RGB(0, 0, 0), RGB(255, 0, 0), RGB(127, 0, 0)},
        {128, RGB(255, 10, 200), RGB(0, 10, 100), RGB(127, 10, 150)},
        {255, RGB(1, 2, 3), RGB(200, 100, 50), RGB(200, 100, 50)},
        {0, RGB(1, 2, 3), RGB(200, 100, 50), RGB(1, 2, 3)},
        {1, RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 0, 254)},
    };
    for (const Case &c : cases) {
        ScopedDib d, s;
        ASSERT_EQ(Dib::Create(d.get(), nullptr, 19, 3, nullptr, nullptr), 1);
        ASSERT_EQ(Dib::Create(s.get(), nullptr, 19, 3, nullptr, nullptr), 1);
        Dib::FillColor(d.get(), GetRValue(c.d), GetGValue(c.d), GetBValue(c.d));
        Dib::FillColor(s.get(), GetRValue(c.s), GetGValue(c.s), GetBValue(c.s));
        ASSERT_EQ(Dib::BlendFrom(d.get(), s.get(), c.opacity), 1);
        // A row is 57 bytes, so column 18 (bytes 54 to 56) lies beyond the last whole group of 16
        // and column 7 inside one.
        for (int x : {0, 7, 18}) {
            COLORREF got;
            Dib::GetPixel(d.get(), 2, x, &got);
            EXPECT_EQ(got, c.expected) << "opacity " << c.opacity << " column " << x;
        }
    }
}

// Every byte pair (d, s) at every opacity that blends, against the rule
// (d * (256 - a) + s * a) >> 8 written here: row y holds d = y, and its
// 768 bytes hold s = 0..255 three times, so the wide paths, the narrow
// ones and the row's tail all meet every pair.
TEST_F(SurfaceTest, BlendMatchesTheRuleForEveryBytePairAndOpacity)
{
    ScopedDib d, s;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 256, 256, nullptr, nullptr), 1);
    ASSERT_EQ(Dib::Create(s.get(), nullptr, 256, 256, nullptr, nullptr), 1);
    int ds = 0, ss = 0;
    BYTE *dp = CoreGetBits(&d->bitmap, &ds), *sp = CoreGetBits(&s->bitmap, &ss);
    ASSERT_TRUE(dp && sp);
    for (int y = 0; y < 256; ++y)
        for (int i = 0; i < 768; ++i) sp[ptrdiff_t(y) * ss + i] = BYTE(i);
    // Opacities 0 and 255 are left out because they do not follow the formula: one keeps the
    // destination and the other copies the source.
    for (int a = 1; a <= 254; ++a) {
        // The blend writes over its destination, so the rows are set again for each opacity; the
        // source stays as it was.
        for (int y = 0; y < 256; ++y) memset(dp + ptrdiff_t(y) * ds, y, 768);
        ASSERT_EQ(Dib::BlendFrom(d.get(), s.get(), a), 1);
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int i = 0; i < 768; ++i) {
                const int expected = (y * (256 - a) + (i & 255) * a) >> 8;
                // The && keeps wrong from counting matching bytes. All mismatches are counted, but
                // only the first three are printed for an opacity.
                if (dp[ptrdiff_t(y) * ds + i] != expected && wrong++ < 3)
                    ADD_FAILURE() << "opacity " << a << ": d " << y << ", s " << (i & 255) << " gave "
                                  << int(dp[ptrdiff_t(y) * ds + i]) << ", not " << expected;
            }
        ASSERT_EQ(wrong, 0) << "opacity " << a;
    }
}

TEST_F(SurfaceTest, SurfacesOfDifferentSizesRefuseToBlend)
{
    ScopedDib d, s, empty;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 10, 10, nullptr, nullptr), 1);
    ASSERT_EQ(Dib::Create(s.get(), nullptr, 10, 11, nullptr, nullptr), 1);
    // Red over a black surface makes even a partial blend visible in the byte comparison below.
    Dib::FillColor(s.get(), 255, 0, 0);
    std::vector<BYTE> before = Bytes(&d->bitmap);
    EXPECT_EQ(Dib::BlendFrom(d.get(), s.get(), 128), 0);
    EXPECT_EQ(Dib::BlendFromInRegion(d.get(), s.get(), 128, nullptr), 0);
    // A destination that was never created is refused in the same way as one of the wrong size.
    EXPECT_EQ(Dib::BlendFrom(empty.get(), s.get(), 128), 0);
    EXPECT_EQ(Bytes(&d->bitmap), before);
}

// The row paths against the per-pixel definition, over formats, palettes
// and opacities, with and without a region.
TEST_F(SurfaceTest, BlendRowPathsMatchPerPixelDefinition)
{
    ScopedPalette grey({RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255), RGB(255, 0, 0)});
    ScopedPalette mono({RGB(0, 0, 0), RGB(255, 255, 255)});
    struct Format {
        int bits;
        HPALETTE palette;
    };
    const Format dests[] = {{24, nullptr}, {24, grey.palette}, {32, nullptr}, {16, nullptr}, {8, nullptr},
                            {1, mono.palette}};
    const Format sources[] = {{24, nullptr}, {24, grey.palette}, {32, nullptr}, {8, nullptr}, {4, nullptr},
                              {16, nullptr}};
    // The ellipse reaches past the left edge (-5) and below the 23 rows (40), so the region path
    // must also clip to the surface.
    HRGN ellipse = CoreCreateEllipticRgn(-5, 3, 30, 40, ZAR_HERE);
    unsigned seed = 1;
    for (const Format &df : dests)
        for (const Format &sf : sources)
            for (int opacity : {0, 1, 128, 254, 255})
                for (HRGN region : {HRGN(nullptr), ellipse}) {
                    ++seed;
                    // Few distinct byte values make equal pixels common.
                    ScopedDib d, s, expect;
                    // With 4 values per channel two unrelated 24-bit noise pixels match about once
                    // in 64, so some 13 of the 851 pixels take the path that leaves equal pixels
                    // alone. The source gets a seed of its own, or the surfaces would hold the
                    // same noise.
                    MakeSurface(d.get(), 37, 23, df.bits, df.palette, seed, 4);
                    MakeSurface(s.get(), 37, 23, sf.bits, sf.palette, seed * 7, 4);
                    // The copy has to be taken before the blend, so that both start from the same
                    // bytes and any difference comes from the blend.
                    ASSERT_EQ(Dib::CopySurface(expect.get(), d.get()), 1);
                    ReferenceBlend(expect.get(), s.get(), opacity, region);
                    if (region)
                        ASSERT_EQ(Dib::BlendFromInRegion(d.get(), s.get(), opacity, region), 1);
                    else
                        ASSERT_EQ(Dib::BlendFrom(d.get(), s.get(), opacity), 1);
                    ASSERT_EQ(Bytes(&d->bitmap), Bytes(&expect->bitmap))
                        << "dest " << df.bits << (df.palette ? "+palette" : "") << " source " << sf.bits
                        << (sf.palette ? "+palette" : "") << " opacity " << opacity << (region ? " region" : "");
                }
    CoreDeleteObject(ellipse, ZAR_HERE);
}

// A region whose rectangles cannot be read used to blend nothing and report
// 1; the blend fails and the destination keeps its pixels.
TEST_F(SurfaceTest, BlendThroughAnUnreadableRegionReportsFailure)
{
    ScopedDib d, s;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 20, 20, nullptr, nullptr), 1);
    ASSERT_EQ(Dib::Create(s.get(), nullptr, 20, 20, nullptr, nullptr), 1);
    Dib::FillColor(s.get(), 255, 255, 255);
    std::vector<BYTE> before = Bytes(&d->bitmap);
    HRGN gone = CreateRectRgn(5, 5, 10, 10);
    // Deleting the region first leaves a handle whose rectangles GDI cannot return. White at full
    // opacity over black would show any pixel that was still written.
    DeleteObject(gone);
    EXPECT_EQ(Dib::BlendFromInRegion(d.get(), s.get(), 255, gone), 0);
    EXPECT_EQ(Bytes(&d->bitmap), before);
}

TEST_F(SurfaceTest, BlendInRegionTouchesOnlyRegionPixels)
{
    ScopedDib d, s;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 20, 20, nullptr, nullptr), 1);
    ASSERT_EQ(Dib::Create(s.get(), nullptr, 20, 20, nullptr, nullptr), 1);
    Dib::FillColor(s.get(), 255, 255, 255);
    // GDI leaves out a rectangle's right and bottom edges, so this covers rows 5 to 7; its right
    // side of 100 is cut at column 19, the surface's last. The checks below take that last column,
    // then the pixels just above, just below and just left of the region.
    HRGN region = CoreCreateRectRgn(5, 5, 100, 8, ZAR_HERE);
    ASSERT_EQ(Dib::BlendFromInRegion(d.get(), s.get(), 255, region), 1);
    CoreDeleteObject(region, ZAR_HERE);
    COLORREF c;
    Dib::GetPixel(d.get(), 5, 19, &c);
    EXPECT_EQ(c, RGB(255, 255, 255));
    Dib::GetPixel(d.get(), 4, 5, &c);
    EXPECT_EQ(c, RGB(0, 0, 0));
    Dib::GetPixel(d.get(), 8, 5, &c);
    EXPECT_EQ(c, RGB(0, 0, 0));
    Dib::GetPixel(d.get(), 5, 4, &c);
    EXPECT_EQ(c, RGB(0, 0, 0));
}

// The 24-bit blend works 16 bytes at a time: every opacity on bytes of
// every value gives the rule's pixels.
TEST_F(SurfaceTest, ByteBlendMatchesTheRuleAtEveryOpacity)
{
    for (int opacity = 1; opacity <= 254; ++opacity) {
        ScopedDib d, s, expect;
        // A row of 41 pixels is 123 bytes, seven groups of 16 and 11 left over, so the end of the
        // row is tested along with the groups.
        MakeSurface(d.get(), 41, 7, 24, nullptr, unsigned(opacity));
        MakeSurface(s.get(), 41, 7, 24, nullptr, unsigned(opacity) * 7919u);
        ASSERT_EQ(Dib::CopySurface(expect.get(), d.get()), 1);
        ReferenceBlend(expect.get(), s.get(), opacity, nullptr);
        ASSERT_EQ(Dib::BlendFrom(d.get(), s.get(), opacity), 1);
        ASSERT_EQ(Bytes(&d->bitmap), Bytes(&expect->bitmap)) << "opacity " << opacity;
    }
}

TEST_F(SurfaceTest, FillMatchesPerPixelDefinition)
{
    ScopedPalette palette({RGB(0, 0, 0), RGB(200, 30, 40), RGB(255, 255, 255)});
    ScopedPalette mono({RGB(0, 0, 0), RGB(255, 255, 255)});
    struct Case {
        int bits;
        HPALETTE palette;
    } cases[] = {{24, nullptr}, {24, palette.palette}, {32, nullptr}, {16, nullptr},
                 {8, nullptr},  {4, nullptr},         {1, mono.palette}};
    // Sizes {w, h}; the last ones hold several MiB, which are written past
    // the caches, with rows that start on every byte of a pixel.
    struct Size {
        // Width 1501 takes 4503 bytes and one of padding. The stride of 4504 is one more than a
        // multiple of 3, so the fill's three-byte pattern shifts by a byte against memory with
        // each row. Width 1024 has no padding.
        int w, h;
    } sizes[] = {{1, 3}, {5, 3}, {16, 3}, {17, 3}, {33, 3}, {1501, 1000}, {1024, 1100}};
    for (const Case &c : cases)
        for (const Size &z : sizes) {
            // The large sizes run only at 24 and 32 bits, as the reference sets each pixel with a
            // separate call.
            if (z.h > 3 && c.bits != 24 && c.bits != 32) continue;
            ScopedDib d, expect;
            MakeSurface(d.get(), z.w, z.h, c.bits, c.palette, unsigned(z.w));
            ASSERT_EQ(Dib::CopySurface(expect.get(), d.get()), 1);
            // The reference maps the colour itself, while FillColor gets it unmapped and must do
            // the same. With the three-entry palette, RGB(250, 20, 30) becomes RGB(200, 30, 40).
            COLORREF color = expect->MapColor(RGB(250, 20, 30));
            for (int y = 0; y < z.h; ++y)
                for (int x = 0; x < z.w; ++x) CorePutPixelColor(&expect->bitmap, y, x, color);
            ASSERT_EQ(Dib::FillColor(d.get(), 250, 20, 30), 1);
            EXPECT_EQ(Bytes(&d->bitmap), Bytes(&expect->bitmap)) << c.bits << " bits, " << z.w << " x " << z.h;
        }
}

TEST_F(SurfaceTest, FillWithPaletteWritesNearestEntry)
{
    ScopedPalette palette({RGB(0, 0, 0), RGB(200, 30, 40), RGB(255, 255, 255)});
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 4, 4, palette.palette, nullptr), 1);
    // Pure red is not in the palette. Its squared distance to RGB(200, 30, 40) is 3025 + 900 +
    // 1600 = 5525, far less than to black or white.
    ASSERT_EQ(Dib::FillColor(d.get(), 255, 0, 0), 1);
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 3, 3), RGB(200, 30, 40));
}

// A tile whose pixel (row, column) is RGB(column * 20, row * 30, 99).
BitmapRecord MakeTile(int w, int h, int bits)
{
    // The colours stay distinct up to 13 columns and 9 rows (12 * 20 and 8 * 30 are both 240);
    // past that a channel would wrap. The caller frees the tile with CoreFreeBitmap.
    BitmapRecord tile = MakeBitmap(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) CorePutPixelColor(&tile, y, x, RGB(x * 20, y * 30, 99));
    return tile;
}

TEST_F(SurfaceTest, TilePhaseFollowsOrigin)
{
    BitmapRecord tile = MakeTile(10, 4, 24);
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 25, 6, nullptr, nullptr), 1);
    // The origin is the tile pixel that lands on the surface's top left corner, so column x shows
    // tile column (x + 3) % 10: column 6 shows 9 and column 7 starts again at 0.
    ASSERT_EQ(Dib::TileBitmap(d.get(), &tile, 3, 0), 1);
    // First tile at x = -3, the next at 7 and 17.
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 0, 0), RGB(3 * 20, 0, 99));
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 0, 6), RGB(9 * 20, 0, 99));
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 0, 7), RGB(0, 0, 99));
    // Row 5 of a 4-row tile is tile row 1, hence green 30, and column 17 is (17 + 3) % 10 = 0.
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 5, 17), RGB(0, 30, 99));
    CoreFreeBitmap(&tile);
}

// The tile grid blitted 1:1 with GDI, as tiling is defined.
void ReferenceTile(Dib *d, const BitmapRecord *tile, int ox, int oy)
{
    HDC tileDC = CoreCreateBitmapDC(tile);
    int tw = tile->storedWidth, th = tile->storedHeight;
    // A negative origin starts the grid inside the surface and leaves the strip before it
    // unpainted: -4 puts the first tile at x = 4. For a large positive origin the first tiles fall
    // outside, and GDI clips them.
    for (int y = -oy; y < Dib::Height(d); y += th)
        for (int x = -ox; x < Dib::Width(d); x += tw) StretchBlt(d->dc, x, y, tw, th, tileDC, 0, 0, tw, th, SRCCOPY);
    CoreDeleteBitmapDC(tileDC);
}

TEST_F(SurfaceTest, TileRowsMatchGdiBlits)
{
    struct Origin {
        // An x origin of -30 starts the grid beyond the 23 columns, so nothing may be drawn at
        // all; 27 and 13 are larger than the 7 x 5 tile.
        int x, y;
    } origins[] = {{0, 0}, {3, 0}, {-4, -2}, {27, 13}, {-30, 5}};
    for (int bits : {24, 32, 16, 8, 4, 1})
        for (const Origin &o : origins) {
            BitmapRecord tile = MakeBitmap(7, 5, bits);
            Noise(&tile, unsigned(bits * 31 + o.x));
            ScopedDib d, expect;
            // Noise in the destination makes pixels that tiling should leave alone count in the
            // comparison.
            MakeSurface(d.get(), 23, 17, 24, nullptr, 5);
            ASSERT_EQ(Dib::CopySurface(expect.get(), d.get()), 1);
            ReferenceTile(expect.get(), &tile, o.x, o.y);
            ASSERT_EQ(Dib::TileBitmap(d.get(), &tile, o.x, o.y), 1);
            EXPECT_EQ(Bytes(&d->bitmap), Bytes(&expect->bitmap))
                << bits << "-bit tile, origin " << o.x << "," << o.y;
            CoreFreeBitmap(&tile);
        }
}

TEST_F(SurfaceTest, MaskedTileLandsOnlyInsideSurfaceRegion)
{
    BitmapRecord tile = MakeTile(10, 4, 24);
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 20, 20, nullptr, nullptr), 1);
    Dib::FillColor(d.get(), 1, 2, 3);
    HRGN inside = CoreCreateRectRgn(5, 5, 10, 10, ZAR_HERE);
    ViewSetBitmapRegionHandle(&d->bitmap, nullptr, inside, 1);
    // The handle goes away before the tiling call, so the bitmap has to hold the region itself by
    // now.
    CoreDeleteObject(inside, ZAR_HERE);
    EXPECT_EQ(Dib::TileBitmapMasked(d.get(), &tile, 0, 0), 1);
    // Tiles still start at the surface's corner, not at the region's: row 5 is tile row 1 and
    // column 5 is tile column 5.
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 5, 5), RGB(5 * 20, 30, 99));
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 4, 5), RGB(1, 2, 3));
    // Column 10 is the region's right edge, which is outside it.
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 9, 10), RGB(1, 2, 3));
    CoreFreeBitmap(&tile);
}

// The destination keeps its own clip region: the host's DC is left as it was
// found (it used to be left with no clip region at all).
TEST_F(SurfaceTest, DrawToDCLeavesTheDestinationsOwnClipRegion)
{
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 10, 10, nullptr, nullptr), 1);
    Dib::FillColor(d.get(), 255, 0, 0);
    ScopedBitmap target(30, 30, 24, RGB(0, 0, 255));
    HDC dc = CoreCreateBitmapDC(&target);
    HRGN hostClip = CoreCreateRectRgn(0, 0, 30, 30, ZAR_HERE);
    // SelectClipRgn gives the DC a copy, so hostClip stays ours to compare with and delete.
    SelectClipRgn(dc, hostClip);
    HRGN clip = CoreCreateRectRgn(0, 0, 5, 5, ZAR_HERE);
    EXPECT_EQ(Dib::DrawToDC(d.get(), dc, 0, 0, 10, 10, 0, 0, 10, 10, clip), 1);
    // GetClipRgn fills an existing region, so one must be made first. It returns 1 when the DC has
    // a clip region and 0 when it has none.
    HRGN probe = CoreCreateRectRgn(0, 0, 1, 1, ZAR_HERE);
    EXPECT_EQ(GetClipRgn(dc, probe), 1);
    EXPECT_TRUE(SameRegion(probe, hostClip)) << RegionRects(probe);
    // BLACKONWHITE is the mode a new DC starts with, so the drawing must not leave another stretch
    // mode behind either.
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(CoreGetPixelColor(&target, 4, 4), RGB(255, 0, 0));
    // This pixel is within the 10 x 10 drawn but outside the 5 x 5 clip, so the target's blue
    // remains.
    EXPECT_EQ(CoreGetPixelColor(&target, 5, 5), RGB(0, 0, 255));
    for (HRGN r : {probe, clip, hostClip}) CoreDeleteObject(r, ZAR_HERE);
    CoreDeleteBitmapDC(dc);
}

TEST_F(SurfaceTest, CopyFromDCWithSourceSizeZeroCopiesOneToOne)
{
    ScopedBitmap source(40, 40, 24);
    // Each source pixel holds its own column and row, so a copied pixel tells where it came from.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) CorePutPixelColor(&source, y, x, RGB(x, y, 7));
    HDC dc = CoreCreateBitmapDC(&source);
    ScopedDib d;
    ASSERT_EQ(Dib::Create(d.get(), nullptr, 8, 8, nullptr, nullptr), 1);
    EXPECT_EQ(Dib::CopyFromDC(d.get(), dc, 0, 0, 8, 8, 10, 20, 0, 0), 1);
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 0, 0), RGB(10, 20, 7));
    // Source origin (10, 20) plus 7 each way is column 17, row 27, so nothing was scaled.
    EXPECT_EQ(CoreGetPixelColor(&d->bitmap, 7, 7), RGB(17, 27, 7));
    CoreDeleteBitmapDC(dc);
}

TEST_F(SurfaceTest, OperationsOnEmptySurfaceReportFailure)
{
    // A zeroed surface that never went through Create. The tile and rectangle are valid, so in the
    // fill and tile calls only the surface can cause the failure.
    Dib empty = {};
    BitmapRecord tile = MakeTile(4, 4, 24);
    RECT r = {0, 0, 4, 4};
    EXPECT_EQ(Dib::FillColor(&empty, 1, 2, 3), 0);
    EXPECT_EQ(Dib::GradientFill(&empty, &r, 3000, 0, 0xFFFFFF, 10), 0);
    EXPECT_EQ(Dib::TileBitmap(&empty, &tile, 0, 0), 0);
    EXPECT_EQ(Dib::TileBitmapMasked(&empty, &tile, 0, 0), 0);
    EXPECT_EQ(Dib::DrawToDC(&empty, nullptr, 0, 0, 1, 1, 0, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(Dib::CopyFromDC(&empty, nullptr, 0, 0, 1, 1, 0, 0, 1, 1), 0);
    EXPECT_EQ(Dib::RealizePalette(&empty), 0);
    CoreFreeBitmap(&tile);
}

} // namespace

// Filling a region by rows stands in for FillRgn with a solid brush; on
// every surface and colour it must give GDI's own pixels.
TEST_F(SurfaceTest, FillRegionGivesFillRgnPixels)
{
    ScopedPalette palette({RGB(0, 0, 0), RGB(200, 30, 40), RGB(255, 255, 255)});
    struct Case {
        int bits;
        HPALETTE palette;
        COLORREF color;
        bool clip; // a clip region on the surface's DC
    } cases[] = {
        {24, nullptr, RGB(250, 20, 30), false}, {24, nullptr, RGB(1, 2, 3), true},
        {24, palette.palette, RGB(250, 20, 30), false}, {24, nullptr, PALETTEINDEX(1), false},
        {32, nullptr, RGB(9, 200, 77), false}, {16, nullptr, RGB(250, 20, 30), false},
        {8, nullptr, RGB(128, 128, 128), false},
    };
    // The star's edges cross, and ALTERNATE leaves its middle out except where the ellipse covers
    // it, so rows can have several separate runs. Its points reach beyond the 37 x 29 surface on
    // all sides.
    const POINT star[5] = {{20, -5}, {31, 40}, {-6, 12}, {46, 12}, {9, 40}};
    for (const Case &c : cases) {
        HRGN region = CoreCreateEllipticRgn(-10, 5, 25, 30, ZAR_HERE);
        HRGN part = CoreCreatePolygonRgn(star, 5, ALTERNATE, ZAR_HERE);
        // CombineRgn allows the result to be one of its sources, so the union replaces the
        // ellipse.
        CombineRgn(region, region, part, RGN_OR);
        CoreDeleteObject(part, ZAR_HERE);
        ScopedDib d, expect;
        MakeSurface(d.get(), 37, 29, c.bits, c.palette, 11);
        ASSERT_EQ(Dib::CopySurface(expect.get(), d.get()), 1);
        HRGN clip = CoreCreateRectRgn(3, 3, 30, 20, ZAR_HERE);
        // Each DC gets a copy of the same clip. FillRgn obeys it within GDI, and FillRegion has to
        // leave the same pixels alone.
        if (c.clip) {
            SelectClipRgn(d->dc, clip);
            SelectClipRgn(expect->dc, clip);
        }
        HBRUSH brush = CoreCreateSolidBrush(c.color, ZAR_HERE);
        FillRgn(expect->dc, region, brush);
        ASSERT_EQ(Dib::FillRegion(d.get(), region, c.color), 1);
        EXPECT_EQ(Bytes(&d->bitmap), Bytes(&expect->bitmap)) << c.bits << " bits, colour " << std::hex << c.color;
        CoreDeleteObject(brush, ZAR_HERE);
        CoreDeleteObject(clip, ZAR_HERE);
        CoreDeleteObject(region, ZAR_HERE);
    }
}
