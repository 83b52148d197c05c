# Shared by the benchmark scripts: where the build is, a scratch folder, and a runner that
# reports wall seconds and peak resident memory of one command.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
bin=${VT_BIN:-$root/build/bin}
cli="$bin/vellumtone-cli"
[ -x "$cli" ] || { echo "build first: bash tools/build.sh" >&2; exit 1; }
scratch=${VT_BENCH_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/vt-bench-XXXXXX")}
export TMPDIR=$scratch
trap 'rm -rf "$scratch"' EXIT

# measure NAME COMMAND...: runs the command once, sets NAME_wall (s) and NAME_rss (KiB).
measure() {
  local name=$1; shift
  local report="$scratch/$name.time"
  /usr/bin/time -f '%e %M' -o "$report" "$@" >/dev/null
  read -r wall rss < "$report"
  printf -v "${name}_wall" '%s' "$wall"
  printf -v "${name}_rss" '%s' "$rss"
}

# best_of N NAME COMMAND...: the fastest of N runs (the page cache warm after the first).
best_of() {
  local runs=$1 name=$2; shift 2
  local best_wall="" best_rss=""
  for _ in $(seq "$runs"); do
    measure _run "$@"
    if [ -z "$best_wall" ] || awk "BEGIN{exit !($_run_wall < $best_wall)}"; then best_wall=$_run_wall; fi
    if [ -z "$best_rss" ] || [ "$_run_rss" -gt "$best_rss" ]; then best_rss=$_run_rss; fi
  done
  printf -v "${name}_wall" '%s' "$best_wall"
  printf -v "${name}_rss" '%s' "$best_rss"
}

# keep_best NAME WALL RSS: keeps the lower wall time and the higher peak memory of the runs
# in NAME_wall and NAME_rss.
keep_best() {
  local name=$1 wall=$2 rss=$3 best_wall best_rss
  best_wall=$(eval echo "\${${name}_wall:-}")
  best_rss=$(eval echo "\${${name}_rss:-0}")
  if [ -z "$best_wall" ] || awk "BEGIN{exit !($wall < $best_wall)}"; then printf -v "${name}_wall" '%s' "$wall"; fi
  if [ "$rss" -gt "$best_rss" ]; then printf -v "${name}_rss" '%s' "$rss"; fi
}

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
mib() { awk "BEGIN{printf \"%.1f\", $1 / 1024}"; }
