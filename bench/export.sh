#!/usr/bin/env bash
# Export of a 60-minute 44.1 kHz stereo working file through vellumtone-cli, in pieces on
# every core (the default) and on one thread (VELLUMTONE_EXPORT_THREADS=1), against the ffmpeg
# tool encoding the same samples: ffmpeg -f s16le -ar 44100 -ac 2 -i IN -b:a 320k OUT.mp3.
# Our time is the export step's own wall time (vellumtone-cli --timings), not the import that
# every run starts with; the peak memory is that of the whole run, import included.
# Targets: ratio (in pieces) <= 0.6, peak memory < 64 MB.
#
# Then a row per export format: the editor's encoder alone (export_format_bench, no import)
# against the ffmpeg tool with the same settings on the same samples, taking turns, best of
# RUNS. FORMATS picks the rows (default all six); ONLY_FORMATS=1 leaves out the MP3 runs of
# the CLI above.
source "$(dirname "$0")/common.sh"

minutes=${MINUTES:-60}
raw="$scratch/working.pcm"
wav="$scratch/working.wav"
out="$scratch/out"
mkdir -p "$out"
# Two tones and a little noise, different on each side, so the encoder has real work.
ffmpeg -nostdin -v error -y -f lavfi \
  -i "aevalsrc='0.3*sin(2*PI*440*t)+0.1*sin(2*PI*2000*t+3*sin(PI*t))+0.05*(2*random(0)-1)|0.3*sin(2*PI*554*t)+0.1*sin(2*PI*1500*t)+0.05*(2*random(1)-1)':s=44100:d=$((minutes * 60))" \
  -f s16le "$raw"
ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$raw" -c:a pcm_s16le "$wav"

# ours NAME THREADS: one import and export; keeps the fastest export step and the largest
# peak memory in NAME_wall and NAME_rss. THREADS empty: the default.
ours() {
  local name=$1 threads=$2 took rss
  rm -f "$out"/*
  VELLUMTONE_EXPORT_THREADS=$threads /usr/bin/time -f '%e %M' -o "$scratch/ours.time" \
    "$cli" --timings "$wav" export "$out" >/dev/null 2>"$scratch/ours.err" || { cat "$scratch/ours.err" >&2; exit 1; }
  took=$(sed -n 's/^vellumtone-cli: export took \([0-9.]*\) s$/\1/p' "$scratch/ours.err")
  read -r _ rss < "$scratch/ours.time"
  [ -z "${VERBOSE:-}" ] || echo "  $name ${took}s $(mib "$rss") MiB" >&2
  keep_best "$name" "$took" "$rss"
}

peer() {
  measure _peer ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$raw" -b:a 320k "$scratch/peer.mp3"
  [ -z "${VERBOSE:-}" ] || echo "  ffmpeg ${_peer_wall}s" >&2
  keep_best ffmpeg "$_peer_wall" "$_peer_rss"
}

runs=${RUNS:-3}
if [ -z "${ONLY_FORMATS:-}" ]; then
  for _ in $(seq "$runs"); do
    ours pieces ""
    peer
    ours onethread 1
  done

  echo "export $minutes min 44.1 kHz stereo: in pieces ${pieces_wall}s, one thread ${onethread_wall}s, ffmpeg ${ffmpeg_wall}s"
  echo "ratio to ffmpeg: in pieces $(ratio "$pieces_wall" "$ffmpeg_wall") (target <= 0.6), one thread $(ratio "$onethread_wall" "$ffmpeg_wall")"
  echo "peak memory (whole run, import included): in pieces $(mib "$pieces_rss") MiB, one thread $(mib "$onethread_rss") MiB (target < 64 MB), ffmpeg $(mib "$ffmpeg_rss") MiB"
fi

# The ffmpeg tool's settings for each format: those the editor uses at the default quality.
peer_args() {
  case $1 in
    mp3) echo "-c:a libmp3lame -b:a 320k out.mp3" ;;
    wav) echo "-c:a pcm_s16le out.wav" ;;
    flac) echo "-c:a flac out.flac" ;;
    opus) echo "-c:a libopus -b:a 160k -ar 48000 out.opus" ;;
    vorbis) echo "-c:a libvorbis -q:a 6 out.ogg" ;;
    m4a) echo "-c:a aac -b:a 256k out.m4a" ;;
  esac
}
encoder="$bin/export_format_bench"
[ -x "$encoder" ] || { echo "build first: bash tools/build.sh (export_format_bench)" >&2; exit 1; }
echo "format | ours | ffmpeg | ratio | peak memory ours / ffmpeg"
for format in ${FORMATS:-mp3 wav flac opus vorbis m4a}; do
  unset fours_wall fours_rss fpeer_wall fpeer_rss
  read -r -a args <<< "$(peer_args "$format")"
  target="$out/${args[-1]}"
  unset 'args[-1]'
  for _ in $(seq "$runs"); do
    rm -f "$out"/*
    measure _ours "$encoder" "$raw" 44100 2 "$format" "$target"
    keep_best fours "$_ours_wall" "$_ours_rss"
    rm -f "$out"/*
    measure _peer ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$raw" "${args[@]}" "$target"
    keep_best fpeer "$_peer_wall" "$_peer_rss"
  done
  echo "$format | ${fours_wall}s | ${fpeer_wall}s | $(ratio "$fours_wall" "$fpeer_wall") | $(mib "$fours_rss") / $(mib "$fpeer_rss") MiB"
done
