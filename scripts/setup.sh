#!/usr/bin/env bash
# Installs what building, testing and running need on a fresh Debian machine.
# Idempotent: a second run only checks.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PYRADIANCE_VERSION=1.3.1
DEBIAN_PACKAGES=(cmake g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg-dev libgif-dev libcurl4-openssl-dev libssl-dev python3-venv clang-format ccache
  libassimp-dev assimp-testmodels pkg-config libcairo2-dev librsvg2-bin fonts-dejavu-core fonts-liberation2)

# Another install may hold the package manager's lock (the automatic updates of a machine just booted): the install
# waits for it, saying so, up to SOLVANE_SETUP_LOCK_WAIT seconds (10 minutes), rather than fail at once.
LOCK_WAIT="${SOLVANE_SETUP_LOCK_WAIT:-600}"
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# "PID, program" of a process holding one of the package manager's locks (the record locks apt and dpkg take, as
# /proc/locks lists them by device and inode), or nothing.
lock_holder() {
  local file major minor inode pid
  for file in "${PACKAGE_LOCKS[@]}"; do
    read -r major minor inode < <(stat -c '%Hd %Ld %i' "$file" 2>/dev/null) || continue
    pid="$(awk -v key="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" '
      $2 == "->" { next }
      { for (i = 3; i <= NF; i++) if ($i == key && ($2 == "POSIX" || $2 == "OFDLCK")) { print $(i - 1); exit } }' \
      /proc/locks)"
    if [ -n "$pid" ]; then
      echo "$pid, $(cat "/proc/$pid/comm" 2>/dev/null || echo "?")"
      return
    fi
  done
}

lock_deadline=$((SECONDS + LOCK_WAIT))
lock_said=""
# Waits while another install holds the lock, until the deadline; false when it still holds it then.
wait_for_package_lock() {
  local holder
  holder="$(lock_holder)"
  [ -n "$holder" ] || return 0
  if [ -z "$lock_said" ]; then
    local bound="$LOCK_WAIT seconds"
    ((LOCK_WAIT % 60)) || bound="$((LOCK_WAIT / 60)) minutes"
    echo "setup: another install holds the package manager's lock (process $holder); waiting for it to end, up to $bound"
    lock_said=1
  fi
  while [ -n "$(lock_holder)" ]; do
    if ((SECONDS >= lock_deadline)); then
      echo "setup: the package manager's lock is still held (process $(lock_holder)); run the setup again once that install ends" >&2
      return 1
    fi
    sleep 2
  done
}

missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  wait_for_package_lock
  # apt-get update takes no timeout for its lock: one taken between the wait and the update is waited for again.
  until $SUDO apt-get update -qq; do
    [ -n "$(lock_holder)" ] || exit 1
    wait_for_package_lock
  done
  wait_for_package_lock
  # apt-get install waits itself for a lock taken since, up to what is left of the wait.
  left=$((lock_deadline - SECONDS > 1 ? lock_deadline - SECONDS : 1))
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout="$left" "${missing[@]}" >/dev/null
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
