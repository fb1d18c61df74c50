#!/usr/bin/env bash
# The main job: builds the program and runs it on the bundled sample project.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" >/dev/null
source "$root/scripts/env.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target solvane solvane_addon >/dev/null
"$build/solvane" demo "${1:-$root/demo-output}"
