#!/usr/bin/env bash
# The kit as a host developer meets it: install the built project into a
# fresh prefix, build the example hosts against it (with find_package and
# with the README's mingw line, from the README's own copy of host.c), ship
# the DLLs beside them and run them under wine.
#   consume-installed.sh <build folder> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1 work=$2
export ZAR_BUILD_DIR=$build
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# What the README says a host developer gets.
for f in bin/Zarpaint.dll bin/Zarcore.dll bin/Zarview.dll bin/Zartone.dll bin/Zarglow.dll \
         include/Zarpaint.h include/Zarcore.h lib/libZarpaint.dll.a lib/libZarcore.dll.a \
         lib/cmake/Zarpaint/ZarpaintConfig.cmake lib/cmake/Zarpaint/ZarpaintConfigVersion.cmake; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

# Each DLL's version resource says the header's version.
version=$(for part in MAJOR MINOR PATCH; do
            sed -n "s/^#define ZARPAINT_VERSION_$part \([0-9]*\)$/\1/p" "$prefix/include/Zarpaint.h"; done | paste -sd.)
for dll in "$prefix"/bin/*.dll; do
  strings -el "$dll" | grep -A1 -x ProductVersion | grep -qx "$version" ||
    { echo "$dll: no version resource saying $version" >&2; exit 1; }
done

# The README's host is examples/host.c, word for word.
sed -n '/^## A host in C$/,/^## /p' "$root/README.md" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$work/readme-host.c"
if ! diff -u "$root/examples/host.c" "$work/readme-host.c" >&2; then
  echo "the README's host differs from examples/host.c" >&2; exit 1
fi

# find_package(Zarpaint) in a host's own CMake project.
cmake -S "$root/examples" -B "$work/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

# The README's mingw lines as written, in a folder of its own.
mkdir -p "$work/plain" && cd "$work/plain"
cp "$work/readme-host.c" host.c
lines=$(sed -n '/^With mingw-w64, in the folder of `host.c`:$/,/^With Visual C++/p' "$root/README.md" |
        sed -n 's/^    //p' | grep -v '^P=')
[ -n "$lines" ] || { echo "no mingw build lines in the README" >&2; exit 1; }
P=$prefix
eval "$lines"

status=0
for exe in "$work/cmake/host_c.exe" "$work/cmake/host_cpp.exe" "$work/plain/host.exe"; do
  rc=0; out=$(cd "$(dirname "$exe")" && "$root/scripts/wine-run" "$exe" 2>&1) || rc=$?
  if [ $rc -ne 0 ]; then
    echo "$exe failed with exit status $rc:" >&2; echo "$out" >&2; status=1; continue
  fi
  echo "$exe:"; echo "$out"
  case $out in *"tracked objects left: 0"*) ;; *) echo "$exe: objects left" >&2; status=1 ;; esac
done
exit $status
