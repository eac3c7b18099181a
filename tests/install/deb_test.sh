#!/bin/sh
# Builds the Debian package and checks it: its contents and dependencies, the binaries
# stripped, the manual pages and the changelog compressed with gzip -9n, the copyright
# file, and lintian's verdict (no errors).
set -eu
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -B "$out" >/dev/null)
deb=$(ls "$out"/velm_*_*.deb)
info=$(dpkg-deb -I "$deb")
contents=$(dpkg-deb -c "$deb")
echo "$info" | grep -q "Package: velm"
echo "$info" | grep -q "Depends:.*libncursesw6"
echo "$info" | grep -q "Depends:.*fonts-ipafont-gothic"
echo "$info" | grep -q "Depends:.*libtag"
echo "$info" | grep -q "Depends:.*libcairo2"
for f in ./usr/bin/velm ./usr/bin/daxo ./usr/lib/velm/velm-music.so ./usr/lib/velm/velm-pdf.so \
         ./usr/share/man/man1/velm.1.gz ./usr/share/man/man1/daxo.1.gz \
         ./usr/share/doc/velm/copyright ./usr/share/doc/velm/changelog.gz; do
  echo "$contents" | grep -q " $f\$" || { echo "missing $f"; exit 1; }
done
root="$out/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/velm usr/bin/daxo usr/lib/velm/velm-music.so usr/lib/velm/velm-pdf.so; do
  if readelf -S "$root/$f" | grep -q -e '\.symtab' -e '\.debug_'; then echo "not stripped: $f"; exit 1; fi
done
for pair in man/velm.1:usr/share/man/man1/velm.1.gz man/daxo.1:usr/share/man/man1/daxo.1.gz \
            doc/changelog:usr/share/doc/velm/changelog.gz; do
  gzip -9n -c "$src/${pair%%:*}" | cmp -s - "$root/${pair#*:}" || { echo "not gzip -9n: ${pair#*:}"; exit 1; }
done
cmp -s "$src/doc/copyright" "$root/usr/share/doc/velm/copyright"
verdict=$(lintian --fail-on error "$deb" 2>&1) || { echo "lintian: $verdict"; exit 1; }
echo "$(basename "$deb"): $(echo "$info" | grep Depends:)"
echo "$verdict" | grep -v "root privileges" | sed "s/^/lintian: /" || true
