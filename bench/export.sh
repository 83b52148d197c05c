#!/usr/bin/env bash
# Export of a 10-minute 44.1 kHz stereo working file through vellumtone-cli against the ffmpeg
# tool encoding the same samples: ffmpeg -f s16le -ar 44100 -ac 2 -i IN -b:a 320k OUT.mp3.
# The CLI always imports first, so its export time is (import + export) less (import alone).
# Targets: ratio <= 1.05, peak memory < 64 MB.
source "$(dirname "$0")/common.sh"

raw="$scratch/ten-minutes.pcm"
wav="$scratch/ten-minutes.wav"
out="$scratch/out"
mkdir -p "$out"
# Two tones and a little noise, different on each side, so the encoder has real work.
ffmpeg -nostdin -v error -y -f lavfi \
  -i "aevalsrc='0.3*sin(2*PI*440*t)+0.1*sin(2*PI*2000*t+3*sin(PI*t))+0.05*(2*random(0)-1)|0.3*sin(2*PI*554*t)+0.1*sin(2*PI*1500*t)+0.05*(2*random(1)-1)':s=44100:d=600" \
  -f s16le "$raw"
ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$raw" -c:a pcm_s16le "$wav"
cat "$raw" "$wav" > /dev/null

runs=${RUNS:-3}
best_of "$runs" import "$cli" "$wav"
best_of "$runs" ours "$cli" "$wav" export "$out"
best_of "$runs" peer ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$raw" -b:a 320k "$scratch/peer.mp3"
export_wall=$(awk "BEGIN{printf \"%.2f\", $ours_wall - $import_wall}")

echo "export 10 min 44.1 kHz stereo: vellumtone-cli ${export_wall}s (import+export ${ours_wall}s, import ${import_wall}s), ffmpeg ${peer_wall}s, ratio $(ratio "$export_wall" "$peer_wall") (target <= 1.05)"
echo "export peak memory: vellumtone-cli $(mib "$ours_rss") MiB (target < 64 MB), ffmpeg $(mib "$peer_rss") MiB"
