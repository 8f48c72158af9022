// Pictures in and out of zpaint: PNG and BMP files through the stb reader and
// writer, conversion from the pixel rows of a kernel bitmap or a DIB
// section, and the selection outline drawn over a saved picture.
//
// A Picture is 8-bit RGB, rows top-down, no padding, with straight alpha
// beside it when it has any (empty: opaque).
#ifndef ZPAINT_IMAGE_H
#define ZPAINT_IMAGE_H

#include <windows.h>

#include "Zarcore.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha;  // a byte a pixel, straight (not premultiplied); empty: opaque
    bool HasAlpha() const { return !alpha.empty(); }
    uint8_t Alpha(int x, int y) const { return alpha.empty() ? 255 : alpha[static_cast<size_t>(y) * width + x]; }
    uint8_t *Pixel(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    const uint8_t *Pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// File names are UTF-8 (a name that is not valid UTF-8 is read in the
// ANSI code page); files are opened through the wide-character calls, so
// any name the file system holds works.
std::wstring WidePath(const std::string &path);
std::string Utf8Path(const std::wstring &path);
FILE *OpenFile(const std::string &path, const wchar_t *mode);
bool ReadFileWhole(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);

// Reads a PNG (any colour type; its alpha is kept when some pixel is not
// opaque). false with error set.
bool LoadPng(const std::string &path, Picture &picture, std::string &error);
// Reads a PNG or a BMP, told apart by their signatures; any other file is
// refused with an error that says so.
bool LoadPicture(const std::string &path, Picture &picture, std::string &error);
// Encodes a picture as a 24-bit BMP file's bytes.
bool EncodeBmp(const Picture &picture, std::vector<uint8_t> &bmp);
// Encodes a picture as PNG bytes: RGBA with straight alpha when it has
// alpha, else RGB. fast: the least compression effort and
// one row filter ("up") for every row in place of trying all five: about
// half the time, files about as large for painted pictures.
bool EncodePng(const Picture &picture, std::vector<uint8_t> &png, bool fast = false);
// Writes bytes through a temporary file renamed into place, so a failed
// write never leaves a truncated picture under the final name.
bool WriteFileWhole(const std::string &path, const std::vector<uint8_t> &bytes, std::string &error);

// Decodes rows of 1, 4, 8 (colour table), 16 (5-5-5), 24 (B,G,R) or 32
// (B,G,R,x) bits; row 0 is the top row.
Picture PictureFromRows(const BYTE *row0, int stride, int width, int height, int bits, const RGBQUAD *table,
                        int tableCount);
// The displayed image of a kernel bitmap.
Picture PictureFromBitmap(const BitmapRecord &bitmap);
// A new 24-bit kernel bitmap holding the picture; false when the kernel refuses.
bool BitmapFromPicture(const Picture &picture, BitmapRecord &bitmap);
// Premultiplied 32-bit rows (B, G, R, A with B, G, R <= A) to straight
// colours and alpha: c * 255 / A rounded to nearest, 0 where A is 0 (the
// library's rule for picked colours).
Picture PictureFromPremultiplied(const BYTE *row0, int stride, int width, int height);
// One pixel the other way: straight R, G, B and alpha A to premultiplied
// B, G, R, A, each colour c * A / 255 rounded to nearest. From a
// premultiplied pixel to straight and back gives the same bytes, for every
// pixel (checked for all A and c <= A).
inline void Premultiply(const uint8_t *rgb, unsigned alpha, BYTE *bgra)
{
    for (int c = 0; c < 3; ++c) bgra[2 - c] = static_cast<BYTE>((rgb[c] * alpha + 127) / 255);
    bgra[3] = static_cast<BYTE>(alpha);
}
// The whole picture into rows of width * 4 bytes; an opaque picture gives
// A = 255 and its colours unchanged.
void PremultiplyInto(const Picture &picture, BYTE *row0, int stride);
// Source-over of count premultiplied pixels (B, G, R, A) onto a row of
// `step` bytes a pixel: each source channel weighed by opacity, then
// d = s + d * (255 - sA) / 255, all rounded to nearest; channels 3 blends
// colour only (an opaque row), 4 alpha too (a premultiplied row).
void CompositeRow(const BYTE *source, BYTE *row, int count, int step, int channels, unsigned opacity);
// A new 32-bit kernel bitmap holding the picture premultiplied (a layer);
// false when the kernel refuses.
bool LayerFromPicture(const Picture &picture, BitmapRecord &bitmap);
// A 24-bit top-down DIB section holding the picture (for GDI pattern fields).
HBITMAP DibFromPicture(const Picture &picture);
// The header of a top-down BI_RGB DIB of this size and depth (24 or 32).
BITMAPINFO TopDownDibInfo(int width, int height, int bitsPerPixel);

// How an actual picture differs from the expected one of the same size:
// the pixels where some channel differs by more than tolerance, the largest
// channel difference (alpha counts as a fourth channel when either picture
// has it), and a difference picture (the expected picture
// darkened to a third, with the pixels beyond the tolerance red).
struct PictureDifference {
    int beyond = 0;
    int worst = 0;
    Picture picture;
};
PictureDifference ComparePictures(const Picture &expected, const Picture &actual, int tolerance);

// Outlines a region over the picture: every pixel of the region with a
// 4-neighbour outside it (or on the picture's edge). solid = false draws
// "marching ants", alternating black and white every four pixels.
void DrawOutline(Picture &picture, HRGN region, bool solid, COLORREF color);

#endif
