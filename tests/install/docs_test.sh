#!/bin/sh
# The README and the manual pages say what the programs do: the correction's worked
# example is what daxo computes, the line for an ignored option is what velm prints, and
# the correction notice is described with the keys that close it.
set -eu
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
export LC_ALL=C.UTF-8
page() { MANWIDTH=1000 man -l "$src/man/$1" 2>/dev/null; }
has() {  # text, what, where
  case "$1" in *"$2"*) ;; *) echo "$3 lacks \"$2\""; exit 1 ;; esac
}
readme=$(tr -s "\n " "  " < "$src/README.md")  # one line, single blanks
velm_page=$(page velm.1)
daxo_page=$(page daxo.1)
# "machine  ratio  result" of the worked example, as daxo prints them.
for example in "61:00 0.983333 29:30" "59:00 1.016949 30:31"; do
  set -- $example
  out=$("$build/tools/daxo/daxo" 60:00 "$1" 30:00)
  has "$out" "[    $2]" "daxo 60:00 $1 30:00"
  has "$out" "[   $3]" "daxo 60:00 $1 30:00"
  short=$(printf '%.5f' "$2")
  has "$readme" "$short" README.md
  has "$readme" "counts as $3" README.md
  has "$velm_page" "$short" velm.1
  has "$velm_page" "counts as $3" velm.1
  has "$daxo_page" "$2" daxo.1
  has "$daxo_page" "becomes $3" daxo.1
done
line=$("$build/app/velm" -h -notciper 2>&1 >/dev/null || true)
test "$line" = "velm: ignored option: -NOTCIPER"
has "$readme" "$line" README.md
has "$velm_page" "$line" velm.1
# What the J-card carries (MakeJCard: the title with title printing, the date only with both).
has "$readme" 'only with both "ﾀｲﾄﾙ印刷" and "日付印刷" on' README.md
has "$velm_page" 'only with both "ﾀｲﾄﾙ印刷" and "日付印刷" on' velm.1
has "$readme" "RETURN or Y closes the notice" README.md
has "$velm_page" "RETURN or Y closes the notice" velm.1
# The layout section names every folder of the tree that holds program code, and no
# folder that is gone.
for dir in $(cd "$src" && find core storage database distribution print input_method ui screens app tools \
               -name '*.cpp' -printf '%h\n' | sort -u); do
  has "$readme" "| \`$dir/\` |" "README.md's layout"
done
for dir in $(sed -n '/^## Layout/,/^Where a change goes/p' "$src/README.md" | sed -n 's/^| `\([a-z_/]*\)\/` |.*/\1/p'); do
  test -d "$src/$dir" || { echo "README.md's layout names $dir/, which is not in the tree"; exit 1; }
done
echo "README.md, velm.1 and daxo.1 agree with the programs"
