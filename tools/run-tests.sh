#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then runs the playback
# tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
(cd build && ctest --output-on-failure -j2 --timeout 600)

# The audio callback, the playback thread and the session's thread share the playback buffers;
# a separate build of just the playback tests runs them under ThreadSanitizer, which must
# report nothing. The device libraries' own chatter goes to a log shown only on failure.
tsan_dir=build-tsan
cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_SANITIZE=thread -DVT_BUILD_UI=OFF \
  -DVT_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_dir" -j2 --target playback_tests
log="$tsan_dir/playback-tsan.log"
if ! TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
    "$tsan_dir/bin/playback_tests" --gtest_brief=1 2>"$log" || grep -q ThreadSanitizer "$log"; then
  cat "$log" >&2
  echo "playback tests under ThreadSanitizer failed" >&2
  exit 1
fi
echo "playback tests under ThreadSanitizer: no reports"
