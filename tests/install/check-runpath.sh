#!/usr/bin/env bash
# check-runpath.sh DIR...: reads the run paths (DT_RUNPATH, DT_RPATH) of every
# ELF file below each DIR with readelf -d, and fails on an element that is
# empty or relative: the loader takes either from the current directory, so
# whoever chooses where a program is started could have it load their
# libraries. An element is an absolute path or starts with $ORIGIN (the
# directory of the file itself).
set -euo pipefail
command -v readelf >/dev/null || { echo "FAIL: readelf is needed (binutils)"; exit 1; }
[ $# -gt 0 ] || { echo "usage: $0 DIR..." >&2; exit 2; }

elf_files=0 with_paths=0 bad=0
while IFS= read -r -d '' file; do
  [ "$(od -An -N4 -tx1 "$file" | tr -d ' \n')" = 7f454c46 ] || continue
  elf_files=$((elf_files + 1))
  paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\1 \2/p')
  [ -n "$paths" ] || continue
  with_paths=$((with_paths + 1))
  while read -r kind value; do
    IFS=: read -r -a elements <<<"$value:" # the added colon keeps a last empty element
    for e in "${elements[@]}"; do
      case $e in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *) echo "FAIL: $file: $kind [$value] has the element \"$e\""; bad=$((bad + 1)) ;;
      esac
    done
  done <<<"$paths"
done < <(find "$@" -type f -print0)

[ "$elf_files" -gt 0 ] || { echo "FAIL: no ELF file below $*"; exit 1; }
[ "$bad" -eq 0 ] || exit 1
echo "$elf_files ELF files below $*, $with_paths with a run path: no empty or relative element"
