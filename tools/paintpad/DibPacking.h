// Pictures as packed DIBs, the layout of the clipboard's CF_DIB and
// CF_DIBV5: a header, the colour table or masks, then the rows.
#ifndef PAINTPAD_DIB_PACKING_H
#define PAINTPAD_DIB_PACKING_H

#include <windows.h>

#include "Image.h"

#include <cstdint>
#include <vector>

// v5: a BITMAPV5HEADER, 32 bits (B, G, R, alpha), alpha 255 where mask is
// set and 0 elsewhere; else a BITMAPINFOHEADER, 24 bits. Rows bottom-up,
// as most readers expect. mask has a byte per pixel, row by row.
std::vector<BYTE> PackDib(const Picture &picture, const std::vector<uint8_t> &mask, bool v5);

// A packed DIB of size bytes as a picture and its shape (1 where the piece
// has a pixel): 1, 4, 8, 16 (5-5-5), 24 and 32 bits, uncompressed or with
// the standard bit fields, rows either way up. With an alpha channel that
// is not all zero (many programs leave it so) the shape is alpha >= 128;
// otherwise every pixel. false, with nothing read, for a layout it does
// not take or a buffer too short for what the header says.
bool UnpackDib(const BYTE *dib, size_t size, Picture &picture, std::vector<uint8_t> &mask);

#endif
