#!/usr/bin/env bash
# Line coverage of the engine, the encodings and the module's tables that the
# fuzz corpora reach: every input of fuzz/corpus/<harness> (and of the grown
# fuzz/corpus-work/<harness>, if any, unless GI_FUZZ_SEEDS_ONLY is set) run
# once through the fuzz targets built with source-based coverage.
#   fuzz/coverage.sh [report-file]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz-coverage
report=${1:-$build/coverage.txt}
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
cov=$(command -v llvm-cov || command -v llvm-cov-14)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DGI_FUZZ=ON -DGI_FUZZ_COVERAGE=ON -DGI_BUILD_TESTS=OFF >/dev/null
harnesses=()
for c in fuzz/corpus/*/; do harnesses+=("$(basename "$c")"); done
cmake --build "$build" --target "${harnesses[@]/#/fuzz_}" >/dev/null

prof=$build/profiles
rm -rf "$prof" && mkdir -p "$prof"
# One profile and one line report per target (each links its own copy of
# the engine), then the union of their covered lines.
for h in "${harnesses[@]}"; do
  dirs=(fuzz/corpus/"$h")
  [ -z "${GI_FUZZ_SEEDS_ONLY:-}" ] && [ -d fuzz/corpus-work/"$h" ] && dirs+=(fuzz/corpus-work/"$h")
  LLVM_PROFILE_FILE="$prof/$h-%p-%m.profraw" "$build/fuzz/fuzz_$h" -runs=0 "${dirs[@]}" >/dev/null 2>&1
  "$profdata" merge -sparse "$prof/$h"-*.profraw -o "$prof/$h.profdata"
  "$cov" export -format=lcov "$build/fuzz/fuzz_$h" -instr-profile="$prof/$h.profdata" \
    generic_iconv/ encodings/ module/ host/ >"$prof/$h.lcov"
done
python3 - "$prof"/*.lcov <<'PY' | tee "$report"
import collections, os, sys
lines = collections.defaultdict(dict)  # file -> line -> hit
for path in sys.argv[1:]:
    current = None
    for row in open(path):
        if row.startswith("SF:"):
            current = os.path.relpath(row[3:].strip())
        elif row.startswith("DA:") and current:
            n, hits = row[3:].split(",")[:2]
            lines[current][int(n)] = lines[current].get(int(n), False) or int(hits) > 0
groups = collections.defaultdict(lambda: [0, 0])
print(f"{'file':44} {'lines':>6} {'covered':>8} {'cover':>7}")
for f in sorted(lines):
    total, hit = len(lines[f]), sum(lines[f].values())
    print(f"{f:44} {total:6} {hit:8} {100.0 * hit / total:6.1f}%")
    g = groups[f.split("/")[0]]
    g[0] += total
    g[1] += hit
for g, (total, hit) in sorted(groups.items()):
    print(f"{g + '/ (all files)':44} {total:6} {hit:8} {100.0 * hit / total:6.1f}%")
PY
