// Injected allocation failures (CoreTesting.h), in the checking build
// only: a shipped kernel neither exports the switch nor asks it. One
// counter for the process: the tests that arm it run one thread.
#include "CoreInternal.h"
#include "CoreTesting.h"

#ifdef ZAR_CHECKING
namespace {
LONG counted = 0;
LONG failAt = 0; // 0: nothing fails
} // namespace

bool core::InjectedFailure()
{
    LONG n = InterlockedIncrement(&counted);
    return failAt != 0 && n == failAt;
}

void WINAPI CoreTestingFailAllocation(int k)
{
    counted = 0;
    failAt = k > 0 ? k : 0;
}

int WINAPI CoreTestingAllocations(void) { return int(counted); }
#endif
