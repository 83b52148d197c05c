#!/usr/bin/env bash
# Import of a 10-minute and a 60-minute 44.1 kHz stereo MP3 through vellumtone-cli, in pieces on
# every core (the default) and on one thread (VELLUMTONE_IMPORT_THREADS=1), against the ffmpeg
# tool decoding the same file to raw s16le, in turns in one run. Targets: ratio (in pieces)
# <= 0.6 on both, peak memory < 64 MB. MINUTES lists the lengths (default "10 60"), FORMATS
# the file types (default "mp3"; flac and wav are also decoded in pieces).
source "$(dirname "$0")/common.sh"

runs=${RUNS:-3}
for format in ${FORMATS:-mp3}; do
for minutes in ${MINUTES:-10 60}; do
  seconds=$((minutes * 60))
  input="$scratch/$minutes-minutes.$format"
  codec_args=()
  [ "$format" = mp3 ] && codec_args=(-b:a 192k)
  ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=$seconds:amplitude=0.2" \
    -filter_complex amerge=inputs=2 -ac 2 "${codec_args[@]}" "$input"
  cat "$input" > /dev/null

  unset pieces_wall pieces_rss one_wall one_rss peer_wall peer_rss
  # In turns, so that every side meets the same changes of load.
  for _ in $(seq "$runs"); do
    measure _run "$cli" "$input"
    keep_best pieces "$_run_wall" "$_run_rss"
    measure _run env VELLUMTONE_IMPORT_THREADS=1 "$cli" "$input"
    keep_best one "$_run_wall" "$_run_rss"
    measure _run ffmpeg -nostdin -v error -y -i "$input" -f s16le "$scratch/peer.raw"
    keep_best peer "$_run_wall" "$_run_rss"
    rm -f "$scratch/peer.raw"
  done

  echo "import $minutes min $format: in pieces ${pieces_wall}s, one thread ${one_wall}s, ffmpeg ${peer_wall}s;" \
    "ratio in pieces $(ratio "$pieces_wall" "$peer_wall") (target <= 0.6), one thread $(ratio "$one_wall" "$peer_wall")"
  echo "import $minutes min peak memory: in pieces $(mib "$pieces_rss") MiB, one thread $(mib "$one_rss") MiB" \
    "(target < 64 MB), ffmpeg $(mib "$peer_rss") MiB"
  rm -f "$input"
done
done
