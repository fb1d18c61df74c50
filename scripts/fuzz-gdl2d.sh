#!/usr/bin/env bash
# Fuzzes the stand-in host's 2D GDL interpreter with libFuzzer (clang). Not part of CI.
# Usage: scripts/fuzz-gdl2d.sh [seconds, default 60] [extra libFuzzer options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/fuzz"
mkdir -p "$out/corpus"
seconds="${1:-60}"
shift || true
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root/host" "$root/fuzz/gdl2d_fuzz.cpp" "$root/host/gdl2d/GdlInterpreter.cpp" -o "$out/gdl2d_fuzz"
cp -n "$root"/fuzz/corpus-gdl2d/* "$out/corpus/" 2>/dev/null || true
cd "$out"
exec ./gdl2d_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 "$@" corpus
