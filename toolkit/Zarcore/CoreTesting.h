/*
 * Test-only controls of the kernel. Not part of its interface for hosts and
 * not installed with it: a test links them to prove how the library behaves
 * when the platform refuses it something.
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

#ifdef __cplusplus
extern "C" {
#endif

/* From now on the k-th allocation (1 = the next) fails, once; the count
 * starts again at 0. k = 0 disarms: nothing fails. */
ZARCORE_API void WINAPI CoreTestingFailAllocation(int k);
/* Allocations counted since the last CoreTestingFailAllocation. */
ZARCORE_API int WINAPI CoreTestingAllocations(void);

#ifdef __cplusplus
}
#endif

#endif
