#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) managed by a window manager
# (Openbox), for tests of what a desktop does to the program's windows:
# minimising, restoring, activating. Usage: under_window_manager.sh command…
set -u
dir=$(mktemp -d)
trap 'kill "${wm:-}" "${xvfb:-}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
# Openbox announces its desktops once it manages the screen.
for _ in $(seq 100); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
xdotool get_num_desktops >/dev/null 2>&1 || { echo "Openbox did not start" >&2; cat "$dir/openbox.log" >&2; exit 1; }

"$@"
