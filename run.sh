#!/usr/bin/env bash
# Builds Quillmoss and starts it: installs the packages it needs (Debian/Ubuntu), builds the
# release preset into build/release and runs the game from the repository root, where img/
# is read and save.txt is kept.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
source .ci/packages.sh

# The game: compiler, CMake, SDL2, libpng and the bitmap font its texts are drawn in. GoogleTest
# because configuring the release preset also prepares the tests.
need_packages build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev unifont \
  libgtest-dev libgmock-dev

cmake --preset release
cmake --build --preset release -j"$(nproc)"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "Built build/release/quillmoss, but there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set) to show it on." >&2
  exit 1
fi
exec build/release/quillmoss
