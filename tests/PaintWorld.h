// A small, fully set-up paint handle for tests that throw many calls at the
// exports (bad input, random sequences, injected failures), and a snapshot
// of everything a failing call must leave as it was.
#ifndef ZAR_PAINT_WORLD_H
#define ZAR_PAINT_WORLD_H

#include <string>
#include <vector>

#include "TestSupport.h"

// A handle painting into a 32 x 24 24-bit target with a pattern of four
// colours (or, DC-only, into a host DC of the same size within its
// extents), every tool's properties set, a clip region and a callback that
// records every notice. Frees everything it made when it goes.
struct PaintWorld {
    enum { kWidth = 32, kHeight = 24 };
    explicit PaintWorld(bool bitmapTarget = true);
    ~PaintWorld();
    PaintWorld(const PaintWorld &) = delete;
    PaintWorld &operator=(const PaintWorld &) = delete;

    PaintHandle *h = nullptr;
    BitmapRecord bmp = {};
    HostDC host{kWidth, kHeight};
    HFONT font = nullptr;
    std::vector<Notice> notes;
    bool bitmapTarget;
};

// What a failing call must not change: the target's and the host DC's
// pixels, every tool's record read back (the text by its content), the clip
// region, the transformation and the DC extents.
struct PaintState {
    std::vector<BYTE> pixels;
    std::vector<BYTE> host;
    std::vector<BYTE> records[5];
    std::wstring text;
    std::string clip;
    PntTransform transform = {};
    RECT extents = {};
    static PaintState Of(PaintWorld &world);
    // Puts these pixels back into the world's target and host DC.
    void RestorePixels(PaintWorld &world) const;
    // Empty when equal, else the parts that differ.
    std::string Diff(const PaintState &other) const;
};

// The pixels of a kernel bitmap, row by row (empty without an image).
std::vector<BYTE> BitmapBytes(const BitmapRecord *b);

#endif
