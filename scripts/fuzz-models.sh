#!/usr/bin/env bash
# Fuzzes the model library (its entry points over Assimp) with libFuzzer (clang). Not part of CI.
# Usage: scripts/fuzz-models.sh [seconds, default 60] [extra libFuzzer options...]
# Seeds: small models of Debian's assimp-testmodels, each prefixed with the byte that selects its format.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz-models"
mkdir -p "$out/corpus" "$out/seeds"
seconds="${1:-60}"
shift || true
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root/modellib" "$root/fuzz/model_fuzz.cpp" "$root"/modellib/*.cpp -lassimp -o "$out/model_fuzz"
models=/usr/share/assimp/models
i=0
for ext in dae obj gltf glb 3ds ply stl fbx; do  # ply and fbx stay: the library must refuse them
  for f in $(find "$models" -iname "*.$ext" -size -24k 2>/dev/null | head -8); do
    { printf "\\x$(printf %02x $i)"; cat "$f"; } > "$out/seeds/$ext-$(basename "$f")"
  done
  i=$((i + 1))
done
cd "$out"
# Assimp asks for absurd sizes on some damaged files (3DS): such a request fails as bad_alloc, which Assimp and the
# library turn into a refusal, instead of ending the run.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=2048${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
exec ./model_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=4096 -max_len=65536 \
    -artifact_prefix="$out/" "$@" corpus seeds
