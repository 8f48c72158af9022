// Zarcore.dll: see Zarcore.h for what the library offers. A host that
// unloads the library gets back the sections the kernel kept for reuse; at
// process exit the system reclaims them.
#include "CoreInternal.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && !reserved) core::ReleaseCachedSections();
    return TRUE;
}
