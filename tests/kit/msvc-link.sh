#!/usr/bin/env bash
# The kit as a Visual C++ host meets it: examples/host.c compiled for the
# MSVC ABI (clang, i686-pc-windows-msvc) and linked by lld-link with the
# default x86 flags made explicit (/SAFESEH) against the installed Zar*.lib,
# then run under wine with the DLLs beside it.
#
# Debian has no Visual C++ runtime or SDK libraries, so the link is
# /NODEFAULTLIB: the headers are mingw-w64's, the C library is msvcrt.dll,
# and kernel32/gdi32/msvcrt.lib are made by llvm-dlltool from the export
# lists of mingw-w64's import libraries; msvc-crt0.c is the program entry.
#   msvc-link.sh <build folder> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1 work=$2
export ZAR_BUILD_DIR=$build
rm -rf "$work" && mkdir -p "$work/sdk" && cd "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for dll in Zarpaint Zarcore Zarview Zartone Zarglow; do
  [ -f "$prefix/lib/$dll.lib" ] || { echo "not installed: lib/$dll.lib" >&2; exit 1; }
done

mingw=/usr/i686-w64-mingw32
for lib in kernel32 gdi32 msvcrt; do
  { echo "LIBRARY $lib.dll"; echo EXPORTS
    llvm-nm --defined-only "$mingw/lib/lib$lib.a" 2>/dev/null | sed -n 's/^[0-9a-f]* I __imp__\(.*\)$/\1/p' | sort -u
  } >"sdk/$lib.def"
  llvm-dlltool -m i386 -d "sdk/$lib.def" -l "sdk/$lib.lib" -k
done

# -fgnuc-version and _X86_ let the mingw-w64 headers take their GCC paths.
cc=(clang --target=i686-pc-windows-msvc -fgnuc-version=4.2.1 -D_X86_=1 -D__USE_MINGW_ANSI_STDIO=0
    -isystem "$mingw/include" -O1 -Wall)
"${cc[@]}" -I"$prefix/include" -c "$root/examples/host.c" -o host.obj
"${cc[@]}" -c "$here/msvc-crt0.c" -o crt0.obj
lld-link /nologo /machine:x86 /safeseh /subsystem:console /entry:mainCRTStartup /nodefaultlib /out:host.exe \
  host.obj crt0.obj /libpath:"$prefix/lib" Zarpaint.lib Zarcore.lib /libpath:sdk gdi32.lib kernel32.lib msvcrt.lib

# Imported by name, undecorated.
imports=$(llvm-readobj --coff-imports host.exe)
case $imports in *"Symbol: V_PntInit ("*) ;; *) echo "host.exe does not import V_PntInit by name:" >&2; echo "$imports" >&2; exit 1 ;; esac

cp "$prefix"/bin/*.dll .
rc=0; out=$("$root/scripts/wine-run" host.exe 2>&1) || rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "host.exe failed with exit status $rc" >&2; exit 1; }
case $out in *"tracked objects left: 0"*) ;; *) echo "host.exe: objects left" >&2; exit 1 ;; esac
