#!/usr/bin/env bash
# Edits of a 60-minute 44.1 kHz stereo working file (635 MB) through vellumtone-cli, side by
# side in one run with a peer tool on the same audio as a raw file:
#   a cut of 10 s in the middle      against cp of the file          target ratio <= 1.2
#   a fade in over the whole file    against sox ... fade            target ratio <= 0.5
#   silence removal over the file    against sox ... silence         target ratio <= 0.5
# and the peak memory of every edit run, target < 64 MB.
# Our time is the edit step's own wall time (vellumtone-cli --timings), not the import that
# every run starts with; the peak memory is that of the whole run, import included.
source "$(dirname "$0")/common.sh"

input="$scratch/sixty-minutes.wav"
raw="$scratch/sixty-minutes.raw"
working="$scratch/working.raw"
out="$scratch/peer-out.raw"
# A tone with 0.4 s of digital silence every 3 s, so silence removal has work to do.
ffmpeg -nostdin -v error -y -f lavfi \
  -i "sine=frequency=440:sample_rate=44100:duration=3600,volume=0:enable='gt(mod(t\,3)\,2.6)'" \
  -ac 2 -c:a pcm_s16le "$input"
ffmpeg -nostdin -v error -y -i "$input" -f s16le "$raw"
sox_raw=(-t raw -r 44100 -e signed -b 16 -c 2)

# edit NAME STEP...: one vellumtone-cli run on the input; keeps the fastest time of the last
# step and the largest peak memory in NAME_wall and NAME_rss.
edit() {
  local name=$1; shift
  local last=${*: -1}
  sync
  /usr/bin/time -f '%e %M' -o "$scratch/edit.time" "$cli" --timings "$input" "$@" >/dev/null 2>"$scratch/edit.err" ||
    { cat "$scratch/edit.err" >&2; exit 1; }
  local took rss
  took=$(sed -n "s/^vellumtone-cli: $last took \([0-9.]*\) s$/\1/p" "$scratch/edit.err")
  read -r _ rss < "$scratch/edit.time"
  [ -z "${VERBOSE:-}" ] || echo "  $name ${took}s" >&2
  keep_best "$name" "$took" "$rss"
}

# peer NAME COMMAND...: one run of a peer tool reading $working and writing $out. Like our
# edit, which runs right after the import wrote the working file in 16 KiB writes, the peer
# gets that file freshly written the same way: on a virtual machine that hands free memory
# back to its host, what ran just before decides how fast fresh page cache comes.
peer() {
  local name=$1; shift
  sync
  dd if="$raw" of="$working" bs=16k status=none
  measure _peer "$@"
  rm -f "$out" "$working"
  [ -z "${VERBOSE:-}" ] || echo "  $name ${_peer_wall}s" >&2
  keep_best "$name" "$_peer_wall" "$_peer_rss"
}

runs=${RUNS:-3}
for _ in $(seq "$runs"); do
  edit cut select 1795 1805 cut
  peer cp cp "$working" "$out"
  edit fade all fade-in
  peer soxfade sox "${sox_raw[@]}" "$working" "${sox_raw[@]}" "$out" fade t 3600
  edit silence all remove-silence
  peer soxsilence sox "${sox_raw[@]}" "$working" "${sox_raw[@]}" "$out" silence 1 0.15 0.03% -1 0.15 0.03%
done

echo "cut 10 s of 60 min:   vellumtone-cli ${cut_wall}s, cp ${cp_wall}s, ratio $(ratio "$cut_wall" "$cp_wall") (target <= 1.2)"
echo "fade in over 60 min:  vellumtone-cli ${fade_wall}s, sox ${soxfade_wall}s, ratio $(ratio "$fade_wall" "$soxfade_wall") (target <= 0.5)"
echo "silence removal:      vellumtone-cli ${silence_wall}s, sox ${soxsilence_wall}s, ratio $(ratio "$silence_wall" "$soxsilence_wall") (target <= 0.5)"
echo "peak memory (whole run, import included): cut $(mib "$cut_rss") MiB, fade $(mib "$fade_rss") MiB, silence removal $(mib "$silence_rss") MiB (target < 64 MB)"
