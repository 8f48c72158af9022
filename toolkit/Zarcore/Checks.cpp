// The checking build's checks (CoreTesting.h): the failure count and the
// latest failure's text, the region validator, and the guard bytes after
// memory blocks and bitmap storage. Other builds have none of them: the
// DLL a host ships exports nothing a host should not call.
#include <stdio.h>

#include "CoreInternal.h"
#include "CoreTesting.h"
#include "../RegionValidity.h"

#ifdef ZAR_CHECKING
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
    if (!region) return 1;
    const char *fault = RegionFault(region);
    if (!fault) return 1;
    CoreTestingCheckFailed(fault, line, file);
    return 0;
}
#endif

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
#ifdef ZAR_CHECKING
            CoreTestingCheckFailed(what, ZAR_HERE);
#endif
            return;
        }
}

} // namespace core
