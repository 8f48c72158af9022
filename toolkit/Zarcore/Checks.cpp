// The checking build's checks (CoreTesting.h): the failure count and the
// latest failure's text, the region validator, and the guard bytes after
// memory blocks and bitmap storage.
#include <stdio.h>

#include "CoreInternal.h"
#include "CoreTesting.h"

namespace {
// Raised only through InterlockedIncrement, so reports made at the same moment on different
// threads are each counted.
LONG failures = 0;
char last[512] = "";
} // namespace

int WINAPI CoreTestingCheckFailures(void) { return int(failures); }

const char *WINAPI CoreTestingLastCheckFailure(void) { return last; }

void WINAPI CoreTestingCheckFailed(const char *what, int line, const wchar_t *file)
{
    InterlockedIncrement(&failures);
    // At most 511 characters are written, and _snprintf adds no terminator when it cuts the text.
    // The final byte of the zero-initialised array is never touched, so the text always ends.
    _snprintf(last, sizeof last - 1, "%s at %ls:%d", what ? what : "?", file ? file : L"?", line);
}

int WINAPI CoreTestingCheckRegion(HRGN region, int line, const wchar_t *file)
{
    // Null passes, so the result of a failed region call can be checked without a test first.
    if (!region) return 1;
    const char *fault = nullptr;
    DWORD size = GetObjectType(region) == OBJ_REGION ? GetRegionData(region, 0, nullptr) : 0;
    // Taken straight from the process heap: CoreAllocMemory would ask InjectedFailure, and a check
    // would then shift which allocation an armed test hits.
    auto *data = size ? static_cast<RGNDATA *>(HeapAlloc(GetProcessHeap(), 0, size)) : nullptr;
    if (!size) fault = "region: not a region";
    else if (!data) return 1; // no memory to look: nothing known against it
    else if (GetRegionData(region, size, data) != size) fault = "region: its data cannot be read";
    else {
        const RECT *r = reinterpret_cast<const RECT *>(data->Buffer);
        RECT box = {0, 0, 0, 0};
        for (DWORD i = 0; i < data->rdh.nCount && !fault; ++i) {
            // The first fault ends the loop. Edges that only touch are allowed: after (0,0,10,5),
            // a rectangle (10,0,20,5) continues the band, since its left 10 is not below the right
            // 10, and (0,5,20,9) may open the next one.
            if (r[i].left >= r[i].right || r[i].top >= r[i].bottom) fault = "region: an empty or inverted rectangle";
            else if (i > 0 && r[i].top == r[i - 1].top) {
                if (r[i].bottom != r[i - 1].bottom) fault = "region: rectangles of one band differ in height";
                else if (r[i].left < r[i - 1].right) fault = "region: rectangles of a band unsorted or overlapping";
            } else if (i > 0 && r[i].top < r[i - 1].bottom) {
                fault = "region: bands unsorted or overlapping";
            }
            if (i == 0) box = r[0];
            else UnionRect(&box, &box, &r[i]);
        }
        RECT told = data->rdh.rcBound, got = {};
        GetRgnBox(region, &got);
        // An empty region has no rectangles, so both box comparisons are skipped for it.
        if (!fault && data->rdh.nCount && !EqualRect(&told, &box)) fault = "region: the box is not the rectangles' union";
        if (!fault && data->rdh.nCount && !EqualRect(&got, &box)) fault = "region: GetRgnBox is not the rectangles' union";
    }
    if (data) HeapFree(GetProcessHeap(), 0, data);
    if (!fault) return 1;
    CoreTestingCheckFailed(fault, line, file);
    return 0;
}

namespace core {

void FillGuard(void *end)
{
    if (kGuardBytes) memset(end, kGuardByte, kGuardBytes);
}

void CheckGuard(const void *end, const char *what)
{
    const BYTE *b = static_cast<const BYTE *>(end);
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (b[i] != kGuardByte) {
            // One report per block: the loop stops at the first changed byte, however many follow.
            CoreTestingCheckFailed(what, ZAR_HERE);
            return;
        }
}

} // namespace core
