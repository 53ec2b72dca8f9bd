#!/usr/bin/env bash
# Builds Quillmoss and starts it: installs the packages it needs (Debian/Ubuntu), builds the
# game preset into build/release (the game alone: no test is configured, so nothing the tests
# need is asked for) and runs the game from the repository root, where img/ is read and
# save.txt is kept.
#   ./run.sh --packages   prints the Debian packages it installs, one a line, and stops
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
source .ci/packages.sh

if [[ ${1:-} == --packages ]]; then
  printf '%s\n' "${game_packages[@]}"
  exit 0
fi

need_packages "${game_packages[@]}"

cmake --preset game
cmake --build --preset game -j"$(nproc)"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "Built build/release/quillmoss, but there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set) to show it on." >&2
  exit 1
fi
exec build/release/quillmoss
