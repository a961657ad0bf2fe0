#!/usr/bin/env bash
# readme-transcripts.sh PREFIX LIBDIR WORK [FILE...]: runs, as a user would
# paste them, the blocks of "    $ ..." lines of the README and the documents
# of docs/ (or the FILEs), in that order, that begin by naming
# the installation /opt/big5iconv, against the tree installed in PREFIX with
# the library directory LIBDIR: /opt/big5iconv/lib stands for PREFIX/LIBDIR,
# /opt/big5iconv for PREFIX. Each block runs in one shell (what a line
# exports holds for the next) in WORK, which gets a copy of the source tree's
# samples/ and examples/, as the README's commands name them; what each line
# prints must be the lines the README shows under it.
set -euo pipefail
prefix=$1 libdir=$2 work=$3
shift 3
src=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || set -- "$src/README.md" "$src"/docs/*.md

unset GI_HOST_MODULE_DIR
mkdir -p "$work"
cp -R "$src/samples" "$src/examples" "$work/"

# The blocks, one file each: the commands and what they print.
blocks=0
awk -v dir="$work" '
  FNR == 1 { inside = 0; prev_indented = 0 }
  !/^    / { inside = 0; prev_indented = 0; next }
  /^    \$ / && !prev_indented && /\/opt\/big5iconv/ { inside = 1; n++ }
  { prev_indented = 1 }
  inside { print > (dir "/block" sprintf("%03d", n)) }
' "$@"
for f in "$work"/block*; do
  [ -e "$f" ] || break
  blocks=$((blocks + 1))
done
[ "$blocks" -gt 0 ] || { echo "FAIL: no block of $* names /opt/big5iconv"; exit 1; }

# run_block FILE: the block's commands in this shell, each compared as it
# comes.
run_block() {
  local command= expected= failures=0 line
  finish() {
    [ -n "$command" ] || return 0
    if [[ $command == *"/opt/big5iconv/lib/big5iconv/python"* && ! -d $prefix/$libdir/big5iconv/python ]]; then
      echo "skipped (no Python package in this tree: the build found no Python headers): $command"
      command= expected=
      return 0
    fi
    command=${command//\/opt\/big5iconv\/lib/$prefix/$libdir}
    command=${command//\/opt\/big5iconv/$prefix}
    if [ -z "$expected" ]; then
      # Prints nothing: run here, so that what it exports holds.
      eval "$command" || { echo "FAIL: $command"; failures=$((failures + 1)); }
    else
      local actual
      actual=$(eval "$command" 2>&1) || true
      if [ "$actual" != "${expected%$'\n'}" ]; then
        failures=$((failures + 1))
        printf 'FAIL: %s\n  expected: %s\n  got:      %s\n' "$command" "${expected%$'\n'}" "$actual"
      else
        echo "ok: $command"
      fi
    fi
    command= expected=
  }
  while IFS= read -r line; do
    if [[ $line == '    $ '* ]]; then
      finish
      command=${line#'    $ '}
    else
      expected+=${line#'    '}$'\n'
    fi
  done <"$1"
  finish
  [ "$failures" -eq 0 ]
}

status=0
for f in "$work"/block*; do
  (cd "$work" && run_block "$f") || status=1
done
[ "$status" -eq 0 ] || exit 1
echo "the $blocks blocks of the README and docs/ for an installed tree print what they show, with $prefix"
