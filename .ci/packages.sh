# shellcheck shell=bash
# Debian/Ubuntu packages for run.sh and test.sh; sourced, not run.
#   need_packages NAME...  installs those that are missing, or fails
#   want_packages NAME...  the same for those the package lists know; others are skipped
# apt-get runs through sudo when not root, and `apt-get update` at most once per script.

packages_updated=0

# What run.sh needs to build the game (the `game` preset) and start it, and to make its Debian
# package: the compiler, CMake, SDL2, the Wayland client library, libpng, X11 and its shared-memory
# extension (libXext), the bitmap font its texts are drawn in, gettext's msgfmt (the catalogues of
# its texts, its menu entry and metadata in each language), and CPack's `file` and
# `dpkg-shlibdeps`; and the X server's core fonts, which SDL's message box (why the game cannot
# start) is drawn in on X: without them an X server installed bare (or Xwayland) shows no box.
game_packages=(build-essential cmake pkg-config libsdl2-dev libwayland-dev libpng-dev zlib1g-dev
  libx11-dev libxext-dev unifont gettext file dpkg-dev xfonts-base)
# What `run.sh --web` needs to build the site (the `web` preset) and serve it: Emscripten, CMake
# and make, the build machine's own compiler and libpng (the tools that cut the font's glyphs and
# decode the images run there, as the Linux build decodes them), the font, gettext's msgfmt and
# msggrep (the catalogues of its texts), gzip (the code and data kept compressed beside
# themselves), and Python for the server.
web_packages=(emscripten cmake build-essential libpng-dev unifont gettext gzip python3)
# What test.sh needs besides: the test libraries and the tools of every test it runs (real
# windows, Wayland, Wine and the Windows cross-build with the locales its users speak, the
# installation's validators).
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick
  clang x11-xserver-utils weston libxss-dev libxtst-dev dbus-bin dbus-x11
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 locales valgrind
  lintian appstream desktop-file-utils man-db)

# The browser's part of test.sh: Emscripten, gzip, Debian's Chromium for the browser tests, and
# node with npm only where the machine has no npm of its own (Debian's npm installed over another
# conflicts).
web_test_packages=(emscripten gzip chromium)
command -v npm >/dev/null || web_test_packages+=(nodejs npm)

# The installed ones among NAME... go to `present`, the others to `missing`.
sort_packages() {
  present=()
  missing=()
  local name
  for name in "$@"; do
    if [[ $(dpkg-query -W -f='${Status}' "$name" 2>/dev/null) == "install ok installed" ]]; then
      present+=("$name")
    else
      missing+=("$name")
    fi
  done
}

as_root() {
  if ((EUID == 0)); then
    "$@"
  else
    sudo "$@"
  fi
}

# Fails, naming the packages, where they cannot be installed from here.
check_can_install() {
  ((EUID == 0)) || command -v sudo >/dev/null && return
  echo "error: missing packages $*; install them as root (there is no sudo here)" >&2
  return 1
}

update_package_lists() {
  ((packages_updated)) && return
  echo "packages: apt-get update"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
  packages_updated=1
}

install_packages() {
  echo "packages: installing ${*}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$@"
}

need_packages() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "packages: not a Debian/Ubuntu system; make sure these are installed: $*"
    return
  fi
  sort_packages "$@"
  ((${#present[@]} == 0)) || echo "packages: have ${present[*]}"
  ((${#missing[@]} == 0)) && return
  check_can_install "${missing[@]}"
  update_package_lists
  install_packages "${missing[@]}"
}

want_packages() {
  command -v dpkg-query >/dev/null && command -v apt-get >/dev/null || return 0
  sort_packages "$@"
  ((${#present[@]} == 0)) || echo "packages: have ${present[*]}"
  ((${#missing[@]} == 0)) && return
  if ! check_can_install "${missing[@]}" 2>/dev/null; then
    echo "packages: skipping ${missing[*]} (not root, no sudo)"
    return
  fi
  update_package_lists
  local name available=()
  for name in "${missing[@]}"; do
    if apt-cache show "$name" >/dev/null 2>&1; then
      available+=("$name")
    else
      echo "packages: skipping $name (not available here)"
    fi
  done
  ((${#available[@]} == 0)) || install_packages "${available[@]}"
}
