#!/usr/bin/env bash
# One case of the real-window tests, run by ctest:
#   window_test.sh CASE PROBE CLOSE_WINDOW GAME IMG_DIR [BUILD_DIR]
# (the Installed* cases install BUILD_DIR into a temporary prefix and run the game from there).
# Exit 0 when the case holds, 1 when it does not, 77 when it cannot run here (no display,
# no xdotool or import); with QUILLMOSS_WINDOW_TESTS=required (test.sh, which provides all of
# them) a case that cannot run fails instead. Every wait is bounded, so a broken run fails
# instead of hanging. Some cases start displays of their own (an Xvfb with its own screen size
# and desktop scale, a weston compositor in it), stopped when the case ends.
set -uo pipefail

case_name=$1
probe=$2
close_window=$3
game=$4
img_dir=$5
build_dir=${6:-}
tools=$(dirname "$close_window") # grab_window and scaled_frame are built beside it
x_state=$tools/x_state         # moves the focus, covers windows, reads the screen saver
limited_run=$tools/limited_run # runs a program without some of the system's services
message_frame=$tools/message_frame # the picture of a reason the game shows in its own window

readonly kWidth=800
readonly kHeight=600
readonly kWaitSeconds=15
# A 200 % desktop: X11 publishes it as this Xft.dpi, and shows the game twice as large on a
# screen that holds 1600×1200, as 1× on one that does not.
readonly kDoubleDpi=192
readonly kRoomyScreen=1920x1440
readonly kSmallScreen=1024x768

# The probe's tables (window_probe.cpp).
readonly kQuadrants=(c81e1e 1ec81e 1e1ec8 c8c81e)
readonly kBackgrounds=(203040 402030 304020 505050)
readonly kMarkSide=12
readonly kChecker=(40 40 72 64) # x1 y1 x2 y2; white where x + y is even
declare -A kMarks=([1]=ffffff [2]=ff8000 [4]=00ffff)

work=$(mktemp -d /tmp/quillmoss-window-XXXXXX)
started=()      # pids of the programs this case started
escape_down=0   # whether this case holds Escape down on the display
saver_changed=0 # whether this case changed the display's screen saver
focus_changed=0 # whether this case moved the keyboard focus
box_shown=0     # whether a message box of this case's programs has shown
failed=0
# The size of the window's client area in screenshots, and its pixels per game pixel.
shot_width=$kWidth
shot_height=$kHeight
factor=1

cleanup() {
  if ((escape_down)); then xdotool keyup Escape 2>/dev/null; fi
  # A message box takes no signal's word for it: closed as a window manager closes it, its
  # program goes on to its end.
  if ((box_shown)); then
    local left
    for left in $("$x_state" box Quillmoss 2>/dev/null); do "$close_window" "$left" 2>/dev/null; done
  fi
  if ((focus_changed)); then "$x_state" focus pointer 2>/dev/null; fi
  if ((saver_changed)); then
    xset s default 2>/dev/null
    xset s reset 2>/dev/null
  fi
  local pid tries i
  # Last started first: the programs before the displays they run on.
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill -0 "$pid" 2>/dev/null || continue
    kill "$pid" 2>/dev/null
    tries=20
    while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if ((failed)); then
    echo "left for inspection: $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

fail() {
  failed=1
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  [[ ${QUILLMOSS_WINDOW_TESTS:-} == required ]] && fail "cannot run: $*"
  echo "SKIPPED: $*"
  exit 77
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
}

need_display() {
  [[ -n ${DISPLAY:-} ]] || skip "DISPLAY is not set; test.sh runs these tests on its own Xvfb"
  command -v xdotool >/dev/null || skip "xdotool is not installed"
  command -v import >/dev/null || skip "import (imagemagick) is not installed"
  xdotool getmouselocation >/dev/null 2>&1 || skip "cannot reach the display $DISPLAY"
}

# start NAME FOLDER PROGRAM [ARGUMENT...]: runs PROGRAM in FOLDER, its output in $work/NAME.out
# and .err; sets `pid`.
start() {
  local name=$1 folder=$2 program=$3
  shift 3
  (cd "$folder" && exec "$program" "$@" >"$work/$name.out" 2>"$work/$name.err") &
  pid=$!
  started+=("$pid")
}

# wait_exit PID NAME: waits for the program to end; sets `status`.
wait_exit() {
  local pid=$1 name=$2 tries=$((kWaitSeconds * 10))
  while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "$name did not end within ${kWaitSeconds}s"
  fi
  wait "$pid"
  status=$?
}

# wait_exit_within PID NAME SECONDS: as wait_exit, but the program must end within SECONDS.
wait_exit_within() {
  local pid=$1 name=$2 tries=$(($3 * 10))
  while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "$name did not end within $3s"
  fi
  wait "$pid"
  status=$?
}

# last_frame FILE: the N of the last "frame N" line the probe wrote to FILE (0 before any).
last_frame() {
  local line
  line=$(grep -E '^frame [0-9]+$' "$1" | tail -n 1)
  echo "${line#frame }"
}

# probe_at_rest FILE: waits until the probe has begun no frame for a second; sets `frames` to the
# frames it has run.
probe_at_rest() {
  local tries=$((kWaitSeconds * 10)) now quiet=0
  frames=$(last_frame "$1")
  while ((tries-- > 0)); do
    sleep 0.1
    now=$(last_frame "$1")
    if [[ $now == "$frames" ]]; then
      ((++quiet >= 10)) && return
    else
      frames=$now
      quiet=0
    fi
  done
  fail "the probe never came to rest: it ran $frames frames"
}

# wait_window PID NAME: waits for the program's visible window named Quillmoss; sets `window`.
wait_window() {
  local pid=$1 name=$2 tries=$((kWaitSeconds * 10))
  window=
  while ((tries-- > 0)); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillmoss$' 2>/dev/null |
      head -n 1)
    [[ -n $window ]] && return
    kill -0 "$pid" 2>/dev/null || fail "$name ended before showing a window: $(cat "$work/$name.err")"
    sleep 0.1
  done
  fail "$name showed no window within ${kWaitSeconds}s"
}

# wait_line FILE LINE: waits until FILE holds LINE as a whole line.
wait_line() {
  local file=$1 line=$2 tries=$((kWaitSeconds * 10))
  while ((tries-- > 0)); do
    grep -qxF -- "$line" "$file" && return
    sleep 0.1
  done
  fail "no line '$line' in $file; it holds: $(tr '\n' '|' <"$file")"
}

# screenshot FILE: the window's client area as raw 8-bit RGB, row by row.
screenshot() {
  local file=$1
  "$tools/grab_window" "$window" "$file" >/dev/null 2>"$work/grab.err" ||
    fail "could not capture the window: $(cat "$work/grab.err")"
  local size
  size=$(stat -c %s "$file")
  ((size == shot_width * shot_height * 3)) ||
    fail "the screenshot holds $size bytes, not ${shot_width}x${shot_height} RGB"
}

# pixel FILE X Y: the colour at (X, Y) as six lower-case hex digits.
pixel() {
  od -An -tx1 -v -j $((($3 * shot_width + $2) * 3)) -N3 "$1" | tr -d ' \n'
}

# expect_pixels "X Y RRGGBB" ...: the window shows these colours at these points. The frame
# may reach the screen a little after the program reports it, so the check is repeated on new
# screenshots until it holds or the wait runs out.
expect_pixels() {
  local tries=$((kWaitSeconds * 5)) shot="$work/shot.rgb" wrong
  while ((tries-- > 0)); do
    screenshot "$shot"
    wrong=
    local point x y colour got
    for point in "$@"; do
      read -r x y colour <<<"$point"
      got=$(pixel "$shot" "$x" "$y")
      [[ $got == "$colour" ]] || wrong+=" ($x,$y) is $got, not $colour;"
    done
    [[ -z $wrong ]] && return
    sleep 0.2
  done
  fail "the window shows:$wrong"
}

# press_escape_until_exit PID NAME: holds Escape (the pointer inside the window gives it the
# keyboard on a display without a window manager) until the program ends; sets `status`.
press_escape_until_exit() {
  xdotool mousemove --window "$window" $((kWidth / 2)) $((kHeight / 2))
  xdotool keydown Escape
  escape_down=1
  wait_exit "$1" "$2"
  xdotool keyup Escape
  escape_down=0
}

# tap_escape STOPPED: one tap of Escape, its press and its release sent at once (as a remote
# desktop or an on-screen keyboard sends them) while the process STOPPED, the program or the
# compositor it is a client of, is stopped, so that both reach the program together between two
# of its frames. The pointer must be inside the window already, to give it the keyboard.
tap_escape() {
  kill -STOP "$1"
  xdotool key --delay 0 Escape
  xdotool getmouselocation >/dev/null # a round trip: the server has sent both on by now
  kill -CONT "$1"
}

# expect_no_line FILE LINE SECONDS: FILE does not come to hold LINE within SECONDS.
expect_no_line() {
  local file=$1 line=$2 tries=$(($3 * 10))
  while ((tries-- > 0)); do
    grep -qxF -- "$line" "$file" && fail "'$line' in $file: the program did not stand still"
    sleep 0.1
  done
}

# wait_saver STATE: waits until the display's screen saver is STATE (on or off).
wait_saver() {
  local tries=$((kWaitSeconds * 10))
  until [[ $("$x_state" saver) == "$1" ]]; do
    ((tries-- > 0)) || fail "the screen saver is not $1 within ${kWaitSeconds}s"
    sleep 0.1
  done
}

# expect_one_line FILE: FILE holds exactly one non-empty line.
expect_one_line() {
  local file=$1 lines
  lines=$(wc -l <"$file")
  [[ $lines == 1 && -n $(head -n 1 "$file") ]] ||
    fail "expected one line of reason in $file, got $lines: $(cat "$file")"
}

# click XBUTTON X Y KITBUTTON [GX GY]: presses the X button at the client point (X, Y), which
# shows the game pixel (GX, GY) (the same point unless given), then checks the probe's report
# and its picture after this many presses.
presses=0
click() {
  local xbutton=$1 wx=$2 wy=$3 kit_button=$4 x=${5:-$2} y=${6:-$3}
  xdotool mousemove --window "$window" "$wx" "$wy" click "$xbutton"
  presses=$((presses + 1))
  wait_line "$work/probe.out" "click $kit_button $x $y"
  local background=${kBackgrounds[presses % 4]} mark=${kMarks[$kit_button]}
  local last=$((kMarkSide - 1))
  # The box's corners, the pixels just past each of its edges, and the far corner of the screen.
  local points=("$x $y $mark" "$((x + last)) $((y + last)) $mark"
    "$((x + kMarkSide)) $((y + last)) $background" "$((x + last)) $((y + kMarkSide)) $background")
  ((x > 0)) && points+=("$((x - 1)) $y $background")
  ((y > 0)) && points+=("$x $((y - 1)) $background")
  if ((x < kWidth / 2)); then
    points+=("$((kWidth - 1)) $((kHeight - 1)) $background")
  else
    points+=("0 0 $background")
  fi
  expect_game_pixels "${points[@]}"
}

# expect_game_pixels "X Y COLOUR" ...: expect_pixels at game pixels, whatever the window's scale
# (the top-left window pixel of each one's block).
expect_game_pixels() {
  local point x y colour scaled=()
  for point in "$@"; do
    read -r x y colour <<<"$point"
    scaled+=("$((x * factor)) $((y * factor)) $colour")
  done
  expect_pixels "${scaled[@]}"
}

# own_display SIZE [DPI]: an Xvfb of this case alone with a screen of SIZE (WxH), Xft.dpi set to
# DPI when given, made DISPLAY; sets `xvfb`. Any earlier one of this case is stopped.
xvfb=
own_display() {
  local size=$1 dpi=${2:-} file="$work/display" tries=$((kWaitSeconds * 10))
  need_tools Xvfb xrdb xdotool
  [[ -n $xvfb ]] && stop "$xvfb"
  rm -f "$file"
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$file" 2>"$work/xvfb.err" &
  xvfb=$!
  started+=("$xvfb")
  until [[ -s $file ]]; do
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
    ((tries-- > 0)) || fail "Xvfb did not start within ${kWaitSeconds}s"
    sleep 0.1
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$file")"
  if [[ -n $dpi ]]; then
    echo "Xft.dpi: $dpi" | xrdb -load - || fail "xrdb could not load Xft.dpi"
  fi
}

# stop PID: ends a program this case started and waits for it.
stop() {
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# expect_client_size W H: the window's client area is W×H; screenshots are taken at that size.
expect_client_size() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [[ $WIDTH == "$1" && $HEIGHT == "$2" ]] ||
    fail "the window's client area is ${WIDTH}x${HEIGHT}, not $1x$2"
  shot_width=$1
  shot_height=$2
}

# expect_probe_picture: the probe's first picture is on show (its quadrants' far corners and
# the first and last pixels of the checkerboard).
expect_probe_picture() {
  expect_game_pixels "0 0 ${kQuadrants[0]}" "$((kWidth - 1)) $((kHeight - 1)) ${kQuadrants[3]}" \
    "${kChecker[0]} ${kChecker[1]} ffffff" "$((kChecker[2] - 1)) ${kChecker[1]} 000000"
}

# expect_blocks BIG: in the screenshot BIG (twice the game's size) every game pixel is a 2×2
# block of one colour. Its top-left pixels, every second one, are left in $work/half.rgb.
expect_blocks() {
  "$tools/scaled_frame" "$1" "$kWidth" "$kHeight" 2 "$work/half.rgb" 2>"$work/blocks.err" ||
    fail "the enlarged window is not made of 2x2 blocks ($1): $(cat "$work/blocks.err")"
}

# expect_doubled BIG SMALL: BIG is SMALL (a screenshot at the game's size) with every pixel a
# 2×2 block.
expect_doubled() {
  expect_blocks "$1"
  cmp -s "$work/half.rgb" "$2" ||
    fail "every second pixel of the enlarged window differs from the 1x frame ($1, $2)"
}

# The 3×3 board's tiles' centres (game pixels; the 180-pixel tiles start at 30) and whether a
# press on the top-left tile turns each: it and its three neighbours do.
readonly centres=("120 120 1" "300 120 1" "480 120 0" "120 300 1" "300 300 1" "480 300 0"
  "120 480 0" "300 480 0" "480 480 0")

# expect_turned BEFORE AFTER: between the screenshots of the 3×3 board BEFORE and AFTER a press
# on its top-left tile, exactly the tiles that press turns have turned.
expect_turned() {
  local centre x y turns was now
  for centre in "${centres[@]}"; do
    read -r x y turns <<<"$centre"
    was=$(pixel "$1" $((factor * x)) $((factor * y)))
    now=$(pixel "$2" $((factor * x)) $((factor * y)))
    if ((turns)); then
      [[ $was != "$now" ]] || fail "the tile at ($x, $y) did not turn"
    else
      [[ $was == "$now" ]] || fail "the tile at ($x, $y) turned"
    fi
  done
}

# board_at_rest FILE [OTHER]: waits until the window shows the play screen at rest (every
# tile's centre one of the two faces, the same in two screenshots in a row, and different from
# the screenshot OTHER when given), and leaves that screenshot in FILE.
readonly kFaces=(28502b fff2c8)
board_at_rest() {
  local file=$1 other=${2:-} tries=$((kWaitSeconds * 5)) last="$work/last.rgb" centre x y colour
  rm -f "$last"
  while ((tries-- > 0)); do
    sleep 0.2
    screenshot "$file"
    if cmp -s "$file" "$last" && { [[ -z $other ]] || ! cmp -s "$file" "$other"; }; then
      local faces=1
      for centre in "${centres[@]}"; do
        read -r x y _ <<<"$centre"
        colour=$(pixel "$file" $((factor * x)) $((factor * y)))
        [[ $colour == "${kFaces[0]}" || $colour == "${kFaces[1]}" ]] || faces=0
      done
      ((faces)) && return
    fi
    cp "$file" "$last"
  done
  fail "the board did not come to rest within ${kWaitSeconds}s"
}

# start_weston [OPTION...]: (again) a weston on the display, in a window that is its one
# output, 800×600 at scale weston_scale (2 unless set: 1600×1200 pixels), with a kiosk shell
# that fills the output with the one client; its socket is "quillmoss" in $work/xdg. Sets
# `window` to that X window and the scale factor to weston_scale.
weston=
weston_scale=2
start_weston() {
  [[ -n $weston ]] && stop "$weston"
  rm -f "$work/xdg/quillmoss"
  XDG_RUNTIME_DIR="$work/xdg" weston --backend=x11-backend.so --shell=kiosk-shell.so \
    --no-config --socket=quillmoss --width="$kWidth" --height="$kHeight" \
    --scale="$weston_scale" "$@" >"$work/weston.log" 2>&1 &
  weston=$!
  started+=("$weston")
  local tries=$((kWaitSeconds * 10))
  window=
  until [[ -S $work/xdg/quillmoss && -n $window ]]; do
    kill -0 "$weston" 2>/dev/null || fail "weston did not start: $(cat "$work/weston.log")"
    ((tries-- > 0)) || fail "weston did not start within ${kWaitSeconds}s"
    sleep 0.1
    window=$(xdotool search --pid "$weston" --class '^weston' 2>/dev/null | head -n 1)
  done
  factor=$weston_scale
}

# focus_weston: gives weston's window the X keyboard focus, which weston needs to take keys, before
# any client comes. Given later, with the pointer already in the window, the focus moves from
# the pointer's window to the same window named outright: X tells weston it left and came back,
# and weston, reading the two in one batch under load, now and then keeps only the leaving and
# takes no key after it.
focus_weston() {
  xdotool mousemove --window "$window" $((kWidth / 2)) $((kHeight / 2))
  xdotool windowfocus --sync "$window"
}

# weston_click X Y: a left click at (X, Y) of weston's window. The pointer is moved there from a
# pixel beside it: moved into the window from outside, weston may pass the client only the
# pointer's coming in, at a place of its own, and the button after it, but a move inside the
# window it always passes on before the press.
weston_click() {
  xdotool mousemove --sync --window "$window" $(($1 + 1)) "$2"
  xdotool mousemove --sync --window "$window" "$1" "$2" click 1
}

# wayland_probe [ARGUMENT...]: starts the probe as a client of that weston, knowing nothing of
# the X display; sets `pid`.
wayland_probe() {
  (cd "$work" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" WAYLAND_DISPLAY=quillmoss \
    "$probe" "$@" >"$work/probe.out" 2>"$work/probe.err") &
  pid=$!
  started+=("$pid")
}

# wayland_game [NAME=VALUE...]: starts the game in $work as a client of that weston, knowing
# nothing of the X display, with the variables given set; sets `pid`.
wayland_game() {
  (cd "$work" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" WAYLAND_DISPLAY=quillmoss \
    "$@" "$game" >"$work/game.out" 2>"$work/game.err") &
  pid=$!
  started+=("$pid")
}

# The font the game draws its texts in.
readonly kFontFile=/usr/share/unifont/unifont_jp.hex

# expect_reason_on_weston LINE...: weston's window (twice the game's size) comes to show at its
# top the reason the game tells in its own window, in these lines, glyph for glyph from the font.
expect_reason_on_weston() {
  "$message_frame" "$kFontFile" "$work/reason.rgb" "$@" 2>"$work/reason.err" ||
    fail "message_frame failed: $(cat "$work/reason.err")"
  local rows=$(($(stat -c %s "$work/reason.rgb") / (kWidth * 3))) tries=$((kWaitSeconds * 5))
  while ((tries-- > 0)); do
    screenshot "$work/shot.rgb"
    head -c $((2 * rows * shot_width * 3)) "$work/shot.rgb" >"$work/top.rgb"
    if "$tools/scaled_frame" "$work/top.rgb" "$kWidth" "$rows" 2 "$work/top-half.rgb" 2>/dev/null &&
      cmp -s "$work/top-half.rgb" "$work/reason.rgb"; then
      return
    fi
    sleep 0.2
  done
  fail "weston's window does not show the reason (it shows $work/shot.rgb; $work/reason.rgb at 1x)"
}

# damage_per_commit W H SCALE: reads a Wayland client's own log of its requests (WAYLAND_DEBUG=
# client) and prints, for every commit of a surface, the share of a window of W×H pixels (at
# SCALE pixels to the unit) that the commit damaged: the damage asked for on that surface since
# its last commit, each rectangle clipped to the window and added up (so overlaps count twice).
# wl_surface.damage is in the window's units, wl_surface.damage_buffer in its pixels. The log
# names objects as wl_surface@ID, or wl_surface#ID in later libwayland.
damage_per_commit() {
  awk -v w="$1" -v h="$2" -v scale="$3" '
    function clip(v, most) { return v < 0 ? 0 : (v > most ? most : v) }
    / -> wl_surface[@#][0-9]+\.(damage_buffer|damage|commit)\(/ {
      match($0, /wl_surface[@#][0-9]+\.[a-z_]+\([^)]*\)/)
      call = substr($0, RSTART, RLENGTH)
      split(call, part, /[@#.(]/)
      surface = part[2]
      if (part[3] == "commit") {
        printf "%s %.4f\n", surface, damaged[surface] / (w * h)
        damaged[surface] = 0
        next
      }
      args = substr(call, length(part[1]) + length(surface) + length(part[3]) + 4)
      sub(/\)$/, "", args)
      split(args, r, /, */)
      s = part[3] == "damage" ? scale : 1
      x1 = clip(r[1] * s, w); y1 = clip(r[2] * s, h)
      x2 = clip((r[1] + r[3]) * s, w); y2 = clip((r[2] + r[4]) * s, h)
      damaged[surface] += (x2 - x1) * (y2 - y1)
    }'
}

# The title's continue button: a game pixel of it and its colour.
readonly kContinueButton="250 410 4b8739"

# expect_no_opengl PID: the process has mapped no OpenGL library: no libGL* or libEGL*, nor
# Mesa's drivers or anything else of Mesa's.
expect_no_opengl() {
  local mapped
  mapped=$(awk '{ print $6 }' "/proc/$1/maps" | grep -E '/lib(GL|EGL)[^/]*$|/dri/|mesa' | sort -u)
  [[ -z $mapped ]] || fail "the game has OpenGL mapped: $(tr '\n' ' ' <<<"$mapped")"
}

# probe_reference FILE: the probe's first picture at 1× on the current display, as the game
# shows it on a 100 % desktop; the probe is closed afterwards.
probe_reference() {
  start reference "$work" "$probe"
  wait_window "$pid" reference
  expect_client_size "$kWidth" "$kHeight"
  expect_probe_picture
  screenshot "$1"
  "$close_window" "$window" || fail "close_window could not close $window"
  wait_exit "$pid" reference
  ((status == 0)) || fail "the probe ended with status $status on closing its window"
}

# ---- The installed game ---------------------------------------------------------------------

readonly kAppId=io.github.quillmoss.Quillmoss
readonly kRoomSide=600 # img/heya.png, drawn at its own size at the top left of the play screen

# files_under FOLDER: every file and folder under FOLDER with its size and change time.
files_under() {
  (cd "$1" && find . -printf '%p %s %C@\n' | LC_ALL=C sort)
}

# install_game: installs the build into $work/prefix; sets `installed` to its program and
# `prefix_files` to what the prefix holds.
install_game() {
  [[ -n $build_dir ]] || fail "no build folder to install from"
  cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
  installed=$work/prefix/bin/quillmoss
  [[ -x $installed ]] || fail "the installation has no bin/quillmoss"
  prefix_files=$(files_under "$work/prefix")
}

# expect_untouched_install: nothing in the prefix was added, removed or changed.
expect_untouched_install() {
  local now
  now=$(files_under "$work/prefix")
  [[ $now == "$prefix_files" ]] ||
    fail "the installation changed: $(diff <(echo "$prefix_files") <(echo "$now") | grep '^[<>]')"
}

# expect_save FILE: FILE holds the first stage, 03 01.
expect_save() {
  local bytes
  bytes=$(od -An -tx1 "$1" 2>&1 | tr -d ' \n')
  [[ $bytes == 0301 ]] || fail "$1 does not hold 03 01: $bytes"
}

# ---- Telling the player ----------------------------------------------------------------------

# The middle of a message box's one button, as SDL lays the box out in the X server's fixed font:
# centred, this far above the box's bottom edge.
readonly kBoxButtonAbove=28
# How long a box or the game's message must stay before the player acts.
readonly kStaySeconds=2
# How often a program at rest may wake meanwhile (a stray event or two): a loop that went on
# drawing frames would wake a hundred times as often.
readonly kRestWakeups=10

# wait_box PID NAME: waits, while the program runs, for a message box titled Quillmoss (SDL's own
# window, drawn by a process of the program's); sets `box`.
wait_box() {
  local pid=$1 name=$2 tries=$((kWaitSeconds * 10))
  box=
  while ((tries-- > 0)); do
    box=$("$x_state" box Quillmoss 2>/dev/null | head -n 1)
    if [[ -n $box ]]; then
      box_shown=1
      return
    fi
    kill -0 "$pid" 2>/dev/null || fail "$name ended without a message box: $(cat "$work/$name.err")"
    sleep 0.1
  done
  fail "$name showed no message box within ${kWaitSeconds}s"
}

# dismiss_box HOW PID NAME: the box stays, its program waiting, until the player answers it: then
# Return (once the box has the keyboard focus; HOW enter) or a click on its button (HOW click)
# takes it away, and the program ends; sets `status`.
dismiss_box() {
  local how=$1 pid=$2 name=$3
  sleep "$kStaySeconds"
  "$x_state" box Quillmoss | grep -qxF "$box" || fail "the message box went by itself"
  kill -0 "$pid" 2>/dev/null || fail "$name ended while its message box showed"
  if [[ $how == enter ]]; then
    focus_changed=1
    xdotool windowfocus --sync "$box" || fail "xdotool could not focus the message box"
    xdotool key Return
  else
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - kBoxButtonAbove)) click 1
  fi
  wait_exit "$pid" "$name"
  ! "$x_state" box Quillmoss >/dev/null || fail "the message box stayed after $how"
}

# expect_frame FILE: the window comes to show exactly the frame FILE (raw RGB, as screenshot
# takes it).
expect_frame() {
  local tries=$((kWaitSeconds * 5)) shot="$work/shot.rgb"
  while ((tries-- > 0)); do
    screenshot "$shot"
    cmp -s "$shot" "$1" && return
    sleep 0.2
  done
  fail "the window does not show $1 (it shows $shot)"
}

# expect_no_game_window PID: the program has never shown a window of its own.
expect_no_game_window() {
  local shown
  shown=$(xdotool search --all --onlyvisible --pid "$1" --name '^Quillmoss$' 2>/dev/null)
  [[ -z $shown ]] || fail "the game showed its window"
}

# wakeups PID: how often the program's main thread has been switched to so far. A loop paced by
# the display wakes some 60 times a second; one at rest, waiting for input, not at all.
wakeups() {
  awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' "/proc/$1/status"
}

for program in "$probe" "$close_window" "$game" "$x_state" "$limited_run" "$message_frame"; do
  [[ -x $program ]] || fail "no program $program; build the tests first"
done

case $case_name in
  ProbeReportsClicksAndDrawsThem)
    need_display
    start probe "$work" "$probe"
    wait_window "$pid" probe
    half_w=$((kWidth / 2))
    half_h=$((kHeight / 2))
    expect_pixels "0 0 ${kQuadrants[0]}" "$((half_w - 1)) $((half_h - 1)) ${kQuadrants[0]}" \
      "$half_w 0 ${kQuadrants[1]}" "$((kWidth - 1)) $((half_h - 1)) ${kQuadrants[1]}" \
      "0 $half_h ${kQuadrants[2]}" "$((half_w - 1)) $((kHeight - 1)) ${kQuadrants[2]}" \
      "$half_w $half_h ${kQuadrants[3]}" "$((kWidth - 1)) $((kHeight - 1)) ${kQuadrants[3]}"
    # X buttons 1, 3 and 2 are left, right and middle: the kit's 1, 2 and 4.
    click 1 100 120 1
    click 3 300 200 2
    expect_pixels "100 120 ${kBackgrounds[2]}" # the first press's box is gone
    click 2 0 0 4
    click 1 $((kWidth - kMarkSide - 1)) $((kHeight - kMarkSide - 1)) 1
    expected=("click 1 100 120" "click 2 300 200" "click 4 0 0"
      "click 1 $((kWidth - kMarkSide - 1)) $((kHeight - kMarkSide - 1))")
    [[ $(cat "$work/probe.out") == "$(printf '%s\n' "${expected[@]}")" ]] ||
      fail "the probe reported: $(tr '\n' '|' <"$work/probe.out")"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  ProbeEndsWhenTheWindowIsClosed)
    need_display
    start probe "$work" "$probe"
    wait_window "$pid" probe
    "$close_window" "$window" || fail "close_window could not close $window"
    wait_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on closing its window"
    [[ ! -s $work/probe.out ]] || fail "the probe reported presses: $(cat "$work/probe.out")"
    ;;

  HiddenProbeResumesWhenShownAndEndsWhenClosed)
    # Unmapped (as minimised, on a display without a window manager) the kit waits for the
    # window to come back or to be closed.
    need_display
    start probe "$work" "$probe"
    wait_window "$pid" probe
    xdotool windowunmap --sync "$window"
    xdotool windowmap --sync "$window"
    focus_changed=1
    "$x_state" focus "$window"
    # A press that reaches the server before SDL has seen the window mapped again is not
    # reported, so press until one is: the window must come back to life.
    for ((tries = 0; tries < 20; tries++)); do
      xdotool mousemove --window "$window" 40 50 click 1
      sleep 0.25
      grep -q '^click 1 40 50$' "$work/probe.out" && break
    done
    grep -q '^click 1 40 50$' "$work/probe.out" || fail "no click reported after the window came back"
    xdotool windowunmap --sync "$window"
    "$close_window" "$window" || fail "close_window could not close $window"
    wait_exit "$pid" probe
    ((status == 0)) || fail "the hidden probe ended with status $status on closing its window"
    ;;

  SecondCopyInTheSameFolderIsRefused)
    need_display
    start first "$work" "$probe"
    first=$pid
    wait_window "$first" first
    first_window=$window
    start second "$work" "$probe"
    # It says so in a box, started from a menu as from a terminal; a click on its button ends it.
    wait_box "$pid" second
    dismiss_box click "$pid" second
    ((status == 255)) || fail "the second copy ended with status $status, not 255"
    expect_one_line "$work/second.err"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended with the second"
    # The first copy still draws and answers.
    window=$first_window
    expect_pixels "0 0 ${kQuadrants[0]}"
    press_escape_until_exit "$first" first
    ((status == 0)) || fail "the first copy ended with status $status on Escape"
    # Once the first has ended, the folder is free again.
    start third "$work" "$probe"
    wait_window "$pid" third
    "$close_window" "$window" || fail "close_window could not close $window"
    wait_exit "$pid" third
    ((status == 0)) || fail "a copy started after the first ended with status $status"
    ;;

  ProbeWithoutADisplayIsRefused | GameWithoutADisplayIsRefused | \
    ProbeWithAnUnreachableDisplayIsRefused)
    program=$probe
    [[ $case_name == Game* ]] && program=$game
    display=()
    if [[ $case_name == *Unreachable* ]]; then
      number=900
      while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
      display=("DISPLAY=:$number")
    fi
    (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${display[@]}" \
      "$program" >"$work/out" 2>"$work/err") &
    started+=("$!")
    wait_exit "$!" "$(basename "$program")"
    ((status == 255)) || fail "ended with status $status without a display, not 255"
    expect_one_line "$work/err"
    [[ ! -s $work/out ]] || fail "wrote to stdout: $(cat "$work/out")"
    [[ ! -e $work/save.txt ]] || fail "created save.txt without a display"
    ;;

  GameWithAnUnreadableSaveTellsThePlayerInABoxAndEndsWithOne)
    # A folder where save.txt should be: the game cannot read it, and must not replace it. Its
    # window never shows; the box says why until Return or a click on its button.
    need_display
    for how in enter click; do
      folder=$work/$how
      mkdir -p "$folder/save.txt"
      ln -s "$img_dir" "$folder/img"
      before=$(files_under "$folder")
      start "game-$how" "$folder" "$game"
      wait_box "$pid" "game-$how"
      expect_no_game_window "$pid"
      dismiss_box "$how" "$pid" "game-$how"
      ((status == 1)) || fail "the game ended with status $status after $how, not 1"
      want="quillmoss: cannot read $folder/save.txt: Is a directory"
      [[ $(cat "$work/game-$how.err") == "$want" ]] ||
        fail "said '$(cat "$work/game-$how.err")', not '$want'"
      [[ $(files_under "$folder") == "$before" ]] || fail "the game changed its folder"
    done
    ;;

  GameWhoseSaveCannotBeWrittenShowsItsMessageUntilThePlayerEndsIt)
    # Yes to the erase question while a folder stands where the new save would be written: the
    # game's message stays alone on the screen, at rest, while other buttons are pressed, until
    # a left click, Escape or closing the window ends the run with status 1; nothing is written.
    need_display
    frames=$tools/../windows/reference_frames
    "$frames" "$img_dir" "$work/frames" >/dev/null 2>"$work/frames.err" ||
      fail "reference_frames failed: $(cat "$work/frames.err")"
    message=$work/frames/save-failure.rgb
    for ending in click escape close; do
      folder=$work/$ending
      mkdir -p "$folder/save.txt.tmp"
      ln -s "$img_dir" "$folder/img"
      printf '\x04\x02' >"$folder/save.txt"
      name=game-$ending
      start "$name" "$folder" "$game"
      wait_window "$pid" "$name"
      expect_game_pixels "$kContinueButton"
      xdotool mousemove --window "$window" 600 300 click 1
      expect_pixels "272 417 ffffff" # the question's yes box
      xdotool mousemove --window "$window" 300 420 click 1
      expect_frame "$message"
      before=$(files_under "$folder")
      xdotool mousemove --window "$window" 400 300 click 3
      xdotool mousemove --window "$window" 20 20 click 2
      woken=$(wakeups "$pid")
      sleep "$kStaySeconds"
      woken=$(($(wakeups "$pid") - woken))
      ((woken <= kRestWakeups)) || fail "the game woke $woken times while its message showed"
      kill -0 "$pid" 2>/dev/null || fail "the game ended while its message showed"
      screenshot "$work/stayed.rgb"
      cmp -s "$work/stayed.rgb" "$message" || fail "the message did not stay ($work/stayed.rgb)"
      case $ending in
        click)
          xdotool mousemove --window "$window" 400 300 click 1
          wait_exit "$pid" "$name"
          ;;
        escape) press_escape_until_exit "$pid" "$name" ;;
        close)
          "$close_window" "$window" || fail "close_window could not close $window"
          wait_exit "$pid" "$name"
          ;;
      esac
      ((status == 1)) || fail "the game ended with status $status on $ending, not 1"
      want="quillmoss: cannot write $folder/save.txt"
      [[ $(cat "$work/$name.err") == "$want" ]] || fail "said '$(cat "$work/$name.err")', not '$want'"
      [[ $(files_under "$folder") == "$before" ]] || fail "the game wrote while its message showed"
      [[ $(od -An -tx1 "$folder/save.txt" | tr -d ' \n') == 0402 ]] || fail "save.txt changed"
    done
    ;;

  GameSpeaksThePlayersLanguage)
    # The game as the player's locale asks, from the catalogues beside the program: the erase
    # question and the save failure's message in English for English and for French (which has
    # no catalogue), in the game's own Japanese for Japanese and for the C locale, each the frame
    # the headless kit renders in that language; the yes box takes the same click in each.
    need_display
    frames=$tools/../windows/reference_frames
    for player in "en_US.UTF-8 en" "fr_FR.UTF-8 en" "ja_JP.UTF-8 ja" "C"; do
      read -r locale catalogue <<<"$player"
      reference=$work/frames-$locale
      "$frames" "$img_dir" "$reference" ${catalogue:+"$catalogue"} >/dev/null 2>"$work/frames.err" ||
        fail "reference_frames ${catalogue:-}: $(cat "$work/frames.err")"
      folder=$work/$locale
      mkdir -p "$folder/save.txt.tmp"
      ln -s "$img_dir" "$folder/img"
      printf '\x04\x02' >"$folder/save.txt"
      name=game-$locale
      start "$name" "$folder" env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" "$game"
      wait_window "$pid" "$name"
      expect_game_pixels "$kContinueButton"
      xdotool mousemove --window "$window" 600 300 click 1
      # The title's bars are black, unseen, for half of each mosaic cycle of 5.3 s.
      deadline=$((SECONDS + 2 * kWaitSeconds))
      until screenshot "$work/shot.rgb" && cmp -s "$work/shot.rgb" "$reference/question.rgb"; do
        ((SECONDS < deadline)) || fail "$locale: the window does not show $reference/question.rgb"
        sleep 0.1
      done
      xdotool mousemove --window "$window" 300 420 click 1
      expect_frame "$reference/save-failure.rgb"
      xdotool mousemove --window "$window" 400 300 click 1
      wait_exit "$pid" "$name"
      ((status == 1)) || fail "$locale: the game ended with status $status, not 1"
      want="quillmoss: cannot write $folder/save.txt"
      [[ $(cat "$work/$name.err") == "$want" ]] ||
        fail "$locale: said '$(cat "$work/$name.err")', not '$want'"
    done
    # Japanese is the game's own texts, drawn as they always were.
    for frame in question save-failure; do
      cmp -s "$work/frames-ja_JP.UTF-8/$frame.rgb" "$work/frames-C/$frame.rgb" ||
        fail "the Japanese catalogue's $frame differs from the game's own"
      ! cmp -s "$work/frames-en_US.UTF-8/$frame.rgb" "$work/frames-C/$frame.rgb" ||
        fail "the English catalogue's $frame is the game's own"
    done
    ;;

  GameShowsTheTitleWritesTheSaveAndEndsOnEscape)
    # Images of one colour each, so that the logo and the two buttons are known where they stand:
    # 20-pixel squares, the logo drawn at 0.7 about (400, 200), the buttons at 0.45 about
    # (250, 410) and (550, 410).
    need_display
    need_tools convert
    mkdir "$work/img"
    for name in ura omote easy normal hard clear failed retry title 修練 thank present heya hosi; do
      convert -size 20x20 xc:'#808080' "PNG32:$work/img/$name.png"
    done
    convert -size 20x20 xc:'#c83214' "PNG32:$work/img/quillmoss2.png"
    convert -size 20x20 xc:'#1e8c3c' "PNG32:$work/img/continue.png"
    convert -size 20x20 xc:'#2846b4' "PNG32:$work/img/newstory.png"
    start game "$work" "$game"
    wait_window "$pid" game
    tries=$((kWaitSeconds * 10))
    until [[ $(od -An -tx1 "$work/save.txt" 2>/dev/null | tr -d ' \n') == 0301 ]]; do
      ((tries-- > 0)) || fail "save.txt does not hold 03 01: $(od -An -tx1 "$work/save.txt" 2>&1)"
      sleep 0.1
    done
    # The corners of each square as drawn: 393..406 for the logo's 14 pixels, 245..253 and
    # 545..553 across, 405..413 down, for the buttons' 9.
    expect_pixels "393 193 c83214" "406 206 c83214" "400 200 c83214" \
      "245 405 1e8c3c" "253 413 1e8c3c" "545 405 2846b4" "553 413 2846b4"
    # And nothing of them beyond.
    screenshot "$work/title.rgb"
    for point in "392 200 c83214" "407 200 c83214" "400 192 c83214" "400 207 c83214" \
      "244 410 1e8c3c" "254 410 1e8c3c" "250 404 1e8c3c" "250 414 1e8c3c" \
      "544 410 2846b4" "554 410 2846b4" "550 404 2846b4" "550 414 2846b4"; do
      read -r x y colour <<<"$point"
      [[ $(pixel "$work/title.rgb" "$x" "$y") != "$colour" ]] || fail "($x,$y) shows $colour too"
    done
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    [[ $(od -An -tx1 "$work/save.txt" | tr -d ' \n') == 0301 ]] ||
      fail "save.txt changed on the way out: $(od -An -tx1 "$work/save.txt")"
    ;;

  GamePlaysFromTheKeys)
    # The keyboard alone: the first key shows the cursor on continue, the erase question is
    # answered yes (save.txt goes from 04 04 to 03 01), and continue starts the first stage with
    # the cursor on the board's centre tile. The cursor's frame is two rings, white outside and
    # black inside; images of one colour each keep their places known: the continue button, a
    # 20-pixel square at 0.45 about (250, 410), covers 245..254 × 405..414, so its frame's rings
    # lie at 243 and 244, 255 and 256 across; the no box is 443..505 × 405..430, with its own
    # white outline at 443 and the cursor's rings at 441 and 442; the centre tile of the 3×3
    # board covers 210..389 both ways, its rings at 210 and 211 inside it.
    need_display
    need_tools convert
    mkdir "$work/img"
    for name in ura omote quillmoss2 continue newstory easy normal hard clear failed retry title \
      修練 thank present heya hosi; do
      convert -size 20x20 xc:'#808080' "PNG32:$work/img/$name.png"
    done
    printf '\x04\x04' >"$work/save.txt"
    start game "$work" "$game"
    wait_window "$pid" game
    # The pointer in the window gives it the keyboard (there is no window manager); it presses
    # nothing.
    xdotool mousemove --window "$window" 700 50
    xdotool key Tab
    expect_pixels "243 410 ffffff" "244 410 000000" "256 410 ffffff" "255 410 000000" \
      "250 403 ffffff" "250 404 000000"
    # New story, and the question opens with the cursor on no.
    xdotool key Right Return
    expect_pixels "441 417 ffffff" "442 417 000000" "443 417 ffffff" "506 417 ffffff"
    xdotool key Left space
    tries=$((kWaitSeconds * 10))
    until [[ $(od -An -tx1 "$work/save.txt" | tr -d ' \n') == 0301 ]]; do
      ((tries-- > 0)) || fail "yes did not erase the save: $(od -An -tx1 "$work/save.txt")"
      sleep 0.1
    done
    xdotool key Return
    expect_pixels "210 300 ffffff" "211 300 000000" "389 300 ffffff" "388 300 000000" \
      "300 210 ffffff" "300 389 ffffff" "212 300 808080"
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    ;;

  InstalledGamePlaysAnywhereAndSavesInThePlayersFolder)
    # Started from a folder of its own, as from the menu: the images come from the
    # installation, the save goes to the player's data folder, made on this first run.
    need_display
    install_game
    mkdir "$work/cwd"
    XDG_DATA_HOME=$work/data start game "$work/cwd" "$installed"
    wait_window "$pid" game
    xdotool search --classname "^${kAppId//./\\.}\$" | grep -qxF "$window" ||
      fail "the window's class is not $kAppId, so the desktop cannot match it to its entry"
    # Continue: the play screen shows the installed room image, pixel for pixel, around the board.
    convert "$work/prefix/share/quillmoss/img/heya.png" -depth 8 "rgb:$work/room.rgb"
    room=()
    for point in "5 5" "595 300" "300 595" "15 580"; do
      read -r x y <<<"$point"
      room+=("$x $y $(od -An -tx1 -v -j $(((y * kRoomSide + x) * 3)) -N3 "$work/room.rgb" | tr -d ' \n')")
    done
    xdotool mousemove --window "$window" 200 450 click 1
    expect_pixels "${room[@]}"
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the installed game ended with status $status on Escape"
    expect_save "$work/data/quillmoss/save.txt"
    [[ -z $(ls -A "$work/cwd") ]] || fail "the game wrote into its working folder: $(ls -A "$work/cwd")"
    expect_untouched_install
    ;;

  InstalledGameWithoutASaveFolderEndsWithStatusOne)
    # The data folder is a file. Without a display at all: status 1, not the -1 of a missing
    # display, shows the folder is made before anything is shown; no box, which would have
    # nowhere to go, holds the end up.
    install_game
    mkdir "$work/cwd"
    echo "not a folder" >"$work/data"
    (cd "$work/cwd" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/data" \
      "$installed" >"$work/game.out" 2>"$work/game.err") &
    started+=("$!")
    wait_exit "$!" game
    ((status == 1)) || fail "ended with status $status, not 1: $(cat "$work/game.err")"
    expect_one_line "$work/game.err"
    want="quillmoss: cannot create the save folder $work/data/quillmoss: Not a directory"
    [[ $(cat "$work/game.err") == "$want" ]] || fail "said '$(cat "$work/game.err")', not '$want'"
    [[ ! -s $work/game.out ]] || fail "wrote to stdout: $(cat "$work/game.out")"
    [[ -z $(ls -A "$work/cwd") ]] || fail "the game wrote into its working folder: $(ls -A "$work/cwd")"
    [[ $(cat "$work/data") == "not a folder" ]] || fail "the file in the way was changed"
    # With a display, as started from the menu: the same, and said in a box until it is answered.
    need_display
    XDG_DATA_HOME=$work/data start shown "$work/cwd" "$installed"
    wait_box "$pid" shown
    expect_no_game_window "$pid"
    dismiss_box enter "$pid" shown
    ((status == 1)) || fail "ended with status $status with a display, not 1"
    [[ $(cat "$work/shown.err") == "$want" ]] || fail "said '$(cat "$work/shown.err")', not '$want'"
    [[ -z $(ls -A "$work/cwd") ]] || fail "the game wrote into its working folder: $(ls -A "$work/cwd")"
    [[ $(cat "$work/data") == "not a folder" ]] || fail "the file in the way was changed"
    expect_untouched_install
    ;;

  InstalledGameRefusesASecondCopyForTheSameSaveFolder)
    # One copy per save: the same player from another folder is refused, another player
    # (another data folder) from the very same folder plays beside the first.
    need_display
    install_game
    mkdir "$work/a" "$work/b"
    XDG_DATA_HOME=$work/ann start ann "$work/a" "$installed"
    ann=$pid
    wait_window "$ann" ann
    ann_window=$window
    XDG_DATA_HOME=$work/ann start again "$work/b" "$installed"
    wait_box "$pid" again
    dismiss_box enter "$pid" again
    ((status == 255)) || fail "a second copy for the same save folder ended with status $status, not 255"
    expect_one_line "$work/again.err"
    XDG_DATA_HOME=$work/bob start bob "$work/a" "$installed"
    bob=$pid
    wait_window "$bob" bob
    declare -A windows=([ann]=$ann_window [bob]=$window)
    for player in ann bob; do
      "$close_window" "${windows[$player]}" || fail "close_window could not close $player's window"
      wait_exit "${!player}" "$player"
      ((status == 0)) || fail "$player's game ended with status $status on closing its window"
      expect_save "$work/$player/quillmoss/save.txt"
    done
    [[ -z $(ls -A "$work/a")$(ls -A "$work/b") ]] || fail "a game wrote into its working folder"
    expect_untouched_install
    ;;

  ProbeIsDoubledOnA200PercentDesktopWhereTheScreenHoldsIt)
    # 1600×1200 does not fit a 1024×768 screen: 1× there, although the desktop asks for 2×.
    own_display "$kSmallScreen" "$kDoubleDpi"
    probe_reference "$work/one.rgb"
    own_display "$kRoomyScreen" "$kDoubleDpi"
    start probe "$work" "$probe"
    wait_window "$pid" probe
    factor=2
    expect_client_size 1600 1200
    expect_probe_picture
    screenshot "$work/two.rgb"
    expect_doubled "$work/two.rgb" "$work/one.rgb"
    # A press anywhere in a game pixel's 2×2 block is that pixel: window (201, 241) is the
    # bottom-right of (100, 120)'s block, (600, 400) the top-left of (300, 200)'s.
    click 1 201 241 1 100 120
    click 3 600 400 2 300 200
    click 2 1 0 4 0 0
    click 1 1575 1175 1 787 587
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    # GDK_SCALE asks for 2× just as well, without the resource.
    xrdb -remove || fail "xrdb could not remove the resources"
    GDK_SCALE=2 start scaled "$work" "$probe"
    wait_window "$pid" scaled
    expect_client_size 1600 1200
    "$close_window" "$window" || fail "close_window could not close $window"
    wait_exit "$pid" scaled
    ((status == 0)) || fail "the probe ended with status $status on closing its window"
    ;;

  PressesFollowTheSizeTheWindowReallyHas)
    # The display, not the probe, makes the window smaller and then twice as large (as a desktop
    # may, in its own time): the picture follows, and presses are mapped back by the size the
    # window really has.
    own_display "$kRoomyScreen"
    start probe "$work" "$probe"
    wait_window "$pid" probe
    factor=1
    expect_client_size "$kWidth" "$kHeight"
    expect_probe_picture
    # Made smaller than the game, the window shows the game's top left part; made its size again,
    # all of it.
    xdotool windowsize --sync "$window" $((kWidth / 2)) $((kHeight / 2)) ||
      fail "xdotool could not make the window smaller"
    expect_client_size $((kWidth / 2)) $((kHeight / 2))
    expect_game_pixels "0 0 ${kQuadrants[0]}" "${kChecker[0]} ${kChecker[1]} ffffff" \
      "$((kWidth / 2 - 1)) $((kHeight / 2 - 1)) ${kQuadrants[0]}"
    xdotool windowsize --sync "$window" "$kWidth" "$kHeight" ||
      fail "xdotool could not give the window its size again"
    expect_client_size "$kWidth" "$kHeight"
    expect_probe_picture
    # Moved to the corner first, so that all of it stays on the screen.
    xdotool windowmove --sync "$window" 0 0 &&
      xdotool windowsize --sync "$window" $((2 * kWidth)) $((2 * kHeight)) ||
      fail "xdotool could not move and resize the window"
    factor=2
    expect_client_size $((2 * kWidth)) $((2 * kHeight))
    expect_probe_picture
    click 1 201 241 1 100 120
    click 3 600 400 2 300 200
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  GameIsDoubledAndAPressTurnsTheBlockOfTheTileUnderIt)
    own_display "$kRoomyScreen" "$kDoubleDpi"
    ln -s "$img_dir" "$work/img"
    # A 3×3 board scrambled at two different tiles: no single move clears it, so the board
    # stays after the press.
    printf '\x03\x02' >"$work/save.txt"
    start game "$work" "$game"
    wait_window "$pid" game
    factor=2
    expect_client_size 1600 1200
    # The title's left half continues the saved stage.
    xdotool mousemove --window "$window" 400 600 click 1
    board_at_rest "$work/before.rgb"
    expect_blocks "$work/before.rgb"
    # Window (419, 419) is the bottom-right pixel of game pixel (209, 209): the top-left tile's
    # last one.
    xdotool mousemove --window "$window" 419 419 click 1
    board_at_rest "$work/after.rgb" "$work/before.rgb"
    expect_blocks "$work/after.rgb"
    expect_turned "$work/before.rgb" "$work/after.rgb"
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    ;;

  ProbeIsAWaylandClientOfWestonAtTwiceItsOutputScale)
    need_tools weston
    own_display "$kRoomyScreen"
    probe_reference "$work/one.rgb"
    mkdir -m 700 "$work/xdg"
    # The picture, on a weston without input devices: a pointer would have weston draw the
    # probe's cursor over it.
    start_weston --no-input
    wayland_probe
    expect_client_size 1600 1200
    expect_probe_picture
    screenshot "$work/two.rgb"
    expect_doubled "$work/two.rgb" "$work/one.rgb"
    # A quit request ends it.
    kill -TERM "$pid"
    wait_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on a quit request"
    # Presses and keys, through a weston with a pointer and a keyboard.
    start_weston
    focus_weston
    wayland_probe
    expect_client_size 1600 1200
    expect_probe_picture
    weston_click 201 241
    wait_line "$work/probe.out" "click 1 100 120"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  GameOnWaylandMapsNoOpenGLAndPlaysAsOnX)
    # SDL would make the game's Wayland window an OpenGL one, and OpenGL maps a GPU driver (here
    # Mesa's llvmpipe, some 100 MB); the kit presents through shared memory as on X instead.
    need_tools weston
    own_display "$kRoomyScreen"
    mkdir -m 700 "$work/xdg"
    ln -s "$img_dir" "$work/img"
    # A 3×3 board scrambled at two different tiles: no single move clears it.
    printf '\x03\x02' >"$work/save.txt"
    # The title, every pixel a 2×2 block, on a weston without input devices (which would draw
    # the game's cursor over it).
    start_weston --no-input
    wayland_game
    expect_client_size 1600 1200
    expect_game_pixels "$kContinueButton"
    screenshot "$work/title.rgb"
    expect_blocks "$work/title.rgb"
    expect_no_opengl "$pid"
    kill -TERM "$pid"
    wait_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on a quit request"
    # Played through a weston with a pointer and a keyboard: a press turns the block of the
    # tile under it.
    start_weston
    focus_weston
    wayland_game
    expect_client_size 1600 1200
    expect_game_pixels "$kContinueButton"
    weston_click 400 600
    board_at_rest "$work/before.rgb"
    weston_click 419 419
    board_at_rest "$work/after.rgb" "$work/before.rgb"
    expect_turned "$work/before.rgb" "$work/after.rgb"
    expect_no_opengl "$pid"
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    ;;

  GameOnWaylandWithoutZenityShowsWhyInItsOwnWindowUntilDismissed)
    # SDL 2's message box on Wayland is zenity: where it is not installed, the game tells why it
    # ends (a save it cannot read, a second copy) in a window of its own, in its font, until a
    # click or a key; then it ends with the status it ends with after the box. No program is
    # reachable on its PATH.
    need_tools weston flock
    own_display "$kRoomyScreen"
    mkdir -m 700 "$work/xdg" "$work/no-programs"
    start_weston
    focus_weston
    expect_client_size 1600 1200
    for run in "save click 1" "copy key 255"; do
      read -r reason how want <<<"$run"
      folder=$work/$reason
      mkdir "$folder"
      if [[ $reason == save ]]; then
        mkdir "$folder/save.txt"
        told="Quillmoss cannot read $folder/save.txt: Is a directory."
        said="quillmoss: cannot read $folder/save.txt: Is a directory"
      else
        # Another copy holds the folder: this case, as long as it runs.
        exec 5<"$folder"
        flock -n 5 || fail "flock could not take $folder"
        told="Another copy of Quillmoss is already running in this folder."
        said="quillmoss: another copy of the game is already running in this folder"
      fi
      (cd "$folder" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" WAYLAND_DISPLAY=quillmoss \
        PATH="$work/no-programs" "$game" >"$work/$reason.out" 2>"$work/$reason.err" 5<&-) &
      pid=$!
      started+=("$pid")
      expect_reason_on_weston "$told"
      sleep "$kStaySeconds"
      kill -0 "$pid" 2>/dev/null || fail "the game ended while it told why"
      expect_reason_on_weston "$told"
      if [[ $how == click ]]; then
        weston_click 400 300
      else
        xdotool key x
      fi
      wait_exit "$pid" "game-$reason"
      ((status == want)) || fail "the game ended with status $status after a $how, not $want"
      grep -qxF -- "$said" "$work/$reason.err" ||
        fail "the game did not say '$said': $(cat "$work/$reason.err")"
    done
    ;;

  GameStartsTheDialogToolInThePlayersOwnEnvironment)
    # The desktop's dialog tool the game starts to tell why it ends gets the environment the game
    # was given, whatever the kit gave SDL as it started: the player's compose file and Vulkan
    # loader, and no bus address or window class where the player set none. Nor does a Wayland
    # start say anything of the compose file.
    need_tools weston
    own_display "$kRoomyScreen"
    mkdir -m 700 "$work/xdg" "$work/bin" "$work/game"
    mkdir "$work/game/save.txt"
    # zenity as far as SDL can tell: it keeps the environment it was started with and its
    # parent's, and answers as a box dismissed at once.
    # shellcheck disable=SC2016 # expanded by that script's own shell
    printf '%s\n' '#!/bin/sh' \
      "cat /proc/\$\$/environ >\"$work/zenity-\$\$.env\"" \
      "cat /proc/\$PPID/environ >\"$work/zenity-\$\$.parent\"" \
      '[ "$1" = --version ] && echo 3.44.0' 'exit 0' >"$work/bin/zenity"
    chmod +x "$work/bin/zenity"
    echo "# the player's own" >"$work/compose"
    start_weston
    (cd "$work/game" && exec env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u SDL_VIDEO_X11_WMCLASS \
      -u SDL_VIDEO_WAYLAND_WMCLASS XDG_RUNTIME_DIR="$work/xdg" WAYLAND_DISPLAY=quillmoss \
      PATH="$work/bin:$PATH" XCOMPOSEFILE="$work/compose" SDL_VULKAN_LIBRARY="$work/vulkan.so" \
      "$game" >"$work/game.out" 2>"$work/game.err") &
    pid=$!
    started+=("$pid")
    wait_exit "$pid" game
    ((status == 1)) || fail "the game ended with status $status, not 1: $(cat "$work/game.err")"
    shopt -s nullglob
    runs=("$work"/zenity-*.env)
    ((${#runs[@]} > 0)) || fail "the game never started zenity: $(cat "$work/game.err")"
    for run in "${runs[@]}"; do
      tr '\0' '\n' <"${run%.env}.parent" | LC_ALL=C sort >"$work/given"
      tr '\0' '\n' <"$run" | LC_ALL=C sort >"$work/passed"
      grep -qxF "XCOMPOSEFILE=$work/compose" "$work/given" ||
        fail "zenity's parent is not the game started here: $(cat "$work/given")"
      diff "$work/given" "$work/passed" >"$work/differ" ||
        fail "zenity's environment is not the game's (< the game's, > zenity's): $(cat "$work/differ")"
    done
    ! grep -i xkbcommon "$work/game.err" || fail "a Wayland start spoke of the compose file"
    ;;

  EscapeEndsTheGameInAWindowThatNeverHadTheFocus)
    # Under a window manager that leaves the keyboard with the pointer and focuses no new window,
    # the game's window is never told it has the focus: keys reach it only while the pointer is
    # in it. The game must not wait for a focus it is never given: it shows its title, and
    # Escape ends it, held or tapped. (On a display without a window manager SDL gives the
    # window the focus as it shows.)
    own_display "$kSmallScreen"
    "$x_state" claim >"$work/claim.out" &
    started+=("$!")
    wait_line "$work/claim.out" claiming
    ln -s "$img_dir" "$work/img"
    for press in held tapped; do
      start game "$work" "$game"
      wait_window "$pid" game
      [[ $(xdotool getwindowfocus 2>/dev/null) != "$window" ]] ||
        fail "the window was given the focus, which this case must do without"
      expect_game_pixels "$kContinueButton"
      case $press in
        held) press_escape_until_exit "$pid" game ;;
        tapped)
          xdotool mousemove --window "$window" $((kWidth / 2)) $((kHeight / 2))
          tap_escape "$pid"
          wait_exit "$pid" game
          ;;
      esac
      ((status == 0)) || fail "the game ended with status $status on Escape $press"
    done
    ;;

  ATapOfEscapeEndsTheRunOnWayland)
    # As on X: Escape pressed and let go between two frames, here as weston passes both on to
    # its client at once, ends the probe at rest and while it runs its frames.
    need_tools weston
    own_display "$kRoomyScreen"
    mkdir -m 700 "$work/xdg"
    for run in rest moving; do
      start_weston
      focus_weston
      if [[ $run == rest ]]; then wayland_probe frames; else wayland_probe moving frames; fi
      expect_client_size 1600 1200
      expect_probe_picture
      if [[ $run == rest ]]; then
        probe_at_rest "$work/probe.out"
      else
        wait_line "$work/probe.out" "frame 60"
      fi
      tap_escape "$weston"
      wait_exit_within "$pid" "probe ($run)" 5
      ((status == 0)) || fail "the probe ($run) ended with status $status on a tap of Escape"
    done
    ;;

  GameOnWaylandRepeatsAHeldArrowAtRest)
    # On Wayland the repeats of a held key are made by SDL as it reads the display, and nothing
    # comes from the display while the key is held: at rest the kit looks again soon enough, while
    # an arrow is held, that a held Right goes on moving the keyboard cursor before it is let go.
    # The 5×5 board's columns are 108 pixels wide from x 30: the cursor, shown on the centre tile
    # (246..353), reaches the last column (462..569, its rings, white outside and black inside, at
    # 462 and 463) by the key's repeats alone. Images of one colour keep the rings known.
    need_tools weston convert
    own_display "$kRoomyScreen"
    mkdir -m 700 "$work/xdg"
    mkdir "$work/img"
    for name in ura omote quillmoss2 continue newstory easy normal hard clear failed retry title \
      修練 thank present heya hosi; do
      convert -size 20x20 xc:'#808080' "PNG32:$work/img/$name.png"
    done
    printf '\x05\x03' >"$work/save.txt"
    start_weston
    focus_weston
    wayland_game
    expect_client_size 1600 1200
    # Continue, clicked (weston's window is at twice the game's pixels): the 5×5 board, the cursor
    # hidden on its centre tile. The first press of Right only shows it there; each repeat moves
    # it a column.
    expect_game_pixels "250 410 808080"
    weston_click $((250 * factor)) $((410 * factor))
    expect_game_pixels "300 300 808080"
    xdotool keydown Right
    expect_game_pixels "462 300 ffffff" "463 300 000000" "569 300 ffffff" "568 300 000000"
    xdotool keyup Right
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    ;;

  GameOnWaylandDamagesOnlyWhatChangedAtOneAndTwiceTheOutputScale)
    # On the title each frame changes a few thin columns of the mosaic's lit cells: what each
    # commit of the game tells the compositor to take in again (the damage in the game's own
    # log of its requests) must be a small part of the window, never the whole of it.
    need_tools weston
    own_display "$kRoomyScreen"
    mkdir -m 700 "$work/xdg"
    ln -s "$img_dir" "$work/img"
    readonly kWatchSeconds=3 kFewestCommits=10 kMostDamaged=0.05
    for weston_scale in 1 2; do
      # Without input devices: no cursor of the game's drawn over it, no focus to come.
      start_weston --no-input
      wayland_game WAYLAND_DEBUG=client
      expect_client_size $((kWidth * factor)) $((kHeight * factor))
      expect_game_pixels "$kContinueButton"
      # The frames from the title on show, for a few seconds, until the quit request.
      from=$(wc -l <"$work/game.err")
      sleep "$kWatchSeconds"
      to=$(wc -l <"$work/game.err")
      kill -TERM "$pid"
      wait_exit "$pid" game
      ((status == 0)) || fail "the game ended with status $status on a quit request"
      sed -n "$((from + 1)),${to}p" "$work/game.err" |
        damage_per_commit $((kWidth * factor)) $((kHeight * factor)) "$factor" \
          >"$work/damage-$weston_scale.txt"
      commits=$(wc -l <"$work/damage-$weston_scale.txt")
      ((commits >= kFewestCommits)) ||
        fail "at scale $weston_scale the title committed $commits frames in ${kWatchSeconds}s"
      worst=$(sort -g -k 2 "$work/damage-$weston_scale.txt" | tail -n 1 | cut -d ' ' -f 2)
      awk -v worst="$worst" -v most="$kMostDamaged" 'BEGIN { exit !(worst <= most) }' ||
        fail "at scale $weston_scale a frame of the title damaged $worst of the window" \
          "(of $commits commits, $(awk -v most="$kMostDamaged" '$2 > most' \
            "$work/damage-$weston_scale.txt" | wc -l) over $kMostDamaged)"
    done
    ;;

  WindowShowsOnlyWithItsFirstFrame)
    # The window stays hidden until there is a picture to put in it.
    need_display
    mkfifo "$work/go"
    (cd "$work" && exec "$probe" wait <"$work/go" >"$work/probe.out" 2>"$work/probe.err") &
    pid=$!
    started+=("$pid")
    exec 4>"$work/go"
    wait_line "$work/probe.out" started
    shown=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillmoss$' 2>/dev/null)
    [[ -z $shown ]] || fail "the window is on the screen before its first frame was drawn"
    echo go >&4
    exec 4>&-
    wait_window "$pid" probe
    expect_probe_picture
    "$close_window" "$window" || fail "close_window could not close $window"
    wait_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on closing its window"
    ;;

  ProbeInTheBackgroundEndsWithZeroWhenClosedOrAskedToQuit)
    # Hidden (as minimised, without a window manager) or without the focus, the kit waits for
    # the window to come back; closing it or a quit request (SIGTERM) ends the wait and the run.
    need_display
    focus_changed=1
    for background in hidden unfocused; do
      for ending in close quit; do
        start "probe-$background-$ending" "$work" "$probe"
        wait_window "$pid" probe
        if [[ $background == hidden ]]; then
          xdotool windowunmap --sync "$window"
        else
          "$x_state" focus "$window"
          "$x_state" focus root
        fi
        sleep 0.3 # the kit takes the window's change in and settles into its wait
        if [[ $ending == close ]]; then
          "$close_window" "$window" || fail "close_window could not close $window"
        else
          kill -TERM "$pid"
        fi
        wait_exit "$pid" probe
        ((status == 0)) ||
          fail "the $background probe ended with status $status on $ending: $(cat "$work/probe-$background-$ending.err")"
      done
    done
    ;;

  ProbeAtRestRunsNoFrameForThePointersMoves)
    # The pointer's moves are nothing the kit acts on: at rest, a hundred of them over the window
    # run no frame. The press after them runs the frame that shows it.
    need_display
    start probe "$work" "$probe" frames
    wait_window "$pid" probe
    probe_at_rest "$work/probe.out"
    rested=$frames
    for ((i = 0; i < 100; i++)); do
      xdotool mousemove --window "$window" $((100 + i * 5)) $((100 + i * 3))
    done
    sleep 1
    moved=$(last_frame "$work/probe.out")
    ((moved == rested)) || fail "100 moves of the pointer over the resting probe ran $((moved - rested)) frames"
    xdotool click 1
    wait_line "$work/probe.out" "click 1 595 397"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  ProbeEndsAtOnceOnAQuitSignalWhereverItLands)
    # SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT end the run with status 0 within
    # a second, whether they find the kit resting or running frames after a press, or anywhere
    # between; SIGQUIT leaves no core file. (The probe is given the default handling of SIGINT and
    # SIGQUIT, which a shell takes away from what it starts in the background.)
    need_display
    for signal in TERM INT HUP QUIT; do
      for moment in rest 0 0.005 0.01 0.02 0.05 0.1; do
        name=probe-$signal-$moment
        start "$name" "$work" env --default-signal=INT,QUIT "$probe" frames
        wait_window "$pid" "$name"
        if [[ $moment == rest ]]; then
          probe_at_rest "$work/$name.out"
        else
          xdotool mousemove --window "$window" 40 50 click 1
          sleep "$moment"
        fi
        kill "-$signal" "$pid"
        wait_exit_within "$pid" "$name" 1
        ((status == 0)) || fail "the probe ended with status $status on SIG$signal ($moment)"
      done
    done
    ;;

  ProbeKeepsTheQuitSignalsItWasStartedWithIgnored)
    # A quit signal ignored by whoever started the program (SIGINT and SIGQUIT in a background job
    # of a script, SIGHUP under nohup) stays ignored: the probe goes on, takes a press after it,
    # and ends as usual when its window is closed.
    need_display
    for signal in INT QUIT HUP TERM; do
      name=probe
      start "$name" "$work" env --ignore-signal="$signal" "$probe"
      wait_window "$pid" "$name"
      kill "-$signal" "$pid"
      presses=0
      click 1 100 120 1
      "$close_window" "$window" || fail "close_window could not close $window"
      wait_exit "$pid" "$name"
      ((status == 0)) || fail "the probe ended with status $status after an ignored SIG$signal"
    done
    ;;

  GameEndsAtOnceOnAQuitSignalWhileItsBoxShows)
    # Whatever keeps the game from starting, a quit signal while the box that says so shows ends
    # the box and the game at once, with the status of the failure: no process of the game left
    # running (limited_run names any and ends with 70) and no box left on the screen. On X the
    # box is SDL's own window; on a desktop without X, a dialog tool SDL starts (here a stand-in
    # for zenity that shows nothing and waits to be ended).
    need_display
    need_tools flock
    # (SDL may ask the tool for its version first.)
    mkdir "$work/bin"
    cat >"$work/bin/zenity" <<EOF
#!/bin/sh
if [ "\$1" = --version ]; then echo 3.44.0; exit 0; fi
echo \$\$ >"$work/zenity.pid"
exec sleep 600
EOF
    chmod +x "$work/bin/zenity"
    # An installed game, whose save folder goes under XDG_DATA_HOME: a copy of the program with
    # its data beside it.
    mkdir -p "$work/installed/bin" "$work/installed/share/quillmoss"
    cp "$game" "$work/installed/bin/quillmoss"
    ln -s "$img_dir" "$work/installed/share/quillmoss/img"
    echo "not a folder" >"$work/not-a-folder"
    # What keeps the game from starting, the signal, the desktop, the status.
    for run in "fifo TERM x11 1" "unreadable INT x11 1" "second HUP x11 255" "folder QUIT x11 1" \
      "second TERM wayland 255" "folder INT wayland 1" "folder HUP wayland 1"; do
      read -r trigger signal desktop want <<<"$run"
      name=box-$trigger-$signal-$desktop
      folder=$work/$name
      mkdir "$folder"
      ln -s "$img_dir" "$folder/img"
      program=$game
      options=("--default-signal=INT,QUIT")
      settings=()
      case $trigger in
        fifo) mkfifo "$folder/save.txt" ;;
        unreadable) mkdir "$folder/save.txt" ;;
        second)
          # Another copy holds the folder's lock.
          flock --no-fork "$folder" sleep 600 &
          started+=("$!")
          tries=$((kWaitSeconds * 10))
          while flock -n "$folder" true; do
            ((tries-- > 0)) || fail "flock did not take the folder's lock"
            sleep 0.1
          done
          ;;
        folder)
          program=$work/installed/bin/quillmoss
          settings+=("XDG_DATA_HOME=$work/not-a-folder")
          ;;
      esac
      if [[ $desktop == wayland ]]; then
        options+=(-u DISPLAY)
        settings+=(WAYLAND_DISPLAY=quillmoss-nowhere "PATH=$work/bin:$PATH")
      fi
      rm -f "$work/zenity.pid"
      start "$name" "$folder" "$limited_run" env "${options[@]}" "${settings[@]}" "$program"
      runner=$pid
      if [[ $desktop == x11 ]]; then
        wait_box "$runner" "$name"
      else
        tries=$((kWaitSeconds * 10))
        until [[ -s $work/zenity.pid ]]; do
          kill -0 "$runner" 2>/dev/null || fail "$name ended without a box: $(cat "$work/$name.err")"
          ((tries-- > 0)) || fail "$name started no dialog tool within ${kWaitSeconds}s"
          sleep 0.1
        done
      fi
      # limited_run's one child: env, which became the game.
      read -r game_pid <"/proc/$runner/task/$runner/children"
      kill "-$signal" "$game_pid"
      wait_exit_within "$runner" "$name" 1
      ((status == want)) ||
        fail "$name ended with status $status, not $want: $(tr '\n' '|' <"$work/$name.err")"
      tries=$((kWaitSeconds * 10))
      while "$x_state" box Quillmoss >/dev/null; do
        ((tries-- > 0)) || fail "the box of $name stayed on the screen"
        sleep 0.1
      done
    done
    ;;

  GameEndsWithinASecondOfAQuitSignalWhileTheDisplayHoldsItUp)
    # A call of SDL or Xlib that waits for the display for good cannot hold a quit signal back:
    # a window manager that never maps the new window (SDL waits for it to be mapped as the
    # first frame shows it), or a display that stopped answering (Xvfb stopped, as a stalled
    # link or a frozen server; the game waits for it to take the frames of the title's mosaic).
    own_display "$kSmallScreen"
    ln -s "$img_dir" "$work/img"
    for run in "held TERM" "held HUP" "frozen TERM" "frozen INT"; do
      read -r how signal <<<"$run"
      name=game-$how-$signal
      if [[ $how == held ]]; then
        start holder "$work" "$x_state" hold
        holder=$pid
        wait_line "$work/holder.out" holding
      fi
      start "$name" "$work" env --default-signal=INT,QUIT "$game"
      if [[ $how == held ]]; then
        tries=$((kWaitSeconds * 10))
        until grep -q '^held ' "$work/holder.out"; do
          kill -0 "$pid" 2>/dev/null || fail "$name ended before asking to be shown"
          ((tries-- > 0)) || fail "$name did not ask for its window to be shown"
          sleep 0.1
        done
      else
        wait_window "$pid" "$name"
        kill -STOP "$xvfb"
        # Stuck: the frames, sixty a second on the title, have stopped.
        tries=$((kWaitSeconds * 2))
        woken=$(wakeups "$pid")
        while sleep 0.5 && [[ $(wakeups "$pid") != "$woken" ]]; do
          woken=$(wakeups "$pid")
          ((tries-- > 0)) || fail "$name kept running its frames with the display stopped"
        done
      fi
      kill "-$signal" "$pid"
      wait_exit_within "$pid" "$name" 1
      ((status == 0)) || fail "$name ended with status $status on SIG$signal, not 0"
      if [[ $how == held ]]; then
        stop "$holder"
      else
        kill -CONT "$xvfb"
      fi
    done
    ;;

  GameWithAClosedOutputStillTellsThePlayerAndEndsWithOne)
    # Its standard error on a pipe whose reader has gone (a launcher that ended, a `| tee` that
    # did): the lines it writes there are lost, and the player is told all the same, in the box
    # at start-up or in the game's message while playing; the run ends with status 1.
    need_display
    frames=$tools/../windows/reference_frames
    "$frames" "$img_dir" "$work/frames" >/dev/null 2>"$work/frames.err" ||
      fail "reference_frames failed: $(cat "$work/frames.err")"
    for told in box message; do
      folder=$work/$told
      mkdir "$folder"
      ln -s "$img_dir" "$folder/img"
      if [[ $told == box ]]; then
        mkdir "$folder/save.txt"
      else
        mkdir "$folder/save.txt.tmp"
        printf '\x04\x02' >"$folder/save.txt"
      fi
      mkfifo "$work/gone-$told"
      exec {reader}<>"$work/gone-$told"
      exec {writer}>"$work/gone-$told"
      exec {reader}<&-
      # SIGPIPE at its default, whatever this script was given.
      (cd "$folder" && exec env --default-signal=PIPE "$game" >"$work/$told.out" 2>&"$writer") &
      pid=$!
      started+=("$pid")
      exec {writer}>&-
      if [[ $told == box ]]; then
        wait_box "$pid" "game-$told"
        dismiss_box enter "$pid" "game-$told"
      else
        wait_window "$pid" "game-$told"
        expect_game_pixels "$kContinueButton"
        xdotool mousemove --window "$window" 600 300 click 1
        expect_pixels "272 417 ffffff" # the question's yes box
        xdotool mousemove --window "$window" 300 420 click 1
        expect_frame "$work/frames/save-failure.rgb"
        xdotool mousemove --window "$window" 400 300 click 1
        wait_exit "$pid" "game-$told"
      fi
      ((status == 1)) || fail "the game ended with status $status after its $told, not 1"
    done
    ;;

  GameWhoseDisplayGoesAwayEndsWithTheStatusOfNoDisplay)
    # The display going away under a running program ends it with status 255, as no display at
    # start does (1 would say the save failed), and a line that says why: on X (the game moving,
    # the probe at rest) and on Wayland.
    want="quillmoss: lost the connection to the display"
    for run in "x11 game" "x11 probe" "wayland probe"; do
      read -r desktop program <<<"$run"
      name=$desktop-$program
      mkdir "$work/$name"
      ln -s "$img_dir" "$work/$name/img"
      if [[ $desktop == x11 ]]; then
        own_display "$kSmallScreen"
        if [[ $program == game ]]; then
          start "$name" "$work/$name" "$game"
          wait_window "$pid" "$name"
        else
          start "$name" "$work/$name" "$probe" frames
          wait_window "$pid" "$name"
          probe_at_rest "$work/$name.out"
        fi
        stop "$xvfb"
        xvfb=
      else
        need_tools weston
        own_display "$kRoomyScreen"
        mkdir -m 700 "$work/xdg"
        start_weston --no-input
        (cd "$work/$name" && exec env -u DISPLAY XDG_RUNTIME_DIR="$work/xdg" \
          WAYLAND_DISPLAY=quillmoss "$probe" frames >"$work/$name.out" 2>"$work/$name.err") &
        pid=$!
        started+=("$pid")
        expect_client_size 1600 1200
        expect_probe_picture
        probe_at_rest "$work/$name.out"
        stop "$weston"
        weston=
      fi
      wait_exit "$pid" "$name"
      ((status == 255)) || fail "$name ended with status $status when its display went, not 255"
      grep -qxF "$want" "$work/$name.err" ||
        fail "$name did not say '$want': $(tr '\n' '|' <"$work/$name.err")"
    done
    ;;

  UnfocusedProbeStandsStillAndShowsItsFrameWhenUncovered)
    need_display
    start probe "$work" "$probe"
    wait_window "$pid" probe
    expect_pixels "0 0 ${kQuadrants[0]}" "$((kWidth - 1)) $((kHeight - 1)) ${kQuadrants[3]}"
    focus_changed=1
    # Without the focus it stands still: a press is not taken.
    "$x_state" focus "$window"
    "$x_state" focus root
    xdotool mousemove --window "$window" 40 50 click 1
    expect_no_line "$work/probe.out" "click 1 40 50" 2
    # Uncovered while it waits, the window shows its last frame again.
    "$x_state" cover "$window"
    expect_pixels "0 0 ${kQuadrants[0]}" "$((kWidth - 1)) $((kHeight - 1)) ${kQuadrants[3]}"
    # Shown again without the focus, it still stands still.
    xdotool windowunmap --sync "$window"
    xdotool windowmap --sync "$window"
    expect_no_line "$work/probe.out" "click 1 40 50" 1
    # With the focus back it goes on, and takes the press made meanwhile.
    "$x_state" focus "$window"
    wait_line "$work/probe.out" "click 1 40 50"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  MovingProbeTakesPressesAndStandsStillOnceUnfocused)
    # Never at rest, the probe looks at the window system between two of its frames: a press
    # reaches it there, while the frames it runs change nothing and send nothing; and so does the
    # loss of the focus, after which it stands still and takes no press until it is back.
    need_display
    start probe "$work" "$probe" moving
    wait_window "$pid" probe
    expect_pixels "0 0 ${kQuadrants[0]}" "$((kWidth - 1)) $((kHeight - 1)) ${kQuadrants[3]}"
    focus_changed=1
    "$x_state" focus "$window"
    xdotool mousemove --window "$window" 40 50 click 1
    wait_line "$work/probe.out" "click 1 40 50"
    xdotool mousemove --window "$window" 60 70 click 3
    wait_line "$work/probe.out" "click 2 60 70"
    "$x_state" focus root
    # Long past the time SDL may hold a focus change back before it reports it.
    sleep 1
    xdotool mousemove --window "$window" 80 90 click 1
    expect_no_line "$work/probe.out" "click 1 80 90" 2
    "$x_state" focus "$window"
    wait_line "$work/probe.out" "click 1 80 90"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  MovingProbeSeesTheFocusGoAndComeBackWithNothingElse)
    # SDL's X11 driver holds a change of the focus back for a while before it reports it, and
    # between two frames the kit leaves SDL's pump out when only its frames' completions came: the
    # probe running its frames must still see the focus go, and stand still, and come back, and
    # go on, when nothing else comes from the window system (no press, no move of the pointer).
    need_display
    start probe "$work" "$probe" moving frames
    wait_window "$pid" probe
    focus_changed=1
    "$x_state" focus "$window"
    wait_line "$work/probe.out" "frame 30"
    "$x_state" focus root
    probe_at_rest "$work/probe.out"
    "$x_state" focus "$window"
    wait_line "$work/probe.out" "frame $((frames + 30))"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  ProbeTakesThePressThatGivesItTheFocus)
    # A desktop that focuses a window on a click hands the window the focus and the press
    # together; the press is the player's first move and must count.
    need_display
    start probe "$work" "$probe"
    wait_window "$pid" probe
    expect_pixels "0 0 ${kQuadrants[0]}" "$((kWidth - 1)) $((kHeight - 1)) ${kQuadrants[3]}"
    focus_changed=1
    "$x_state" focus root
    "$x_state" click "$window" 40 50
    wait_line "$work/probe.out" "click 1 40 50"
    "$x_state" focus root
    "$x_state" click "$window" 700 500
    wait_line "$work/probe.out" "click 1 700 500"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  ScreenSaverStartsWhileTheProbeSitsIdle)
    need_display
    saver_changed=1
    xset s 1 1
    start probe "$work" "$probe"
    wait_window "$pid" probe
    xset s reset
    wait_saver off
    wait_saver on
    xset s reset
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  GameWithoutASessionBusStartsNoProcess)
    # Without a session bus the D-Bus library would start one of its own (dbus-launch): here it
    # would, as a program that asks for the bus shows.
    need_display
    no_bus=(env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR)
    "$limited_run" --no-processes "${no_bus[@]}" dbus-send --session --print-reply \
      --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetId \
      >"$work/control.out" 2>"$work/control.err"
    control=$?
    ((control == 71)) ||
      fail "a D-Bus client without a bus started no process here (status $control), so this case proves nothing: $(cat "$work/control.err")"
    ln -s "$img_dir" "$work/img"
    (cd "$work" && exec "$limited_run" --no-processes "${no_bus[@]}" "$game" \
      >"$work/game.out" 2>"$work/game.err") &
    pid=$!
    started+=("$pid")
    tries=$((kWaitSeconds * 10))
    window=
    until [[ -n $window ]]; do
      window=$(xdotool search --all --onlyvisible --name '^Quillmoss$' 2>/dev/null | head -n 1)
      ((tries-- > 0)) || fail "the game showed no window: $(cat "$work/game.err")"
      kill -0 "$pid" 2>/dev/null || fail "the game ended before showing a window: $(cat "$work/game.err")"
      sleep 0.1
    done
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status: $(cat "$work/game.err")"
    ;;

  ProbeRunsWithoutTheLockWhereLockingFails)
    # A folder where no lock can be had (every flock fails with ENOLCK): the probe runs, and
    # says so once.
    need_display
    (cd "$work" && exec "$limited_run" --no-locks "$probe" >"$work/probe.out" 2>"$work/probe.err") &
    pid=$!
    started+=("$pid")
    tries=$((kWaitSeconds * 10))
    window=
    until [[ -n $window ]]; do
      window=$(xdotool search --all --onlyvisible --name '^Quillmoss$' 2>/dev/null | head -n 1)
      ((tries-- > 0)) || fail "the probe showed no window: $(cat "$work/probe.err")"
      kill -0 "$pid" 2>/dev/null || fail "the probe ended before showing a window: $(cat "$work/probe.err")"
      sleep 0.1
    done
    expect_pixels "0 0 ${kQuadrants[0]}"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    expect_one_line "$work/probe.err"
    grep -q lock "$work/probe.err" || fail "the probe did not say it runs without the lock: $(cat "$work/probe.err")"
    ;;

  ATapOfEscapeEndsTheRunAtRestAndWhileMoving)
    # Escape pressed and let go between two frames ends the run with status 0 as a held Escape
    # does: the probe at rest, the probe running its frames, and the game on its title.
    need_display
    ln -s "$img_dir" "$work/img"
    for run in rest moving game; do
      case $run in
        rest) start "$run" "$work" "$probe" frames ;;
        moving) start "$run" "$work" "$probe" moving frames ;;
        game) start "$run" "$work" "$game" ;;
      esac
      wait_window "$pid" "$run"
      xdotool mousemove --window "$window" $((kWidth / 2)) $((kHeight / 2))
      case $run in
        rest) probe_at_rest "$work/$run.out" ;;
        moving) wait_line "$work/$run.out" "frame 60" ;;
        game) expect_game_pixels "$kContinueButton" ;;
      esac
      tap_escape "$pid"
      wait_exit_within "$pid" "$run" 5
      ((status == 0)) || fail "the $run run ended with status $status on a tap of Escape"
    done
    ;;

  ProbeReadsNoComposeTable)
    # The probe takes no typed text, so it never reads the session's compose table: named as a
    # pipe nobody writes to, that file would hold its start up for good.
    need_display
    mkfifo "$work/compose"
    XCOMPOSEFILE=$work/compose start probe "$work" "$probe"
    wait_window "$pid" probe
    expect_probe_picture
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASSED: $case_name"
