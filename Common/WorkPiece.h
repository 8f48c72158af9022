// WorkPiece — what a tool has finished rendering, handed to VPaint::Write
// (VPaintWrite.cpp), which puts it into the call's target: the second half
// of every surface operation (shapes, text, the surface fill).
//
// A piece owns its surface and its region; they are released with it.
//
// Where a coverage mask (8 bits a pixel: smooth edges, soft selections)
// comes in, it takes the region's place: Write then weighs the opacity of
// each pixel by the mask instead of testing it against the region (the
// Blend step of VPaintWrite.cpp), and the mask's non-zero pixels bound the
// write where the region bounds it now. Nothing else of the step changes.
#ifndef ZAR_WORK_PIECE_H
#define ZAR_WORK_PIECE_H

#include "Dib.h"

struct WorkPiece {
    // The rendered pixels; (0, 0) lies at the box's corner.
    Dib surface = {};
    // The pixels the piece changes, in surface coordinates (tracked). The
    // blend takes the surface's pixels only inside it.
    HRGN region = nullptr;
    // Where the surface lies: target coordinates; with onOutput, those of the
    // DC painted into (display pixels on a DC target).
    RECT box = {0, 0, 0, 0};
    // What the host is told the piece covers, in the box's coordinates, when
    // the box is only the part of it that is worked on (a shape cut to what
    // can show); empty: the box.
    RECT told = {0, 0, 0, 0};
    // Surface, region and box are already at the output's scale, so Write
    // does not resize them (the fill, whose area is searched on the DC).
    bool onOutput = false;
    // The region bounds the write as well as the blend: pixels of the box
    // outside it are not written back, not even with their own colour (the
    // fill). Otherwise the whole box is written back through the clip.
    bool writesRegionOnly = false;
    // Tiled over the surface inside the region before anything else, its
    // grid fixed to the target's origin; null for none.
    const BitmapRecord *texture = nullptr;
    int opacity = 255;
    // With a region: how much of each surface pixel the piece covers, one
    // byte a pixel, rows of the surface's width (tracked); the opacity of
    // each pixel is weighed by it. Null: every pixel of the region whole.
    BYTE *coverage = nullptr;
    // Removes what the target holds instead of painting the surface's
    // colours (destination-out, the fill's PNT_COMPOSITE_ERASE): on a
    // premultiplied target all four bytes go toward 0; elsewhere no pixel
    // changes, and the host is told as ever.
    bool erases = false;

    WorkPiece() = default;
    WorkPiece(const WorkPiece &) = delete;
    WorkPiece &operator=(const WorkPiece &) = delete;
    ~WorkPiece()
    {
        if (region) CoreDeleteObject(region, ZAR_HERE);
        Dib::Free(&surface);
        if (coverage) CoreFreeMemory(coverage, ZAR_HERE);
    }
};

#endif
