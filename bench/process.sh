#!/usr/bin/env bash
# Whole-process cost of the release game beside two puzzle games of the desktop, on a virtual
# display: CPU share at rest and while playing, time to the first picture, peak memory.
#
#   bench/process.sh [SECONDS] [RUNS]
#   QUILLMOSS_GAME_BEFORE=build-of-before/quillmoss bench/process.sh [SECONDS] [RUNS]
#
# With QUILLMOSS_GAME_BEFORE, every part the game plays is played by that second build too, in
# the same runs, the two taking turns (the one measured first changing from run to run), and the
# figures are printed side by side with the ratio of the two run by run. QUILLMOSS_PARTS limits
# the parts measured (for example "quillmoss flip lightsoff"; all of them unless told).
# QUILLMOSS_WESTON_RENDERER chooses how the westons draw: pixman (unless told) or gl.
#
# Installs the peers first (sgt-puzzles' Flip and GNOME's Lights Off) when they are missing.
# Starts its own Xvfb and then, RUNS times (default 3), runs each of the three programs in turn
# (interleaved, so that the load of a shared machine falls on all alike), each under
# dbus-run-session, so that none starts a session bus of its own, and each in a fresh folder:
#   - the time from its start to its window's first picture (bench/first_picture);
#   - the game only: SECONDS (default 10) on the title;
#   - SECONDS at rest: the game's play screen (after a click on continue) or the peer's board;
#   - SECONDS with a click on the board every second, which starts a flip (the game) or turns
#     lights (the peers);
#   - the peak resident set (VmHWM).
# The game runs a second time in each run on a 200 % desktop (a 1920×1440 Xvfb of its own with
# Xft.dpi 192), where it shows every pixel as a 2×2 block, so that the two can be compared; and
# twice more as a Wayland client, at 1× and 2×, each of a weston of its own (in a window on an
# Xvfb of its own, filled by the one client, at output scale 1 and 2), weston in place of Xvfb.
# CPU is the time the scheduler gave all of the program's threads, in nanoseconds, from
# /proc/PID/task/*/schedstat (the 10 ms ticks of /proc/PID/stat cannot see 0.05 %), as a share
# of one core; the display server's share (Xvfb's, or weston's) over the same time is shown apart,
# and the two added up. Prints min, median and max over the runs, and run by run the game's start
# against Flip's, the game and its display server against Flip and its, and weston's share
# against Xvfb's.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$(realpath "${QUILLMOSS_GAME:-$repo/build/release/quillmoss}")
before=
[[ -n ${QUILLMOSS_GAME_BEFORE:-} ]] && before=$(realpath "$QUILLMOSS_GAME_BEFORE")
probe=$repo/build/bench/bench/first_picture
seconds=${1:-10}
runs=${2:-3}
readonly kWaitSeconds=20
# Weston's GL renderer on Mesa's llvmpipe in an X window has no EGL_EXT_buffer_age, and so draws
# its whole output again at every repaint, whatever its clients damaged: its share follows the
# count of frames alone. The pixman renderer draws only what its clients damaged, as Xvfb does
# and as a desktop's compositor on a GPU does, knowing the age of its buffers.
renderer=${QUILLMOSS_WESTON_RENDERER:-pixman}
case $renderer in
  pixman) renderer_options=(--use-pixman) ;;
  gl) renderer_options=() ;; # weston's own choice
  *)
    echo "process.sh: QUILLMOSS_WESTON_RENDERER is pixman or gl, not $renderer" >&2
    exit 1
    ;;
esac

cd "$repo"
# shellcheck source=/dev/null
source .ci/packages.sh
need_packages xvfb xdotool x11-xserver-utils dbus-daemon weston sgt-puzzles lightsoff
readonly flip=/usr/games/sgt-flip lightsoff=/usr/games/lightsoff

for program in "$game" "$probe" ${before:+"$before"}; do
  if [[ ! -x $program ]]; then
    echo "process.sh: $program is missing; build the release and bench presets first" >&2
    exit 1
  fi
done

work=$(mktemp -d /tmp/quillmoss-process-XXXXXX)
xvfb_pid=
xvfbs=()
group=
cleanup() {
  if [[ -n $group ]]; then kill -- "-$group" 2>/dev/null || true; fi
  for pid in "${xvfbs[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# start_display NAME SIZE: an Xvfb of its own; sets `display` and `xvfb_pid`. Xvfb picks a free
# display itself and writes its number to the descriptor; -noreset keeps it accepting clients
# between the runs.
start_display() {
  Xvfb -displayfd 3 -noreset -screen 0 "$2x24" -nolisten tcp 3>"$work/$1.display" \
    2>"$work/$1.err" &
  xvfb_pid=$!
  xvfbs+=("$xvfb_pid")
  for ((i = 0; i < kWaitSeconds * 10; ++i)); do
    [[ -s $work/$1.display ]] && break
    sleep 0.1
  done
  [[ -s $work/$1.display ]] || { echo "process.sh: Xvfb did not start" >&2; exit 1; }
  display=:$(head -n1 "$work/$1.display")
}
start_display double 1920x1440
double_display=$display double_xvfb=$xvfb_pid
echo "Xft.dpi: 192" | DISPLAY=$double_display xrdb -load - ||
  { echo "process.sh: xrdb could not load Xft.dpi" >&2; exit 1; }
start_display single 1024x768
single_display=$display single_xvfb=$xvfb_pid

# start_weston NAME SCALE: a weston on the display DISPLAY, in an 800×600 window at output scale
# SCALE, with a kiosk shell that fills it with the one client, its socket NAME in $work/xdg; sets
# `weston_pid`. A fresh one for every run: the x11 backend of Debian's weston 10 stops drawing,
# now and then, once a client has come and gone. Weston names its window in _NET_WM_NAME alone,
# which first_picture and xdotool do not read, so it is given the plain name "weston-NAME" too.
mkdir -m 700 "$work/xdg"
start_weston() {
  local display=$DISPLAY
  rm -f "$work/xdg/$1"
  XDG_RUNTIME_DIR=$work/xdg weston --backend=x11-backend.so "${renderer_options[@]}" \
    --shell=kiosk-shell.so --no-config --socket="$1" --width=800 --height=600 --scale="$2" \
    >"$work/$1.log" 2>&1 &
  weston_pid=$!
  xvfbs+=("$weston_pid")
  local window=
  for ((i = 0; i < kWaitSeconds * 10; ++i)); do
    window=$(DISPLAY=$display xdotool search --class '^weston' 2>/dev/null | head -n1) || true
    [[ -S $work/xdg/$1 && -n $window ]] && break
    sleep 0.1
  done
  [[ -S $work/xdg/$1 && -n $window ]] ||
    { echo "process.sh: weston did not start: $(cat "$work/$1.log")" >&2; exit 1; }
  DISPLAY=$display xdotool set_window --name "weston-$1" "$window"
}
# The westons' own displays, 160 and 120 pixels around their windows.
start_display wayland-x 960x720
wayland_display=$display
start_display wayland2x-x 1760x1320
wayland2x_display=$display
DISPLAY=$single_display
export DISPLAY
unset WAYLAND_DISPLAY

# Nanoseconds on a CPU of every thread of a process so far.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}

# share PID: "game xvfb", each per cent of one core, over `seconds`; `during` runs meanwhile.
during=
share() {
  local game0 xvfb0 t0 game1 xvfb1 t1
  game0=$(cpu_ns "$1") xvfb0=$(cpu_ns "$xvfb_pid") t0=$(date +%s%N)
  if [[ -n $during ]]; then
    "$during" "$1"
  else
    sleep "$seconds"
  fi
  game1=$(cpu_ns "$1") xvfb1=$(cpu_ns "$xvfb_pid") t1=$(date +%s%N)
  awk -v g=$((game1 - game0)) -v x=$((xvfb1 - xvfb0)) -v ns=$((t1 - t0)) \
    'BEGIN { printf "%.3f %.3f", 100 * g / ns, 100 * x / ns }'
}

# The board click of each program, as "x y" in its window.
window=
click_at=
click_every_second() {
  local end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" $click_at click 1 2>/dev/null || true
    sleep 1
  done
}

# one_run NAME RUN: starts NAME's program, measures it, ends it; appends "NAME RUN figures..."
# to $work/figures (first picture ms, title and Xvfb %, rest and Xvfb %, flips and Xvfb %, MB).
# A NAME ending in "-before" is the part of the NAME before it played by the build before.
one_run() {
  local name=$1 run=$2 folder=$work/$1-$2 title pattern first pid started title_share='- -'
  mkdir "$folder"
  local factor=1 launch=() part=${1%-before} the_game=$game
  [[ $name == *-before ]] && the_game=$before
  DISPLAY=$single_display xvfb_pid=$single_xvfb
  case $part in
    quillmoss) title=Quillmoss pattern='^Quillmoss$' program=$the_game ;;
    quillmoss2x)
      title=Quillmoss pattern='^Quillmoss$' program=$the_game factor=2
      DISPLAY=$double_display xvfb_pid=$double_xvfb
      ;;
    wayland | wayland2x)
      # Watched and clicked through weston's window, which the game fills.
      title=weston-$name pattern="^weston-$name\$" program=$the_game
      launch=(env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" WAYLAND_DISPLAY="$name")
      if [[ $part == wayland2x ]]; then
        factor=2 DISPLAY=$wayland2x_display
      else
        DISPLAY=$wayland_display
      fi
      start_weston "$name" "$factor"
      xvfb_pid=$weston_pid
      ;;
    flip) title=Flip pattern='^Flip$' program=$flip ;;
    lightsoff) title=Puzzle pattern='^Puzzle' program=$lightsoff ;;  # titled by its puzzle
  esac
  local is_game=0
  [[ $part == quillmoss* || $part == wayland* ]] && is_game=1
  ((is_game)) && ln -s "$repo/img" "$folder/img"
  # The shell writes its own id and then becomes the program, so that is the program's id.
  started=$(cd "$folder" && "$probe" "$title" dbus-run-session -- \
    sh -c 'echo $$ >pid; exec "$@" >out 2>err' sh "${launch[@]}" "$program" \
    2>"$folder/launch.err") || {
    echo "process.sh: $name showed no picture" >&2
    exit 1
  }
  first=${started% *}
  group=${started#* }
  pid=$(<"$folder/pid")
  window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1)
  sleep 1  # the start-up's own work is not what is measured
  if ((is_game)); then
    during='' title_share=$(share "$pid")
    # Continue is the left half of the title; the saved stage opens on the play screen.
    xdotool mousemove --window "$window" $((200 * factor)) $((410 * factor)) click 1
    sleep 1
    # A tile of every board; on the result screens, retry or the next stage.
    click_at="$((200 * factor)) $((300 * factor))"
  else
    local geometry w h
    geometry=$(xdotool getwindowgeometry --shell "$window")
    w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    click_at="$((w / 2)) $((h / 2))"
  fi
  local rest flips hwm
  during='' rest=$(share "$pid")
  during=click_every_second flips=$(share "$pid")
  hwm=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  # A display server gone meanwhile would leave the figures of a game talking to nobody.
  kill -0 "$xvfb_pid" 2>/dev/null ||
    { echo "process.sh: the display server of $name ended during the run" >&2; exit 1; }
  kill -- "-$group" 2>/dev/null || true
  for ((i = 0; i < kWaitSeconds * 10; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  group=
  if [[ $part == wayland* ]]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  # Columns 11 to 13: the program and its display server together on the title, at rest and
  # during the clicks.
  echo "$name $run $first $title_share $rest $flips $hwm" |
    awk '{ printf "%s %s %s %s %s %s %s %s %s %s", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10
           printf " %s", $4 == "-" ? "-" : sprintf("%.3f", $4 + $5)
           printf " %.3f %.3f\n", $6 + $7, $8 + $9 }' >>"$work/figures"
  echo "run $run, $name: first picture $first ms; title $title_share, rest $rest," \
    "flips $flips (program % and display server % of one core); peak $hwm MB" >&2
}

readonly kGameParts=(quillmoss quillmoss2x wayland wayland2x)
# shellcheck disable=SC2206
parts=(${QUILLMOSS_PARTS:-quillmoss quillmoss2x wayland wayland2x flip lightsoff})
has_part() {
  local part
  for part in "${parts[@]}"; do [[ $part == "$1" ]] && return 0; done
  return 1
}
for ((run = 1; run <= runs; ++run)); do
  for name in "${parts[@]}"; do
    if [[ -n $before && " ${kGameParts[*]} " == *" $name "* ]]; then
      # Turn about: in odd runs the build before goes first, in even runs after it.
      if ((run % 2)); then
        one_run "$name-before" "$run"
        one_run "$name" "$run"
      else
        one_run "$name" "$run"
        one_run "$name-before" "$run"
      fi
    else
      one_run "$name" "$run"
    fi
  done
done

# median_of: "min median max" of the numbers on stdin, one a line ("- - -" when there are none).
median_of() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { printf "%8s %8s %8s", "-", "-", "-"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%8.3f %8.3f %8.3f", v[1], m, v[NR] }'
}
# spread NAME COLUMN: "min median max" of that column of NAME's rows.
spread() {
  awk -v n="$1" -v c="$2" '$1 == n && $c != "-" { print $c }' "$work/figures" | median_of
}
# ratios COLUMN NAME BASE [BASE_COLUMN]: NAME's figure over BASE's, run by run, as "min median
# max" (a run where BASE's figure is 0 is left out).
ratios() {
  awk -v c="$1" -v n="$2" -v b="$3" -v bc="${4:-$1}" \
    '$1 == b && $bc != "-" { base[$2] = $bc } $1 == n && $c != "-" { top[$2] = $c }
       END { for (r in top) if (r in base && base[r] > 0) print top[r] / base[r] }' \
    "$work/figures" | median_of
}

echo
echo "$runs runs of ${seconds} s per part, interleaved, on Xvfb $single_display (1024x768);" \
  "quillmoss2x on $double_display (1920x1440, Xft.dpi 192); wayland and wayland2x the game" \
  "on weston (800x600 at output scale 1 and 2, its $renderer renderer)"
if [[ -n $before ]]; then
  echo "the game: $game; the game before (-before): $before"
  printf "%-38s %26s   %26s   %26s\n" "" "min / median / max" "before: min / median / max" \
    "ours / before, run by run"
else
  printf "%-38s %8s %8s %8s\n" "" min median max
fi
# row NAME LABEL COLUMN [BASE_COLUMN]: one figure, beside the build before's when there is one.
row() {
  if [[ -n $before ]] && grep -q "^$1-before " "$work/figures"; then
    printf "  %-36s %s   %s   %s\n" "$2" "$(spread "$1" "$3")" "$(spread "$1-before" "$3")" \
      "$(ratios "$3" "$1" "$1-before")"
  else
    printf "  %-36s %s\n" "$2" "$(spread "$1" "$3")"
  fi
}
for name in "${parts[@]}"; do
  server=Xvfb
  [[ $name == wayland* ]] && server=weston
  game_row=0
  [[ $name == quillmoss* || $name == wayland* ]] && game_row=1
  echo "$name"
  row "$name" "start to first picture, ms" 3
  ((game_row)) && row "$name" "title, % of one core" 4
  row "$name" "at rest, % of one core" 6
  row "$name" "a click every second, % of one core" 8
  row "$name" "peak resident memory, MB" 10
  ((game_row)) && row "$name" "  $server while on the title, %" 5
  row "$name" "  $server while at rest, %" 7
  row "$name" "  $server during the clicks, %" 9
  ((game_row)) && row "$name" "  with $server: title, %" 11
  row "$name" "  with $server: at rest, %" 12
  row "$name" "  with $server: clicks, %" 13
done
# figure LABEL COLUMN NAME BASE: NAME's figure over BASE's, run by run; and the build before's
# beside it when there is one.
figure() {
  if [[ -n $before ]] && grep -q "^$3-before " "$work/figures"; then
    local base_before=$4-before
    grep -q "^$base_before " "$work/figures" || base_before=$4
    printf "%-40s %s   %s\n" "$1" "$(ratios "$2" "$3" "$4")" "$(ratios "$2" "$3-before" "$base_before")"
  else
    printf "%-40s %s\n" "$1" "$(ratios "$2" "$3" "$4")"
  fi
}
echo "ratios, run by run, min / median / max (and the build before's)"
figure "title, 2x / 1x" 4 quillmoss2x quillmoss
figure "a click every second, 2x / 1x" 8 quillmoss2x quillmoss
figure "first picture, 2x / 1x" 3 quillmoss2x quillmoss
figure "title, wayland / X" 4 wayland quillmoss
figure "a click every second, wayland / X" 8 wayland quillmoss
figure "title, wayland2x / X 2x" 4 wayland2x quillmoss2x
figure "a click every second, wayland2x / X 2x" 8 wayland2x quillmoss2x
# The display server's share alone: weston's beside Xvfb's for the same game, run by run.
figure "title, weston / Xvfb" 5 wayland quillmoss
figure "a click every second, weston / Xvfb" 9 wayland quillmoss
figure "title, weston 2x / Xvfb 2x" 5 wayland2x quillmoss2x
figure "a click every second, weston 2x / Xvfb 2x" 9 wayland2x quillmoss2x
# Against the peers: the game's figure over each peer's, run by run.
for peer in flip lightsoff; do
  if ! has_part "$peer" || ! has_part quillmoss; then continue; fi
  figure "a click every second, quillmoss / $peer" 8 quillmoss "$peer"
  figure "  and its server, quillmoss / $peer" 13 quillmoss "$peer"
  figure "at rest, quillmoss / $peer" 6 quillmoss "$peer"
  figure "first picture, quillmoss / $peer" 3 quillmoss "$peer"
  figure "peak memory, quillmoss / $peer" 10 quillmoss "$peer"
done
