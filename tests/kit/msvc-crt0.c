/* The two pieces of the Visual C++ runtime that examples/host.c needs
 * beyond msvcrt.dll, for a link without the runtime's static libraries
 * (Debian has none): the program entry, and the UCRT's stdio accessor that
 * the mingw-w64 headers name, answered from msvcrt.dll's stream table. */
#include <stdio.h>
#include <stdlib.h>

/* x86 headers make __iob_func a macro over _iob; x64 ones declare it. */
#ifndef _WIN64
#undef __iob_func
__declspec(dllimport) FILE *__cdecl __iob_func(void);
#endif

FILE *__cdecl __acrt_iob_func(unsigned index) { return &__iob_func()[index]; }

int main(void);

void __cdecl mainCRTStartup(void) { exit(main()); }
