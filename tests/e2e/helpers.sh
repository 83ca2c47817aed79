# What the scripts that run the real program on a display share: their
# prologue, checking their tools, writing their bitmaps, and finding and
# driving the program's windows with xdotool. Every wait is bounded (30 s).
#
# Sourcing this file is the prologue: it gives the script fail() (whose
# messages start with $e2e_label, "e2e" unless the script sets another), a
# fresh folder $work, and the exit trap end_of_script, which ends the program
# ($pid) and the window manager the script started and removes $work.

fail() { echo "${e2e_label:-e2e}: $*" >&2; exit 1; }

# Ends the script at once if one of the tools $2... is missing; $1 names the
# script in the message.
require_tools() {
  local script=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$script: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
}

# Writes 24-bit bitmaps of one colour each, one for every line of standard
# input: PATH WIDTH HEIGHT RED GREEN BLUE.
write_solid_bitmaps() {
  python3 -c '
import struct, sys
for line in sys.stdin:
    path, width, height, red, green, blue = line.rstrip("\n").rsplit(" ", 5)
    width, height = int(width), int(height)
    row = bytes([int(blue), int(green), int(red)]) * width
    row += bytes(-len(row) % 4)
    rows = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as bitmap:
        bitmap.write(header + info + rows)
'
}

# Writes kinestrip files, one for every line of standard input: PATH FRAMES
# WIDTH HEIGHT. Frame i is a square of its own colour on black (which the
# preview leaves out), its left half brighter than its right.
write_kinestrips() {
  python3 -c '
import struct, sys
for line in sys.stdin:
    path, frames, width, height = line.rstrip("\n").rsplit(" ", 3)
    frames, width, height = int(frames), int(width), int(height)
    stride = (width * 3 + 3) // 4 * 4
    with open(path, "wb") as strip:
        for i in range(frames):
            colour = (40 + 200 * i // frames, 200, 255 - 200 * i // frames)
            half = tuple(c // 2 for c in colour)
            rows = b""
            for y in range(height):
                row = b""
                for x in range(width):
                    inside = width // 8 <= x < width - width // 8 and height // 8 <= y < height - height // 8
                    row += bytes(half if inside and x >= width // 2 else colour if inside else (0, 0, 0))
                rows += row + bytes(stride - len(row))
            strip.write(struct.pack("<iiIIII", width, height, 1, 24, 1, len(rows)) + rows)
'
}

# Writes 16-bit mono wave files of a sine tone, one for every line of
# standard input: PATH SECONDS HERTZ.
write_tones() {
  python3 -c '
import math, struct, sys, wave
for line in sys.stdin:
    path, seconds, hertz = line.rstrip("\n").rsplit(" ", 2)
    rate = 22050
    count = int(float(seconds) * rate)
    samples = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * float(hertz) * n / rate))) for n in range(count))
    with wave.open(path, "wb") as tone:
        tone.setnchannels(1)
        tone.setsampwidth(2)
        tone.setframerate(rate)
        tone.writeframes(samples)
'
}

# Prints the id of GTK's file chooser once it shows: a window of the
# program's own class, GTK's, not FLTK's.
wait_for_chooser() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --classname '^velmora$' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Answers the chooser that opens next with the path $1, typed into its
# location field, after a screenshot of it as $2. False when none opens.
answer_chooser_with() {
  local chooser
  chooser=$(wait_for_chooser) || return 1
  sleep 1
  import -window "$chooser" "$2"
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 20 "$1"
  sleep 0.3
  xdotool key Return
}

# Prints the id of the visible window whose name is exactly $1.
wait_for_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Prints the id of a visible window named exactly $1 other than window $2: a
# dialog that has its owner's caption (the Preview, the Append/Replace box).
wait_for_other_window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      [ "$id" != "$2" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Waits until the window of id $1 is no longer shown; false after about ten seconds.
wait_until_gone_id() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
    sleep 0.1
  done
  return 1
}

wait_until_gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits for the process $1 to end; false if it is still running.
wait_for_exit() {
  for _ in $(seq 300); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Clicks at a point given in pixels of the window's client area.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Types text $4 into the edit of window $1 whose centre is at ($2, $3)
# pixels of its client area, after what the edit holds.
type_in() {
  click_in "$1" "$2" "$3"
  sleep 0.1
  xdotool type --delay 2 "$4"
}

# Clicks at a point given in pixels of the window's client area, placed from
# where the window really is on the screen: under a window manager, which
# puts a frame around it, xdotool's --window offsets miss.
click_client() {
  local x y
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X:/ {print $4}')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y:/ {print $4}')
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# The window of $1 that is a child of the root: its frame under a window
# manager, itself without one.
top_of() {
  local id=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ {print $4; exit}')
  while :; do
    parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ {print $4}')
    [ "$((parent))" = "$((root))" ] && break
    id=$parent
  done
  printf '%d\n' "$id"
}

# Whether window $1 lies above window $2 (xwininfo lists the root's children
# from the top down).
above() {
  local a b id
  a=$(top_of "$1")
  b=$(top_of "$2")
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    [ "$((id))" = "$a" ] && return 0
    [ "$((id))" = "$b" ] && return 1
  done
  return 1
}

# Starts openbox on the display, when $1 is "openbox", and waits until it
# manages windows; "none" runs with no window manager.
start_window_manager() {
  case "$1" in
    none) return 0 ;;
    openbox) ;;
    *) echo "unknown window manager $1" >&2; return 1 ;;
  esac
  command -v openbox >/dev/null || { echo "openbox is missing (scripts/setup installs it)" >&2; return 1; }
  openbox --sm-disable >/dev/null 2>&1 &
  window_manager=$!
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}

# The exit trap of every script: ends the program and the window manager it
# started, if they still run, and removes $work.
end_of_script() {
  # SIGTERM ends the program as Exit does: it saves what it keeps into $work,
  # so $work goes only once it has ended.
  if [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; then
    wait_for_exit "$pid" || kill -KILL "$pid" 2>/dev/null || true
  fi
  [ -z "${window_manager:-}" ] || kill "$window_manager" 2>/dev/null || true
  [ -z "${work:-}" ] || rm -rf "$work"
}

# Starts the program $1 in the background and waits for its main window:
# sets $pid and $main.
start_velmora() {
  "$1" &
  pid=$!
  main=$(wait_for_window Velmora) || fail "the main window did not appear"
  sleep 0.3
}

# Opens the kinestrip editor from the main window: sets $editor.
open_editor() {
  click_in "$main" 128 98  # "&Kinestrip Editor" (13, 54, 146, 14)
  editor=$(wait_for_window "Kinestrip Creator") || fail "the editor did not open"
  sleep 0.3
}

# Waits until a menu is up: FLTK shows one as an untitled child of the root
# window. False after about five seconds.
wait_for_menu() {
  local id
  for _ in $(seq 50); do
    for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) (has no name).*/\1/p'); do
      xwininfo -id "$id" | grep -q "Map State: IsViewable" && return 0
    done
    sleep 0.1
  done
  return 1
}

# Presses KEY in a menu that is up, and waits until the screen shows it (every
# key moves a menu's highlight); false after about two seconds. A menu takes
# the keyboard a moment after it shows: with TRIES, a key that showed nothing
# is sent again, for a first key, where one that went astray does no harm.
menu_key() {  # KEY [TRIES]
  local before
  for _ in $(seq "${2:-1}"); do
    before=$(import -window root png:- | md5sum)
    xdotool key "$1"
    for _ in $(seq 20); do
      [ "$(import -window root png:- | md5sum)" != "$before" ] && return 0
      sleep 0.1
    done
  done
  return 1
}

# Waits until the pixel at ($2, $3) of window $1 holds still: five looks in a
# row, 0.13 s apart, see one colour, which no animation ticking every 0.1 s
# can give. Prints the colour; false after about six seconds.
wait_until_still() {
  local colour="" last="" same=0
  for _ in $(seq 45); do
    colour=$(import -window "$1" png:- | convert png:- -format "%[pixel:p{$2,$3}]" info:)
    if [ "$colour" = "$last" ]; then same=$((same + 1)); else same=1; last=$colour; fi
    if [ "$same" -ge 5 ]; then echo "$colour"; return 0; fi
    sleep 0.13
  done
  return 1
}

# The colour at ($1, $2) of the editor, as srgb(R,G,B), from a screenshot
# kept as $artifacts/$shots-$3.png ($shots names the test's screenshots).
editor_pixel() {
  import -window "$editor" "$artifacts/$shots-$3.png"
  convert "$artifacts/$shots-$3.png" -format "%[pixel:p{$1,$2}]" info: | sed 's/^gray(\([0-9]*\))$/srgb(\1,\1,\1)/'
}

# Waits, about three seconds at most, until the editor shows colour $4 at
# ($1, $2) (screenshots named $3); else fails, saying what it found and $5.
expect_editor_pixel() {
  local shown=""
  for _ in $(seq 15); do
    shown=$(editor_pixel "$1" "$2" "$3")
    [ "$shown" = "$4" ] && return 0
    sleep 0.2
  done
  fail "$5: ($1, $2) is $shown, not $4"
}

# Waits for a message box (of caption $2, "Message" when none is given),
# keeps a screenshot of it in $1 when one is named, and closes it with
# Return. False when none came or it did not close. The box itself is
# waited for to go: a chooser that comes back after it has the same caption.
dismiss_message() {
  local box caption=${2:-Message}
  box=$(wait_for_window "$caption") || return 1
  [ -z "${1:-}" ] || import -window "$box" "$1"
  xdotool windowfocus --sync "$box" key Return
  wait_until_gone_id "$box"
}

# Closes the editor, then ends the program with "&Exit"; says what failed
# and is false when a window stays or the program ends badly.
close_editor_and_exit() {
  click_in "$editor" 437 347  # "&Close" (267, 207, 50, 14)
  wait_until_gone "Kinestrip Creator" || { echo "e2e: the editor did not close" >&2; return 1; }
  xdotool windowfocus --sync "$main"
  click_in "$main" 369 201  # "&Exit"
  wait_for_exit "$pid" || { echo "e2e: the program did not end after Exit" >&2; return 1; }
  wait "$pid" || { echo "e2e: velmora exited with status $?" >&2; return 1; }
}

work=$(mktemp -d)
trap end_of_script EXIT
# The program keeps its settings and state in the script's own folder.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
