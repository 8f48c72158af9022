# Sourced by the kit tests: zar_kit_arch <build folder> sets, for the
# build's architecture (ZAR_ARCH in its CMake cache),
#   arch       x86 or x64: the folder under the kit prefix, P/<arch>/bin, P/<arch>/lib
#   toolchain  the mingw-w64 toolchain file a host build for it uses
#   mingw      the mingw-w64 root with its headers and system import libraries
#   other      the other architecture
zar_kit_arch() {
  arch=$(sed -n 's/^ZAR_ARCH:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null)
  case $arch in
    x86) toolchain=$root/cmake/mingw-i686.cmake mingw=/usr/i686-w64-mingw32 other=x64 ;;
    x64) toolchain=$root/cmake/mingw-x86_64.cmake mingw=/usr/x86_64-w64-mingw32 other=x86 ;;
    *) echo "$1: no ZAR_ARCH in its CMakeCache.txt (configure it first)" >&2; return 2 ;;
  esac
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
