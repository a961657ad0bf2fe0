#!/usr/bin/env bash
# Runs every fuzz target of a built `fuzz` preset, all at once: first on every
# committed seed and regression input, then for a fixed number of runs from a
# fixed seed, so that a run gives the same answer on every run of the same
# commit. Fails on any crash, hang or broken property.
#   fuzz/run-ci.sh [build dir]    (default build/fuzz)
# GI_FUZZ_SEED sets the seed (default 1); GI_FUZZ_RUNS_SCALE scales the runs
# of every target (a percentage, default 100). Used by .ci/checks.d/50-fuzz;
# random long runs are fuzz/run-long.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seed=${GI_FUZZ_SEED:-1}
scale=${GI_FUZZ_RUNS_SCALE:-100}

# Runs per target, about a minute each on the CI machine; the targets differ
# in speed.
declare -A runs=([conversion]=150000 [composition]=150000 [iconvstr]=400000 [differential]=60000
                 [host_names]=1000000 [reading]=120000 [input_cutting]=100000)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=() names=()
for bin in "$build"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  h=${bin##*/fuzz_}
  [ -n "${runs[$h]:-}" ] || { echo "no run count for the fuzz target $h" >&2; exit 1; }
  # New inputs go to an empty directory of the run's own; the committed ones
  # are only read.
  mkdir -p "$out/$h/new"
  inputs=(fuzz/corpus/"$h")
  [ -d tests/robustness/regressions/"$h" ] && inputs+=(tests/robustness/regressions/"$h")
  # The same seed and runs give the same inputs only without the mutations
  # taken from the values of recent comparisons (they include addresses,
  # which differ from run to run) and without rereading the corpus on a
  # timer.
  "$bin" -seed="$seed" -runs=$((runs[$h] * scale / 100)) -use_cmp=0 -reload=0 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict=fuzz/dict/"$h".dict -artifact_prefix="$out/$h/" "$out/$h/new" "${inputs[@]}" \
    >"$out/$h.log" 2>&1 &
  pids+=($!) names+=("$h")
done
[ ${#pids[@]} -gt 0 ] || { echo "no fuzz targets were built in $build" >&2; exit 1; }

failed=0
for i in "${!pids[@]}"; do
  h=${names[$i]}
  if wait "${pids[$i]}"; then
    replayed=$(sed -n '/^#[0-9]*[[:space:]]*INITED/{s/^#\([0-9]*\).*/\1/p;q}' "$out/$h.log")
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$h.log")
    echo "$h: ${replayed:-?} committed inputs replayed, $executed executions from seed $seed, no crash"
  else
    echo "$h: FAILED (seed $seed)"; grep -E 'property broken|ERROR|Assertion|SUMMARY|Test unit written' "$out/$h.log" | head -20 || true
    for a in "$out/$h"/crash-* "$out/$h"/timeout-* "$out/$h"/oom-*; do
      [ -f "$a" ] && { echo "input ($(basename "$a")):"; od -An -tx1 "$a" | head -20 || true; }
    done
    failed=1
  fi
done
exit $failed
