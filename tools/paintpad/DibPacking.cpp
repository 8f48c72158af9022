// Pictures as packed DIBs (a header, colours, rows): what the clipboard's
// CF_DIB and CF_DIBV5 hold. See DibPacking.h.
#include "DibPacking.h"

#include <algorithm>
#include <cstring>

// Converts between a Picture with a shape mask and the bytes of a packed DIB. PackDib sizes one
// zeroed buffer for header and rows, fills the header, then writes the pixels bottom row first.
// UnpackDib goes the other way: it checks the header, finds the masks, colour table and rows
// behind it, and has PictureFromRows read them. It writes to picture and mask only after every
// check has passed.
std::vector<BYTE> PackDib(const Picture &picture, const std::vector<uint8_t> &mask, bool v5)
{
    int bits = v5 ? 32 : 24;
    size_t header = v5 ? sizeof(BITMAPV5HEADER) : sizeof(BITMAPINFOHEADER);
    // DIB rows are padded to four bytes: a 24-bit row 5 pixels wide has 15 bytes and takes 16.
    size_t stride = (static_cast<size_t>(picture.width) * bits / 8 + 3) & ~static_cast<size_t>(3);
    std::vector<BYTE> dib(header + stride * picture.height, 0);
    BYTE *p = dib.data();
    auto *info = reinterpret_cast<BITMAPV5HEADER *>(p);  // its start is a BITMAPINFOHEADER
    info->bV5Size = static_cast<DWORD>(header);
    info->bV5Width = picture.width;
    info->bV5Height = picture.height;  // bottom-up, as most readers expect
    info->bV5Planes = 1;
    info->bV5BitCount = static_cast<WORD>(bits);
    info->bV5Compression = v5 ? BI_BITFIELDS : BI_RGB;
    info->bV5SizeImage = static_cast<DWORD>(stride * picture.height);
    if (v5) {
        info->bV5RedMask = 0x00FF0000;
        info->bV5GreenMask = 0x0000FF00;
        info->bV5BlueMask = 0x000000FF;
        info->bV5AlphaMask = 0xFF000000;
        info->bV5CSType = 0x73524742;  // LCS_sRGB, 'sRGB'
        info->bV5Intent = LCS_GM_IMAGES;
    }
    for (int y = 0; y < picture.height; ++y) {
        BYTE *row = p + header + stride * (picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *in = picture.Pixel(x, y);
            BYTE *out = row + x * (bits / 8);
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // The mask is read only for v5, where it must hold width * height entries; the 24-bit
            // form drops the shape.
            if (v5) out[3] = mask[static_cast<size_t>(y) * picture.width + x] ? 255 : 0;
        }
    }
    return dib;
}

bool UnpackDib(const BYTE *p, size_t size, Picture &picture, std::vector<uint8_t> &mask)
{
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    DWORD headerSize;
    std::memcpy(&headerSize, p, sizeof headerSize);
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size) return false;
    BITMAPV5HEADER h{};  // the fields beyond a shorter header stay zero
    // The copy stops at the smaller of the two sizes, so a header longer than V5 cannot overrun h.
    std::memcpy(&h, p, std::min<size_t>(headerSize, sizeof h));
    LONG width = h.bV5Width, height = h.bV5Height < 0 ? -h.bV5Height : h.bV5Height;
    int bits = h.bV5BitCount;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    bool fields = h.bV5Compression == BI_BITFIELDS;
    if (h.bV5Compression != BI_RGB && !(fields && (bits == 32 || bits == 16))) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    DWORD red = fields ? h.bV5RedMask : 0, green = fields ? h.bV5GreenMask : 0, blue = fields ? h.bV5BlueMask : 0;
    size_t offset = h.bV5Size;
    if (fields && h.bV5Size == sizeof(BITMAPINFOHEADER)) {  // the masks follow the header
        if (size < offset + 12) return false;
        std::memcpy(&red, p + offset, 4);
        std::memcpy(&green, p + offset + 4, 4);
        std::memcpy(&blue, p + offset + 8, 4);
        offset += 12;
    }
    // Only the layouts PictureFromRows reads: 5-5-5 and B, G, R(, x).
    if (fields && bits == 16 && !(red == 0x7C00 && green == 0x03E0 && blue == 0x001F)) return false;
    if (fields && bits == 32 && !(red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)) return false;
    // Zero colours used means a full table up to 8 bits, so 16 entries at 4 bits. Deeper pictures
    // may still carry a table, which is only stepped over.
    size_t colors = bits <= 8 ? (h.bV5ClrUsed ? h.bV5ClrUsed : 1u << bits) : h.bV5ClrUsed;
    if (colors > 256) return false;
    const auto *table = reinterpret_cast<const RGBQUAD *>(p + offset);
    offset += colors * sizeof(RGBQUAD);
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // The first test keeps size - offset from wrapping below zero; dividing by stride avoids a
    // product that could overflow.
    if (size < offset || (size - offset) / stride < static_cast<size_t>(height)) return false;
    const BYTE *first = p + offset;
    bool bottomUp = h.bV5Height > 0;
    const BYTE *row0 = bottomUp ? first + stride * (height - 1) : first;
    // row0 is the picture's top row either way; for a bottom-up DIB it lies last in memory, so the
    // step to the next row down is negative.
    int step = bottomUp ? -static_cast<int>(stride) : static_cast<int>(stride);
    picture = PictureFromRows(row0, step, width, height, bits, bits <= 8 ? table : nullptr, static_cast<int>(colors));
    mask.assign(static_cast<size_t>(width) * height, 1);
    // An alpha channel gives the shape, unless it is all zero (many
    // programs leave it so).
    bool alpha = bits == 32 && h.bV5Size >= sizeof(BITMAPV4HEADER) && h.bV5AlphaMask == 0xFF000000;
    bool anyAlpha = false;
    for (LONG y = 0; alpha && y < height; ++y)
        for (LONG x = 0; x < width; ++x) anyAlpha = anyAlpha || row0[y * step + x * 4 + 3] != 0;
    // Partial alpha becomes a yes or no here: 127 is outside the shape, 128 inside. Without any
    // alpha the mask keeps the ones set above.
    if (anyAlpha)
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) mask[static_cast<size_t>(y) * width + x] = row0[y * step + x * 4 + 3] >= 128;
    return true;
}
