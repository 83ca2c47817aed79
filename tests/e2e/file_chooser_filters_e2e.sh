#!/usr/bin/env bash
# The file chooser's filters show by the names the dialog gives them, as the
# desktop's do: "Bitmap and PNG Files" and "Any Files" in the editor's
# picture chooser, "Kinestrip Files *.ks" in its save chooser, not FLTK's
# "Name(pattern)". The names are read as a screen reader reads them, through
# the accessibility bus of a session bus of the script's own, and the filter
# list is shown open in a screenshot. Every wait is bounded.
#   file_chooser_filters_e2e.sh VELMORA ARTIFACT_DIR [none|openbox]
# Runs on a display: tests/e2e/on_display.sh gives it one.
set -euo pipefail
if [ -z "${chooser_filters_bus:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "e2e: dbus-run-session is missing (scripts/setup installs it)" >&2; exit 1; }
  # The session bus starts the accessibility bus when the program asks for it.
  chooser_filters_bus=1 exec dbus-run-session -- "$0" "$@" 2>&1
fi
velmora=$(realpath "$1")
wm=${3:-none}
artifacts=$2/chooser-filters-$wm
here=$(dirname "$(realpath "$0")")
. "$here/helpers.sh"
require_tools e2e xdotool xwininfo xprop import
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
  || fail "Python's Atspi bindings are missing (scripts/setup installs gir1.2-atspi-2.0)"
mkdir -p "$artifacts"
e2e_label="e2e ($wm)"

start_window_manager "$wm" || fail "the window manager did not start"
export GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data"
mkdir "$work/data"
cd "$work"

# The chooser a click at ($1, $2) of the editor opens shows the filters $3
# (one a line); $4 names its screenshots. Cancelled with Escape.
expect_filters() {
  local shown chooser
  click_in "$editor" "$1" "$2"
  chooser=$(wait_for_chooser) || fail "no chooser opened for $4"
  sleep 1
  shown=$(/usr/bin/python3 "$here/chooser_filters.py" velmora --open) || fail "the filters of $4 could not be read"
  sleep 0.5
  import -window root "$artifacts/$4-filters.png"
  [ "$shown" = "$3" ] || fail "the chooser for $4 shows the filters '$shown', not '$3' (see $4-filters.png)"
  xdotool key Escape  # the list closes, then the chooser
  sleep 0.3
  xwininfo -id "$chooser" 2>/dev/null | grep -q IsViewable && xdotool key Escape
  wait_until_gone_id "$chooser" || fail "the chooser for $4 did not close on Escape"
}

start_velmora "$velmora"
open_editor
expect_filters 246 286 $'Bitmap and PNG Files\nAny Files' picture  # picture "Select"
expect_filters 450 283 $'Kinestrip Files *.ks\nAny Files' output   # output "Select"
close_editor_and_exit || exit 1
echo "e2e ($wm): the choosers' filters show by the dialogs' own names"
