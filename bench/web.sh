#!/usr/bin/env bash
# The web site's figures beside the desktop game's, in one run: bytes of the first visit, the
# time to the first title picture, CPU on the title, at rest and at a click a second, memory.
#
#   bench/web.sh [SECONDS] [RUNS]
#   QUILLMOSS_SITE_BEFORE=other-build/web/site bench/web.sh [SECONDS] [RUNS]
#
# RUNS times (default 3), interleaved so that a shared machine's load falls on both alike:
#   - the desktop game (build/release/quillmoss) on an Xvfb of its own, as bench/process.sh runs
#     it: start to first picture (build/bench/bench/first_picture), then SECONDS each on the
#     title, at rest on the play screen and with a click on a tile every second, its CPU and
#     Xvfb's from /proc/PID/task/*/schedstat, and its peak resident memory;
#   - the site (build/web/site) in headless Chromium, by bench/web.mjs: the bytes a static host
#     sends on the first visit (gzip at level 6 for all but the PNG icons and the files the build
#     compressed, cacheable as GitHub Pages answers; and from a host that compresses nothing), from the navigation's start to the first title picture on the canvas (the
#     median of five first visits, each in a fresh context), every Chromium process's CPU over
#     the same three parts, the wasm memory, and the floor: an empty page putting one pixel on a
#     canvas at every animation frame, and one doing nothing; then the title and a click a second
#     on a 1280x800 window, and on a phone upright (390x844 at three device pixels a CSS pixel,
#     tapped), where the browser scales the canvas.
# Prints min, median and max over the runs, and the web's figures over the desktop's run by run.
# With QUILLMOSS_SITE_BEFORE, that second site (a build before a change) is measured in the same
# runs as well: the two sites' first visits take turns, then each is measured in turn (the one
# measured first changing from run to run), and its figures are printed beside ours with the
# ratio of the two run by run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$repo/build/release/quillmoss
probe=$repo/build/bench/bench/first_picture
site=$repo/build/web/site
before=
if [[ -n ${QUILLMOSS_SITE_BEFORE:-} ]]; then
  before=$(realpath "$QUILLMOSS_SITE_BEFORE")
  [[ -e $before/index.html ]] || { echo "web.sh: no site at $before" >&2; exit 1; }
fi
seconds=${1:-10}
runs=${2:-3}
readonly kWaitSeconds=20

cd "$repo"
# shellcheck source=/dev/null
source .ci/packages.sh
need_packages xvfb xdotool dbus-daemon chromium
for needed in "$game" "$probe" "$site/index.html"; do
  if [[ ! -e $needed ]]; then
    echo "web.sh: $needed is missing; build the release, bench and web presets first" >&2
    exit 1
  fi
done
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

work=$(mktemp -d /tmp/quillmoss-web-bench-XXXXXX)
xvfb_pid=
group=
cleanup() {
  if [[ -n $group ]]; then kill -- "-$group" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for ((i = 0; i < kWaitSeconds * 10; ++i)); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { echo "web.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY

cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}
# share PID COMMAND...: "program% xvfb%" of one core while COMMAND runs.
share() {
  local pid=$1 game0 xvfb0 t0 game1 xvfb1 t1
  shift
  game0=$(cpu_ns "$pid") xvfb0=$(cpu_ns "$xvfb_pid") t0=$(date +%s%N)
  "$@"
  game1=$(cpu_ns "$pid") xvfb1=$(cpu_ns "$xvfb_pid") t1=$(date +%s%N)
  awk -v g=$((game1 - game0)) -v x=$((xvfb1 - xvfb0)) -v ns=$((t1 - t0)) \
    'BEGIN { printf "%.3f %.3f", 100 * g / ns, 100 * x / ns }'
}
window=
click_every_second() {
  local end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    xdotool mousemove --window "$window" 200 300 click 1 2>/dev/null || true
    sleep 1
  done
}

# desktop RUN: appends "desktop RUN first title xvfb rest xvfb clicks xvfb MB" to the figures.
desktop() {
  local folder=$work/desktop-$1 started first pid title rest clicks hwm
  mkdir "$folder"
  ln -s "$repo/img" "$folder/img"
  started=$(cd "$folder" && "$probe" Quillmoss dbus-run-session -- \
    sh -c 'echo $$ >pid; exec "$@" >out 2>err' sh "$game" 2>"$folder/launch.err") ||
    { echo "web.sh: the desktop game showed no picture" >&2; exit 1; }
  first=${started% *}
  group=${started#* }
  pid=$(<"$folder/pid")
  window=$(xdotool search --onlyvisible --name '^Quillmoss$' | head -n1)
  sleep 1
  title=$(share "$pid" sleep "$seconds")
  xdotool mousemove --window "$window" 200 410 click 1
  sleep 1
  rest=$(share "$pid" sleep "$seconds")
  clicks=$(share "$pid" click_every_second)
  hwm=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  kill -- "-$group" 2>/dev/null || true
  group=
  echo "desktop $1 $first $title $rest $clicks $hwm" >>"$work/figures"
  echo "run $1, desktop: first picture $first ms; title $title, rest $rest, clicks $clicks" \
    "(game % and Xvfb % of one core); peak $hwm MB" >&2
}

# web RUN: appends "web RUN bytes bytes-once first title rest clicks wasm-MB floor idle
# wide-title wide-clicks phone-title phone-clicks plain-bytes plain-bytes-once", and the same for the site before as
# "before RUN ..." when there is one (first in odd runs).
web() {
  local sites=("$site") names=(web) lines i
  if [[ -n $before ]]; then
    if (($1 % 2)); then
      sites=("$before" "$site") names=(before web)
    else
      sites+=("$before") names+=(before)
    fi
  fi
  mapfile -t lines < <(node bench/web.mjs "${sites[0]}" "$seconds" ${sites[1]:+"${sites[1]}"})
  ((${#lines[@]} == ${#sites[@]})) || { echo "web.sh: bench/web.mjs failed" >&2; exit 1; }
  for i in "${!lines[@]}"; do
    echo "${names[i]} $1 ${lines[i]}" >>"$work/figures"
    echo "run $1, ${names[i]}: ${lines[i]} (bytes, bytes once, first ms, title %, rest %," \
      "clicks %, wasm MB, floor %, idle %, 1280x800 title %, clicks %, phone title %, clicks %," \
      "bytes and bytes once from a host that compresses nothing)" >&2
  done
}

for ((run = 1; run <= runs; ++run)); do
  desktop "$run"
  web "$run"
done

# spread NAME COLUMN: "min median max" of that column of NAME's rows.
spread() {
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/figures" | sort -g |
    awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%10.3f %10.3f %10.3f", v[1], m, v[NR] }'
}
# ratio WEB_COLUMN DESKTOP_COLUMN [DESKTOP_COLUMN_2]: the web's figure over the desktop's (with
# the second column added, as the game with its display server), run by run.
ratio() {
  awk -v w="$1" -v d="$2" -v e="${3:-0}" '$1 == "web" { web[$2] = $w }
      $1 == "desktop" { desk[$2] = $d + (e ? $e : 0) }
      END { for (r in web) if (r in desk && desk[r] > 0) print web[r] / desk[r] }' "$work/figures" |
    sort -g | awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%10.2f %10.2f %10.2f", v[1], m, v[NR] }'
}

echo
echo "$runs runs of ${seconds} s per part, interleaved; the desktop game on Xvfb $DISPLAY" \
  "(1024x768), the site in headless Chromium (1000x700)"
printf "%-52s %10s %10s %10s\n" "" min median max
printf "%-52s %s\n" "web: bytes sent on the first visit (goal 400 KB)" "$(spread web 3)"
printf "%-52s %s\n" "web: the same, each file counted once" "$(spread web 4)"
printf "%-52s %s\n" "web: the same from a host compressing nothing" "$(spread web 16)"
printf "%-52s %s\n" "web: that, each file counted once" "$(spread web 17)"
printf "%-52s %s\n" "web: navigation to the first title picture, ms" "$(spread web 5)"
printf "%-52s %s\n" "desktop: start to the first title picture, ms" "$(spread desktop 3)"
printf "%-52s %s\n" "  web / desktop, run by run (goal 2)" "$(ratio 5 3)"
printf "%-52s %s\n" "web: title, % of one core (all of Chromium)" "$(spread web 6)"
printf "%-52s %s\n" "desktop: title, % of one core (the game)" "$(spread desktop 4)"
printf "%-52s %s\n" "desktop: title, Xvfb's % meanwhile" "$(spread desktop 5)"
printf "%-52s %s\n" "  web / desktop with Xvfb, run by run (goal 2)" "$(ratio 6 4 5)"
printf "%-52s %s\n" "web: at rest, % of one core (goal 0.05)" "$(spread web 7)"
printf "%-52s %s\n" "desktop: at rest, % of one core" "$(spread desktop 6)"
printf "%-52s %s\n" "web: a click every second, % of one core" "$(spread web 8)"
printf "%-52s %s\n" "desktop: a click every second, % of one core" "$(spread desktop 8)"
printf "%-52s %s\n" "desktop: a click every second, Xvfb's %" "$(spread desktop 9)"
printf "%-52s %s\n" "  web / desktop with Xvfb, run by run (goal 2)" "$(ratio 8 8 9)"
printf "%-52s %s\n" "web: wasm memory, MB (goal 16)" "$(spread web 9)"
printf "%-52s %s\n" "desktop: peak resident memory, MB" "$(spread desktop 10)"
printf "%-52s %s\n" "floor: an empty page at every animation frame, %" "$(spread web 10)"
printf "%-52s %s\n" "floor: an empty page doing nothing, %" "$(spread web 11)"
# within A B: the web's column A over its column B, run by run.
within() {
  awk -v a="$1" -v b="$2" '$1 == "web" && $b > 0 { print $a / $b }' "$work/figures" | sort -g |
    awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%10.2f %10.2f %10.2f", v[1], m, v[NR] }'
}
printf "%-52s %s\n" "web 1280x800: title, % of one core" "$(spread web 12)"
printf "%-52s %s\n" "web 1280x800: a click every second, %" "$(spread web 13)"
printf "%-52s %s\n" "web phone 390x844 at 3: title, %" "$(spread web 14)"
printf "%-52s %s\n" "  phone / 1280x800, run by run (goal 1.5)" "$(within 14 12)"
printf "%-52s %s\n" "web phone 390x844 at 3: a tap every second, %" "$(spread web 15)"
printf "%-52s %s\n" "  phone / 1280x800, run by run (goal 1.5)" "$(within 15 13)"

[[ -n $before ]] || exit 0
# against COLUMN: our site's figure over the site before's, run by run.
against() {
  awk -v c="$1" '$1 == "web" { ours[$2] = $c } $1 == "before" { them[$2] = $c }
      END { for (r in ours) if (r in them && them[r] > 0) print ours[r] / them[r] }' \
    "$work/figures" | sort -g | awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%10.2f %10.2f %10.2f", v[1], m, v[NR] }'
}
echo
echo "the site before: $before; ours / before, run by run"
printf "%-44s %32s   %32s\n" "" "before: min median max" "ours / before: min median max"
for row in "3 bytes sent on the first visit" "4 the same, each file counted once" \
  "16 the same from a host compressing nothing" "17 that, each file counted once" \
  "5 navigation to the first title picture, ms" "6 title, % of one core" \
  "7 at rest, % of one core" "8 a click every second, % of one core" "9 wasm memory, MB" \
  "12 1280x800: title, % of one core" "13 1280x800: a click every second, %" \
  "14 phone 390x844 at 3: title, %" "15 phone 390x844 at 3: a tap every second, %"; do
  printf "%-44s %s   %s\n" "${row#* }" "$(spread before "${row%% *}")" "$(against "${row%% *}")"
done
