#!/usr/bin/env bash
# The system's iconv command through BIG5-GI.so, as a user types it:
#   iconv_command_test.sh <gconv dir> <big5conv> <sample>
# The bundled sample converts to exactly what big5conv writes, and back;
# errors, -c and //IGNORE end as with the C library's own BIG5 (same output,
# same exit status); //TRANSLIT reaches our transliteration.
set -uo pipefail
gconv_dir=$1 big5conv=$2 sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GCONV_PATH="$gconv_dir"
# A sanitizer's runtime, when the plug-in is built with one.
iconv() { LD_PRELOAD=${GI_ICONV_PRELOAD:-} ASAN_OPTIONS=detect_leaks=0 command iconv "$@"; }
passed=0 failed=0

expect() { # expect NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1: expected $2, got $3"
  fi
}

hex() { od -An -tx1 -v | tr -d ' \n'; }

# Runs iconv on stdin; prints the output in hex and the exit status.
iconv_run() { iconv "$@" 2>/dev/null | hex; echo " status ${PIPESTATUS[0]}"; }

iconv -f UTF-8 -t BIG5-GI "$sample" >"$work/iconv.big5"
"$big5conv" -f UTF-8 "$sample" >"$work/big5conv.big5"
expect "the sample, UTF-8 to BIG5-GI, as big5conv writes it" "$(hex <"$work/big5conv.big5")" \
  "$(hex <"$work/iconv.big5")"

# big5conv reads Big5 where its modules for it are there (the build tree).
if "$big5conv" -l | grep -qx 'BIG5 -> UTF-8'; then
  expect "the sample read back, BIG5-GI to UTF-8, as big5conv reads it" \
    "$("$big5conv" -f BIG5 -t UTF-8 "$work/big5conv.big5" | hex)" "$(iconv -f BIG5-GI -t UTF-8 "$work/big5conv.big5" | hex)"
fi
expect "the sample back as it was" "$(hex <"$sample")" "$(iconv -f BIG5-GI -t UTF-8 "$work/iconv.big5" | hex)"

expect "iconv -l names BIG5-GI" "1" "$(iconv -l | tr ', ' '\n\n' | grep -cx 'BIG5-GI//')"

# Text that both tables hold, then a hangul syllable that neither has.
lacking='ab\xea\xb0\x80cd\n'
for opts in "-t BIG5-GI:-t BIG5" "-c -t BIG5-GI:-c -t BIG5" "-t BIG5-GI//IGNORE:-t BIG5//IGNORE"; do
  ours=${opts%%:*} theirs=${opts#*:}
  # shellcheck disable=SC2086
  expect "a character Big5 lacks, iconv $ours, as with the library's BIG5" \
    "$(printf "$lacking" | iconv_run -f UTF-8 $theirs)" "$(printf "$lacking" | iconv_run -f UTF-8 $ours)"
done

# Big5 with a byte that begins no character in either table.
bad='A\xff\xa4\x40\n'
for opts in "-f BIG5-GI:-f BIG5" "-c -f BIG5-GI:-c -f BIG5"; do
  ours=${opts%%:*} theirs=${opts#*:}
  # shellcheck disable=SC2086
  expect "an illegal byte, iconv $ours, as with the library's BIG5" \
    "$(printf "$bad" | iconv_run $theirs -t UTF-8)" "$(printf "$bad" | iconv_run $ours -t UTF-8)"
done

# A lead byte before an ASCII byte that together have no character (C8 5C):
# the lead byte alone is dropped, the backslash is kept.
expect "iconv -c keeps the ASCII byte after an illegal lead byte" "615c22 status 0" \
  "$(printf 'a\xc8\x5c"' | iconv_run -c -f BIG5-GI -t UTF-8)"

expect "//TRANSLIT reaches our transliteration" "63616665204555520a status 0" \
  "$(printf 'caf\xc3\xa9 \xe2\x82\xac\n' | iconv_run -f UTF-8 -t BIG5-GI//TRANSLIT)"

# Every source code set and every suffix. Texts the two tables agree on, a
# character neither has (a hangul syllable) and U+FEFF inside the text end
# as with the library's own BIG5: the same bytes and exit status. What our
# transliteration writes (cafe EUR) is the same from every source as from
# the library's internal form. Each text is given as UTF-8 and converted to
# the source code set by the library first.
sources="UTF-8 UCS-4LE UCS-4BE UCS-4 UTF-32LE UTF-32BE UTF-16LE UTF-16BE UCS-2LE"
suffixes=" //IGNORE //TRANSLIT //TRANSLIT//IGNORE"
agreed='A\xe4\xb8\xad\xe6\x96\x87 ok\n'     # A中文 ok
neither='ab\xea\xb0\x80cd\n'                  # ab가cd
mark='a\xef\xbb\xbfb\n'                       # a<U+FEFF>b
translit='caf\xc3\xa9 \xe2\x82\xac\n'           # café €
for from in $sources; do
  for text in "$agreed" "$neither" "$mark" "$translit"; do
    printf "$text" | command iconv -f UTF-8 -t "$from" >"$work/in" || { failed=$((failed + 1)); continue; }
    for suffix in "" $suffixes; do
      case "$text$suffix" in
        "$translit"*TRANSLIT*) want=$(printf "$text" | iconv_run -f UTF-8 -t "BIG5-GI$suffix") ;;
        "$translit"*) continue ;; # the tables differ on €
        *) want=$(iconv_run -f "$from" -t "BIG5$suffix" <"$work/in") ;;
      esac
      expect "$(printf '%q' "$text") from $from to BIG5-GI$suffix" "$want" \
        "$(iconv_run -f "$from" -t "BIG5-GI$suffix" <"$work/in")"
    done
  done
done

# And back, from Big5 to the same code sets (UTF-8 and UCS-4LE in one step
# of ours): text, a byte that begins no character and a lead byte at the end.
for to in $sources; do
  for text in 'A\xa4\xa4\xa4\xe5 ok\n' 'A\xff\xa4\x40\n' 'A\xa4\xa4\xa4'; do
    for suffix in "" $suffixes; do
      expect "$(printf '%q' "$text") from BIG5-GI to $to$suffix" "$(printf "$text" | iconv_run -f BIG5 -t "$to$suffix")" \
        "$(printf "$text" | iconv_run -f BIG5-GI -t "$to$suffix")"
    done
  done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
