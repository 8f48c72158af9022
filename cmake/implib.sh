#!/bin/sh
# implib.sh <x86|x64> <exports.def written by ld> <dll name> <import library> [<llvm-dlltool> <Visual C++ import library>]
# x86: ld writes "Name = Name@N @ord"; dlltool wants "Name@N @ord" and strips
# the decoration from the imported name itself (-k). x64 names carry no
# decoration ("Name @ord") and pass as they are. The Visual C++ library is
# the same list in the short import format: each member links the name the
# compiler references (_Name@N on x86) and imports the undecorated Name, and
# it carries no code, so link.exe and lld-link accept it (under /SAFESEH on
# x86).
set -e
case $1 in
  x86) dlltool=i686-w64-mingw32-dlltool machine=i386 ;;
  x64) dlltool=x86_64-w64-mingw32-dlltool machine=i386:x86-64 ;;
  *) echo "implib.sh: unknown architecture $1" >&2; exit 2 ;;
esac
shift
tmp="$1.dlltool"
{ echo "LIBRARY \"$2\""; echo EXPORTS
  sed -n -e 's/^[[:space:]]*[^ =]* = \([^ ]*\)\(.*\)$/\1\2/p' -e 't' \
         -e 's/^[[:space:]]*\([^ =]* @[0-9]*.*\)$/\1/p' "$1"
} > "$tmp"
"$dlltool" -d "$tmp" -D "$2" -l "$3" -k
if [ -n "${4:-}" ]; then
  "$4" -m "$machine" -d "$tmp" -D "$2" -l "$5" -k
fi
