// PixelBlock — one pixel repeated over runs of a row with 16-byte stores:
// the colour fills of surfaces, regions and found areas.
#ifndef ZAR_PIXELBLOCK_H
#define ZAR_PIXELBLOCK_H

#include <emmintrin.h>
#include <stdint.h>
#include <string.h>

#include <windows.h>

// One pixel of `size` bytes (1..4) repeated over 48 bytes (a whole number of
// pixels of every size), once per rotation: rotation r starts on byte r of
// the pixel, for stores that begin inside a pixel.
class PixelBlock {
public:
    PixelBlock(const BYTE *pixel, int size) : size_(size)
    {
        for (int r = 0; r < size; ++r)
            for (int i = 0; i < 48; ++i) block_[r][i] = pixel[(r + i) % size];
    }

    // count pixels at p.
    void Repeat(BYTE *p, int count) const
    {
        const size_t bytes = size_t(count) * size_;
        const __m128i b0 = Load(0, 0), b1 = Load(0, 16), b2 = Load(0, 32);
        size_t i = 0;
        for (; i + 48 <= bytes; i += 48) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), b0);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 16), b1);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i + 32), b2);
        }
        memcpy(p + i, block_[0], bytes - i);
    }

    // As Repeat, with non-temporal stores for the aligned middle: for fills
    // far larger than the caches, which would only evict everything else
    // and read each line before writing it. The caller ends with _mm_sfence.
    void Stream(BYTE *p, int count) const
    {
        const size_t bytes = size_t(count) * size_;
        size_t head = (16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15;
        if (head > bytes) head = bytes;
        memcpy(p, block_[0], head);
        const int r = int(head % size_);
        const __m128i b0 = Load(r, 0), b1 = Load(r, 16), b2 = Load(r, 32);
        size_t i = head;
        for (; i + 48 <= bytes; i += 48) {
            _mm_stream_si128(reinterpret_cast<__m128i *>(p + i), b0);
            _mm_stream_si128(reinterpret_cast<__m128i *>(p + i + 16), b1);
            _mm_stream_si128(reinterpret_cast<__m128i *>(p + i + 32), b2);
        }
        memcpy(p + i, block_[r], bytes - i);
    }

private:
    __m128i Load(int r, int at) const { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(block_[r] + at)); }

    int size_;
    BYTE block_[4][48];
};

// Fills of this many bytes and more go past the caches: written with
// non-temporal stores (PixelBlock::Stream).
const size_t kStreamFillBytes = size_t(4) << 20;

#endif
