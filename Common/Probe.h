// Argument probes used by every export: a pointer counts as usable only when
// every byte the code will read from it is readable.
#ifndef ZAR_PROBE_H
#define ZAR_PROBE_H

#include <windows.h>

inline bool IsReadable(const void *p, UINT_PTR bytes)
{
    return p != nullptr && !IsBadReadPtr(p, bytes);
}

inline bool IsWritable(void *p, UINT_PTR bytes)
{
    return p != nullptr && !IsBadWritePtr(p, bytes);
}

#endif
