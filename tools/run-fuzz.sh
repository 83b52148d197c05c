#!/usr/bin/env bash
# Builds the import fuzzer with clang and runs it for a bounded time (FUZZ_SECONDS, default 60)
# on a seed corpus made from small fixture media of many accepted types, plus every input that
# once failed (tests/fuzz/regressions/). Fails on any crash,
# leak, timeout or sanitizer report; the failing input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build-fuzz
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_SANITIZE=fuzz \
  -DVT_BUILD_UI=OFF -DVT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j2 --target import_fuzzer

seeds="$build_dir/seeds"
corpus="$build_dir/corpus"
mkdir -p "$seeds" "$corpus" "$build_dir/artifacts"
tone() { ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$1:duration=0.3" "${@:2}"; }
tone 8000 -ac 1 "$seeds/a.wav"
tone 8000 -ac 2 -b:a 32k "$seeds/a.mp3"
tone 22050 -ac 1 -c:a libvorbis "$seeds/a.ogg"
tone 8000 -ac 1 "$seeds/a.flac"
tone 8000 -ac 1 -c:a aac -b:a 16k "$seeds/a.m4a"
tone 8000 -ac 1 -c:a aac -b:a 16k "$seeds/a.aac"
tone 8000 -ac 2 "$seeds/a.mkv"
tone 32000 -ac 1 -b:a 32k "$seeds/a.ac3"
tone 8000 -ac 1 -c:a wmav2 "$seeds/a.wma"
tone 22050 -ac 1 "$seeds/a.mp2"
tone 8000 -ac 1 "$seeds/a.au"
tone 8000 -ac 1 "$seeds/a.aiff"
tone 8000 -ac 1 "$seeds/a.caf"
tone 8000 -ac 1 "$seeds/a.wv"
tone 8000 -ac 1 "$seeds/a.mmf"
tone 8000 -ac 1 -c:a pcm_u8 "$seeds/a.voc"
sox -n -r 8000 -c 1 -t amr-nb "$seeds/a.amr" synth 0.3 sine 440

log="$build_dir/fuzz.log"
status=0
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  "$build_dir/bin/import_fuzzer" "$corpus" "$seeds" tests/fuzz/regressions -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -malloc_limit_mb=1024 -max_len=65536 -artifact_prefix="$build_dir/artifacts/" -print_final_stats=1 \
  >"$log" 2>&1 || status=$?
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  echo "import fuzzer failed after $runs executions; input kept in $build_dir/artifacts/" >&2
  exit 1
fi
echo "import fuzzer: $runs executions in ${seconds}s, no crash"
