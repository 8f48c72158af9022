// Paintpad's clipboard pictures (packed DIBs, CF_DIB and CF_DIBV5) against
// GDI's own reading and writing of the same layouts: what paintpad packs,
// GDI must draw as the picture; what GDI packs (GetDIBits, at every depth
// and either way up), paintpad must read as GDI draws it.
#include "TestSupport.h"

#include "DibPacking.h"
#include "PicturePattern.h"

#include <cstring>
#include <vector>

namespace {

// A top-down 24-bit DIB section and its rows, for GDI to draw into.
struct Canvas24 {
    HBITMAP bitmap = nullptr;
    BYTE *bits = nullptr;
    int width, height, stride;
    Canvas24(int w, int h) : width(w), height(h), stride((w * 3 + 3) & ~3)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void *p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE *>(p);
    }
    ~Canvas24() { DeleteObject(bitmap); }
    Picture Read() const { return PictureFromRows(bits, stride, width, height, 24, nullptr, 0); }
    // GDI draws the packed DIB (header, colours, rows) onto this canvas.
    bool Draw(const std::vector<BYTE> &dib, size_t pixelOffset)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        int rows = SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, dib.data() + pixelOffset,
                                     reinterpret_cast<const BITMAPINFO *>(dib.data()), DIB_RGB_COLORS);
        SelectObject(dc, old);
        DeleteDC(dc);
        return rows == height;
    }
};

TEST(PaintpadDib, WhatPaintpadPacksGdiDrawsAsThePicture)
{
    const Picture picture = PicturePattern(13, 7);  // an odd width: the rows are padded
    std::vector<uint8_t> mask(13 * 7);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i % 3) != 0;
    for (bool v5 : {false, true}) {
        SCOPED_TRACE(v5 ? "CF_DIBV5" : "CF_DIB");
        std::vector<BYTE> dib = PackDib(picture, mask, v5);
        size_t header = v5 ? sizeof(BITMAPV5HEADER) : sizeof(BITMAPINFOHEADER);
        Canvas24 canvas(13, 7);
        ASSERT_TRUE(canvas.Draw(dib, header));
        EXPECT_EQ(canvas.Read().rgb, picture.rgb);
        // And the alpha of the 32-bit one is the shape (rows bottom-up).
        if (v5) {
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                    EXPECT_EQ(dib[header + (6 - y) * 13 * 4 + x * 4 + 3], mask[y * 13 + x] ? 255 : 0);
        }
        Picture back;
        std::vector<uint8_t> shape;
        ASSERT_TRUE(UnpackDib(dib.data(), dib.size(), back, shape));
        EXPECT_EQ(back.rgb, picture.rgb);
        EXPECT_EQ(shape, v5 ? mask : std::vector<uint8_t>(mask.size(), 1));
    }
}

struct Layout {
    int bits;
    bool topDown;
};

const Layout kLayouts[] = {{1, false}, {4, false}, {8, false}, {8, true}, {16, false},
                           {24, false}, {24, true}, {32, false}, {32, true}};

TEST(PaintpadDib, WhatGdiPacksPaintpadReadsAsGdiDrawsIt)
{
    const int w = 11, h = 5;
    Canvas24 source(w, h);
    const Picture picture = PicturePattern(w, h);
    ASSERT_NE(source.bits, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *in = picture.Pixel(x, y);
            BYTE *out = source.bits + y * source.stride + x * 3;
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(testing::Message() << l.bits << " bits" << (l.topDown ? ", top-down" : ""));
        // GetDIBits fills the header and the colour table, then the rows.
        size_t colors = l.bits <= 8 ? (1u << l.bits) : 0;
        size_t header = sizeof(BITMAPINFOHEADER), table = colors * sizeof(RGBQUAD);
        size_t stride = ((static_cast<size_t>(w) * l.bits + 31) / 32) * 4;
        std::vector<BYTE> dib(header + table + stride * h);
        auto *info = reinterpret_cast<BITMAPINFO *>(dib.data());
        info->bmiHeader.biSize = sizeof info->bmiHeader;
        info->bmiHeader.biWidth = w;
        info->bmiHeader.biHeight = l.topDown ? -h : h;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(l.bits);
        info->bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        int rows = GetDIBits(screen, source.bitmap, 0, h, dib.data() + header + table, info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(rows, h);
        info->bmiHeader.biClrUsed = static_cast<DWORD>(colors);
        info->bmiHeader.biCompression = BI_RGB;
        Canvas24 reference(w, h);
        ASSERT_TRUE(reference.Draw(dib, header + table));
        Picture read;
        std::vector<uint8_t> shape;
        ASSERT_TRUE(UnpackDib(dib.data(), dib.size(), read, shape));
        EXPECT_EQ(read.rgb, reference.Read().rgb);
        EXPECT_EQ(shape, std::vector<uint8_t>(static_cast<size_t>(w) * h, 1));
    }
}

TEST(PaintpadDib, AlphaGivesTheShapeUnlessItIsAllZero)
{
    const Picture picture = PicturePattern(4, 3);
    std::vector<uint8_t> half(12);
    for (size_t i = 0; i < half.size(); ++i) half[i] = i < 6;
    std::vector<BYTE> dib = PackDib(picture, half, true);
    Picture read;
    std::vector<uint8_t> shape;
    ASSERT_TRUE(UnpackDib(dib.data(), dib.size(), read, shape));
    EXPECT_EQ(shape, half);
    // Every alpha zero: the program that wrote it had no alpha in mind.
    std::vector<BYTE> none = PackDib(picture, std::vector<uint8_t>(12, 0), true);
    ASSERT_TRUE(UnpackDib(none.data(), none.size(), read, shape));
    EXPECT_EQ(shape, std::vector<uint8_t>(12, 1));
    EXPECT_EQ(read.rgb, picture.rgb);
}

TEST(PaintpadDib, RefusesWhatItCannotReadWithoutReadingPastTheBuffer)
{
    const Picture picture = PicturePattern(6, 4);
    const std::vector<BYTE> good = PackDib(picture, std::vector<uint8_t>(24, 1), false);
    auto refused = [](std::vector<BYTE> dib) {
        Picture read;
        std::vector<uint8_t> shape;
        // An exact-size copy: reading past it is caught by the heap checks of the checking build.
        std::vector<BYTE> exact(dib.begin(), dib.end());
        return !UnpackDib(exact.data(), exact.size(), read, shape);
    };
    auto header = [](std::vector<BYTE> dib, void (*change)(BITMAPINFOHEADER &)) {
        change(*reinterpret_cast<BITMAPINFOHEADER *>(dib.data()));
        return dib;
    };
    EXPECT_TRUE(refused(std::vector<BYTE>(good.begin(), good.end() - 1)));  // a row short
    EXPECT_TRUE(refused(std::vector<BYTE>(good.begin(), good.begin() + 20)));  // half a header
    EXPECT_TRUE(refused(header(good, [](BITMAPINFOHEADER &h) { h.biCompression = BI_RLE8; })));
    EXPECT_TRUE(refused(header(good, [](BITMAPINFOHEADER &h) { h.biBitCount = 7; })));
    EXPECT_TRUE(refused(header(good, [](BITMAPINFOHEADER &h) { h.biWidth = 0; })));
    EXPECT_TRUE(refused(header(good, [](BITMAPINFOHEADER &h) { h.biSize = 12; })));  // a core header
    EXPECT_TRUE(refused(header(good, [](BITMAPINFOHEADER &h) { h.biSize = 100000; })));
    EXPECT_TRUE(refused(header(good, [](BITMAPINFOHEADER &h) { h.biHeight = 1 << 20; })));
    // 5-6-5 bit fields: a layout it does not take.
    std::vector<BYTE> fields(sizeof(BITMAPINFOHEADER) + 12 + 8 * 2, 0);
    auto *h = reinterpret_cast<BITMAPINFOHEADER *>(fields.data());
    h->biSize = sizeof *h;
    h->biWidth = 4;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 16;
    h->biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(fields.data() + sizeof *h, masks, sizeof masks);
    EXPECT_TRUE(refused(fields));
}

} // namespace
