#!/usr/bin/env bash
# No value wider than 32 bits is narrowed to 32 silently on x64: every
# source of the DLLs compiled for x86_64 by clang with -Wshorten-64-to-32
# as an error (mingw-w64's headers and C++ library, clang's own intrinsics).
# A size_t or pointer difference kept in an int is where 32-bit code breaks
# first on x64; write the conversion out where the value is known to fit.
#   check.sh <project root>
set -euo pipefail
root=$1
cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ 2>/dev/null | sort -V | tail -1)
[ -n "$cxx" ] || { echo "no mingw-w64 x86_64 C++ headers" >&2; exit 1; }
flags=(--target=x86_64-w64-windows-gnu -std=c++17 -fsyntax-only -nostdlibinc -Wno-everything
       -Werror -Wshorten-64-to-32 -msse2 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
       -D_WIN32_WINNT=0x0600 -DZARPAINT_BUILD -DZARCORE_BUILD -DZARVIEW_BUILD -DZARTONE_BUILD -DZARGLOW_BUILD
       -isystem "$cxx" -isystem "$cxx/x86_64-w64-mingw32" -isystem /usr/x86_64-w64-mingw32/include
       -I"$root/Common" -I"$root/toolkit")
for dir in "$root"/toolkit/Zar*; do flags+=(-I"$dir"); done
status=0
for f in "$root"/Common/*.cpp "$root"/toolkit/*/*.cpp; do
  clang++ "${flags[@]}" "$f" || status=1
done
exit $status
