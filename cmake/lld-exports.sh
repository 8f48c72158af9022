#!/bin/sh
# lld-exports.sh <exports.def written by lld> <llvm-nm> <objects...>
# x86: with --kill-at lld writes the exports' names without their stdcall
# decoration ("Name @ord"), where implib.sh needs ld's "Name = Name@N @ord"
# to make import libraries that hosts compiled against the headers (which
# reference _Name@N) link. The decoration is read from the definitions in
# the DLL's objects; names defined without one (cdecl) stay as they are.
set -e
def=$1 nm=$2
shift 2
"$nm" --defined-only "$@" | sed -n 's/^[0-9a-f]* [TtDdRrBb] _\([^@ ]*\)\(@[0-9]*\)$/\1 \1\2/p' | sort -u >"$def.decorated"
awk 'NR == FNR { full[$1] = $2; next }
     /^[ \t]+[^ =]+ @[0-9]+/ && ($1 in full) { sub($1, $1 " = " full[$1]) }
     { print }' "$def.decorated" "$def" >"$def.tmp"
mv "$def.tmp" "$def"
rm -f "$def.decorated"
