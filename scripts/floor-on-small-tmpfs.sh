#!/usr/bin/env bash
# The plan calculation of a floor of offices (bench_floor_command: quick profile, 4 processes) with the temporary
# folder, the working folder and the logs on one tmpfs of SIZE, the small temporary space of a desktop. Prints the
# bench's figures and the most the tmpfs held while the command ran (sampled every 50 ms).
#   scripts/floor-on-small-tmpfs.sh [OFFICES] [SIZE]      (OFFICES 2, 8, 32 or 128, default 128; SIZE default 1g)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
offices=${1:-128}
size=${2:-1g}
[[ $offices =~ ^(2|8|32|128)$ ]] || { echo "OFFICES is 2, 8, 32 or 128" >&2; exit 2; }
[[ $size =~ ^[1-9][0-9]*[kmg]$ ]] || { echo "SIZE is a number and k, m or g (1g)" >&2; exit 2; }
source "$root/scripts/env.sh"
build="$root/build/release-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target bench_floor_command >/dev/null
# A mount namespace of the run's own: the tmpfs is seen by this run alone and goes with it.
flags=(--mount --propagation private)
[ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
exec unshare "${flags[@]}" bash -s -- "$build/bench_floor_command" "$offices" "$size" <<'INNER'
set -euo pipefail
bench=$1 offices=$2 size=$3
mnt=$(mktemp -d)
mount -t tmpfs -o "size=$size,mode=0700" tmpfs "$mnt"
TMPDIR=$mnt "$bench" --benchmark_filter="^BM_FloorCommand/$offices/0/0/" --benchmark_counters_tabular=true &
pid=$!
peak=0
while kill -0 "$pid" 2>/dev/null; do
    used=$(df -B1 --output=used "$mnt" | tail -n 1)
    ((used > peak)) && peak=$used
    sleep 0.05
done
status=0
wait "$pid" || status=$?
echo "tmpfs of $size: at most $((peak / 1048576)) MiB used while the command ran (exit status $status)"
umount "$mnt"
rmdir "$mnt"
exit "$status"
INNER
