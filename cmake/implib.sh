#!/bin/sh
# implib.sh <exports.def written by ld> <dll name> <import library> [<llvm-dlltool> <Visual C++ import library>]
# ld writes "Name = Name@N @ord"; dlltool wants "Name@N @ord" and strips the
# decoration from the imported name itself (-k). The Visual C++ library is
# the same list in the short import format: each member links _Name@N and
# imports the undecorated Name, and it carries no code, so link.exe and
# lld-link accept it under /SAFESEH.
set -e
tmp="$1.dlltool"
{ echo "LIBRARY \"$2\""; echo EXPORTS
  sed -n -e 's/^[[:space:]]*[^ =]* = \([^ ]*\)\(.*\)$/\1\2/p' -e 't' -e 's/^[[:space:]]*\([^ =]*@[0-9]* @[0-9]*.*\)$/\1/p' "$1"
} > "$tmp"
i686-w64-mingw32-dlltool -d "$tmp" -D "$2" -l "$3" -k
if [ -n "${4:-}" ]; then
  "$4" -m i386 -d "$tmp" -D "$2" -l "$5" -k
fi
