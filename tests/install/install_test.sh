#!/bin/sh
# Installs into a temporary prefix and runs what was installed: velm -h, daxo --version
# and both manual pages through man, which must show them without warnings.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/velm" && test -x "$prefix/bin/daxo"
test -f "$prefix/share/doc/velm/README.md"
test -f "$prefix/share/doc/velm/sample.csv"
test -f "$prefix/share/doc/velm/copyright" && test -f "$prefix/share/doc/velm/changelog.gz"
# The music readers and the PDF drawing are modules beside the program: velm itself does
# not load TagLib, libcdio, cairo or pango.
test -f "$prefix/lib/velm/velm-music.so" && test -f "$prefix/lib/velm/velm-pdf.so"
if ldd "$prefix/bin/velm" | grep -q -e libtag -e libcdio -e libcairo -e libpango; then
  echo "velm links a library that its modules should bring"; exit 1
fi
status=0
"$prefix/bin/velm" -h >"$prefix/usage.txt" || status=$?
test "$status" -eq 1
grep -q "Usage : VELM" "$prefix/usage.txt"
"$prefix/bin/daxo" --version | grep -q "DAXO Version 1.00"
"$prefix/bin/velm" --version | grep -q "VELM Version 1.08"
for page in velm daxo; do
  file="$prefix/share/man/man1/$page.1.gz"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  test -z "$warnings" || { echo "$page.1: $warnings"; exit 1; }
  MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "EXIT STATUS"
  lexgrog "$file" | grep -q "$page - "
done
# The README's way of reading the pages from the tree.
src=$(cd "$(dirname "$0")/../.." && pwd)
for page in velm daxo; do
  (cd "$src" && MANWIDTH=80 man "./man/$page.1" 2>/dev/null | grep -q "EXIT STATUS")
done
echo "installed and ran: velm, daxo, velm.1, daxo.1"
