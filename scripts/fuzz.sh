#!/usr/bin/env bash
# Builds the IES reader's fuzz target with clang and libFuzzer (address and undefined-behaviour sanitizers) in its
# own build folder and runs it for a bounded time: bash scripts/fuzz.sh [seconds, default 60].
# The corpus starts from fuzz/corpus and the external IES test files; inputs found are kept in build/fuzz/corpus.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
testdata="${SOLVANE_TESTDATA_DIR:-$root/../shared/testdata}"
mkdir -p "$build/corpus" "$build/seeds"

export CC=clang CXX=clang++
# Only the photometry sources the target calls: they use the standard library alone, not the host.
sources=(IesReader IesWriter NumberText PhotometricCalculations Orientation Identification LuminaireTypeKey)
paths=()
for s in "${sources[@]}"; do paths+=("$root/src/Photometry/$s.cpp"); done
"$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/fuzz/ies_reader_fuzz.cpp" "${paths[@]}" -o "$build/ies_reader_fuzz"

cp -f "$root"/fuzz/corpus/* "$build/seeds/"
if [ -d "$testdata/ies-external" ]; then
  cp -f "$testdata"/ies-external/*.ies "$build/seeds/"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
./ies_reader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/" \
  -dict="$root/fuzz/ies.dict" -print_final_stats=1 corpus seeds
