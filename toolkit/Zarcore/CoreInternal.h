// Kernel-internal helpers shared by the Zarcore sources.
#ifndef ZAR_CORE_INTERNAL_H
#define ZAR_CORE_INTERNAL_H

#include "Zarcore.h"

namespace core {

// Registers a GDI or USER handle made by a wrapper (kind 16 or 17).
void TrackHandle(int kind, const void *handle, int line, const wchar_t *file);
// Ends the registration of a handle; false when it was not known.
bool UntrackHandle(int kind, const void *handle);
void CountTrackingError();
// True when this allocation is the one a test armed to fail (CoreTesting.h);
// every allocation site of the kernel asks once, before it allocates. Only
// the checking build has the switch.
#ifdef ZAR_CHECKING
bool InjectedFailure();
#else
inline bool InjectedFailure() { return false; }
#endif

// The checking build puts guard bytes after every memory block and bitmap
// storage (Checks.cpp): filled when made, checked when freed; none else.
#ifdef ZAR_CHECKING
const size_t kGuardBytes = 32;
#else
const size_t kGuardBytes = 0;
#endif
const BYTE kGuardByte = 0xFD;
void FillGuard(void *end);
void CheckGuard(const void *end, const char *what);
bool UntrackObjectIfPresent(int kind, const void *object);

// The pixel views the kernel mapped (Tracking.cpp): registered while they
// live; IsLiveStorage tells whether view is one of them, made on section
// for the storage of that serial (a view the section cache hands out again
// gets a new serial, so a stale record of its earlier bitmap never matches)
// and holding at least bytes, and colorTable (when given) a live kernel
// block.
bool TrackView(const void *view, HANDLE section, size_t bytes, DWORD serial);
void UntrackView(const void *view);
bool IsLiveStorage(const void *view, HANDLE section, DWORD serial, size_t bytes, const void *colorTable);

// Paging-file sections kept for reuse (SectionCache.cpp). Making, mapping,
// first touching and unmapping a section cost wine about a millisecond, as
// much as a small work surface's whole use, and every drawing call makes
// two or three surfaces.
// TakeSection: a section whose view holds at least bytes, its first bytes
// zeroed: a cached one, or a new one. False when none can be made.
bool TakeSection(size_t bytes, HANDLE *section, void **view);
// GiveBackSection: keeps the section for reuse when no DC still draws into
// it and the cache has room; else unmaps and closes it.
void GiveBackSection(HANDLE section, void *view, size_t bytes);
// Whether a DC made by CoreCreateBitmapDC still draws into section.
bool SectionHasDC(HANDLE section);
// Before section is closed (BitmapDC.cpp): deletes the DIB section parked on
// it, if any, and keeps the DCs still open on it from being parked.
void ForgetSection(HANDLE section);
// Unmaps and closes every cached section (the library is unloaded).
void ReleaseCachedSections();

// A record of a live image the kernel made (CoreIsLiveBitmap).
bool HasImage(const BitmapRecord *b);
inline BYTE *Row(const BitmapRecord *b, int row) { return b->pixels + (size_t)row * b->stride; }

// Colour of a stored pixel / writing a colour, for every depth.
COLORREF ReadPixel(const BitmapRecord *b, int row, int column);
void WritePixel(BitmapRecord *b, int row, int column, COLORREF color);
// Nearest colour-table index to colour (squared distance over the channels).
int NearestIndex(const BitmapRecord *b, COLORREF color);

// Makes new storage for displayed size w x h in the record's format, filling
// storage fields; the old image is not touched. 1 or 0.
int AllocateStorage(BitmapRecord *b, int storedWidth, int storedHeight, int line, const wchar_t *file);
void ReleaseStorage(BitmapRecord *b);

} // namespace core

#endif
