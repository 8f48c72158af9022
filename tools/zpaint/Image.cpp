/*
 * Moves pixels between PNG bytes, bitmap memory and the unpadded R,G,B rows of a Picture, which
 * every conversion here goes through. Bitmap memory holds B,G,R with padded rows, so each path in
 * or out of it swaps the channels and steps by a stride. Encoding and writing are separate steps:
 * EncodePng leaves the bytes in memory and WriteFileWhole puts them on disk later, which lets a
 * caller hold pictures back. The stb writer's settings are the one piece of shared state, so two
 * encodes must not run at the same time.
 */
#include "Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>

// The stb implementations live in this one file. They are a third party's
// code: their warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace {

// Appends to bytes without clearing it, so the caller passes an empty vector. An empty file
// succeeds with no bytes and is left for the decoder to refuse.
bool ReadFileWhole(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // The error flag tells a failed read from a normal end of file, since fread returns 0 for
    // both. It must be read before fclose ends the stream.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = "cannot read '" + path + "'";
    return ok;
}

// Output callback for the stb writer: context is the destination vector, and each block is added
// after the ones before it.
void AppendBytes(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    const auto *p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

bool LoadPng(const std::string &path, Picture &picture, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileWhole(path, bytes, error)) return false;
    int w, h, channels;
    // The final 3 makes stb deliver three bytes per pixel whatever the file holds, so the size
    // computed below uses 3 and not channels, which reports the file's own count.
    stbi_uc *pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 3);
    if (!pixels) {
        error = "'" + path + "' is not a readable PNG (" + stbi_failure_reason() + ")";
        return false;
    }
    picture.width = w;
    picture.height = h;
    // The buffer belongs to stb, so the pixels are copied before it is freed. Widening w first
    // keeps the product out of int arithmetic.
    picture.rgb.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
    stbi_image_free(pixels);
    return true;
}

bool EncodePng(const Picture &picture, std::vector<uint8_t> &png, bool fast)
{
    png.clear();
    // The writer's settings are globals: set for this call only.
    const int kDefaultLevel = 8, kFastLevel = 5, kAllFilters = -1, kUpFilter = 2;
    // Both globals go back to their defaults after the call whether or not it succeeds, so a fast
    // encode does not affect the next one.
    stbi_write_png_compression_level = fast ? kFastLevel : kDefaultLevel;
    stbi_write_force_png_filter = fast ? kUpFilter : kAllFilters;
    bool ok = stbi_write_png_to_func(AppendBytes, &png, picture.width, picture.height, 3, picture.rgb.data(),
                                     picture.width * 3) != 0;
    stbi_write_png_compression_level = kDefaultLevel;
    stbi_write_force_png_filter = kAllFilters;
    return ok;
}

bool WriteFileWhole(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    // The temporary file sits beside the final one, so the replacement is a rename within one
    // directory.
    std::string temp = path + ".part";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot create '" + path + "'";
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that it runs even after a short write. Its result
    // counts because buffered bytes may reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) {
        DeleteFileA(temp.c_str());
        error = "cannot write '" + path + "'";
    }
    return ok;
}

// Bits selects the decoding: up to 8 is an index into table, 16 is unpacked by shifts, and
// anything else is read as whole bytes starting with blue. Rows are found by stride alone, so
// padding at their ends is never read as pixels.
Picture PictureFromRows(const BYTE *row0, int stride, int width, int height, int bits, const RGBQUAD *table,
                        int tableCount)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        const BYTE *row = row0 + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t *out = p.Pixel(x, y);
            BYTE r = 0, g = 0, b = 0;
            if (bits <= 8) {
                int index;
                // Packed pixels start at the high end of a byte. At 4 bits, x = 5 is the low half
                // of row[2]; at 1 bit, x = 10 is bit 5 of row[1].
                if (bits == 8) index = row[x];
                else if (bits == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                else index = (row[x / 8] >> (7 - x % 8)) & 1;
                // An index with no table entry keeps the zeros set above and comes out black.
                if (table && index < tableCount) {
                    r = table[index].rgbRed;
                    g = table[index].rgbGreen;
                    b = table[index].rgbBlue;
                }
            } else if (bits == 16) {
                unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
                // 5-5-5 widened to 8 bits by repeating the high bits.
                unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                // Repeating the top bits makes full intensity reach 255: 31 gives 248 | 7 = 255,
                // and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
                r = static_cast<BYTE>((r5 << 3) | (r5 >> 2));
                g = static_cast<BYTE>((g5 << 3) | (g5 >> 2));
                b = static_cast<BYTE>((b5 << 3) | (b5 >> 2));
            } else {
                const BYTE *px = row + x * (bits / 8);
                b = px[0];
                g = px[1];
                r = px[2];
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }
    return p;
}

Picture PictureFromBitmap(const BitmapRecord &bitmap)
{
    int stride = 0;
    BYTE *bits = CoreGetBits(&bitmap, &stride);
    int width = CoreDisplayedWidth(&bitmap), height = CoreDisplayedHeight(&bitmap);
    // Without pixel memory the result is a 0 by 0 picture, which is how a caller recognises the
    // failure.
    if (!bits) return Picture{};
    return PictureFromRows(bits, stride, width, height, bitmap.bitsPerPixel, bitmap.colorTable, bitmap.colorCount);
}

bool BitmapFromPicture(const Picture &picture, BitmapRecord &bitmap)
{
    // The record is overwritten without being freed, so it must not own a bitmap on entry. After
    // success the caller owns the new one.
    ZeroMemory(&bitmap, sizeof bitmap);
    if (!CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, picture.width, picture.height, 24, 1, nullptr, 1,
                          nullptr, 0))
        return false;
    int stride = 0;
    BYTE *rows = CoreGetBits(&bitmap, &stride);
    if (!rows) {
        // The bitmap already exists here, so it is released before failure is reported.
        CoreFreeBitmap(&bitmap);
        return false;
    }
    for (int y = 0; y < picture.height; ++y) {
        BYTE *row = rows + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *in = picture.Pixel(x, y);
            row[x * 3] = in[2];
            row[x * 3 + 1] = in[1];
            row[x * 3 + 2] = in[0];
        }
    }
    return true;
}

HBITMAP DibFromPicture(const Picture &picture)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the DIB top-down, so row 0 in memory is the picture's row 0 and no
    // flip is needed.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) return dib;
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 +
    // 3) & ~3 = 16.
    int stride = (picture.width * 3 + 3) & ~3;
    for (int y = 0; y < picture.height; ++y) {
        BYTE *row = static_cast<BYTE *>(bits) + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *in = picture.Pixel(x, y);
            row[x * 3] = in[2];
            row[x * 3 + 1] = in[1];
            row[x * 3 + 2] = in[0];
        }
    }
    // The caller owns the handle and releases it with DeleteObject.
    return dib;
}

// Both pictures must have the same size, because the loops follow expected and use the same
// coordinates in actual.
PictureDifference ComparePictures(const Picture &expected, const Picture &actual, int tolerance)
{
    PictureDifference result;
    result.picture = expected;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t *e = expected.Pixel(x, y), *a = actual.Pixel(x, y);
            int d = 0;
            // A pixel's difference is that of its worst channel, not a sum: channels off by 2, 7
            // and 0 give 7, which passes a tolerance of 7 and counts once at 6.
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(e[c] - a[c]));
            result.worst = std::max(result.worst, d);
            uint8_t *out = result.picture.Pixel(x, y);
            if (d > tolerance) ++result.beyond;
            for (int c = 0; c < 3; ++c) out[c] = d > tolerance ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(e[c] / 3);
        }
    return result;
}

void DrawOutline(Picture &picture, HRGN region, bool solid, COLORREF color)
{
    int w = picture.width, h = picture.height;
    if (!region || w <= 0 || h <= 0) return;
    // The first call only asks for the size, as a region's data grows with its number of
    // rectangles.
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return;
    std::vector<BYTE> buffer(size);
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    if (GetRegionData(region, size, data) != size) return;
    // Rasterise the region's rectangles into an inside mask of the picture.
    std::vector<uint8_t> inside(static_cast<size_t>(w) * h, 0);
    const RECT *rects = reinterpret_cast<const RECT *>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        // Region rectangles exclude their right and bottom edges, and the bounds are clipped to
        // the picture before the mask is indexed. A rectangle wholly outside gives an empty loop.
        int left = std::max(static_cast<int>(rects[i].left), 0), right = std::min(static_cast<int>(rects[i].right), w);
        int top = std::max(static_cast<int>(rects[i].top), 0), bottom = std::min(static_cast<int>(rects[i].bottom), h);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) inside[static_cast<size_t>(y) * w + x] = 1;
    }
    // Positions off the picture count as outside, so a selection reaching the border gets an
    // outline there too.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside[static_cast<size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!in(x, y) || (in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1))) continue;
            // The dash follows x + y, so it runs along horizontal and vertical edges alike: sums 0
            // to 3 are black, 4 to 7 white, 8 to 11 black again.
            COLORREF c = solid ? color : (((x + y) / 4) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            uint8_t *px = picture.Pixel(x, y);
            px[0] = GetRValue(c);
            px[1] = GetGValue(c);
            px[2] = GetBValue(c);
        }
}
