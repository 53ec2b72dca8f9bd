#!/usr/bin/env bash
# Builds Quillmoss and starts it: installs the packages it needs (Debian/Ubuntu), builds the
# game preset into build/release (the game alone: no test is configured, so nothing the tests
# need is asked for) and runs the game from the repository root, where img/ is read and
# save.txt is kept.
#   ./run.sh --packages   prints the Debian packages it installs, one a line, and stops
#   ./run.sh --web [PORT] builds the site preset (the web page alone: no browser test is
#                         configured, so neither Node's npm nor Chromium is asked for) into
#                         build/web/site instead and serves that folder on 127.0.0.1 (port 8022
#                         unless given) for a browser to open
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
source .ci/packages.sh

if [[ ${1:-} == --packages ]]; then
  printf '%s\n' "${game_packages[@]}"
  exit 0
fi

if [[ ${1:-} == --web ]]; then
  need_packages "${web_packages[@]}"
  # Emscripten's optimiser needs Debian's node modules (acorn) from here.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  cmake --preset site
  cmake --build --preset site -j"$(nproc)"
  exec python3 tools/serve_site.py build/web/site ${2:+"$2"}
fi

need_packages "${game_packages[@]}"

cmake --preset game
cmake --build --preset game -j"$(nproc)"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "Built build/release/quillmoss, but there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set) to show it on." >&2
  exit 1
fi
exec build/release/quillmoss
