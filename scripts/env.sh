# Sourced by the other scripts: where the project's Radiance installation is.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export RADIANCE="$root/.venv/radiance"
# Radiance finds its .cal files and data through RAYPATH; its lib folder must be on it.
export RAYPATH=".:$RADIANCE/lib"
