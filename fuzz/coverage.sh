#!/usr/bin/env bash
# Line coverage of the engine, the encodings and the module's tables that the
# fuzz corpora reach: every input of fuzz/corpus/<harness> (and of the grown
# fuzz/corpus-work/<harness>, if any) run once through the fuzz targets built
# with source-based coverage, then one llvm-cov report.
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
objects=()
for h in "${harnesses[@]}"; do
  dirs=(fuzz/corpus/"$h")
  [ -d fuzz/corpus-work/"$h" ] && dirs+=(fuzz/corpus-work/"$h")
  LLVM_PROFILE_FILE="$prof/$h-%p-%m.profraw" "$build/fuzz/fuzz_$h" -runs=0 "${dirs[@]}" >/dev/null 2>&1
  objects+=(-object "$build/fuzz/fuzz_$h")
done
"$profdata" merge -sparse "$prof"/*.profraw -o "$prof/all.profdata"
"$cov" report "${objects[@]:1}" -instr-profile="$prof/all.profdata" \
  generic_iconv/ encodings/ module/ host/ | tee "$report"
