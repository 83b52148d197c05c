#!/usr/bin/env bash
# The real window as a screen reader sees it: under Xvfb and a private session bus with the
# AT-SPI registry, opens a made-up file, types a selection start to the millisecond, then walks
# the window by Tab with xdotool and prints what AT-SPI reports of each stop (tools/a11y-walk.py).
#
#   tools/a11y-walk.sh            # prints "stop: role | name | text" lines
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VT_BUILD_DIR:-build}
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VT_A11Y_IN_SESSION:-}" ]; then
  exec env VT_A11Y_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

source tools/private-session.sh
# No sound card is needed to read the window.
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"

ffmpeg -loglevel error -f lavfi -i "sine=f=440:d=20" -ac 2 "$work/tone.wav"

# A free display, chosen by the server itself: other runs may hold the usual numbers.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(tr -d '\n' <"$work/display")

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
QT_QPA_PLATFORM=xcb "$build_dir/bin/vellumtone" "$work/tone.wav" >"$work/editor.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --class vellumtone | head -1)
xdotool windowmove "$window" 0 0 windowfocus --sync "$window"
sleep 3
/usr/bin/python3 tools/a11y-walk.py "$window"
