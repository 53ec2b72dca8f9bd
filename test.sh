#!/usr/bin/env bash
# Builds and runs every test: installs the packages the tests need (Debian/Ubuntu), builds the
# asan, release, windows and web presets, and runs
#   - every test of the asan build (unit, headless end-to-end and real-window tests, all under
#     the address and undefined-behaviour sanitizers),
#   - the real-window tests again on the release build: the game as ./run.sh builds it;
#   - the installation tests on the release build: menu entry, metadata, Debian package,
#     lintian, and the installed game in a real window;
#   - the Windows program's tests under Wine: the headless suites, its decoders against the
#     Linux ones, and its real window against the Linux build's frames;
#   - the web site's tests in headless Chromium, its frames against the release build's.
# The real-window tests run on an Xvfb display of their own, started here and stopped on exit,
# so they never touch the desktop this is run from. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"
source .ci/packages.sh

need_packages "${game_packages[@]}" "${test_packages[@]}" "${web_test_packages[@]}"
# libFuzzer's runtime, where the distribution packs it apart from clang.
want_packages "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"

jobs=$(nproc)
cmake --preset asan
cmake --build --preset asan -j"$jobs"
cmake --preset release
cmake --build --preset release -j"$jobs"
windows_started=$SECONDS
cmake --preset windows
cmake --build --preset windows -j"$jobs"
windows_build_seconds=$((SECONDS - windows_started))
# The web site and its browser tests' variant (its tests hold it against the release build's
# frames, built above).
web_started=$SECONDS
cmake --preset web
cmake --build --preset web -j"$jobs"
web_build_seconds=$((SECONDS - web_started))

# A display of our own: Xvfb picks a free number and writes it to fd 3 once it accepts clients.
# -noreset keeps it from resetting (and refusing connections) each time its last client leaves.
xvfb_log=$(mktemp /tmp/quillmoss-xvfb-XXXXXX)
display_file=$(mktemp /tmp/quillmoss-display-XXXXXX)
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>"$xvfb_log" &
xvfb_pid=$!
# shellcheck disable=SC2317 # run by the trap
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$xvfb_log" "$display_file"
}
trap stop_xvfb EXIT
trap 'exit 130' INT TERM
for ((tries = 200; tries > 0; tries--)); do
  [[ -s $display_file ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s $display_file ]]; then
  echo "error: Xvfb did not start:" >&2
  cat "$xvfb_log" >&2
  exit 1
fi
DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
export DISPLAY
unset WAYLAND_DISPLAY
# The tests hold the games they start against frames of the game's own language: whatever language
# whoever runs this speaks, it reaches none of them (a case that plays another language sets it).
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
# Every real-window case can run here, so none may skip itself.
export QUILLMOSS_WINDOW_TESTS=required
# The save tests make a small file system of their own and fill it up: as root (CI), or in a user
# namespace of their own elsewhere; neither may be missing here.
export QUILLMOSS_FULL_DISK_TESTS=required
echo "test.sh: real-window tests on Xvfb display $DISPLAY"

status=0
ctest --preset asan -j"$jobs" --timeout 300 --no-tests=error || status=1
ctest --preset release -L window --timeout 300 --no-tests=error || status=1

# ---- Installing --------------------------------------------------------------------------------
# The release build as a player installs it: the desktop entry and AppStream metadata through
# their validators, the files of an install and of the Debian package, lintian on the package,
# and the installed game in a real window on the Xvfb display above (label install).
# Run in the C locale, as on a bare system or over SSH without a locale: file names such as
# img/修練.png must go into the install and the package whatever the locale.
LC_ALL=C ctest --preset release -L install --timeout 300 --no-tests=error || status=1

# ---- Windows ------------------------------------------------------------------------------------
# The Windows program's tests run under Wine, in a prefix made for them and removed after.
windows_started=$SECONDS
tests/windows/wine-session.sh ctest --preset windows -j"$jobs" --timeout 600 --no-tests=error || status=1
echo "test.sh: the Windows part took $((windows_build_seconds + SECONDS - windows_started)) s" \
  "(build ${windows_build_seconds} s, Wine and its tests $((SECONDS - windows_started)) s)"
# ---- Web ----------------------------------------------------------------------------------------
# The site in headless Chromium (label web): frames against the Linux build's, input, scale and
# fit, the loop at rest and in the background, and the page's storage, endings and offline play.
web_started=$SECONDS
ctest --preset web -L web --timeout 300 --no-tests=error || status=1
echo "test.sh: the web part took $((web_build_seconds + SECONDS - web_started)) s" \
  "(build ${web_build_seconds} s, its tests $((SECONDS - web_started)) s)"
exit "$status"
