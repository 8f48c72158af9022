#!/usr/bin/env bash
# The kit as a host developer meets it: install the built project into a
# fresh prefix, build the example hosts against it for the build's
# architecture (with find_package and with the README's mingw lines, from
# the README's own copy of host.c), ship the DLLs beside them and run them
# under wine. The prefix holds only this architecture, so the package must
# refuse a consumer of the other one, saying why.
#   consume-installed.sh <build folder> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/kit-arch.sh"
build=$1 work=$2
zar_kit_install "$build" "$work"

# What the README says a host developer gets.
for f in $arch/bin/Zarpaint.dll $arch/bin/Zarcore.dll $arch/bin/Zarview.dll $arch/bin/Zartone.dll \
         $arch/bin/Zarglow.dll include/Zarpaint.h include/Zarcore.h $arch/lib/libZarpaint.dll.a \
         $arch/lib/libZarcore.dll.a lib/cmake/Zarpaint/ZarpaintConfig.cmake \
         lib/cmake/Zarpaint/ZarpaintConfigVersion.cmake lib/cmake/Zarpaint/ZarpaintTargets-$arch.cmake; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
[ ! -e "$prefix/$other" ] && [ ! -e "$prefix/bin" ] ||
  { echo "an $arch build installed more than $arch/ (and include/, lib/cmake/):" >&2; ls "$prefix" >&2; exit 1; }

# Each DLL carries no debug sections of its own but names its debug file,
# installed beside it, which describes the code: from a ZAR_PDB build a PDB
# (CodeView) named by the DLL's debug directory, by its file name alone and
# with the PDB's own GUID and age; else DWARF named by a .gnu_debuglink.
for dll in Zarpaint Zarcore Zarview Zartone Zarglow; do
  bin=$prefix/$arch/bin
  debug=$(zar_kit_debug_file "$build" $dll)
  [ -f "$bin/$debug" ] || { echo "not installed: $arch/bin/$debug" >&2; exit 1; }
  sections=$(llvm-objdump -h "$bin/$dll.dll")
  ! grep -q '\.debug_info' <<<"$sections" || { echo "$dll.dll still holds its debug information" >&2; exit 1; }
  case $dll in Zarpaint) fn=V_PntInit ;; Zarcore) fn=CoreCreateBitmap ;; *) fn= ;; esac
  if [ "$debug" = $dll.pdb ]; then
    named=$(llvm-readobj --coff-debug-directory "$bin/$dll.dll")
    grep -q "PDBFileName: $dll.pdb\$" <<<"$named" ||
      { echo "$dll.dll's debug directory does not name $dll.pdb alone:" >&2; echo "$named" >&2; exit 1; }
    summary=$(llvm-pdbutil dump --summary "$bin/$dll.pdb")
    grep -q "Has Debug Info: true" <<<"$summary" || { echo "$dll.pdb holds no debug information" >&2; exit 1; }
    # The DLL's signature (GUID bytes as stored) and age are the PDB's.
    signature=$(sed -n 's/^ *PDBGUID: (\(.*\))$/\1/p' <<<"$named" | tr -d ' ' | tr a-f A-F)
    guid=$(sed -n 's/^ *GUID: {\(.*\)}$/\1/p' <<<"$summary" | tr -d -)
    want=$(echo "$guid" | sed -E 's/^(..)(..)(..)(..)(..)(..)(..)(..)/\4\3\2\1\6\5\8\7/')
    [ -n "$signature" ] && [ "$signature" = "$want" ] ||
      { echo "$dll.dll names PDB GUID '$signature', $dll.pdb has '$guid'" >&2; exit 1; }
    grep -q "PDBAge: $(sed -n 's/^ *Age: //p' <<<"$summary")\$" <<<"$named" ||
      { echo "$dll.dll and $dll.pdb disagree on the age" >&2; exit 1; }
    if [ -n "$fn" ] && ! grep -q "S_GPROC32 .* \`$fn\`" <<<"$(llvm-pdbutil dump --symbols "$bin/$dll.pdb")"; then
      echo "$dll.pdb does not describe $fn" >&2; exit 1
    fi
  else
    llvm-readobj --string-dump=.gnu_debuglink "$bin/$dll.dll" | grep -q "$dll\.dll\.debug" ||
      { echo "$dll.dll has no .gnu_debuglink naming $dll.dll.debug" >&2; exit 1; }
    llvm-objdump -h "$bin/$dll.dll.debug" | grep -q '\.debug_info' ||
      { echo "$dll.dll.debug holds no DWARF" >&2; exit 1; }
    # The debug file names the functions of the code (an export's among them).
    if [ -n "$fn" ] && ! llvm-dwarfdump --name="$fn" "$bin/$dll.dll.debug" | grep -q DW_TAG_subprogram; then
      echo "$dll.dll.debug does not describe $fn" >&2; exit 1
    fi
  fi
done

# Each DLL's version resource says the header's version.
version=$(zar_kit_version)
for dll in "$prefix"/$arch/bin/*.dll; do
  strings -el "$dll" | grep -A1 -x ProductVersion | grep -qx "$version" ||
    { echo "$dll: no version resource saying $version" >&2; exit 1; }
done

# Outside the checking build the installed kernel exports no test switch.
if ! grep -q '^ZAR_CHECKING:BOOL=ON' "$build/CMakeCache.txt" &&
   llvm-readobj --coff-exports "$prefix/$arch/bin/Zarcore.dll" | grep -q 'Name: CoreTesting'; then
  echo "the installed Zarcore.dll exports test-only functions" >&2; exit 1
fi

# A consumer of the other architecture is told that its kit is missing.
if out=$(zar_kit_probe "$prefix" "$([ $other = x64 ] && echo 8 || echo 4)" "$work/probe-$other"); then
  echo "find_package(Zarpaint) accepted an $other consumer of an $arch-only kit: $out" >&2; exit 1
fi
# (CMake wraps the package's reason into indented lines.)
case $(echo "$out" | tr -s ' \n' '  ') in *"builds for $other"*"and the $other kit is not installed in $prefix"*) ;;
  *) echo "find_package(Zarpaint) for an $other consumer failed without saying why:" >&2; echo "$out" >&2; exit 1 ;; esac

# The README's host is examples/host.c, word for word.
sed -n '/^## A host in C$/,/^## /p' "$root/README.md" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$work/readme-host.c"
if ! diff -u "$root/examples/host.c" "$work/readme-host.c" >&2; then
  echo "the README's host differs from examples/host.c" >&2; exit 1
fi

# find_package(Zarpaint) in a host's own CMake project.
cmake -S "$root/examples" -B "$work/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/cmake" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

# The README's mingw lines as written, in a folder of its own: the first
# block is the x86 host's, the second the x64 host's.
mkdir -p "$work/plain" && cd "$work/plain"
cp "$work/readme-host.c" host.c
block=$([ $arch = x86 ] && echo 1 || echo 2)
lines=$(sed -n '/^With mingw-w64, in the folder of `host.c`:$/,/^With Visual C++/p' "$root/README.md" |
        awk -v want=$block '/^    /{ if (!inside) n++; inside=1; if (n == want) print substr($0, 5); next } { inside=0 }' |
        grep -v '^P=')
triple=$(basename "$mingw")
case $lines in "$triple-gcc "*) ;;
  *) echo "no $arch mingw build lines ($triple-gcc) in block $block of the README's mingw lines:" >&2
     echo "$lines" >&2; exit 1 ;; esac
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
# Each program is of the build's architecture.
machine=$([ $arch = x86 ] && echo i386 || echo x86-64)
for exe in "$work/cmake/host_c.exe" "$work/cmake/host_cpp.exe" "$work/plain/host.exe"; do
  "$triple-objdump" -f "$exe" | grep -q "file format pei-$machine" || { echo "$exe is not an $arch program" >&2; status=1; }
done
exit $status
