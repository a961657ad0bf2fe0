#!/usr/bin/env bash
# Runs one fuzz target for as long as one likes:
#   fuzz/run-long.sh <harness> <seconds> [workers]
# with <workers> processes at once (default 1), each for <seconds>, on the
# growing corpus fuzz/corpus-work/<harness> (seeded from fuzz/corpus/<harness>).
# Crashes go to fuzz/artifacts/<harness>-*, logs to fuzz/artifacts/logs/; at
# the end it prints the executions and CPU seconds of every worker. Builds the
# `fuzz` preset first if the target is missing; GI_FUZZ_BIN names another
# build of the target (a copy that a rebuild cannot replace mid-run).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 <harness> <seconds> [workers]" >&2; exit 2; }
harness=$1 seconds=$2 workers=${3:-1}
bin=${GI_FUZZ_BIN:-build/fuzz/fuzz/fuzz_$harness}
[ -d "fuzz/corpus/$harness" ] || { echo "no harness $harness" >&2; exit 2; }
[ -x "$bin" ] || cmake --workflow --preset fuzz >/dev/null

work=fuzz/corpus-work/$harness
logs=fuzz/artifacts/logs/$harness-$(date +%Y%m%d-%H%M%S)
mkdir -p "$work" "$logs"
bin=$(realpath "$bin")
root=$(pwd)

# -jobs runs each worker as a process of its own with its log fuzz-<n>.log in
# the current directory.
status=0
(cd "$logs" && "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -jobs="$workers" -workers="$workers" -dict="$root/fuzz/dict/$harness.dict" \
    -artifact_prefix="$root/fuzz/artifacts/$harness-" "$root/$work" "$root/fuzz/corpus/$harness") || status=$?

total_runs=0 total_secs=0
for log in "$logs"/fuzz-*.log; do
  [ -f "$log" ] || continue
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  echo "$(basename "$log"): ${runs:-?} executions in ${secs:-?} s"
  total_runs=$((total_runs + ${runs:-0})) total_secs=$((total_secs + ${secs:-0}))
done
echo "$harness: $total_runs executions, $total_secs CPU seconds, corpus $(ls "$work" | wc -l) inputs"
if ls fuzz/artifacts/"$harness"-* >/dev/null 2>&1; then
  echo "crashes, timeouts or units slower than 10 s:"; ls fuzz/artifacts/"$harness"-*
  echo "make each a regression test: fuzz/minimize-and-regress.sh $harness <crash-file>"
  exit 1
fi
exit "$status"
