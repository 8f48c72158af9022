// Tracked memory blocks and strings (kind 5).
#include "CoreInternal.h"

// Hands out zeroed heap blocks registered under CORE_KIND_ARRAY and frees only blocks that are
// still registered. The string conversions build on the same allocator, so their results are
// ordinary tracked blocks and CoreFreeString merely forwards to CoreFreeMemory.
void *WINAPI CoreAllocMemory(DWORD count, DWORD size, int line, const wchar_t *file)
{
    // Multiplied in 64 bits: 0x10000 elements of 0x10000 bytes would wrap to 0 in 32 bits, but
    // here exceed the limit and are refused.
    unsigned long long bytes = (unsigned long long)count * size;
    if (bytes > 0x7FFFFFFFull || core::InjectedFailure()) return nullptr;
    // A request for zero bytes still gets a block of its own, so null always means failure.
    const SIZE_T asked = bytes ? SIZE_T(bytes) : 1;
    void *block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, asked + core::kGuardBytes);
    if (!block) return nullptr;
    core::FillGuard(static_cast<BYTE *>(block) + asked);
    CoreTrackObject(CORE_KIND_ARRAY, block, line, file);
    return block;
}

int WINAPI CoreFreeMemory(void *block, int line, const wchar_t *file)
{
    if (!block) return 1;
    // Freeing a block the kernel never handed out would corrupt the heap.
    if (!CoreUntrackObject(CORE_KIND_ARRAY, block, line, file)) return 0;
    if (core::kGuardBytes) {
        // HeapSize gives the size asked of HeapAlloc, guard included: for 100 bytes with 32 guard
        // bytes it is 132, and the guard starts at 100.
        SIZE_T size = HeapSize(GetProcessHeap(), 0, block);
        if (size != SIZE_T(-1) && size >= core::kGuardBytes)
            core::CheckGuard(static_cast<BYTE *>(block) + size - core::kGuardBytes, "memory block: written past its end");
    }
    return HeapFree(GetProcessHeap(), 0, block) ? 1 : 0;
}

void WINAPI CoreCopyMemory(void *dst, const void *src, DWORD bytes)
{
    // memmove, so the two ranges may overlap.
    if (dst && src && bytes) memmove(dst, src, bytes);
}

void WINAPI CoreFillMemory(void *dst, int byteValue, DWORD bytes)
{
    if (dst && bytes) memset(dst, byteValue, bytes);
}

wchar_t *WINAPI CoreAnsiToWide(const char *text)
{
    if (!text || IsBadStringPtrA(text, UINT_PTR(-1))) return nullptr;
    // Length -1 makes the count include the terminator, so "abc" needs 4 and the second call ends
    // the text itself.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    auto *wide = static_cast<wchar_t *>(CoreAllocMemory(n, sizeof(wchar_t), ZAR_HERE));
    if (wide) MultiByteToWideChar(CP_ACP, 0, text, -1, wide, n);
    return wide;
}

char *WINAPI CoreWideToAnsi(const wchar_t *text)
{
    if (!text || IsBadStringPtrW(text, UINT_PTR(-1))) return nullptr;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return nullptr;
    auto *ansi = static_cast<char *>(CoreAllocMemory(n, 1, ZAR_HERE));
    if (ansi) WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, n, nullptr, nullptr);
    return ansi;
}

int WINAPI CoreFreeString(void *text) { return CoreFreeMemory(text, ZAR_HERE); }
