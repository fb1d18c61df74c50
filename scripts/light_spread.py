#!/usr/bin/env python3
"""Run-to-run spread of the sampled light the tests compare.

Reads the tables the tests append to when SOLVANE_LIGHT_TABLE names a file (test, quantity, program's value,
reference, bound per line) from many runs, and prints per test the quantity whose bound is nearest its need:
|mean difference| + 3 sqrt(sd program^2 + sd reference^2). A U0 line (bound: distance of the reference's U0 from 0.7,
-1 where not checked) is a verdict: its need is how far each side's mean lies from 0.7 in its own 3 sd. A bound of
-2 is an order (the value must exceed the reference): its need is 3 sd against the mean margin.
"""
import math
import sys
from collections import defaultdict


def sd(v):
    if len(v) < 2:
        return 0.0
    m = sum(v) / len(v)
    return math.sqrt(sum((x - m) ** 2 for x in v) / (len(v) - 1))


TOP = int(__import__("os").environ.get("TOP", "8"))
rows = defaultdict(list)
for name in sys.argv[1:]:
    for line in open(name):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 5:
            continue
        test, quantity = parts[0], parts[1]
        rows[(test, quantity)].append(tuple(float(x) for x in parts[2:]))

tests = defaultdict(list)
for (test, quantity), v in rows.items():
    p = [x[0] for x in v]
    r = [x[1] for x in v]
    b = [x[2] for x in v]
    n = len(v)
    mp, mr = sum(p) / n, sum(r) / n
    sp, sr = sd(p), sd(r)
    if quantity.endswith(" U0"):
        checked = [x for x in v if x[2] >= 0.05]
        if not checked:
            continue
        # Each side's margin to 0.7 in units of its own 3 sd: below 1 the verdict can flip.
        worst = min(abs(mp - 0.7) / max(3 * sp, 1e-12), abs(mr - 0.7) / max(3 * sr, 1e-12))
        same = (mp >= 0.7) == (mr >= 0.7)
        tests[test].append((0.0 if worst == 0 else (1 / worst if same else 99.0), quantity, n, mp, mr, sp, sr, 0.0, 0.0,
                            len(checked)))
        continue
    if b and b[0] == -2.0:
        # An order, not a bound: the value must exceed the reference; need is 3 sd against the mean margin.
        margin = mp - mr
        spread = 3 * math.sqrt(sp * sp + sr * sr)
        fails = sum(1 for x in v if x[0] <= x[1])
        tests[test].append((spread / margin if margin > 0 else 99.0, quantity, n, mp, mr, sp, sr, margin, spread,
                            fails))
        continue
    mb = sum(b) / n
    need = abs(mp - mr) + 3 * math.sqrt(sp * sp + sr * sr)
    fails = sum(1 for x in v if abs(x[0] - x[1]) > x[2])
    tests[test].append((need / mb if mb > 0 else 99.0, quantity, n, mp, mr, sp, sr, mb, need, fails))

for test in sorted(tests):
    items = sorted(tests[test], reverse=True)
    runs = max(i[2] for i in items)
    fails = sum(i[9] for i in items if not i[1].endswith(" U0"))
    print(f"== {test}: {len(items)} quantities, up to {runs} runs, {fails} values beyond their bound")
    rel = lambda s, m: 100 * s / abs(m) if m else 0.0
    sps = sorted(rel(i[5], i[3]) for i in items if not i[1].endswith(" U0"))
    srs = sorted(rel(i[6], i[4]) for i in items if not i[1].endswith(" U0"))
    if sps:
        print(f"   sd program median {sps[len(sps)//2]:.2f} %, max {sps[-1]:.2f} %; "
              f"reference median {srs[len(srs)//2]:.2f} %, max {srs[-1]:.2f} %")
    for i in items[:TOP]:
        ratio, q, n, mp, mr, sp, sr, mb, need, f = i
        if q.endswith(" U0"):
            print(f"   {ratio:6.2f}  {q}: U0 program {mp:.3f} sd {sp:.3f}, reference {mr:.3f} sd {sr:.3f} (n {n})")
        else:
            print(f"   {ratio:6.2f}  {q}: program {mp:.4g} sd {sp:.3g} ({rel(sp, mp):.1f} %), reference {mr:.4g} "
                  f"sd {sr:.3g} ({rel(sr, mr):.1f} %), diff {mp - mr:+.3g}, need {need:.3g} of bound {mb:.3g}"
                  f" (n {n}, {f} beyond)")
