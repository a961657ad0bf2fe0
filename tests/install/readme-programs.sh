#!/usr/bin/env bash
# readme-programs.sh [FILE...]: every program the README and the documents
# of docs/ (or the FILEs) show in full is the file of examples/ that the
# text in front of it names (`examples/demo.c`: then the fenced block), byte
# for byte, so that what the install check builds is what a reader sees.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || set -- "$src/README.md" "$src"/docs/*.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each block after a mention of examples/<file>.c or .cpp, as
# <work>/<n> with its file's name in <work>/<n>.name.
awk -v dir="$work" '
  FNR == 1 { inside = 0; named = "" }
  /^```/ {
    if (inside) { inside = 0; close(out); next }
    if (named != "") { n++; out = dir "/" n; print named > (out ".name"); close(out ".name"); inside = 1; named = ""; next }
  }
  inside { print > out; next }
  match($0, /`examples\/[^`]+\.(c|cpp)`/) { named = substr($0, RSTART + 1, RLENGTH - 2) }
' "$@"

programs=0 failures=0
for name_file in "$work"/*.name; do
  [ -e "$name_file" ] || break
  name=$(cat "$name_file")
  programs=$((programs + 1))
  if ! cmp -s "${name_file%.name}" "$src/$name"; then
    echo "FAIL: the README's $name is not the file:"
    diff "${name_file%.name}" "$src/$name" || true
    failures=$((failures + 1))
  fi
done
[ "$programs" -gt 0 ] || { echo "FAIL: $* show no program of examples/"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "the $programs programs shown in the README and docs/ are the files of examples/"
