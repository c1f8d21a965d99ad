#!/usr/bin/env bash
# `gantrix addfiles` of a build of many small files (default 50,000 of 64
# bytes) on loopback, beside `zip -q -r -1` of the same files in the same run:
# run_upload_bench.sh three times, the medians of the manifest's parse, our
# pack+checksum, zip's time, the whole run and the peak RSS. Goals: parse well
# under 0.2 s, pack+checksum no slower than zip -1, the whole addfiles under
# 1.2 s, peak RSS under 64 MiB.
#
# usage: bench/run_small_files_bench.sh [BUILD_DIR] [COUNT] [SIZE]
#   $SMALL_RUNS the runs (default 3)
set -euo pipefail

build=${1:-build}
count=${2:-50000}
size=${3:-64}
here=$(cd "$(dirname "$0")" && pwd)
runs=${SMALL_RUNS:-3}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pick() { awk -v p="$1" 'index($0, p) == 1 { print $(NF - 1) }'; }

manifest=() pack=() zip=() whole=() rss=()
for _ in $(seq 1 "$runs"); do
  out=$(BENCH_SMALL=$count "$here/run_upload_bench.sh" "$build" "$size")
  echo "$out" | sed 's/^/  /'
  manifest+=("$(echo "$out" | pick 'gantrix manifest')")
  pack+=("$(echo "$out" | pick 'gantrix pack+checksum')")
  zip+=("$(echo "$out" | pick 'zip -1 -r')")
  whole+=("$(echo "$out" | pick 'gantrix whole run')")
  rss+=("$(echo "$out" | pick 'gantrix peak RSS')")
done
m() { printf '%s\n' "$@" | median; }
awk -v c="$count" -v s="$size" -v n="$runs" -v m="$(m "${manifest[@]}")" -v p="$(m "${pack[@]}")" \
  -v z="$(m "${zip[@]}")" -v w="$(m "${whole[@]}")" -v r="$(m "${rss[@]}")" \
  -v l="$(cut -d' ' -f1-3 /proc/loadavg)" '
function mark(ok) { return ok ? "met" : "MISSED" }
BEGIN {
  printf "small files, %d x %d B (medians of %d): manifest %.2f s (< 0.2, %s), pack+checksum %.2f s, zip -1 -r %.2f s (ours/zip %.2f, <= 1, %s), ",
    c, s, n, m, mark(m < 0.2), p, z, p / (z > 0 ? z : 0.001), mark(p <= z)
  printf "whole addfiles %.2f s (< 1.2, %s), peak RSS %.1f MiB (< 64, %s); load %s\n",
    w, mark(w < 1.2), r, mark(r < 64), l }'
