#!/usr/bin/env bash
# `gantrix addfiles` beside curl's single POST of the same archive over a slow
# uplink (delay_relay on loopback): run_upload_bench.sh at each round trip,
# three times, the medians of both upload times and our throughput as a share
# of curl's (goal: at least 0.95 at 20 ms and at 100 ms). Chunks go one after
# another, each waiting for its reply (the reply says where to go on), so the
# best a chunked upload can do is curl's time plus one round trip for each
# request beyond curl's one; that bound is printed beside.
#
# usage: bench/run_uplink_bench.sh [BUILD_DIR] [SIZE]
#   SIZE  the build (default 256M: about 17 chunks); $UPLINK_MBIT the link's
#         rate (default 200), $UPLINK_RTTS the round trips in ms (default
#         "20 100"), $UPLINK_RUNS the runs per round trip (default 3)
set -euo pipefail

build=${1:-build}
size=${2:-256M}
here=$(cd "$(dirname "$0")" && pwd)
runs=${UPLINK_RUNS:-3}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "uplink: addfiles of a $size build beside curl, ${UPLINK_MBIT:-200} Mbit/s, $(nproc) cores"
for rtt in ${UPLINK_RTTS:-20 100}; do
  ours=() theirs=() rtts=()
  for _ in $(seq 1 "$runs"); do
    out=$(UPLINK_RTT_MS=$rtt "$here/run_upload_bench.sh" "$build" "$size")
    echo "$out" | sed 's/^/  /'
    ours+=("$(echo "$out" | awk '/^gantrix upload/ { print $3 }')")
    theirs+=("$(echo "$out" | awk '/^curl upload/ { print $3 }')")
    rtts+=("$(echo "$out" | sed -n 's/.* link of \([0-9.]*\) ms measured.*/\1/p')")
    requests=$(echo "$out" | awk '/^gantrix requests/ { print $3 }')
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  c=$(printf '%s\n' "${theirs[@]}" | median)
  m=$(printf '%s\n' "${rtts[@]}" | median)
  awk -v r="$rtt" -v m="$m" -v o="$o" -v c="$c" -v q="$requests" -v n="$runs" \
    -v l="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
    share = c / (o > 0 ? o : 0.001)
    bound = c + (q - 1) * m / 1000
    printf "uplink %s ms (measured %.1f): gantrix %.2f s, curl %.2f s (medians of %d), throughput %.3fx curl (>= 0.95, %s); ",
      r, m, o, c, n, share, (share >= 0.95 ? "met" : "MISSED")
    printf "%d requests: bound %.2f s, gantrix %.3fx of it; load %s\n", q, bound, bound / (o > 0 ? o : 0.001), l }'
done
