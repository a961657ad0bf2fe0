#!/usr/bin/env bash
# Turns a crash of a fuzz target into a regression test:
#   fuzz/minimize-and-regress.sh <harness> <crash-file>
# minimises the input (keeping it crashing), stores it as
# tests/robustness/regressions/<harness>/crash-<hash>, and replays it through
# the harness compiled without libFuzzer, which fails until the fault is
# fixed. Add a line to tests/robustness/regressions/README.md and commit the
# file with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 <harness> <crash-file>" >&2; exit 2; }
harness=$1 crash=$2
bin=build/fuzz/fuzz/fuzz_$harness
[ -x "$bin" ] || cmake --workflow --preset fuzz >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Minimising works only on an input that still crashes; a hang or a crash
# that does not reproduce is kept as it is.
if "$bin" -minimize_crash=1 -runs=20000 -timeout=10 -exact_artifact_path="$tmp/min" "$crash" \
     >"$tmp/log" 2>&1 && [ -s "$tmp/min" ]; then
  input=$tmp/min
else
  echo "not minimised (see below); keeping the input as it is"; tail -5 "$tmp/log"
  input=$crash
fi
dir=tests/robustness/regressions/$harness
mkdir -p "$dir"
name=crash-$(sha1sum "$input" | cut -c1-16)
cp "$input" "$dir/$name"
echo "added $dir/$name ($(stat -c %s "$dir/$name") bytes)"

# Replay it as the test suite does.
cmake --preset sanitize >/dev/null
cmake --build build/sanitize --target "replay_${harness}_test" >/dev/null
if build/sanitize/tests/robustness/replay_"$harness"_test --gtest_filter='Replay.Regressions'; then
  echo "the regression test passes: the fault no longer reproduces"
else
  echo "the regression test fails, as it should until the fault is fixed"
fi
