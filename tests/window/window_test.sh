#!/usr/bin/env bash
# One case of the real-window tests, run by ctest:
#   window_test.sh CASE PROBE CLOSE_WINDOW GAME IMG_DIR [BUILD_DIR]
# (the Installed* cases install BUILD_DIR into a temporary prefix and run the game from there).
# Exit 0 when the case holds, 1 when it does not, 77 when it cannot run here (no display,
# no xdotool or import). Every wait is bounded, so a broken run fails instead of hanging.
set -uo pipefail

case_name=$1
probe=$2
close_window=$3
game=$4
img_dir=$5
build_dir=${6:-}

readonly kWidth=800
readonly kHeight=600
readonly kWaitSeconds=15

# The probe's tables (window_probe.cpp).
readonly kQuadrants=(c81e1e 1ec81e 1e1ec8 c8c81e)
readonly kBackgrounds=(203040 402030 304020 505050)
readonly kMarkSide=12
declare -A kMarks=([1]=ffffff [2]=ff8000 [4]=00ffff)

work=$(mktemp -d /tmp/quillmoss-window-XXXXXX)
started=()      # pids of the programs this case started
escape_down=0   # whether this case holds Escape down on the display
failed=0

cleanup() {
  if ((escape_down)); then xdotool keyup Escape 2>/dev/null; fi
  local pid tries
  for pid in "${started[@]}"; do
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
  echo "SKIPPED: $*"
  exit 77
}

need_display() {
  [[ -n ${DISPLAY:-} ]] || skip "DISPLAY is not set; test.sh runs these tests on its own Xvfb"
  command -v xdotool >/dev/null || skip "xdotool is not installed"
  command -v import >/dev/null || skip "import (imagemagick) is not installed"
  xdotool getmouselocation >/dev/null 2>&1 || skip "cannot reach the display $DISPLAY"
}

# start NAME FOLDER PROGRAM: runs PROGRAM in FOLDER, its output in $work/NAME.out and .err;
# sets `pid`.
start() {
  local name=$1 folder=$2 program=$3
  (cd "$folder" && exec "$program" >"$work/$name.out" 2>"$work/$name.err") &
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
  import -silent -window "$window" -depth 8 "rgb:$file" 2>"$work/import.err" ||
    fail "import could not capture the window: $(cat "$work/import.err")"
  local size
  size=$(stat -c %s "$file")
  ((size == kWidth * kHeight * 3)) || fail "the screenshot holds $size bytes, not ${kWidth}x${kHeight} RGB"
}

# pixel FILE X Y: the colour at (X, Y) as six lower-case hex digits.
pixel() {
  od -An -tx1 -v -j $((($3 * kWidth + $2) * 3)) -N3 "$1" | tr -d ' \n'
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

# expect_one_line FILE: FILE holds exactly one non-empty line.
expect_one_line() {
  local file=$1 lines
  lines=$(wc -l <"$file")
  [[ $lines == 1 && -n $(head -n 1 "$file") ]] ||
    fail "expected one line of reason in $file, got $lines: $(cat "$file")"
}

# click XBUTTON X Y KITBUTTON: presses the X button at the client point (X, Y), then checks the
# probe's report and its picture after this many presses.
presses=0
click() {
  local xbutton=$1 x=$2 y=$3 kit_button=$4
  xdotool mousemove --window "$window" "$x" "$y" click "$xbutton"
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
  expect_pixels "${points[@]}"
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

for program in "$probe" "$close_window" "$game"; do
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
    wait_exit "$pid" second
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

  GameShowsTheTitleWritesTheSaveAndEndsOnEscape)
    need_display
    ln -s "$img_dir" "$work/img"
    start game "$work" "$game"
    wait_window "$pid" game
    tries=$((kWaitSeconds * 10))
    until [[ $(od -An -tx1 "$work/save.txt" 2>/dev/null | tr -d ' \n') == 0301 ]]; do
      ((tries-- > 0)) || fail "save.txt does not hold 03 01: $(od -An -tx1 "$work/save.txt" 2>&1)"
      sleep 0.1
    done
    # The title shows its logo and buttons, and even without images its mosaic colours some
    # cells in the second half of each 320-frame cycle: some pixel is soon not black.
    tries=$((2 * kWaitSeconds * 5))
    until screenshot "$work/title.rgb" && [[ -n $(tr -d '\0' <"$work/title.rgb" | head -c 1) ]]; do
      ((tries-- > 0)) || fail "the title screen stays all black"
      sleep 0.2
    done
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    [[ $(od -An -tx1 "$work/save.txt" | tr -d ' \n') == 0301 ]] ||
      fail "save.txt changed on the way out: $(od -An -tx1 "$work/save.txt")"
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
    # display, shows the folder is made before anything is shown.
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
    wait_exit "$pid" again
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

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASSED: $case_name"
