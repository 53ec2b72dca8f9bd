#!/usr/bin/env bash
# One case of the Windows program's real-window tests, run by ctest under Wine on an X display:
#   window_test.sh CASE WINE_RUN GAME_ZIP PROBE_EXE REFERENCE_FRAMES IMG_DIR
# WINE_RUN runs a Windows program in the session's Wine prefix; GAME_ZIP is the zip a player
# unpacks; REFERENCE_FRAMES is the Linux build's renderer of the frames the window must show. Exit 0 when the case holds, 1 when it
# does not (or Wine cannot run the program), 77 when there is no display to run on. Every wait
# is bounded, so a broken run fails instead of hanging.
set -uo pipefail

case_name=$1
wine_run=$(readlink -f "$2")
game_zip=$(readlink -f "$3")
probe=$(readlink -f "$4")
reference_frames=$(readlink -f "$5")
img_dir=$(readlink -f "$6")

readonly kWidth=800
readonly kHeight=600
# The client area the window must have: the game's size, or twice it on a 200 % desktop.
client_width=$kWidth
client_height=$kHeight
readonly kWaitSeconds=30
# A frame that must show is looked for on new screenshots for this long: the title's bars are
# black (and the frame the Linux one) for 160 of every 320 frames, about 2.7 s of every 5.3 s.
readonly kFrameWaitSeconds=20

work=$(mktemp -d /tmp/quillmoss-wine-window-XXXXXX)
started=()      # pids of the programs this case started
locked=()       # folders this case made take no new file
escape_down=0   # whether this case holds Escape down on the display
failed=0

cleanup() {
  if ((escape_down)); then xdotool keyup Escape 2>/dev/null; fi
  local pid tries folder
  for pid in "${started[@]}"; do
    kill -0 "$pid" 2>/dev/null || continue
    kill "$pid" 2>/dev/null
    tries=20
    while kill -0 "$pid" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for folder in "${locked[@]}"; do
    chattr -i "$folder" 2>/dev/null
    chmod u+w "$folder"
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

[[ -n ${DISPLAY:-} ]] || { echo "SKIPPED: DISPLAY is not set; test.sh runs these tests on its own Xvfb"; exit 77; }
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
xdotool getmouselocation >/dev/null 2>&1 || fail "cannot reach the display $DISPLAY"
for program in "$game_zip" "$probe"; do
  [[ -f $program ]] || fail "no program $program; build the windows preset first"
done

# start NAME FOLDER PROGRAM: runs the Windows PROGRAM under Wine in FOLDER, its output in
# $work/NAME.out and .err; sets `pid`.
start() {
  local name=$1 folder=$2 program=$3
  shift 3
  (cd "$folder" && exec "$wine_run" "$program" "$@" >"$work/$name.out" 2>"$work/$name.err") &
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
    kill "$pid"
    fail "$name did not end within $3s"
  fi
  wait "$pid"
  status=$?
}

# wait_window PID NAME: waits for the program's visible window captioned Quillmoss; sets
# `window` and where its client area lies in it (`left`, `top`): Wine draws the caption and
# borders itself, the same width on the left, right and bottom.
wait_window() {
  local pid=$1 name=$2 tries=$((kWaitSeconds * 10))
  window=
  while ((tries-- > 0)); do
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillmoss$' 2>/dev/null |
      head -n 1)
    [[ -n $window ]] && break
    kill -0 "$pid" 2>/dev/null ||
      fail "$name ended before showing a window (Wine could not run it?): $(cat "$work/$name.err")"
    sleep 0.1
  done
  [[ -n $window ]] || fail "$name showed no window within ${kWaitSeconds}s"
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  left=$(((WIDTH - client_width) / 2))
  top=$((HEIGHT - client_height - left))
  ((left >= 0 && top >= 0)) || fail "the window is ${WIDTH}x${HEIGHT}, too small for an ${client_width}x${client_height} client area"
}

# screenshot FILE: the window's client area as raw 8-bit RGB, row by row.
screenshot() {
  import -silent -window "$window" -crop "${client_width}x${client_height}+${left}+${top}" +repage -depth 8 \
    "rgb:$1" 2>"$work/import.err" || fail "import could not capture the window: $(cat "$work/import.err")"
}

# pixel FILE X Y: the colour at (X, Y) of a screenshot as six lower-case hex digits.
pixel() {
  od -An -tx1 -v -j $((($3 * client_width + $2) * 3)) -N3 "$1" | tr -d ' \n'
}

# expect_pixels "X Y RRGGBB" ...: the client area shows these colours at these points, on a
# screenshot taken before the wait for a frame runs out.
expect_pixels() {
  local shot="$work/shot.rgb" deadline=$((SECONDS + kFrameWaitSeconds)) wrong point x y colour got
  while ((SECONDS < deadline)); do
    screenshot "$shot"
    wrong=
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

# client_press X Y BUTTON: presses the X button at the client point (X, Y).
client_press() {
  xdotool mousemove --window "$window" $((left + $1)) $((top + $2)) click "$3"
}

# wait_probe_picture FILE WHAT: screenshots into FILE until the window shows the probe's picture
# (its red top-left and yellow bottom-right corners), or fails saying WHAT shows instead.
wait_probe_picture() {
  local file=$1 tries
  for ((tries = kFrameWaitSeconds * 5; tries > 0; tries--)); do
    screenshot "$file"
    [[ $(pixel "$file" 0 0) == c81e1e &&
      $(pixel "$file" $((kWidth - 1)) $((kHeight - 1))) == c8c81e ]] && return
    sleep 0.2
  done
  fail "$2 shows $(pixel "$file" 0 0) at (0, 0), not the probe's picture"
}

# wait_for_frame NAME REFERENCE...: waits until the client area equals one of the reference
# frames, pixel for pixel; sets `matched` to it.
wait_for_frame() {
  local name=$1 shot="$work/shot.rgb" deadline=$((SECONDS + kFrameWaitSeconds)) reference
  shift
  while ((SECONDS < deadline)); do
    screenshot "$shot"
    for reference in "$@"; do
      if cmp -s "$shot" "$reference"; then
        matched=$reference
        return
      fi
    done
    sleep 0.1
  done
  convert -size "${kWidth}x${kHeight}" -depth 8 "rgb:$shot" "$work/$name-seen.png" 2>/dev/null
  local differing
  differing=$(cmp -l "$shot" "$1" 2>/dev/null | wc -l)
  fail "the window never showed the $name frame of the Linux build within ${kFrameWaitSeconds}s" \
    "(last screenshot $work/$name-seen.png; $differing bytes differ from $1)"
}

# wakeups PID SECONDS: how many times the program's main thread went to sleep and woke in the
# next SECONDS (its voluntary context switches): about 60 a second while it runs its frames,
# none while it stands still waiting for the system.
wakeups() {
  local file=/proc/$1/task/$1/status before after
  before=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$file" 2>/dev/null)
  sleep "$2"
  after=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$file" 2>/dev/null)
  [[ -n $before && -n $after ]] || fail "cannot read $file"
  echo $((after - before))
}

# wait_wakeups PID WHAT LEAST MOST: waits (bounded) for a second in which the program's main
# thread wakes between LEAST and MOST times; WHAT says what it is doing, for the failure.
wait_wakeups() {
  local tries=$kWaitSeconds count
  while ((tries-- > 0)); do
    count=$(wakeups "$1" 1)
    ((count >= $3 && count <= $4)) && return
  done
  fail "the probe $2 woke $count times in its last second, not $3 to $4"
}

# save_bytes [FILE]: the save (save.txt of the game's folder unless FILE) in hex.
save_bytes() {
  od -An -tx1 "${1:-$work/game/save.txt}" 2>/dev/null | tr -d ' \n'
}

# expect_save FILE BYTES: FILE holds BYTES (hex).
expect_save() {
  [[ $(save_bytes "$1") == "$2" ]] || fail "$1 holds '$(save_bytes "$1")', not $2"
}

# render_reference_frames: the frames the Linux build shows, in $work/linux.
render_reference_frames() {
  "$reference_frames" "$img_dir" "$work/linux" >"$work/reference.log" 2>&1 ||
    fail "the Linux build could not render the reference frames: $(cat "$work/reference.log")"
}

# unpack_game FOLDER: the zip unpacked as a player has it, into FOLDER (made).
unpack_game() {
  mkdir -p "$1"
  (cd "$1" && cmake -E env LC_ALL=C.UTF-8 cmake -E tar xf "$game_zip") ||
    fail "cannot unpack $game_zip into $1"
}

# lock_folder FOLDER: FOLDER takes no new file from now on, its files keep their permissions:
# its write permission goes, or for root (whom that does not stop) it is made immutable. Exits
# 77 when neither can be had here.
lock_folder() {
  locked+=("$1")
  chmod a-w "$1"
  touch "$1/.probe" 2>/dev/null || return 0
  rm -f "$1/.probe"
  chattr +i "$1" 2>/dev/null && ! touch "$1/.probe" 2>/dev/null && return 0
  echo "SKIPPED: cannot make a folder that takes no new file here (root without the immutable attribute)"
  exit 77
}

# local_app_data: the Unix path of the Wine session's %LOCALAPPDATA%.
local_app_data() {
  local windows
  windows=$("$wine_run" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
  [[ $windows == ?:\\* ]] || fail "Wine names no local application data folder: '$windows'"
  "$wine_run" winepath -u "$windows" 2>/dev/null | tr -d '\r' | sed 's:/*$::'
}

# press_escape_until_exit PID NAME: holds Escape (the pointer inside the window gives it the
# keyboard on a display without a window manager) until the program ends; sets `status`.
press_escape_until_exit() {
  xdotool mousemove --window "$window" $((left + kWidth / 2)) $((top + kHeight / 2))
  xdotool keydown Escape
  escape_down=1
  wait_exit "$1" "$2"
  xdotool keyup Escape
  escape_down=0
}

# tap_escape PID: one tap of Escape, its press and its release sent at once (as a remote desktop
# or an on-screen keyboard sends them) while the program is stopped, so that both reach it
# together between two of its frames. The pointer must be inside the window already, to give it
# the keyboard.
tap_escape() {
  kill -STOP "$1"
  xdotool key --delay 0 Escape
  xdotool getmouselocation >/dev/null # a round trip: the server has sent both on by now
  kill -CONT "$1"
}

# wait_line FILE LINE: waits until FILE holds LINE as a whole line (Windows ends lines in CRLF).
wait_line() {
  local file=$1 line=$2 tries=$((kWaitSeconds * 10))
  while ((tries-- > 0)); do
    tr -d '\r' <"$file" | grep -qxF -- "$line" && return
    sleep 0.1
  done
  fail "no line '$line' in $file; it holds: $(tr '\r\n' ' |' <"$file")"
}

# ---- Telling the player ----------------------------------------------------------------------

# The middle of a message box's OK button, as Wine lays the box out: centred, this far above the
# bottom edge of the box (whose caption and frame Wine draws itself).
readonly kBoxButtonAbove=26
# How long a box or the game's message must stay before the player acts.
readonly kStaySeconds=2

# wait_box PID NAME: waits for the program's message box, a window of its own captioned
# Quillmoss; sets `box`.
wait_box() {
  local pid=$1 name=$2 tries=$((kWaitSeconds * 10))
  box=
  while ((tries-- > 0)); do
    box=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillmoss$' 2>/dev/null |
      head -n 1)
    [[ -n $box ]] && return
    kill -0 "$pid" 2>/dev/null || fail "$name ended without a message box: $(cat "$work/$name.err")"
    sleep 0.1
  done
  fail "$name showed no message box within ${kWaitSeconds}s"
}

# dismiss_box HOW PID NAME: the box is the program's one window, no larger than a box, and it
# stays, the program waiting, until the player answers it: then Return (once the box has the
# keyboard focus; HOW enter) or a click on its button (HOW click) takes it away, and the program
# ends; sets `status`.
dismiss_box() {
  local how=$1 pid=$2 name=$3 WIDTH HEIGHT shown
  eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(WIDTH|HEIGHT)=')"
  ((WIDTH < kWidth && HEIGHT < kHeight)) || fail "the box is ${WIDTH}x${HEIGHT}: the game's window?"
  sleep "$kStaySeconds"
  shown=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillmoss$' 2>/dev/null)
  [[ $shown == "$box" ]] || fail "the program shows '$shown', not its box $box alone"
  kill -0 "$pid" 2>/dev/null || fail "$name ended while its message box showed"
  if [[ $how == enter ]]; then
    xdotool windowfocus --sync "$box" || fail "xdotool could not focus the message box"
    xdotool key Return
  else
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - kBoxButtonAbove)) click 1
  fi
  wait_exit "$pid" "$name"
}

# files_under FOLDER: every file and folder under FOLDER with its size and change time, but for
# the file the kit locks against a second copy (quillmoss.lock, made by the first run and kept)
# and the folder itself, whose change time the lock file's coming moves.
files_under() {
  (cd "$1" && find . -mindepth 1 ! -name quillmoss.lock -printf '%p %s %C@\n' | LC_ALL=C sort)
}

# expect_files FOLDER BEFORE: FOLDER holds what files_under said it did.
expect_files() {
  local now
  now=$(files_under "$1")
  [[ $now == "$2" ]] || fail "the game changed its folder: $(diff <(echo "$2") <(echo "$now") | grep '^[<>]')"
}

# expect_program PID NAME: PID is the Windows program NAME itself (the commands in between exec
# it), whose main thread's wakeups can be counted.
expect_program() {
  grep -q "$2" "/proc/$1/cmdline" 2>/dev/null ||
    fail "process $1 is not $2: $(tr '\0' ' ' <"/proc/$1/cmdline")"
}

# ---- A 200 % desktop ----------------------------------------------------------------------

# on_a_200_percent_desktop CASE ARG...: runs this script's CASE, with this case's arguments and
# then ARG..., on a 200 % desktop of its own: a display that holds 1600x1200 and a Wine session
# that starts at 192 dpi (the monitors' density is read once, when the session's desktop
# starts). Fails with what CASE said when it fails.
on_a_200_percent_desktop() {
  local inner=$1 display_file="$work/display-$1" tries
  shift
  command -v Xvfb >/dev/null || fail "Xvfb is not installed"
  Xvfb -displayfd 3 -noreset -screen 0 1920x1440x24 -nolisten tcp 3>"$display_file" \
    2>"$work/xvfb-$inner.err" &
  started+=("$!")
  for ((tries = kWaitSeconds * 10; tries > 0; tries--)); do
    [[ -s $display_file ]] && break
    sleep 0.1
  done
  [[ -s $display_file ]] || fail "Xvfb did not start: $(cat "$work/xvfb-$inner.err")"
  DISPLAY=":$(tr -d '[:space:]' <"$display_file")" \
    "$(dirname "$(readlink -f "$0")")/wine-session.sh" --dpi 192 bash "$0" "$inner" \
    "$wine_run" "$game_zip" "$probe" "$reference_frames" "$img_dir" "$@" \
    >"$work/$inner.log" 2>&1 || fail "at 2x: $(grep -v '^wine-session' "$work/$inner.log")"
}

# wait_doubled NAME FRAME...: on a 200 % desktop (client_width and client_height twice the
# game's), waits until the window shows one of the 1x FRAMEs with every pixel a 2x2 block of its
# colour: sharp, neither stretched by the system nor smoothed; sets `matched` to it.
wait_doubled() {
  local name=$1 shot="$work/two.rgb" half="$work/half.rgb" frame
  local scaled_frame deadline=$((SECONDS + kFrameWaitSeconds))
  scaled_frame=$(dirname "$reference_frames")/../window/scaled_frame
  shift
  while ((SECONDS < deadline)); do
    screenshot "$shot"
    if "$scaled_frame" "$shot" "$kWidth" "$kHeight" 2 "$half" 2>"$work/blocks.err"; then
      for frame in "$@"; do
        if cmp -s "$half" "$frame"; then
          matched=$frame
          return
        fi
      done
    fi
    sleep 0.2
  done
  # Either the last screenshot was not in blocks (the system enlarged the window itself, or
  # smoothed it), or its blocks were another picture.
  local seen
  seen=$(cat "$work/blocks.err")
  [[ -n $seen ]] ||
    seen="$(cmp -l "$half" "$1" 2>/dev/null | wc -l) bytes of every second pixel differ from $1"
  fail "the enlarged window never showed the $name frame in 2x2 blocks within" \
    "${kFrameWaitSeconds}s: $seen"
}

case $case_name in
  GameWithAnUnreadableSaveTellsThePlayerInABoxAndEndsWithOne)
    # A folder where save.txt should be: the game cannot read it, and must not replace it. Its
    # window never shows; the box says why until Return or a click on its button.
    for how in enter click; do
      unpack_game "$work/$how"
      game=$work/$how/Quillmoss
      mkdir "$game/save.txt"
      before=$(files_under "$game")
      start "game-$how" "$game" "$game/quillmoss.exe"
      wait_box "$pid" "game-$how"
      dismiss_box "$how" "$pid" "game-$how"
      ((status == 1)) || fail "the game ended with status $status after $how, not 1"
      said=$(tr -d '\r' <"$work/game-$how.err")
      [[ $said == "quillmoss: cannot read "*'\save.txt: '* && $said != *$'\n'* ]] ||
        fail "said '$said', not one line that it cannot read save.txt"
      expect_files "$game" "$before"
    done
    ;;

  GameWhoseSaveCannotBeWrittenShowsItsMessageUntilThePlayerEndsIt)
    # Yes to the erase question while a folder stands where the new save would be written: the
    # Linux build's frame of the game's message stays alone in the window, at rest, while other
    # buttons are pressed, until a left click, Escape or closing the window ends the run with
    # status 1; nothing is written.
    render_reference_frames
    for ending in click escape close; do
      unpack_game "$work/$ending"
      game=$work/$ending/Quillmoss
      printf '\x04\x02' >"$game/save.txt"
      mkdir "$game/save.txt.tmp"
      name=game-$ending
      start "$name" "$game" "$game/quillmoss.exe"
      wait_window "$pid" "$name"
      expect_program "$pid" quillmoss
      client_press 600 300 1
      expect_pixels "272 417 ffffff" # the question's yes box
      client_press 300 420 1
      wait_for_frame save-failure "$work/linux/save-failure.rgb"
      before=$(files_under "$game")
      client_press 400 300 3
      client_press 20 20 2
      wait_wakeups "$pid" "showing the message" 0 1
      still=$(wakeups "$pid" "$kStaySeconds")
      ((still <= 2)) || fail "the game woke $still times in ${kStaySeconds} s showing its message"
      kill -0 "$pid" 2>/dev/null || fail "the game ended while its message showed"
      screenshot "$work/stayed.rgb"
      cmp -s "$work/stayed.rgb" "$work/linux/save-failure.rgb" ||
        fail "the message did not stay ($work/stayed.rgb)"
      case $ending in
        click)
          client_press 400 300 1
          wait_exit "$pid" "$name"
          ;;
        escape) press_escape_until_exit "$pid" "$name" ;;
        close)
          # Alt+F4 closes the window as the system menu's Close does.
          xdotool mousemove --window "$window" $((left + 10)) $((top + 10))
          xdotool key alt+F4
          wait_exit "$pid" "$name"
          ;;
      esac
      ((status == 1)) || fail "the game ended with status $status on $ending, not 1"
      said=$(tr -d '\r' <"$work/$name.err")
      [[ $said == "quillmoss: cannot write "*'\save.txt' ]] ||
        fail "said '$said', not one line that it cannot write save.txt"
      expect_files "$game" "$before"
      expect_save "$game/save.txt" 0402
    done
    ;;

  GameShowsTheLinuxFramesPlaysAndEndsOnEscape)
    "$reference_frames" "$img_dir" "$work/linux" >"$work/reference.log" 2>&1 ||
      fail "the Linux build could not render the reference frames: $(cat "$work/reference.log")"
    # The game as a player has it: the zip unpacked, started in its own folder.
    (cd "$work" && cmake -E env LC_ALL=C.UTF-8 cmake -E tar xf "$game_zip") ||
      fail "cannot unpack $game_zip"
    mv "$work/Quillmoss" "$work/game"
    for file in quillmoss.exe unifont_jp.hex README.txt licences/unifont.txt \
      licences/mingw-w64-runtime.txt licences/gcc-runtime.txt; do
      [[ -s $work/game/$file ]] || fail "the zip holds no $file"
    done
    diff -r "$img_dir" "$work/game/img" >/dev/null || fail "the zip's img/ is not the game's img/"
    start game "$work/game" "$work/game/quillmoss.exe"
    wait_window "$pid" game
    # The window shows with the first frame, once start-up has written the save.
    [[ $(save_bytes) == 0301 ]] || fail "save.txt does not hold 03 01 at the title: $(save_bytes)"

    wait_for_frame title "$work/linux/title.rgb"
    # The erase question, in the font that travels with the program; "no" closes it.
    client_press 600 300 1
    wait_for_frame question "$work/linux/question.rgb"
    client_press 470 418 1
    wait_for_frame title "$work/linux/title.rgb"

    # Continue: the first stage, a 3x3 board scrambled around one of its tiles.
    client_press 100 300 1
    wait_for_frame play "$work"/linux/play-*.rgb
    centre=$(basename "$matched" .rgb)
    IFS=- read -r _ column row <<<"$centre"
    echo "the first stage is scrambled around tile ($column, $row)"
    # A click on that tile turns its block back: the board is cleared.
    client_press $((30 + column * 180 + 90)) $((30 + row * 180 + 90)) 1
    wait_for_frame cleared "$work/linux/cleared.rgb"

    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    [[ $(save_bytes) == 0301 ]] || fail "save.txt does not hold 03 01 at the end: $(save_bytes)"
    [[ ! -e $work/game/save.txt.tmp ]] || fail "a draft of the save was left behind"
    ;;

  GamePlaysFromTheKeys)
    # The keyboard alone, on the game as a player unpacks it: the first key shows the cursor on
    # continue, the erase question is answered yes (save.txt goes from 04 04 to 03 01), and
    # continue starts the first stage with the cursor on the board's centre tile. The cursor's
    # frame is two rings, white outside and black inside. The continue button (480×180 pixels at
    # 0.45 about (250, 410)) covers 142..357 × 369..450, so its rings lie at 140 and 141, 358
    # and 359 across, 367 and 368 down; the no box is 443..505 × 405..430, with its own white
    # outline at 443 and the cursor's rings at 441 and 442; the centre tile of the 3×3 board
    # covers 210..389 both ways, its rings at 210 and 211 inside it.
    (cd "$work" && cmake -E env LC_ALL=C.UTF-8 cmake -E tar xf "$game_zip") ||
      fail "cannot unpack $game_zip"
    mv "$work/Quillmoss" "$work/game"
    printf '\x04\x04' >"$work/game/save.txt"
    start game "$work/game" "$work/game/quillmoss.exe"
    wait_window "$pid" game
    # The pointer in the window gives it the keyboard (there is no window manager); it presses
    # nothing.
    xdotool mousemove --window "$window" $((left + 700)) $((top + 50))
    xdotool key Tab
    expect_pixels "140 410 ffffff" "141 410 000000" "359 410 ffffff" "358 410 000000" \
      "250 367 ffffff" "250 368 000000"
    # New story, and the question opens with the cursor on no.
    xdotool key Right Return
    expect_pixels "441 417 ffffff" "442 417 000000" "443 417 ffffff" "506 417 ffffff"
    xdotool key Left space
    for ((tries = kWaitSeconds * 10; tries > 0; tries--)); do
      [[ $(save_bytes) == 0301 ]] && break
      sleep 0.1
    done
    [[ $(save_bytes) == 0301 ]] || fail "yes did not erase the save: $(save_bytes)"
    xdotool key Return
    expect_pixels "210 300 ffffff" "211 300 000000" "389 300 ffffff" "388 300 000000" \
      "300 210 ffffff" "300 389 ffffff"
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    ;;

  ProbeReportsEachPressOnce)
    start probe "$work" "$probe"
    wait_window "$pid" probe
    # X buttons 1, 3 and 2 are left, right and middle: the kit's 1, 2 and 4.
    client_press 100 120 1
    wait_line "$work/probe.out" "click 1 100 120"
    client_press 300 200 3
    wait_line "$work/probe.out" "click 2 300 200"
    client_press 0 0 2
    wait_line "$work/probe.out" "click 4 0 0"
    client_press $((kWidth - 1)) $((kHeight - 1)) 1
    wait_line "$work/probe.out" "click 1 $((kWidth - 1)) $((kHeight - 1))"
    expected=("click 1 100 120" "click 2 300 200" "click 4 0 0"
      "click 1 $((kWidth - 1)) $((kHeight - 1))")
    [[ $(tr -d '\r' <"$work/probe.out") == "$(printf '%s\n' "${expected[@]}")" ]] ||
      fail "the probe reported: $(tr '\r\n' ' |' <"$work/probe.out")"
    screenshot "$work/shot.rgb"
    # The fourth press's background and its white mark in the bottom-right corner.
    [[ $(pixel "$work/shot.rgb" 0 0) == 203040 ]] ||
      fail "the window shows $(pixel "$work/shot.rgb" 0 0) at (0, 0), not 203040"
    [[ $(pixel "$work/shot.rgb" $((kWidth - 1)) $((kHeight - 1))) == ffffff ]] ||
      fail "the window shows no mark at the last press"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  ATapOfEscapeEndsTheProbeAtRestAndWhileMoving)
    # Escape pressed and let go between two frames ends the run with status 0 as a held Escape
    # does, whether the probe is at rest or running its frames.
    for run in rest moving; do
      if [[ $run == rest ]]; then start "$run" "$work" "$probe"; else start "$run" "$work" "$probe" moving; fi
      wait_window "$pid" "$run"
      expect_program "$pid" window_probe
      xdotool mousemove --window "$window" $((left + kWidth / 2)) $((top + kHeight / 2))
      wait_probe_picture "$work/shot.rgb" "the $run probe"
      if [[ $run == rest ]]; then
        wait_wakeups "$pid" "at rest" 0 1
      else
        wait_wakeups "$pid" "running its frames" 20 1000
      fi
      tap_escape "$pid"
      wait_exit_within "$pid" "$run" 5
      ((status == 0)) || fail "the $run probe ended with status $status on a tap of Escape"
    done
    ;;

  SecondCopyIsRefusedAndClosingEndsWithZero)
    start first "$work" "$probe"
    first=$pid
    wait_window "$first" first
    start second "$work" "$probe"
    # It says so in a box, started from the Start menu as from a command prompt (where a second
    # start seemed to do nothing at all); a click on its button ends it.
    wait_box "$pid" second
    dismiss_box click "$pid" second
    ((status == 255)) || fail "the second copy ended with status $status, not 255 (-1)"
    lines=$(tr -d '\r' <"$work/second.err" | grep -c .)
    ((lines == 1)) || fail "expected one line of reason from the second copy: $(cat "$work/second.err")"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended with the second"
    screenshot "$work/shot.rgb"
    [[ $(pixel "$work/shot.rgb" 0 0) == c81e1e ]] || fail "the first copy no longer draws"
    # Alt+F4 closes the window as the system menu's Close does.
    xdotool mousemove --window "$window" $((left + 10)) $((top + 10))
    xdotool key alt+F4
    wait_exit "$first" first
    ((status == 0)) || fail "the first copy ended with status $status on closing its window"
    # Once the first has ended, the folder is free again.
    start third "$work" "$probe"
    wait_window "$pid" third
    xdotool mousemove --window "$window" $((left + 10)) $((top + 10))
    xdotool key alt+F4
    wait_exit "$pid" third
    ((status == 0)) || fail "a copy started after the first ended with status $status"
    ;;

  ProbeIsDoubledOnA200PercentDesktop)
    # The 1x picture, on the suite's display at the system's usual density.
    start reference "$work" "$probe"
    wait_window "$pid" reference
    # The window may show before its first picture is painted.
    wait_probe_picture "$work/one.rgb" "the probe's first window"
    xdotool mousemove --window "$window" $((left + 10)) $((top + 10))
    xdotool key alt+F4
    wait_exit "$pid" reference
    ((status == 0)) || fail "the probe ended with status $status on closing its window"
    on_a_200_percent_desktop DoubledProbeOnItsOwnDisplay "$work/one.rgb"
    ;;

  DoubledProbeOnItsOwnDisplay)
    # Run by the case above on its own desktop; the 1x picture is argument 7.
    client_width=$((2 * kWidth))
    client_height=$((2 * kHeight))
    start probe "$work" "$probe"
    wait_window "$pid" probe
    # Once its picture is painted (the window may show before).
    wait_doubled "probe's first" "$7"
    # A press anywhere in a game pixel's 2x2 block is that pixel: (201, 241) is the bottom-right
    # of (100, 120)'s block, (600, 400) the top-left of (300, 200)'s.
    client_press 201 241 1
    wait_line "$work/probe.out" "click 1 100 120"
    client_press 600 400 3
    wait_line "$work/probe.out" "click 2 300 200"
    [[ $(tr -d '\r' <"$work/probe.out") == "$(printf '%s\n' "click 1 100 120" "click 2 300 200")" ]] ||
      fail "the probe reported: $(tr '\r\n' ' |' <"$work/probe.out")"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  GameIsDoubledOnA200PercentDesktop)
    # The game as a player unpacks it, on a 200 % desktop: what the probe shows holds for the
    # program the player starts.
    on_a_200_percent_desktop DoubledGameOnItsOwnDisplay
    ;;

  DoubledGameOnItsOwnDisplay)
    # Run by the case above on its own desktop: the Linux build's title with every pixel a 2x2
    # block. A left press on the title continues left of x 400 and asks whether to erase the
    # save from 400 on: one at (799, 601), the bottom-right of game pixel (399, 300)'s block,
    # continues to the first stage, scrambled around any of its tiles.
    client_width=$((2 * kWidth))
    client_height=$((2 * kHeight))
    render_reference_frames
    unpack_game "$work/game"
    game=$work/game/Quillmoss
    start game "$game" "$game/quillmoss.exe"
    wait_window "$pid" game
    wait_doubled title "$work/linux/title.rgb"
    client_press 799 601 1
    wait_doubled "first stage's" "$work"/linux/play-*.rgb
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape: $(cat "$work/game.err")"
    ;;

  UnfocusedProbeStandsStillAndShowsItsFrameWhenUncovered)
    x_state=$(dirname "$reference_frames")/../window/x_state
    # A probe that never comes to rest, so that it runs its frames whenever it is in front.
    start probe "$work" "$probe" moving
    wait_window "$pid" probe
    # The Windows process Wine runs the probe in (the commands in between exec it).
    grep -q window_probe "/proc/$pid/cmdline" 2>/dev/null ||
      fail "process $pid is not the probe: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
    # With the pointer in it (the display's focus follows the pointer) the window is active.
    xdotool mousemove --window "$window" $((left + 20)) $((top + 20))
    wait_wakeups "$pid" "in front" 20 1000
    # The keyboard focus elsewhere: inactive, it stands still (once the system has told it).
    "$x_state" focus root || fail "x_state could not move the focus"
    wait_wakeups "$pid" "in the background" 0 1
    still=$(wakeups "$pid" 2)
    ((still <= 2)) || fail "the inactive probe woke $still times in 2 s: it did not stand still"
    # Uncovered while it waits, the window shows its last frame again (Wine may restore it from
    # its own copy of the window, as a desktop that composes windows does, before the probe
    # repaints it: this is what the player sees, not which of the two drew it).
    "$x_state" cover "$window" || fail "x_state could not cover the window"
    wait_probe_picture "$work/shot.rgb" "the uncovered window"
    wait_wakeups "$pid" "uncovered in the background" 0 1
    still=$(wakeups "$pid" 2)
    ((still <= 2)) || fail "the uncovered probe woke $still times in 2 s: it did not stand still"
    # A press on it brings it to the front, as on Windows, and counts.
    client_press 40 50 1
    wait_line "$work/probe.out" "click 1 40 50"
    wait_wakeups "$pid" "brought to the front" 20 1000
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  WindowShowsOnlyWithItsFirstFrame)
    # The window stays hidden until there is a picture to put in it; the picture comes whether
    # or not Windows brings the window to the front, as the kit does not wait for that first.
    mkfifo "$work/go"
    (cd "$work" && exec "$wine_run" "$probe" wait <"$work/go" >"$work/probe.out" \
      2>"$work/probe.err") &
    pid=$!
    started+=("$pid")
    exec 4>"$work/go"
    wait_line "$work/probe.out" started
    shown=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillmoss$' 2>/dev/null)
    [[ -z $shown ]] || fail "the window is on the screen before its first frame was drawn"
    echo go >&4
    exec 4>&-
    wait_window "$pid" probe
    wait_probe_picture "$work/shot.rgb" "the window"
    press_escape_until_exit "$pid" probe
    ((status == 0)) || fail "the probe ended with status $status on Escape"
    ;;

  GameStartedFromAnotherFolderFindsItsFilesAndSavesBesideItself)
    # As from a shortcut without a start folder, or a command prompt in another folder; the
    # game's folder is named in more than ASCII.
    render_reference_frames
    unpack_game "$work/遊び場"
    game=$work/遊び場/Quillmoss
    mkdir "$work/elsewhere"
    start game "$work/elsewhere" "$game/quillmoss.exe"
    wait_window "$pid" game
    wait_for_frame title "$work/linux/title.rgb"
    expect_save "$game/save.txt" 0301
    # The font too: the erase question's text.
    client_press 600 300 1
    wait_for_frame question "$work/linux/question.rgb"
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape"
    [[ -z $(ls -A "$work/elsewhere") ]] ||
      fail "the game wrote into the folder it was started from: $(ls -A "$work/elsewhere")"
    ;;

  GameInAFolderThePlayerCannotWriteSavesInLocalAppData)
    # A copy the player may not write, as under Program Files: the save goes to the player's
    # own folder, made on first use, and the images still come from beside the program.
    render_reference_frames
    appdata=$(local_app_data)
    rm -rf "$appdata/Quillmoss"
    unpack_game "$work/Program Files"
    game=$work/Program\ Files/Quillmoss
    lock_folder "$game"
    before=$(ls -A "$game")
    start game "$work" "$game/quillmoss.exe"
    wait_window "$pid" game
    wait_for_frame title "$work/linux/title.rgb"
    expect_save "$appdata/Quillmoss/save.txt" 0301
    press_escape_until_exit "$pid" game
    ((status == 0)) || fail "the game ended with status $status on Escape: $(cat "$work/game.err")"
    [[ $(ls -A "$game") == "$before" ]] || fail "the game's folder changed: $(ls -A "$game")"
    # A save the player may write there is the game's, even in a folder that takes no new file:
    # the game plays beside it, and erasing it (the question's "yes") writes it in place.
    rm -rf "$appdata/Quillmoss"
    chattr -i "$game" 2>/dev/null
    chmod u+w "$game"
    printf '\004\002' >"$game/save.txt"
    lock_folder "$game"
    start kept "$work" "$game/quillmoss.exe"
    wait_window "$pid" kept
    wait_for_frame title "$work/linux/title.rgb"
    expect_save "$game/save.txt" 0402
    client_press 600 300 1
    wait_for_frame question "$work/linux/question.rgb"
    client_press 296 418 1
    wait_for_frame title "$work/linux/title.rgb"
    expect_save "$game/save.txt" 0301
    press_escape_until_exit "$pid" kept
    ((status == 0)) || fail "the game ended with status $status on Escape: $(cat "$work/kept.err")"
    [[ ! -e $appdata/Quillmoss ]] || fail "the game made $appdata/Quillmoss though its save is beside it"
    [[ $(ls -A "$game" | grep -vx save.txt) == "$before" ]] ||
      fail "the game's folder holds more than its save: $(ls -A "$game")"
    ;;

  WindowCarriesTheProgramsIcon)
    # The probe carries the program's resources and opens the kit's window.
    icon_probe=$(dirname "$probe")/icon_probe.exe
    # It runs in a folder of its own: the kit keeps its lock file beside the save, which must not
    # land in the source tree.
    mkdir -p "$work/icon"
    cp "$img_dir/../packaging/icons/quillmoss.ico" "$work/icon/"
    (cd "$work/icon" && "$wine_run" "$icon_probe" window quillmoss.ico \
      >"$work/icon.out" 2>"$work/icon.err")
    status=$?
    cat "$work/icon.out"
    ((status == 0)) || fail "the window does not carry the program's icon: $(grep FAIL "$work/icon.out") $(cat "$work/icon.err")"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASSED: $case_name"
