#!/usr/bin/env bash
# Fuzzes the stand-in host's PNG, JPEG and GIF decoders with libFuzzer (clang). Not part of CI.
# Usage: scripts/fuzz-image.sh [seconds, default 60] [extra libFuzzer options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz-image"
mkdir -p "$out/corpus"
seconds="${1:-60}"
shift || true
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root/host" "$root/fuzz/image_fuzz.cpp" "$root/host/image/ImageCodecs.cpp" -lpng -ljpeg -lgif \
    -o "$out/image_fuzz"
# Seeds: the small images the tests write, when a test build has run.
cp -n "$root"/build/test/test-output/geometry/*.png "$root"/build/test/test-output/geometry/*.gif \
    "$root"/build/test/test-output/geometry/*.jpg "$out/corpus/" 2>/dev/null || true
cd "$out"
exec ./image_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 "$@" corpus
