#!/bin/sh
# The engine and storage libraries use no symbol of the toolkit: no undefined symbol of
# theirs is one that ui/, ui/console/ or input_method/ define. The screens library, which
# does use the toolkit, is the check's own proof that it finds such uses.
# Usage: ui_symbols_test.sh UI_LIBS... -- LOWER_LIBS... -- SCREENS_LIB
set -eu
ui=""
while [ "$1" != "--" ]; do ui="$ui $1"; shift; done
shift
lower=""
while [ "$1" != "--" ]; do lower="$lower $1"; shift; done
shift
screens=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Strong definitions only: weak ones (inline functions, template instances) are shared by
# every library that uses the same standard type.
nm --defined-only $ui 2>/dev/null | awk '$2 ~ /^[TBDR]$/ {print $3}' | sort -u > "$tmp/ui"
[ -s "$tmp/ui" ] || { echo "no toolkit symbol found"; exit 1; }
used() { nm -u "$1" | awk '{print $2}' | sort -u | comm -12 - "$tmp/ui"; }
[ -n "$(used "$screens")" ] || { echo "the check finds no toolkit symbol in the screens"; exit 1; }
status=0
for lib in $lower; do
  found=$(used "$lib")
  if [ -n "$found" ]; then
    echo "$(basename "$lib") uses the toolkit:"
    echo "$found" | c++filt | sed 's/^/  /'
    status=1
  fi
done
exit $status
