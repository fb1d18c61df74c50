#!/usr/bin/env bash
# The main job: builds the program and runs it on the calculable sample project (see README.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" >/dev/null
source "$root/scripts/env.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target solvane solvane_addon >/dev/null
out="${1:-$root/demo-output}"
mkdir -p "$out"
# Settings of the demo's own, so the calculation uses the Design profile whatever this user chose for his projects.
export SOLVANE_CONFIG_DIR="$out/preferencias"
"$build/solvane" demo "$out"
