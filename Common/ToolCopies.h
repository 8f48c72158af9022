// Private copies that the shape, fill and text tools keep of what a property
// record names: kernel bitmaps (copied record and image) and palette-mapped
// colours. A tool never works on the caller's objects, only on these copies,
// so the caller may change its own bitmaps between draw calls.
#ifndef ZAR_TOOL_COPIES_H
#define ZAR_TOOL_COPIES_H

#include "Probe.h"
#include "VPaint.h"

// Releases the image of a private copy, if it holds one.
inline void ReleaseBitmapCopy(BitmapRecord &own)
{
    if (own.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&own);
}

// Replaces a private copy by a copy of source. The old image goes first, so
// a failed copy leaves the tool without a bitmap. A null source just clears.
// A source that is not a readable record fails like a failed copy.
inline bool ReplaceBitmapCopy(BitmapRecord &own, const BitmapRecord *source)
{
    ReleaseBitmapCopy(own);
    if (!source) return true;
    if (!IsReadable(source, CORE_BITMAP_RECORD_SIZE)) return false;
    if (CoreCopyBitmap(&own, source, CORE_BITMAP_RECORD_SIZE) == 1) return true;
    ReleaseBitmapCopy(own);
    return false;
}

// The tool's record pointer for the drawing code: its own copy, or null.
inline BitmapRecord *BitmapCopyOrNull(const BitmapRecord &own)
{
    return (own.flags & CORE_BITMAP_ALLOCATED) ? const_cast<BitmapRecord *>(&own) : nullptr;
}

// Colour as the context's palette can show it; unchanged without a palette.
inline COLORREF MapThroughPalette(const VPaint *owner, COLORREF colour)
{
    return (owner && owner->palette) ? NearestPaletteColor(owner->palette, colour) : colour;
}

// Whether a private copy holds an image with pixels.
inline bool HasImage(const BitmapRecord &b)
{
    return (b.flags & CORE_BITMAP_ALLOCATED) && DisplayedWidth(&b) > 0 && DisplayedHeight(&b) > 0;
}

// Tile phase for an origin: tiles are anchored at the target's origin, so a
// pattern whose top-left pixel lies at target position origin shows tile
// pixel (origin mod size) there. Negative origins (negative view offsets)
// are reduced into 0..size-1 as well, so the first tile never starts inside
// the pattern and leaves a gap.
inline int TilePhase(int origin, int size)
{
    if (size <= 0) return 0;
    int p = origin % size;
    return p < 0 ? p + size : p;
}

// Whether a set with this mask applies the field of this bit (0 = all).
inline bool Applies(DWORD mask, DWORD bit) { return mask == 0 || (mask & bit) != 0; }

#endif
