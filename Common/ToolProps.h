// What a tool's property set does with one field of a record: the mask rule,
// palette-mapped colours and private copies of the bitmaps a record names.
// Each field is applied to the tool's working value and its raw value
// stored in the tool's props (the record a get returns and a re-apply
// replays). A tool never works on the caller's objects, only on its copies,
// so the caller may change its own bitmaps between draw calls.
#ifndef ZAR_TOOL_PROPS_H
#define ZAR_TOOL_PROPS_H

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
inline COLORREF MapThroughPalette(const VPaint *owner, COLORREF color)
{
    return (owner && owner->palette) ? NearestPaletteColor(owner->palette, color) : color;
}

// A colour field: the working colour mapped through the context palette,
// the raw one stored.
inline void ApplyColor(const VPaint *owner, COLORREF &working, COLORREF &stored, COLORREF given)
{
    working = MapThroughPalette(owner, given);
    stored = given;
}

// A bitmap field: the private copy replaced, the caller's pointer stored.
// False when the copy failed: the tool is left without that bitmap and the
// stored pointer stays the previous one.
inline bool ApplyBitmap(BitmapRecord &own, BitmapRecord *&stored, BitmapRecord *given)
{
    if (!ReplaceBitmapCopy(own, given)) return false;
    stored = given;
    return true;
}

// The transparency field: opacity = 255 - transparency. False above 255
// (compared unsigned), with nothing changed.
inline bool ApplyTransparency(int &opacity, DWORD &stored, DWORD given)
{
    if (given > 255) return false;
    opacity = 255 - int(given);
    stored = given;
    return true;
}

#endif
