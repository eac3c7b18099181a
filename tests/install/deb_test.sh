#!/bin/sh
# Builds the Debian package and lists its contents and dependencies.
set -eu
build=$1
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
for f in ./usr/bin/velm ./usr/bin/daxo ./usr/lib/velm/velm-music.so ./usr/lib/velm/velm-pdf.so ./usr/share/man/man1/velm.1 ./usr/share/man/man1/daxo.1; do
  echo "$contents" | grep -q " $f\$" || { echo "missing $f"; exit 1; }
done
echo "$(basename "$deb"): $(echo "$info" | grep Depends:)"
