#!/usr/bin/env bash
# Installs what building, testing and running need on a fresh Debian machine.
# Idempotent: a second run only checks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PYRADIANCE_VERSION=1.3.1
DEBIAN_PACKAGES=(cmake g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg-dev libgif-dev libcurl4-openssl-dev libssl-dev python3-venv clang-format ccache
  libassimp-dev assimp-testmodels pkg-config libcairo2-dev librsvg2-bin fonts-dejavu-core fonts-liberation2)

missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Radiance programs from the pyradiance wheel, in a venv of the project's own.
venv="$root/.venv"
if [ ! -x "$venv/bin/python" ]; then
  python3 -m venv "$venv"
fi
if ! "$venv/bin/python" -c "import importlib.metadata as m; assert m.version('pyradiance') == '$PYRADIANCE_VERSION'" 2>/dev/null; then
  "$venv/bin/pip" install -q --disable-pip-version-check --no-deps "pyradiance==$PYRADIANCE_VERSION"
fi
rad="$("$venv/bin/python" - <<'PY'
import importlib.util, os
spec = importlib.util.find_spec("pyradiance")
print(os.path.dirname(spec.origin))
PY
)"
# A stable name for the installation: bin and lib side by side, as Radiance lays them out.
ln -sfn "$rad" "$venv/radiance"
RAYPATH=".:$venv/radiance/lib" "$venv/radiance/bin/rtrace" -version
