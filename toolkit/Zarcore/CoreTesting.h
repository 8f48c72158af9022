/*
 * Test-only controls of the kernel, in the checking build only (CMake
 * option ZAR_CHECKING): the DLLs of any other build, and so the kit a host
 * ships, export none of them. Not part of the interface for hosts and not
 * installed: a test links them to prove how the library behaves when the
 * platform refuses it something.
 *
 * Injected failures: every allocation the kernel makes for a caller counts,
 * in order — a memory block (CoreAllocMemory, the string copies), a
 * bitmap's storage (CoreCreateBitmap, CoreCopyBitmap, CoreSizeBitmap,
 * CoreRotateBitmap), a device context on a bitmap (CoreCreateBitmapDC), a
 * GDI object made by a Core* wrapper, and a window or window DC
 * (CoreCreateWindowEx, CoreGetDC). The armed one fails as the platform's
 * would: null, nothing made.
 */
#ifndef ZARCORE_TESTING_H
#define ZARCORE_TESTING_H

#include "Zarcore.h"

#ifdef ZAR_CHECKING
#ifdef __cplusplus
extern "C" {
#endif

/* Checks of the checking build (CMake option ZAR_CHECKING): the kernel's
 * memory blocks and bitmap storage carry guard bytes after their end,
 * checked when they are freed; the library and the toolkit validate every
 * region they hand out or blend through, and the paint context checks its
 * invariants at each export's entry. A failed check is counted, and the
 * latest is kept as text; nothing else changes. */
ZARCORE_API int WINAPI CoreTestingCheckFailures(void);
/* The latest failed check: "what at file:line", or an empty string. */
ZARCORE_API const char *WINAPI CoreTestingLastCheckFailure(void);
/* Reports a failed check (the checking build's macros below call it). */
ZARCORE_API void WINAPI CoreTestingCheckFailed(const char *what, int line, const wchar_t *file);
/* 1 when region is a valid region whose data is well formed: every
 * rectangle non-empty, rectangles in bands sorted top to bottom and left to
 * right, bands and the rectangles in a band not overlapping, all
 * rectangles of a band of the same height, and the bounding box exactly
 * their union; else reports a failed check and returns 0. */
ZARCORE_API int WINAPI CoreTestingCheckRegion(HRGN region, int line, const wchar_t *file);

/* From now on the k-th allocation (1 = the next) fails, once; the count
 * starts again at 0. k = 0 disarms: nothing fails. */
ZARCORE_API void WINAPI CoreTestingFailAllocation(int k);
/* Allocations counted since the last CoreTestingFailAllocation. */
ZARCORE_API int WINAPI CoreTestingAllocations(void);

#ifdef __cplusplus
}
#endif
#endif /* ZAR_CHECKING */

/* The self-checks the library and the toolkit make: nothing outside the
 * checking build. */
#ifdef ZAR_CHECKING
#define ZAR_CHECK_REGION(region) CoreTestingCheckRegion((region), ZAR_HERE)
#define ZAR_CHECK(condition, what) ((condition) ? (void)0 : CoreTestingCheckFailed((what), ZAR_HERE))
#else
#define ZAR_CHECK_REGION(region) ((void)0)
#define ZAR_CHECK(condition, what) ((void)0)
#endif

#endif
