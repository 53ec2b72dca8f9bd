#!/usr/bin/env bash
# Whole-process cost of the release game beside two puzzle games of the desktop, on a virtual
# display: CPU share at rest and while playing, time to the first picture, peak memory.
#
#   bench/process.sh [SECONDS] [RUNS]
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
# of one core; the display server's share (Xvfb's, or weston's) over the same time is shown apart. Prints min, median and max over
# the runs, and the game's start against Flip's run by run.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$(realpath "${QUILLMOSS_GAME:-$repo/build/release/quillmoss}")
probe=$repo/build/bench/bench/first_picture
seconds=${1:-10}
runs=${2:-3}
readonly kWaitSeconds=20

cd "$repo"
# shellcheck source=/dev/null
source .ci/packages.sh
need_packages xvfb xdotool x11-xserver-utils dbus-daemon weston sgt-puzzles lightsoff
readonly flip=/usr/games/sgt-flip lightsoff=/usr/games/lightsoff

for program in "$game" "$probe"; do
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
  XDG_RUNTIME_DIR=$work/xdg weston --backend=x11-backend.so \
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
one_run() {
  local name=$1 run=$2 folder=$work/$1-$2 title pattern first pid started title_share='- -'
  mkdir "$folder"
  local factor=1 launch=()
  DISPLAY=$single_display xvfb_pid=$single_xvfb
  case $name in
    quillmoss) title=Quillmoss pattern='^Quillmoss$' program=$game ;;
    quillmoss2x)
      title=Quillmoss pattern='^Quillmoss$' program=$game factor=2
      DISPLAY=$double_display xvfb_pid=$double_xvfb
      ;;
    wayland | wayland2x)
      # Watched and clicked through weston's window, which the game fills.
      title=weston-$name pattern="^weston-$name\$" program=$game
      launch=(env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" WAYLAND_DISPLAY="$name")
      if [[ $name == wayland2x ]]; then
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
  [[ $program == "$game" ]] && ln -s "$repo/img" "$folder/img"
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
  if [[ $program == "$game" ]]; then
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
  if [[ $name == wayland* ]]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  echo "$name $run $first $title_share $rest $flips $hwm" >>"$work/figures"
  echo "run $run, $name: first picture $first ms; title $title_share, rest $rest," \
    "flips $flips (program % and display server % of one core); peak $hwm MB" >&2
}

readonly kNames=(quillmoss quillmoss2x wayland wayland2x flip lightsoff)
for ((run = 1; run <= runs; ++run)); do
  for name in "${kNames[@]}"; do one_run "$name" "$run"; done
done

# spread NAME COLUMN: "min median max" of that column of NAME's rows.
spread() {
  awk -v n="$1" -v c="$2" '$1 == n && $c != "-" { print $c }' "$work/figures" | sort -g |
    awk '{ v[NR] = $1 } END {
      if (NR == 0) { printf "%8s %8s %8s", "-", "-", "-"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%8.3f %8.3f %8.3f", v[1], m, v[NR] }'
}
# The game's first-picture time over Flip's, run by run.
start_ratios() {
  awk '$1 == "quillmoss" { q[$2] = $3 } $1 == "flip" { f[$2] = $3 }
       END { for (r in q) if (r in f && f[r] > 0) print q[r] / f[r] }' "$work/figures" | sort -g |
    awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%8.3f %8.3f %8.3f", v[1], m, v[NR] }'
}

echo
echo "$runs runs of ${seconds} s per part, interleaved, on Xvfb $single_display (1024x768);" \
  "quillmoss2x on $double_display (1920x1440, Xft.dpi 192); wayland and wayland2x the game" \
  "on weston (800x600 at output scale 1 and 2)"
printf "%-44s %8s %8s %8s\n" "" min median max
for name in "${kNames[@]}"; do
  server=Xvfb
  [[ $name == wayland* ]] && server=weston
  game_row=0
  [[ $name == quillmoss* || $name == wayland* ]] && game_row=1
  echo "$name"
  printf "  %-42s %s\n" "start to first picture, ms" "$(spread "$name" 3)"
  ((game_row)) && printf "  %-42s %s\n" "title, % of one core" "$(spread "$name" 4)"
  printf "  %-42s %s\n" "at rest, % of one core" "$(spread "$name" 6)"
  printf "  %-42s %s\n" "a click every second, % of one core" "$(spread "$name" 8)"
  printf "  %-42s %s\n" "peak resident memory, MB" "$(spread "$name" 10)"
  ((game_row)) && printf "  %-42s %s\n" "  $server while on the title, %" "$(spread "$name" 5)"
  printf "  %-42s %s\n" "  $server while at rest, %" "$(spread "$name" 7)"
  printf "  %-42s %s\n" "  $server during the clicks, %" "$(spread "$name" 9)"
done
printf "%-44s %s\n" "first picture, quillmoss / flip, per run" "$(start_ratios)"
# The game as NAME over the game as BASE (quillmoss unless given), run by run, for the column
# given: scale_ratios COLUMN NAME [BASE].
scale_ratios() {
  awk -v c="$1" -v n="$2" -v b="${3:-quillmoss}" \
    '$1 == b { one[$2] = $c } $1 == n { two[$2] = $c }
       END { for (r in one) if (r in two && one[r] > 0) print two[r] / one[r] }' "$work/figures" |
    sort -g | awk '{ v[NR] = $1 } END {
      if (NR == 0) { printf "%8s %8s %8s", "-", "-", "-"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%8.3f %8.3f %8.3f", v[1], m, v[NR] }'
}
printf "%-44s %s\n" "title, 2x / 1x, per run" "$(scale_ratios 4 quillmoss2x)"
printf "%-44s %s\n" "a click every second, 2x / 1x, per run" "$(scale_ratios 8 quillmoss2x)"
printf "%-44s %s\n" "first picture, 2x / 1x, per run" "$(scale_ratios 3 quillmoss2x)"
printf "%-44s %s\n" "title, wayland / X, per run" "$(scale_ratios 4 wayland)"
printf "%-44s %s\n" "a click every second, wayland / X, per run" "$(scale_ratios 8 wayland)"
printf "%-44s %s\n" "title, wayland2x / X 2x, per run" "$(scale_ratios 4 wayland2x quillmoss2x)"
printf "%-44s %s\n" "a click every second, wayland2x / X 2x" "$(scale_ratios 8 wayland2x quillmoss2x)"
