#!/usr/bin/env bash
# Makes the luminaire parts of the calculable sample as a user makes them: "Importar luminaria (SketchUp + IES)..."
# with the body model and each type's IES file of samples/pecas (name and Ra typed in the dialog), then every Lamp of
# that type given the Lamp tool's settings, as placing it with the armed tool does. The parts go into the sample's
# embedded library; the project keeps its Lamps where they are. Run after a change to the part writers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/env.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j 3 --target solvane solvane_addon >/dev/null
sample="$root/samples/projeto-luminotecnico.json"
embedded="$root/samples/projeto-luminotecnico - Biblioteca Inserida"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$sample" "$work/projeto.json"
export TMPDIR="$work" SOLVANE_CONFIG_DIR="$work/config" SOLVANE_DATA_DIR="$work/data"
for type in SV-DL-25 SV-DL-20; do
  ies="$root/samples/pecas/$(echo "$type" | tr 'A-Z' 'a-z').ies"
  cat >"$work/respostas.json" <<JSON
{"files": ["$root/samples/pecas/downlight.obj", "$ies"],
 "dialogs": [{"dialog": 32610, "actions": [{"item": 6, "value": 100}, {"press": 17}]},
             {"dialog": 32600, "actions": [{"item": 11, "text": "$type"}, {"item": 50, "value": 80}, {"press": 35}]}]}
JSON
  "$build/solvane" run "$work/projeto.json" --command 32504 --answers "$work/respostas.json" >"$work/$type.txt"
  cp "$work/projeto.json" "$work/$type.json"
done
rm -rf "$embedded"
mkdir -p "$embedded"
cp "$work/data/Solvane Library/"*.gsm "$embedded/"
"$root/.venv/bin/python3" - "$work" "$sample" <<'PY'
import json, os, sys
work, sample = sys.argv[1], sys.argv[2]
tools = {t: json.load(open(os.path.join(work, t + ".json")))["areas"]["toolDefaults"]["7"] for t in ("SV-DL-25", "SV-DL-20")}
project = json.load(open(os.path.join(work, "SV-DL-20.json")))
# The embedded library loads first, its parts in file-name order.
index = {t: i + 1 for i, t in enumerate(sorted(tools))}
for element in project["elements"]:
    if element.get("type") != 7:
        continue
    catalog = next(p["text"] for p in element["memo"]["params"] if p["name"] == "kdCatalog")
    tool = tools[catalog]
    element["memo"] = tool["memo"]
    element["fields"].update(libInd=index[catalog], a=tool["fields"]["a"], b=tool["fields"]["b"])
# A lighting plan shows the luminaires' technical symbols (the model view option for fixtures).
project["areas"] = {"libraryGlobals": {"Objects_MVOSettings": {"iFixtureSymbol": 1}}}
json.dump(project, open(os.path.join(work, "amostra.json"), "w"), ensure_ascii=False)
PY
# Written once more by the program itself, in its own layout.
cp "$work/amostra.json" "$work/final.json"
"$build/solvane" run "$work/final.json" --command 32523 >/dev/null
cp "$work/final.json" "$sample"
echo "amostra: $sample com $(ls "$embedded" | wc -l) peça(s) em $embedded"
