#!/usr/bin/env bash
# The kit holding both architectures in one prefix: the other
# architecture's build and this one install into the same folder, and one
# ZarpaintConfig.cmake (the same file from either build) gives each
# consumer its own architecture's targets, DLLs and import libraries. The
# examples are built against it for this build's architecture and run.
# A build folder builds one architecture; the other one's is found beside
# it by the project's naming (build/ and build-x64/, build-checking/ and
# build-checking-x64/). Until it is built this test is skipped (status 77).
#   both-archs.sh <build folder> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/kit-arch.sh"
build=$(cd "$1" && pwd) work=$2
zar_kit_arch "$build"
export ZAR_BUILD_DIR=$build
case $arch in
  x86) other_build=$build-x64 ;;
  x64) other_build=${build%-x64} ;;
esac
[ "$other_build" != "$build" ] ||
  { echo "skipped: $build is an x64 build whose name does not end in -x64: no x86 build to pair it with"; exit 77; }
if [ "$(zar_build_arch "$other_build")" != "$other" ]; then
  echo "skipped: no $other build in $other_build yet (scripts/test builds it)"; exit 77
fi
for dll in Zarpaint Zarcore Zarview Zartone Zarglow; do
  [ -f "$other_build/bin/$dll.dll" ] || { echo "skipped: $other_build is not built yet (no bin/$dll.dll)"; exit 77; }
done

# An other build configured before the package's sources changed would
# install an older package (the test suite configures this one first).
for f in CMakeLists.txt Common/Zarpaint.h cmake/ZarInstall.cmake cmake/ZarpaintConfig.cmake.in; do
  if [ "$root/$f" -nt "$other_build/build.ninja" ]; then
    echo "skipped: $other_build was configured before $f changed (build it again: ninja -C $other_build)"; exit 77
  fi
done

# Either build writes the same package files, or the second install would
# change what the first one's consumers get.
for f in ZarpaintConfig.cmake ZarpaintConfigVersion.cmake; do
  cmp "$build/$f" "$other_build/$f" ||
    { echo "$f differs between $build and $other_build (rebuild both from the same sources)" >&2; exit 1; }
done

rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
cmake --install "$other_build" --prefix "$prefix" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
for a in x86 x64; do
  debug=$(zar_kit_debug_file "$([ $a = $arch ] && echo "$build" || echo "$other_build")" Zarpaint)
  for f in $a/bin/Zarpaint.dll $a/bin/$debug $a/lib/libZarpaint.dll.a $a/lib/Zarpaint.lib lib/cmake/Zarpaint/ZarpaintTargets-$a.cmake; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
  done
done

# What each consumer gets: its architecture's DLLs, and its compiler's
# import library of that architecture.
for a in x86 x64; do
  size=$([ $a = x86 ] && echo 4 || echo 8)
  for compiler in mingw MSVC; do
    implib=$([ $compiler = MSVC ] && echo Zarpaint.lib || echo libZarpaint.dll.a)
    want="arch=$a dlls=$prefix/$a/bin/Zarcore.dll;*$prefix/$a/bin/Zarpaint.dll implib=$prefix/$a/lib/$implib"
    got=$(zar_kit_probe "$prefix" $size "$work/probe-$a-$compiler" $([ $compiler = MSVC ] && echo MSVC)) ||
      { echo "find_package(Zarpaint) failed for an $a $compiler consumer:" >&2; echo "$got" >&2; exit 1; }
    # shellcheck disable=SC2053
    [[ $got == $want ]] && [[ $got != *"/$([ $a = x86 ] && echo x64 || echo x86)/"* ]] ||
      { echo "an $a $compiler consumer got: $got" >&2; echo "wanted: $want" >&2; exit 1; }
    echo "$a $compiler: $got"
  done
done

# The examples against the two-architecture kit, built and run for this one.
cmake -S "$root/examples" -B "$work/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
machine=$([ $arch = x86 ] && echo i386 || echo x86-64)
status=0
for f in "$work/cmake/host_c.exe" "$work/cmake/host_cpp.exe" "$work/cmake/Zarpaint.dll" "$work/cmake/Zarcore.dll"; do
  "$(basename "$mingw")-objdump" -f "$f" | grep -q "file format pei-$machine" ||
    { echo "$f is not of the $arch architecture" >&2; status=1; }
done
for exe in "$work/cmake/host_c.exe" "$work/cmake/host_cpp.exe"; do
  rc=0; out=$(cd "$work/cmake" && "$root/scripts/wine-run" "$exe" 2>&1) || rc=$?
  if [ $rc -ne 0 ]; then
    echo "$exe failed with exit status $rc:" >&2; echo "$out" >&2; status=1; continue
  fi
  echo "$exe:"; echo "$out"
  case $out in *"tracked objects left: 0"*) ;; *) echo "$exe: objects left" >&2; status=1 ;; esac
done
exit $status
