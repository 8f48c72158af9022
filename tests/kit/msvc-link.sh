#!/usr/bin/env bash
# The kit as a Visual C++ host meets it: examples/host.c compiled for the
# MSVC ABI of the build's architecture (clang, i686-pc-windows-msvc or
# x86_64-pc-windows-msvc) and linked by lld-link against the installed
# <arch>/lib/Zar*.lib, with the default x86 flags made explicit (/SAFESEH;
# x64 has no such table), then run under wine with the DLLs beside it.
#
# Debian has no Visual C++ runtime or SDK libraries, so the link is
# /NODEFAULTLIB: the headers are mingw-w64's, the C library is msvcrt.dll,
# and kernel32/gdi32/msvcrt.lib are made by llvm-dlltool from the export
# lists of mingw-w64's import libraries; msvc-crt0.c is the program entry.
#   msvc-link.sh <build folder> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/kit-arch.sh"
build=$1 work=$2
zar_kit_install "$build" "$work"
mkdir -p "$work/sdk" && cd "$work"
for dll in Zarpaint Zarcore Zarview Zartone Zarglow; do
  [ -f "$prefix/$arch/lib/$dll.lib" ] || { echo "not installed: $arch/lib/$dll.lib" >&2; exit 1; }
done

# x86: mingw's import symbols are __imp__Name@N, the C name with its
# decoration, and the import name drops it (-k); x64: __imp_Name.
case $arch in
  x86) machine=i386 imp=__imp__ target=i686-pc-windows-msvc cpu=-D_X86_=1 link=(/machine:x86 /safeseh) ;;
  x64) machine=i386:x86-64 imp=__imp_ target=x86_64-pc-windows-msvc cpu=-D_AMD64_=1 link=(/machine:x64) ;;
esac
for lib in kernel32 gdi32 msvcrt; do
  { echo "LIBRARY $lib.dll"; echo EXPORTS
    llvm-nm --defined-only "$mingw/lib/lib$lib.a" 2>/dev/null | sed -n "s/^[0-9a-f]* I $imp\(.*\)$/\1/p" | sort -u
  } >"sdk/$lib.def"
  llvm-dlltool -m $machine -d "sdk/$lib.def" -l "sdk/$lib.lib" -k
done

# -fgnuc-version and _X86_/_AMD64_ let the mingw-w64 headers take their GCC paths.
cc=(clang --target=$target -fgnuc-version=4.2.1 $cpu -D__USE_MINGW_ANSI_STDIO=0
    -isystem "$mingw/include" -O1 -Wall)
"${cc[@]}" -I"$prefix/include" -c "$root/examples/host.c" -o host.obj
"${cc[@]}" -c "$here/msvc-crt0.c" -o crt0.obj
lld-link /nologo "${link[@]}" /subsystem:console /entry:mainCRTStartup /nodefaultlib /out:host.exe \
  host.obj crt0.obj /libpath:"$prefix/$arch/lib" Zarpaint.lib Zarcore.lib /libpath:sdk gdi32.lib kernel32.lib msvcrt.lib

# Imported by name, undecorated, from the two DLLs.
imports=$(llvm-readobj --coff-imports host.exe)
for want in "Name: Zarpaint.dll" "Symbol: V_PntInit (" "Symbol: V_PntFillSurface (" "Symbol: V_PntGetVersion (" \
            "Name: Zarcore.dll" "Symbol: CoreCreateBitmap ("; do
  case $imports in *"$want"*) ;; *) echo "host.exe: no import '$want':" >&2; echo "$imports" >&2; exit 1 ;; esac
done
if grep -E 'Symbol: ([^ ]*@[0-9]|_(V_Pnt|Core))' <<<"$imports" >&2; then
  echo "host.exe imports decorated names (above)" >&2; exit 1
fi
[ "$arch" = x86 ] && want=i386 || want=x86-64
llvm-readobj --file-headers host.exe | grep -q "Format: COFF-$want" ||
  { echo "host.exe is not an $arch program:" >&2; llvm-readobj --file-headers host.exe | head -5 >&2; exit 1; }

cp "$prefix/$arch"/bin/*.dll .
rc=0; out=$("$root/scripts/wine-run" host.exe 2>&1) || rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "host.exe failed with exit status $rc" >&2; exit 1; }
case $out in *"tracked objects left: 0"*) ;; *) echo "host.exe: objects left" >&2; exit 1 ;; esac
case $out in *"Zarpaint $(zar_kit_version)"*) ;; *) echo "host.exe: V_PntGetVersion gave no version $(zar_kit_version)" >&2; exit 1 ;; esac
