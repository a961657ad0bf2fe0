#!/usr/bin/env bash
# readme-examples.sh CONVERTER [README]: runs each shell example of the README
# that pipes text through big5conv ("    $ ..." lines), with CONVERTER as
# big5conv, in the README's directory, and compares what it writes with the
# lines the README shows under it. The converter's own module directory is
# used. A block of examples whose first line names the installation
# (/opt/big5iconv) is left to readme-transcripts.sh, which runs it against an
# installed tree.
set -euo pipefail
converter=$1
readme=${2:-$(dirname "$0")/../../README.md}
readme=$(cd "$(dirname "$readme")" && pwd)/$(basename "$readme")
cd "$(dirname "$readme")"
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
  elif [[ $line == '    $ '*big5conv* ]]; then
    finish
    command=${line#'    $ '}
  elif [[ -n $command && $line == '    '* && $line != '    $ '* ]]; then
    expected+=${line#'    '}$'\n'
  else
    finish
  fi
done <"$readme"
finish

[ "$examples" -gt 0 ] || { echo "FAIL: no big5conv example found in $readme"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "$examples README examples give what the README shows with $converter"
