#!/usr/bin/env bash
# no-machine-paths.sh SOURCE_DIR: no committed file names a path of one
# machine: root's or a user's home directory, a work tree at the top of the
# file system, or a named file in the temporary directory (the pattern
# below). Such paths come in with pasted output. Skipped outside a git
# checkout.
set -euo pipefail
src=$1
if ! git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  echo "skipped: $src is not a git checkout"
  exit 0
fi
# A path starts where no name character, '$', '.' or '/' stands before it.
start='(^|[^A-Za-z0-9_.$/-])'
if found=$(git -C "$src" grep -n -I -E \
  "$start/(root|home|work|Users)(/|\$|[^A-Za-z0-9_-])|$start/tmp/[A-Za-z0-9_.]"); then
  echo "FAIL: paths of one machine in committed files:"
  echo "$found"
  exit 1
fi
echo "no committed file names a home, work-tree or temporary path"
