#!/usr/bin/env bash
# Builds the fuzz targets of the IES reader and of the project file's JSON reader with clang and libFuzzer (address
# and undefined-behaviour sanitizers) in their own build folder and runs each for a bounded time:
# bash scripts/fuzz.sh [IES seconds, default 60] [JSON seconds, default 20] [seconds per catalog target, default 15]
#                     [library part seconds, default 10].
# The IES corpus starts from fuzz/corpus and the external IES test files, the JSON one from fuzz/corpus-json and the
# sample projects; inputs found are kept in build/fuzz/corpus and build/fuzz/corpus-json.
set -euo pipefail
seconds="${1:-60}"
json_seconds="${2:-20}"
catalog_seconds="${3:-15}"
part_seconds="${4:-10}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
testdata="${SOLVANE_TESTDATA_DIR:-$root/../shared/testdata}"
mkdir -p "$build/corpus" "$build/seeds" "$build/corpus-json" "$build/seeds-json"

export CC=clang CXX=clang++
# Only the photometry sources the target calls: they use the standard library alone, not the host.
sources=(IesReader IesWriter NumberText PhotometricCalculations PhotometryRange ConverterShape Orientation Identification
  LuminaireTypeKey SymmetryAngles)
paths=()
for s in "${sources[@]}"; do paths+=("$root/src/Photometry/$s.cpp"); done
"$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/fuzz/ies_reader_fuzz.cpp" "${paths[@]}" -o "$build/ies_reader_fuzz"
# The JSON reader and the value it fills use the standard library alone.
"$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/host" "$root/fuzz/project_json_fuzz.cpp" "$root/host/project/Json.cpp" "$root/host/gs/Value.cpp" "$root/host/gs/Utf8.cpp" \
  -o "$build/project_json_fuzz"

# The catalog's readers: index and product files from the network, with the JSON reader under them.
catalog=()
for s in Json CatalogProduct CatalogAddress Sha256; do catalog+=("$root/src/Catalog/$s.cpp"); done
for target in catalog_index_fuzz product_json_fuzz; do
  "$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" "$root/fuzz/$target.cpp" "${catalog[@]}" -o "$build/$target"
done
mkdir -p "$build/corpus-catalog-index" "$build/corpus-catalog-product"

# The stand-in host's reader of library part files and their parameter section, and what walks the lists it reads:
# a part file or project file is outside input.
host=()
for s in library/PartFile library/ParameterSection library/ParameterValues gdl2d/ParameterVariables gs/Memory gs/Value \
  gs/Utf8 gs/UniString platform/AtomicFile platform/NameHold platform/SaveNames platform/PosixFiles project/MemoCodecs; do host+=("$root/host/$s.cpp"); done
"$CXX" -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/host" "$root/fuzz/part_file_fuzz.cpp" "${host[@]}" -o "$build/part_file_fuzz"
mkdir -p "$build/corpus-part" "$build/seeds-part"
# The sample's parts, and the parameter section of one of them alone (a section starts with "PARD").
cp -f "$root"/samples/*" - Biblioteca Inserida"/*.gsm "$build/seeds-part/"
cp -f "$root"/fuzz/corpus-part/* "$build/seeds-part/"

cp -f "$root"/fuzz/corpus/* "$build/seeds/"
cp -f "$root"/fuzz/corpus-json/* "$root"/samples/*.json "$build/seeds-json/"
if [ -d "$testdata/ies-external" ]; then
  cp -f "$testdata"/ies-external/*.ies "$build/seeds/"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
./ies_reader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/" \
  -dict="$root/fuzz/ies.dict" -print_final_stats=1 corpus seeds
./project_json_fuzz -max_total_time="$json_seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/json-" \
  -dict="$root/fuzz/json.dict" -print_final_stats=1 corpus-json seeds-json
for pair in catalog_index_fuzz:corpus-catalog-index product_json_fuzz:corpus-catalog-product; do
  target="${pair%%:*}" corpus="${pair##*:}"
  "./$target" -max_total_time="$catalog_seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/$target-" \
    -dict="$root/fuzz/json.dict" -print_final_stats=1 "$corpus" "$root/fuzz/corpus-catalog"
done
./part_file_fuzz -max_total_time="$part_seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/part-" \
  -print_final_stats=1 corpus-part seeds-part
