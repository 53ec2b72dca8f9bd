#!/usr/bin/env bash
# Whole-process cost of the release game on a virtual display: CPU share and peak memory.
#
#   bench/process.sh [GAME] [SECONDS] [RUNS]
#
# Starts its own Xvfb and runs GAME (default build/release/quillmoss) RUNS times (default 3),
# each in a fresh temporary folder beside the repository's img/: SECONDS (default 10) on the
# title, then a click on continue and as long again on the idle play screen, then Escape. CPU is
# user + system time of the game process (all its threads) from /proc/PID/stat over each period,
# as a share of one core; memory is the peak resident set (VmHWM) at the end of a run. The X
# server's share is shown beside the game's: on a virtual display, putting the frames in the
# window is its work. Prints min, median and max over the runs.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
game=$(realpath "${1:-$repo/build/release/quillmoss}")
seconds=${2:-10}
runs=${3:-3}
readonly kWaitSeconds=15

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "process.sh: $tool is not installed" >&2; exit 1; }
done
if [[ ! -x $game ]]; then
  echo "process.sh: no game at $game (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/quillmoss-process-XXXXXX)
xvfb_pid=
game_pid=
cleanup() {
  local pid
  for pid in $game_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor; -noreset keeps it
# accepting clients between the runs.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.err" &
xvfb_pid=$!
for ((i = 0; i < kWaitSeconds * 10; ++i)); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || { echo "process.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY

ticks_per_second=$(getconf CLK_TCK)
# User + system clock ticks of a process so far (fields 14 and 15 of /proc/PID/stat; the name
# in field 2 is in parentheses and cut off first, since it may hold spaces).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  local -a fields
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# share_of: the CPU shares (per cent of one core) of the game and of Xvfb over `seconds`.
share_of() {
  local game0 xvfb0 t0 game1 xvfb1 t1
  game0=$(cpu_ticks "$game_pid") xvfb0=$(cpu_ticks "$xvfb_pid") t0=$(date +%s%N)
  sleep "$seconds"
  game1=$(cpu_ticks "$game_pid") xvfb1=$(cpu_ticks "$xvfb_pid") t1=$(date +%s%N)
  awk -v g=$((game1 - game0)) -v x=$((xvfb1 - xvfb0)) -v ns=$((t1 - t0)) -v hz="$ticks_per_second" \
    'BEGIN { s = ns / 1e9; printf "%.2f %.2f", 100 * g / hz / s, 100 * x / hz / s }'
}

# one_run N: one run of the game; appends "title xvfb play xvfb MB" to $work/figures.
one_run() {
  local folder=$work/run$1 window='' title play hwm
  mkdir "$folder"
  ln -s "$repo/img" "$folder/img"
  (cd "$folder" && exec "$game" >"$folder/out" 2>"$folder/err") &
  game_pid=$!
  for ((i = 0; i < kWaitSeconds * 10; ++i)); do
    window=$(xdotool search --name '^Quillmoss$' 2>/dev/null | head -n1) || true
    [[ -n $window ]] && break
    sleep 0.1
  done
  if [[ -z $window ]]; then
    echo "process.sh: the game's window did not appear" >&2
    cat "$folder/err" >&2
    exit 1
  fi
  sleep 1  # start-up and the first frames are not what is measured
  title=$(share_of)
  # Continue is the left half of the title; the saved stage opens on the play screen.
  xdotool mousemove --window "$window" 200 410 click 1
  sleep 1
  play=$(share_of)
  hwm=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$game_pid/status")
  if grep -q -E 'dri/[a-z0-9_]+_dri\.so|libLLVM' "/proc/$game_pid/maps"; then
    touch "$work/opengl"
  fi
  echo "$title $play $hwm" >>"$work/figures"
  # The game ends on the key going down, so the window is gone before the key comes up.
  xdotool key --window "$window" Escape 2>/dev/null || true
  for ((i = 0; i < kWaitSeconds * 10; ++i)); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
  echo "run $1: title $title, play $play, peak $hwm MB  (game % and Xvfb % of one core)" >&2
}

for ((run = 1; run <= runs; ++run)); do one_run "$run"; done

# column N of the figures as "min median max".
spread() {
  cut -d' ' -f"$1" "$work/figures" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%6.1f %6.1f %6.1f", v[1], m, v[NR] }'
}
echo
echo "$runs runs of ${seconds} s per screen, on Xvfb $DISPLAY          min median    max"
echo "title: game, % of one core                       $(spread 1)"
echo "title: Xvfb, % of one core                       $(spread 2)"
echo "play screen, idle: game, % of one core           $(spread 3)"
echo "play screen, idle: Xvfb, % of one core           $(spread 4)"
echo "peak resident memory of the game, MB (VmHWM)     $(spread 5)"
if [[ -e $work/opengl ]]; then
  echo "(SDL showed the window through OpenGL: Mesa's driver was mapped into the game)"
fi
