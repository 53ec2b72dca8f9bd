#!/usr/bin/env bash
# Whether run.sh and test.sh install what their builds need, run by ctest:
#   packages_test.sh CASE SOURCE_DIR
# Each case configures the presets one script builds into a folder of its own, collects every
# file under /usr that the generated build names (compiler and tools, headers, libraries, files
# that custom commands copy), finds the Debian package that holds each, and fails naming any
# package that the script's list does not install, itself or as a dependency. A test-only
# library in the game's configuration, or a new library in the tests', fails here rather than on
# a newcomer's bare machine. Exit 0 when the case holds, 1 when it does not, 77 off Debian.
#   GameBuildNeedsOnlyWhatRunShInstalls   the game preset, against run.sh's list
#   TestBuildsNeedOnlyWhatTestShInstalls  asan, release, windows and web, against test.sh's list
set -uo pipefail

case_name=$1
source_dir=$2

for tool in dpkg-query apt-cache cmake; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed" && exit 77; }
done

work=$(mktemp -d /tmp/quillmoss-packages-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=../../.ci/packages.sh
source "$source_dir/.ci/packages.sh"

case $case_name in
  GameBuildNeedsOnlyWhatRunShInstalls)
    presets=(game)
    installed=("${game_packages[@]}")
    # run.sh installs what it prints, and nothing it prints is missing from the array.
    [[ $("$source_dir/run.sh" --packages) == "$(printf '%s\n' "${game_packages[@]}")" ]] ||
      fail "run.sh --packages does not print the game's packages"
    ;;
  TestBuildsNeedOnlyWhatTestShInstalls)
    presets=(asan release windows web)
    installed=("${game_packages[@]}" "${test_packages[@]}" "${web_test_packages[@]}")
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

# Absolute paths under /usr that a configured build folder names: its tools from the cache, and
# every path in the generated compile, link and custom-command rules.
named_paths() {
  local build=$1
  sed -n -E 's/^(CMAKE_CXX_COMPILER|CMAKE_MAKE_PROGRAM|CMAKE_COMMAND|PKG_CONFIG_EXECUTABLE|CMAKE_RC_COMPILER|CMAKE_AR):[A-Z]+=(.*)$/\2/p' \
    "$build/CMakeCache.txt"
  find "$build" -path "$build/_deps" -prune -o \
    \( -name link.txt -o -name flags.make -o -name build.make \) -print0 |
    xargs -0 grep -ohE '/usr/[^ ;"'\''):]+'
}

# The packages that hold the paths on standard input, one a line: a path the package system does
# not own itself (such as /usr/bin/c++) by the file it leads to; a path no single package owns
# (a shared folder such as /usr/include) is left out.
owners_of() {
  local path paths=()
  while read -r path; do
    [[ -e $path ]] || continue
    dpkg-query -S "$path" >/dev/null 2>&1 || path=$(readlink -f "$path")
    paths+=("$path")
  done
  ((${#paths[@]} > 0)) || return 0
  dpkg-query -S "${paths[@]}" 2>/dev/null | sed -n -E 's/^([^,:]+)(:[a-z0-9]+)?: .*/\1/p'
}

needed=()
for preset in "${presets[@]}"; do
  build=$work/$preset
  (cd "$source_dir" && cmake --preset "$preset" -B "$build") >"$work/$preset.log" 2>&1 ||
    fail "cmake --preset $preset: $(tail -20 "$work/$preset.log")"
  mapfile -t -O "${#needed[@]}" needed < <(named_paths "$build" | sort -u | owners_of)
done
((${#needed[@]} > 0)) || fail "the generated builds name no file of any package"

# What the list installs: the packages named and everything they depend on.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${installed[@]}" 2>/dev/null | grep -v '^ ' | sort -u >"$work/installs"
grep -qx cmake "$work/installs" || fail "apt-cache knows none of the listed packages"

missing=$(printf '%s\n' "${needed[@]}" | sort -u | grep -vxFf "$work/installs")
[[ -z $missing ]] || fail "the build needs packages the script does not install:
$missing"
echo "PASSED: $case_name ($(printf '%s\n' "${needed[@]}" | sort -u | tr '\n' ' '))"
