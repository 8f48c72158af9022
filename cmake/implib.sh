#!/bin/sh
# implib.sh <exports.def written by ld> <dll name> <import library>
# ld writes "Name = Name@N @ord"; dlltool wants "Name@N @ord" and strips the
# decoration from the imported name itself (-k).
set -e
tmp="$1.dlltool"
{ echo "LIBRARY \"$2\""; echo EXPORTS
  sed -n -e 's/^[[:space:]]*[^ =]* = \([^ ]*\)\(.*\)$/\1\2/p' -e 't' -e 's/^[[:space:]]*\([^ =]*@[0-9]* @[0-9]*.*\)$/\1/p' "$1"
} > "$tmp"
i686-w64-mingw32-dlltool -d "$tmp" -D "$2" -l "$3" -k
