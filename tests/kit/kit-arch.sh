# Sourced by the kit tests: zar_kit_arch <build folder> sets, for the
# build's architecture (ZAR_ARCH in its CMake cache),
#   arch       x86 or x64: the folder under the kit prefix, P/<arch>/bin, P/<arch>/lib
#   toolchain  the mingw-w64 toolchain file a host build for it uses
#   mingw      the mingw-w64 root with its headers and system import libraries
#   other      the other architecture
. "$root/scripts/arch-env"
zar_kit_arch() {
  arch=$(zar_build_arch "$1")
  case $arch in
    x86) mingw=/usr/i686-w64-mingw32 other=x64 ;;
    x64) mingw=/usr/x86_64-w64-mingw32 other=x86 ;;
    *) echo "$1: no ZAR_ARCH in its CMakeCache.txt (configure it first)" >&2; return 2 ;;
  esac
  toolchain=$(zar_toolchain $arch)
}

# zar_kit_debug_file <build folder> <dll>: the debug file installed beside
# the DLL: <dll>.pdb from a ZAR_PDB build (clang and lld), else <dll>.dll.debug.
zar_kit_debug_file() {
  if grep -q '^ZAR_PDB:BOOL=ON' "$1/CMakeCache.txt"; then echo "$2.pdb"; else echo "$2.dll.debug"; fi
}

# zar_kit_install <build folder> <work folder>: the start of a kit test:
# zar_kit_arch for the build, its wine prefix for the programs run, a fresh
# work folder, and the build installed into prefix=<work folder>/prefix.
zar_kit_install() {
  zar_kit_arch "$1" || return
  export ZAR_BUILD_DIR=$1
  rm -rf "$2" && mkdir -p "$2"
  prefix=$2/prefix
  cmake --install "$1" --prefix "$prefix" >/dev/null
}

# zar_kit_probe <prefix> <pointer size> <work folder> [MSVC]: what the
# installed package gives a consumer of that pointer size (tests/kit/config-probe):
# prints "arch=... dlls=... implib=...", or CMake's error and fails.
zar_kit_probe() {
  local out rc=0
  rm -rf "$3"
  out=$(cmake -S "$root/tests/kit/config-probe" -B "$3" -DCMAKE_PREFIX_PATH="$1" -DCMAKE_SIZEOF_VOID_P="$2" \
              ${4:+-DMSVC=1} 2>&1) || rc=$?
  if [ $rc -ne 0 ]; then echo "$out"; return 1; fi
  echo "$out" | sed -n 's/^-- \(arch=.*\)$/\1/p'
}

# zar_kit_version: the version the installed header says, as "0.10.0".
zar_kit_version() {
  for part in MAJOR MINOR PATCH; do
    sed -n "s/^#define ZARPAINT_VERSION_$part \([0-9]*\)$/\1/p" "$prefix/include/Zarpaint.h"
  done | paste -sd.
}
