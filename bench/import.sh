#!/usr/bin/env bash
# Import of a 10-minute 44.1 kHz stereo MP3 through vellumtone-cli against the ffmpeg tool
# decoding the same file to raw s16le. Targets: ratio <= 1.0, peak memory < 64 MB.
source "$(dirname "$0")/common.sh"

input="$scratch/ten-minutes.mp3"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=600" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=600:amplitude=0.2" \
  -filter_complex amerge=inputs=2 -ac 2 -b:a 192k "$input"
cat "$input" > /dev/null

runs=${RUNS:-3}
best_of "$runs" ours "$cli" "$input"
best_of "$runs" peer ffmpeg -nostdin -v error -y -i "$input" -f s16le "$scratch/peer.raw"

echo "import 10 min MP3: vellumtone-cli ${ours_wall}s, ffmpeg ${peer_wall}s, ratio $(ratio "$ours_wall" "$peer_wall") (target <= 1.0)"
echo "import peak memory: vellumtone-cli $(mib "$ours_rss") MiB (target < 64 MB), ffmpeg $(mib "$peer_rss") MiB"
