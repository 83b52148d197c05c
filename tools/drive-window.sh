#!/usr/bin/env bash
# Drives the real editor window under Xvfb with xdotool, as a user at the keyboard would:
# opens a made-up stereo file, then for each step sends its keys (or a click) to the window
# and takes a screenshot, into the folder given (default: build/drive). The sound goes to a
# private sound server with a null sink. Not a test: the pictures are for a person to look at.
#
#   [DRIVE_SECONDS=20] tools/drive-window.sh [OUT] [STEPS]
#
# STEPS is a file of lines "name xdotool-arguments...", e.g. "fit key ctrl+0" or
# "ruler mousemove 400 200 click 1"; without one the default steps below run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VT_BUILD_DIR:-build}
out=${1:-$build_dir/drive}
steps=${2:-}
mkdir -p "$out"

source tools/private-session.sh

# DRIVE_SECONDS (20) long: a low tone on the left, a louder high one on the right, silent on the
# right from 9 to 10 s.
seconds=${DRIVE_SECONDS:-20}
ffmpeg -loglevel error -f lavfi -i "sine=f=110:d=$seconds" -f lavfi -i "sine=f=1760:d=$seconds" \
  -filter_complex "[0]volume=0.4[l];[1]volume=0.9,volume=enable='between(t,9,10)':volume=0[r];[l][r]join=inputs=2:channel_layout=stereo" \
  "$work/tone.wav"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

pulseaudio --system=false -n --daemonize=no --exit-idle-time=-1 --use-pid-file=false \
  --log-target=file:"$work/pulse.log" --load="module-null-sink sink_name=drive" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse" >/dev/null 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse

QT_QPA_PLATFORM=xcb "$build_dir/bin/vellumtone" "$work/tone.wav" >"$work/editor.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --class vellumtone | head -1)
xdotool windowmove "$window" 0 0 windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 2

shot() { ffmpeg -nostdin -loglevel error -f x11grab -video_size 1280x800 -i "$display" -frames:v 1 -y "$out/$1.png"; }
n=0
run_step() {
  local name=$1
  shift
  n=$((n + 1))
  # shellcheck disable=SC2068
  [ $# -gt 0 ] && xdotool $@ </dev/null
  sleep 1
  shot "$(printf '%02d' "$n")-$name"
}

run_step opened
if [ -n "$steps" ]; then
  while read -r name args; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
    # shellcheck disable=SC2086
    run_step "$name" $args
  done <"$steps"
else
  run_step fit key ctrl+0
  run_step zoom-in key ctrl+equal ctrl+equal ctrl+equal
  run_step zoom-out key ctrl+minus
  run_step play key space
  run_step stop key space
fi
ls "$out"
