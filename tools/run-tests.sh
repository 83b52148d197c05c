#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest; then runs the engine,
# codec, CLI, network and crash tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the
# threaded tests under ThreadSanitizer, and the import fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
(cd build && ctest --output-on-failure -j2 --timeout 600)

# sanitizer_build DIR SANITIZER TARGETS...: a build of just what the named tests need.
sanitizer_build() {
  local dir=$1 sanitizer=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_SANITIZE="$sanitizer" -DVT_BUILD_UI=OFF \
    -DVT_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" -j2 --target "$@"
}

# Base, engine, codec, CLI, network and crash tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitizer_build build-asan address base_tests codec_tests engine_tests cli_tests net_tests crash_tests vellumtone-cli \
  crash_probe vt_fake_catch_noentry vt_fake_catch_null catchhelper
(cd build-asan && ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --output-on-failure -j2 --timeout 900 -E '_NOT_BUILT$')

# Threads under ThreadSanitizer, which must report nothing: the audio callback, the playback
# thread and the session's thread sharing the playback buffers (on ALSA's file device and on the
# private PulseAudio server the playback tests start); the import worker and the
# insert-file job handing their results back; the export running beside the session's thread;
# an export and a playback racing for the session;
# every edit, whose summary is read back on a helper thread; an edit job committing on its own
# thread while another reads the history and the version lengths; every job stopped part-way; the write-fault switch flipped on
# one thread and read on another; the session journal, rewritten by the version syncer's thread
# while the session's thread records the history. Tests that fork are left out (ThreadSanitizer does not follow
# a fork of a threaded process). Races inside libpulse, which is not instrumented, are
# suppressed (tools/tsan.supp). The device libraries' own chatter goes to a log shown only on
# failure.
tsan_dir=build-tsan
sanitizer_build "$tsan_dir" thread playback_tests engine_tests
tsan_run() {
  local name=$1 log="$tsan_dir/$1-tsan.log"
  shift
  if ! TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp" \
      "$@" --gtest_brief=1 2>"$log" || grep -q ThreadSanitizer "$log"; then
    cat "$log" >&2
    echo "$name under ThreadSanitizer failed" >&2
    exit 1
  fi
  echo "$name under ThreadSanitizer: no reports"
}
# The export-against-playback race runs in a process of its own: its hundred rounds of short
# threads grow ThreadSanitizer's bookkeeping by about 27 GB of mappings (measured), after which
# the kernel refuses the fork that starts the paced-device test's sound server.
race='PlaybackTest.ExportAndPlaybackStartedTogether*'
tsan_run playback_tests "$tsan_dir/bin/playback_tests" --gtest_filter="-$race"
tsan_run playback_race "$tsan_dir/bin/playback_tests" --gtest_filter="$race"
tsan_run threaded_engine_tests "$tsan_dir/bin/engine_tests" \
  --gtest_filter='ImportTest.Worker*:ImportTest.TheImportJob*:ImportTest.Crafted*:ImportTest.*Pieces*:ClipboardEditsTest.*:EffectsTest.*:ExportTest.*:EditFailureTest.RunningOutOfMemory*:WriteFaultTable.EachWrite*:WriteFaultTable.EachRename*:WriteFaultTable.FailingClose*:SessionRestoreTest.ARestored*:SessionRestoreTest.EveryCommitted*:SessionRestoreTest.AJournal*:JobStopTest.*'

# The import path on arbitrary bytes, about a minute.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} bash tools/run-fuzz.sh
