#!/usr/bin/env bash
# readme-examples.sh CONVERTER [FILE...]: runs each shell example of the
# README and the documents of docs/ (or the FILEs) that pipes text through
# big5conv or the C library's iconv ("    $ ..." lines), with CONVERTER as
# big5conv, in the source tree, and compares what it writes with the lines
# shown under it. The converter's own module directory is used. A block of
# examples whose first line names the installation (/opt/big5iconv) is left
# to readme-transcripts.sh, which runs it against an installed tree.
set -euo pipefail
converter=$1
shift
src=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || set -- "$src/README.md" "$src"/docs/*.md
cd "$src"
big5conv() { "$converter" "$@"; }
unset GI_HOST_MODULE_DIR

examples=0 failures=0 command= expected= installed_block=0 prev=
finish() {
  [ -n "$command" ] || return 0
  examples=$((examples + 1))
  actual=$(eval "$command") || true
  if [ "$actual" != "${expected%$'\n'}" ]; then
    failures=$((failures + 1))
    printf 'FAIL: %s\n  expected: %s\n  got:      %s\n' "$command" "${expected%$'\n'}" "$actual"
  fi
  command= expected=
}
while IFS= read -r line; do
  if [[ $line != '    '* ]]; then
    installed_block=0
  elif [[ $line == '    $ '*/opt/big5iconv* && $prev != '    '* ]]; then
    installed_block=1
  fi
  prev=$line
  if [[ $installed_block == 1 ]]; then
    finish
  elif [[ $line == '    $ '*big5conv* || $line == '    $ printf '*'| iconv '* ]]; then
    finish
    command=${line#'    $ '}
  elif [[ -n $command && $line == '    '* && $line != '    $ '* ]]; then
    expected+=${line#'    '}$'\n'
  else
    finish
  fi
done < <(for f in "$@"; do cat "$f"; echo; done)
finish

[ "$examples" -gt 0 ] || { echo "FAIL: no big5conv example found in $*"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "$examples examples of the README and docs/ give what they show with $converter"
