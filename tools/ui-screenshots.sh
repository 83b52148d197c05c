#!/usr/bin/env bash
# Takes a picture of each page and dialog of the editor under Xvfb, in Chinese and English at
# 100 % and 200 % scale, into the folder given (default: build/screenshots; zh/100, en/200 ...).
# The pictures are not kept in git.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VT_BUILD_DIR:-build}
out=${1:-$build_dir/screenshots}
cmake --build "$build_dir" -j2 --target vt_ui_shots >/dev/null
export XDG_DATA_HOME
XDG_DATA_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
for language in zh_CN en; do
  dir=$out/${language%_*}
  mkdir -p "$dir/100" "$dir/200"
  LANGUAGE=$language QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "$build_dir/bin/vt_ui_shots" "$dir/100"
  LANGUAGE=$language QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1600x24" \
    "$build_dir/bin/vt_ui_shots" "$dir/200"
done
ls "$out"/*/100 "$out"/*/200
