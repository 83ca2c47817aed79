# Finding and driving the program's windows with xdotool, for the scripts
# that run the real program on a display. Every wait is bounded (30 s).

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
