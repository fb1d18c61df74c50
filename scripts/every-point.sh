#!/usr/bin/env bash
# Holds every calculated point of a project against the converged light, as the README's figures were measured:
# the plan calculation of its Zones with walls and ceiling (Design profile, automatic processes) by the Release
# program, then rtrace on the run's own scene.oct with ten bounces and every ambient ray traced (no cache, so no
# value crosses a pane or a slot). Prints the points beyond 25 % or 5 lx, the worst and the ratio of the sums; the
# table of every point goes to WORK/points.tsv.
#   scripts/every-point.sh PROJECT.json [STEP] [WORK]     (every STEP-th point; WORK a new folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
project=$(realpath "$1")
step=${2:-1}
work=${3:-$(mktemp -d)}
[[ -f $project ]] || { echo "no project file: $1" >&2; exit 2; }
[[ $step =~ ^[1-9][0-9]*$ ]] || { echo "STEP is a whole number from 1" >&2; exit 2; }
source "$root/scripts/env.sh"
solvane="$root/build/release/solvane"
[[ -x $solvane ]] || { echo "build the program first: scripts/demo.sh" >&2; exit 2; }
name=$(basename "$project" .json)
mkdir -p "$work"/{rt,tmp,cfg,data,home}
chmod 700 "$work/rt"
cp "$project" "$work/$name.json"
library="${project%.json} - Biblioteca Inserida"
[[ -d $library ]] && cp -r "$library" "$work/$name - Biblioteca Inserida"
# Walls and ceiling calculated; the Design profile chosen in the engine's dialog.
cat >"$work/answers.json" <<'EOF'
{"dialogs": [{"dialog": 32620, "actions": [{"press": 33}, {"item": 14, "check": true}, {"press": 34}]},
             {"dialog": 32650, "actions": [{"item": 4, "select": 2}, {"press": 31}]}]}
EOF
HOME=$work/home SOLVANE_CONFIG_DIR=$work/cfg SOLVANE_DATA_DIR=$work/data XDG_RUNTIME_DIR=$work/rt TMPDIR=$work/tmp \
    "$solvane" run "$work/$name.json" --command 32505 --answers "$work/answers.json" >"$work/run.out" 2>&1 ||
    { echo "$name: the calculation failed: $(tail -n 1 "$work/run.out")" >&2; exit 1; }
calc=$(find "$work/tmp" -type d -name calculo | head -n 1)
awk -v s="$step" '(NR - 1) % s == 0' "$calc/sensors.pts" >"$work/points.pts"
awk -v s="$step" '(NR - 1) % s == 0' "$calc/illuminance.txt" >"$work/program.txt"
(cd "$calc" && "$RADIANCE/bin/rtrace" -h -I+ -dj 0 -dt 0 -dc 1 -ds 0.1 -lr 16 -lw 1e-5 -ab 10 -ad 1024 -as 0 -aa 0 \
    -n "$(nproc)" scene.oct <"$work/points.pts" >"$work/converged.txt")
python3 - "$work" "$name" <<'PY'
import sys
work, name = sys.argv[1:3]
lux = lambda v: 179 * (0.265 * v[0] + 0.670 * v[1] + 0.065 * v[2])
read = lambda f: [lux(list(map(float, l.split()))) for l in open(f'{work}/{f}') if l.strip()]
p, r = read('program.txt'), read('converged.txt')
x = [l.split() for l in open(f'{work}/points.pts') if l.strip()]
if not p or len(p) != len(r) or len(p) != len(x):
    sys.exit(f'{name}: the outputs do not hold one value per point')
off = [k for k in range(len(p)) if abs(p[k] - r[k]) > max(0.25 * r[k], 5.0)]
with open(f'{work}/points.tsv', 'w') as t:
    t.write('x\ty\tz\tdx\tdy\tdz\tprogram_lx\tconverged_lx\n')
    for k in range(len(p)):
        t.write('\t'.join(x[k] + ['%.2f' % p[k], '%.2f' % r[k]]) + '\n')
w = max(range(len(p)), key=lambda k: abs(p[k] - r[k]) / max(r[k], 5.0))
print('%s: %d of %d points beyond 25 %% or 5 lx; sums %.3f; worst %.1f lx against %.1f at %s (table: %s/points.tsv)'
      % (name, len(off), len(p), sum(p) / sum(r), p[w], r[w], ' '.join(x[w][:3]), work))
sys.exit(1 if off else 0)
PY
