# Sourced by the other scripts: where the project's Radiance installation is.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export RADIANCE="$root/.venv/radiance"
