/*
 * Moves pictures between files, Win32 and kernel bitmaps, and one common form: RGB rows from the
 * top down, with a separate alpha plane only where one is needed. Files are read whole and told
 * apart by their first bytes before stb decodes them; encoders build the file in memory, and
 * WriteFileWhole puts it on disk in a separate step. Bitmap pixels are stored as B, G, R, so each
 * conversion swaps the channel order, and 32-bit layers also hold colour premultiplied by alpha.
 * The last functions work on finished pictures, marking differences or drawing a region's outline.
 * Failures come back as false, null or an empty picture, with an error text where the function
 * takes one.
 */
#include "Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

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
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"
#pragma GCC diagnostic pop

// Returns an empty string when neither code page can convert the path, so opening it then fails
// like any other bad name.
std::wstring WidePath(const std::string &path)
{
    // UTF-8 first; a name that is not valid UTF-8 is taken in the ANSI code page.
    for (UINT page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        // With this flag an invalid UTF-8 sequence makes the call return 0, which sends the loop
        // on to the ANSI page. Without it the bad bytes would be replaced silently and the
        // fallback would never run.
        DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(page, flags, path.data(), static_cast<int>(path.size()), nullptr, 0);
        // A length of 0 means failure only for a path that has characters; an empty path also
        // yields 0 and is returned as an empty string.
        if (n <= 0 && !path.empty()) continue;
        std::wstring out(static_cast<size_t>(n), L'\0');
        if (n > 0) MultiByteToWideChar(page, flags, path.data(), static_cast<int>(path.size()), &out[0], n);
        return out;
    }
    return std::wstring();
}

// The length is passed explicitly, so the count holds no terminator and the string is exactly as
// long as its text. An empty path or a failed conversion gives an empty string.
std::string Utf8Path(const std::wstring &path)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), &out[0], n, nullptr, nullptr);
    return out;
}

FILE *OpenFile(const std::string &path, const wchar_t *mode) { return _wfopen(WidePath(path).c_str(), mode); }

// Appends to bytes without clearing it, so callers pass an empty vector. After a read error the
// vector keeps what was read up to then.
bool ReadFileWhole(const std::string &path, std::vector<uint8_t> &bytes, std::string &error)
{
    FILE *f = OpenFile(path, L"rb");
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the file is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = "cannot read '" + path + "'";
    return ok;
}

namespace {

// Row y of the picture (R, G, B) as a 24-bit DIB row (B, G, R).
void PutBgrRow(const Picture &picture, int y, uint8_t *row)
{
    for (int x = 0; x < picture.width; ++x) {
        const uint8_t *in = picture.Pixel(x, y);
        row[x * 3] = in[2];
        row[x * 3 + 1] = in[1];
        row[x * 3 + 2] = in[0];
    }
}

// Callback for stb's PNG writer. context must be the byte vector that EncodePng passes; each call
// adds to its end, so the output may arrive in pieces.
void AppendBytes(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    const auto *p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + size);
}

bool IsPng(const std::vector<uint8_t> &bytes)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

bool IsBmp(const std::vector<uint8_t> &bytes) { return bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M'; }

// Fills picture from the bytes of a file whose signature the caller has checked; kind is only the
// word used in the error text. On failure picture is left as it was.
bool Decode(const std::string &path, const std::vector<uint8_t> &bytes, const char *kind, Picture &picture,
            std::string &error)
{
    int w, h, channels;
    // A file with an alpha channel (or a transparent palette entry) is read
    // as RGBA; the alpha is kept only when some pixel is not opaque.
    int fileChannels = 3;
    // A failed probe is not reported here: the load below then runs with three channels and
    // supplies the error if the data is bad.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &fileChannels)) fileChannels = 3;
    // Two channels are grey with alpha and four are RGBA, so both load as four; plain grey and RGB
    // load as three.
    const int wanted = fileChannels == 2 || fileChannels == 4 ? 4 : 3;
    stbi_uc *pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, wanted);
    if (!pixels) {
        error = "'" + path + "' is not a readable " + kind + " (" + stbi_failure_reason() + ")";
        return false;
    }
    picture.width = w;
    picture.height = h;
    const size_t count = static_cast<size_t>(w) * h;
    // The caller may reuse a picture that still holds the alpha of an earlier image.
    picture.alpha.clear();
    if (wanted == 3) {
        picture.rgb.assign(pixels, pixels + count * 3);
    } else {
        picture.rgb.resize(count * 3);
        picture.alpha.resize(count);
        bool opaque = true;
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&picture.rgb[i * 3], &pixels[i * 4], 3);
            picture.alpha[i] = pixels[i * 4 + 3];
            opaque = opaque && pixels[i * 4 + 3] == 255;
        }
        // An empty plane stands for a fully opaque picture, so a file whose alpha is 255
        // throughout is treated like one without alpha.
        if (opaque) picture.alpha.clear();
    }
    stbi_image_free(pixels);
    return true;
}

} // namespace

// Checks the signature itself because the decoder is also built with BMP support and would accept
// such a file.
bool LoadPng(const std::string &path, Picture &picture, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileWhole(path, bytes, error)) return false;
    if (!IsPng(bytes)) {
        error = "'" + path + "' is not a readable PNG (no PNG signature)";
        return false;
    }
    return Decode(path, bytes, "PNG", picture, error);
}

// The format is chosen by the content, so a file with a misleading extension still loads.
bool LoadPicture(const std::string &path, Picture &picture, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileWhole(path, bytes, error)) return false;
    if (IsPng(bytes)) return Decode(path, bytes, "PNG", picture, error);
    if (IsBmp(bytes)) return Decode(path, bytes, "BMP", picture, error);
    error = "'" + path + "' is neither a PNG nor a BMP picture";
    return false;
}

// The picture's alpha is not written. An empty picture, or a file whose size would pass 0x7FFFFFFF
// bytes, returns false with bmp left empty.
bool EncodeBmp(const Picture &picture, std::vector<uint8_t> &bmp)
{
    bmp.clear();
    if (picture.width <= 0 || picture.height <= 0) return false;
    // 24 bits, bottom-up rows padded to four bytes: what every reader takes.
    size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~static_cast<size_t>(3);
    size_t pixels = stride * picture.height, headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    if (headers + pixels > 0x7FFFFFFF) return false;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(headers + pixels);
    file.bfOffBits = static_cast<DWORD>(headers);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = picture.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixels);
    // Zero-filling also sets the padding at the end of each row: at width 5 a row has 15 bytes of
    // pixels in a stride of 16. The loop below writes picture row 0 last in the file, as a
    // positive biHeight requires.
    bmp.resize(headers + pixels, 0);
    std::memcpy(bmp.data(), &file, sizeof file);
    std::memcpy(bmp.data() + sizeof file, &info, sizeof info);
    for (int y = 0; y < picture.height; ++y)
        PutBgrRow(picture, y, bmp.data() + headers + stride * (picture.height - 1 - y));
    return true;
}

// Writes RGBA when the picture has alpha and RGB otherwise. fast trades file size for speed with a
// lower compression level and one fixed row filter, where the default lets stb try every filter on
// each row.
bool EncodePng(const Picture &picture, std::vector<uint8_t> &png, bool fast)
{
    png.clear();
    // The writer's settings are globals: set for this call only.
    const int kDefaultLevel = 8, kFastLevel = 5, kAllFilters = -1, kUpFilter = 2;
    stbi_write_png_compression_level = fast ? kFastLevel : kDefaultLevel;
    stbi_write_force_png_filter = fast ? kUpFilter : kAllFilters;
    bool ok;
    if (picture.HasAlpha()) {
        std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * picture.height * 4);
        for (size_t i = 0; i < picture.alpha.size(); ++i) {
            std::memcpy(&rgba[i * 4], &picture.rgb[i * 3], 3);
            rgba[i * 4 + 3] = picture.alpha[i];
        }
        ok = stbi_write_png_to_func(AppendBytes, &png, picture.width, picture.height, 4, rgba.data(),
                                    picture.width * 4) != 0;
    } else {
        ok = stbi_write_png_to_func(AppendBytes, &png, picture.width, picture.height, 3, picture.rgb.data(),
                                    picture.width * 3) != 0;
    }
    // Both settings go back to stb's defaults whether or not the encoding succeeded, so one fast
    // call doesn't affect later ones.
    stbi_write_png_compression_level = kDefaultLevel;
    stbi_write_force_png_filter = kAllFilters;
    return ok;
}

// Writes to a ".part" file beside the target and renames it over the target only when complete, so
// a failed write leaves an existing file untouched.
bool WriteFileWhole(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error)
{
    std::wstring wide = WidePath(path), temp = wide + L".part";
    FILE *f = _wfopen(temp.c_str(), L"wb");
    if (!f) {
        error = "cannot create '" + path + "'";
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered data and can fail on its own, for example on a full disk. fclose
    // stands first in the condition so that it runs even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) {
        DeleteFileW(temp.c_str());
        error = "cannot write '" + path + "'";
    }
    return ok;
}

// Reads 1, 4, 8, 16, 24 or 32 bits per pixel. row0 is the top row and stride the byte distance to
// the next one down. The fourth byte of a 32-bit pixel is ignored, so the result has no alpha.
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
                // The leftmost pixel sits in the highest bits. With 4 bits, a byte 0xA3 gives
                // index 10 for even x and 3 for odd x; with 1 bit, x = 9 is bit 6 of the second
                // byte.
                int index;
                if (bits == 8) index = row[x];
                else if (bits == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                else index = (row[x / 8] >> (7 - x % 8)) & 1;
                // An index past the table, or a missing table, leaves the pixel black.
                if (table && index < tableCount) {
                    r = table[index].rgbRed;
                    g = table[index].rgbGreen;
                    b = table[index].rgbBlue;
                }
            } else if (bits == 16) {
                unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
                // 5-5-5 widened to 8 bits by repeating the high bits.
                unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                // Repeating the high bits makes the full range reachable: 31 becomes 248 | 7 = 255
                // and 16 becomes 128 | 4 = 132, while 0 stays 0.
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
    if (!bits) return Picture{};
    return PictureFromRows(bits, stride, width, height, bitmap.bitsPerPixel, bitmap.colorTable, bitmap.colorCount);
}

namespace {

// A kernel bitmap of the picture's size and the given depth, and its rows;
// null (nothing left allocated) when either cannot be had.
BYTE *NewBitmapRows(const Picture &picture, int bits, BitmapRecord &bitmap, int &stride)
{
    ZeroMemory(&bitmap, sizeof bitmap);
    if (!CoreCreateBitmap(&bitmap, CORE_BITMAP_RECORD_SIZE, 1, picture.width, picture.height, bits, 1, nullptr, 1,
                          nullptr, 0))
        return nullptr;
    BYTE *rows = CoreGetBits(&bitmap, &stride);
    if (!rows) CoreFreeBitmap(&bitmap);
    return rows;
}

} // namespace

bool BitmapFromPicture(const Picture &picture, BitmapRecord &bitmap)
{
    int stride = 0;
    BYTE *rows = NewBitmapRows(picture, 24, bitmap, stride);
    if (!rows) return false;
    for (int y = 0; y < picture.height; ++y) PutBgrRow(picture, y, rows + static_cast<ptrdiff_t>(y) * stride);
    return true;
}

// Undoes the premultiplication of 32-bit B, G, R, A rows and always fills the alpha plane, even
// when each pixel is opaque.
Picture PictureFromPremultiplied(const BYTE *row0, int stride, int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    p.alpha.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const BYTE *row = row0 + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const BYTE *px = row + x * 4;
            const unsigned a = px[3];
            uint8_t *out = p.Pixel(x, y);
            p.alpha[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(a);
            // Colour cannot be recovered at alpha 0, and the division below would fail, so the
            // pixel stays black.
            if (!a) continue;
            // Divides by alpha with rounding: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The limit of 255 matters when a stored colour exceeds its alpha. Index 2 - c
            // turns B, G, R into R, G, B.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::min(255u, (px[2 - c] * 255u + a / 2) / a));
        }
    }
    return p;
}

void PremultiplyInto(const Picture &picture, BYTE *row0, int stride)
{
    for (int y = 0; y < picture.height; ++y) {
        BYTE *row = row0 + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < picture.width; ++x) Premultiply(picture.Pixel(x, y), picture.Alpha(x, y), row + x * 4);
    }
}

// Lays count premultiplied source pixels over row. step is the byte distance between target pixels
// and channels how many bytes of each are blended; with 4 the target's alpha follows the same
// formula. opacity runs from 0, which leaves row unchanged, to 255.
void CompositeRow(const BYTE *source, BYTE *row, int count, int step, int channels, unsigned opacity)
{
    for (int i = 0; i < count; ++i, source += 4, row += step) {
        const unsigned sa = (source[3] * opacity + 127) / 255;
        for (int c = 0; c < channels; ++c) {
            // Scaling colour and alpha alike keeps the source premultiplied. With source 100,
            // alpha 128, opacity 255 and target 200, the result is 100 + (200 * 127 + 127) / 255 =
            // 200. The sum stays within a byte only while no source colour exceeds its alpha.
            const unsigned s = (source[c] * opacity + 127) / 255;
            row[c] = static_cast<BYTE>(s + (row[c] * (255 - sa) + 127) / 255);
        }
    }
}

// Unlike BitmapFromPicture, keeps the alpha, as 32-bit premultiplied pixels. The caller owns the
// bitmap on success.
bool LayerFromPicture(const Picture &picture, BitmapRecord &bitmap)
{
    int stride = 0;
    BYTE *rows = NewBitmapRows(picture, 32, bitmap, stride);
    if (!rows) return false;
    PremultiplyInto(picture, rows, stride);
    return true;
}

BITMAPINFO TopDownDibInfo(int width, int height, int bitsPerPixel)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row in memory, so pictures copy in without being
    // flipped.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The picture's alpha is dropped. The caller owns the returned bitmap and releases it with
// DeleteObject.
HBITMAP DibFromPicture(const Picture &picture)
{
    BITMAPINFO info = TopDownDibInfo(picture.width, picture.height, 24);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) return dib;
    // DIB rows are padded to four bytes, so a width of 5 takes 16 bytes per row rather than 15.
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
    return dib;
}

// Walks the size of expected, so actual must be at least as large; callers compare the sizes
// first.
PictureDifference ComparePictures(const Picture &expected, const Picture &actual, int tolerance)
{
    PictureDifference result;
    result.picture = expected;
    result.picture.alpha.clear();  // the difference picture is opaque
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t *e = expected.Pixel(x, y), *a = actual.Pixel(x, y);
            // A pixel's difference is its largest single channel difference, alpha included, not a
            // sum: channels off by 2, 5 and 1 count as 5.
            int d = std::abs(expected.Alpha(x, y) - actual.Alpha(x, y));
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(e[c] - a[c]));
            result.worst = std::max(result.worst, d);
            uint8_t *out = result.picture.Pixel(x, y);
            if (d > tolerance) ++result.beyond;
            // Pixels beyond the tolerance turn pure red; the others show the expected colour at a
            // third of its brightness, so 90 becomes 30 and the red stands out. A difference equal
            // to the tolerance still passes.
            for (int c = 0; c < 3; ++c) out[c] = d > tolerance ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(e[c] / 3);
        }
    return result;
}

// Draws a one-pixel outline just inside the region, whose coordinates are taken as picture pixels.
// Parts outside the picture are cut off, and the alpha plane is not changed.
void DrawOutline(Picture &picture, HRGN region, bool solid, COLORREF color)
{
    int w = picture.width, h = picture.height;
    if (!region || w <= 0 || h <= 0) return;
    // The first call asks only for the size the data needs; 0 means failure.
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return;
    std::vector<BYTE> buffer(size);
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    if (GetRegionData(region, size, data) != size) return;
    // Rasterise the region's rectangles into an inside mask of the picture.
    std::vector<uint8_t> inside(static_cast<size_t>(w) * h, 0);
    const RECT *rects = reinterpret_cast<const RECT *>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        int left = std::max(static_cast<int>(rects[i].left), 0), right = std::min(static_cast<int>(rects[i].right), w);
        int top = std::max(static_cast<int>(rects[i].top), 0), bottom = std::min(static_cast<int>(rects[i].bottom), h);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) inside[static_cast<size_t>(y) * w + x] = 1;
    }
    // Points beyond the picture count as outside, so a region that reaches the edge gets its
    // outline along that edge.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inside[static_cast<size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Skips pixels outside the region and those whose four direct neighbours are all
            // inside; diagonal neighbours don't count.
            if (!in(x, y) || (in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1))) continue;
            // Without solid, the outline is dashed along the diagonals: x + y from 0 to 3 is
            // black, 4 to 7 white, and so on, which keeps it visible on light and dark pictures.
            COLORREF c = solid ? color : (((x + y) / 4) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            uint8_t *px = picture.Pixel(x, y);
            px[0] = GetRValue(c);
            px[1] = GetGValue(c);
            px[2] = GetBValue(c);
        }
}
