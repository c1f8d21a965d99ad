#!/usr/bin/env bash
# Times our pack + checksum against the reference tools on the same files,
# in one run:
#   gantrix    CreateZip (ISA-L Deflate level 1 in parallel blocks, SHA-256
#              and writes on their own threads), and again with one deflate
#              thread, which must give the same bytes
#   zip -1     Info-ZIP `zip -q -r -1`, then `sha256sum` of the archive
#   zip -0     Info-ZIP `zip -q -r -0` (store only: the cost of copying bytes)
#   pigz -1    `tar -cf - DIR | pigz -1 -p 2` (two-core Deflate)
# on two synthetic builds (mixed, and one incompressible file), then the
# client's peak memory for a multipart upload of the single-file build. The
# mixed build is also packed pinned to 1, 2, 3, 8 and 12 cores ($BENCH_CORES,
# from CPU $BENCH_FIRST_CPU on) beside the floor that its single-core stage
# times give and pigz -1 on the same cores.
#
# usage: bench/run_archive_bench.sh [BUILD_DIR] [SIZE]
#   BUILD_DIR  a configured and built tree (default: build)
#   SIZE       build size for synthetic_build, e.g. 1G (default) or 64M
# The data goes to $BENCH_DIR (default: $TMPDIR or /tmp, under gantrix-bench);
# it is generated once per size and reused.
set -euo pipefail

build=${1:-build}
size=${2:-1G}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/gantrix-bench}
mkdir -p "$work"
for tool in synthetic_build pack_checksum pack_floor upload_rss; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool; build the tree first" >&2; exit 1; }
done

generate() {  # name, extra options
  local dir="$work/$1-$size"
  if [ ! -f "$dir.done" ]; then
    "$build/synthetic_build" --size "$size" "${@:2}" "$dir"
    touch "$dir.done"
  fi
  echo "$dir"
}

# Wall seconds and peak RSS (KiB) of a command, from GNU time.
timed() {
  local log="$work/time.log"
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null
  cat "$log"
}

row() {  # tool, seconds, rss, archive size, input size, our seconds
  awk -v t="$1" -v s="$2" -v r="$3" -v a="$4" -v i="$5" -v o="$6" 'BEGIN {
    printf "%-10s %8.2f s %8.1f MB/s %7.1f MiB %9.3f %10.2fx %8.1f MiB\n",
      t, s, i / 1048576 / (s > 0 ? s : 0.001), a / 1048576, a / i, s / (o > 0 ? o : 0.001), r / 1024 }'
}

# The goals: 5x tar|pigz, 10x zip -1 + sha256sum, no slower than zip -0,
# at most 2% larger than zip -1's archive, under 64 MiB.
targets() {  # our seconds, our rss, our size, zip1 seconds, zip1 size, zip0 seconds, pigz seconds
  awk -v s="$1" -v r="$2" -v a="$3" -v z1="$4" -v za="$5" -v z0="$6" -v p="$7" '
    function mark(ok) { return ok ? "met" : "MISSED" }
    BEGIN {
      s = s > 0 ? s : 0.001
      printf "targets: pigz/ours %.1fx (>= 5, %s), zip -1+sha256sum/ours %.1fx (>= 10, %s), ",
        p / s, mark(p / s >= 5), z1 / s, mark(z1 / s >= 10)
      printf "ours/zip -0 %.2f (<= 1, %s), size/zip -1 %.4f (<= 1.02, %s), RSS %.1f MiB (< 64, %s)\n",
        s / z0, mark(s <= z0), a / za, mark(a <= za * 1.02), r / 1024, mark(r < 65536) }'
}

bench() {  # data directory
  local dir=$1 input out=$work/out
  input=$(du -sb --apparent-size "$dir" | cut -f1)
  rm -rf "$out" && mkdir -p "$out"
  # Warm the page cache so every tool reads the same way.
  find "$dir" -type f -exec cat {} + >/dev/null

  local ours; ours=$(timed "$build/pack_checksum" "$out/ours.zip" "$dir")
  local ours_s=${ours% *} ours_rss=${ours#* }
  local one; one=$(timed "$build/pack_checksum" --threads 1 "$out/ours1.zip" "$dir")
  local zip1; zip1=$(cd "$dir" && timed sh -c "zip -q -r -1 '$out/zip1.zip' . && sha256sum '$out/zip1.zip'")
  local zip0; zip0=$(cd "$dir" && timed zip -q -r -0 "$out/zip0.zip" .)
  local pigz; pigz=$(cd "$(dirname "$dir")" && timed sh -c "tar -cf - '$(basename "$dir")' | pigz -1 -p 2 > '$out/pigz.tar.gz'")

  echo
  echo "$(basename "$dir"): $(find "$dir" -type f | wc -l) files, $((input / 1048576)) MiB"
  printf "%-10s %10s %13s %11s %9s %11s %12s\n" tool time throughput archive ratio "vs gantrix" "peak RSS"
  row gantrix "$ours_s" "$ours_rss" "$(stat -c %s "$out/ours.zip")" "$input" "$ours_s"
  row "gantrix 1" "${one% *}" "${one#* }" "$(stat -c %s "$out/ours1.zip")" "$input" "$ours_s"
  row "zip -1" "${zip1% *}" "${zip1#* }" "$(stat -c %s "$out/zip1.zip")" "$input" "$ours_s"
  row "zip -0" "${zip0% *}" "${zip0#* }" "$(stat -c %s "$out/zip0.zip")" "$input" "$ours_s"
  row "pigz -1" "${pigz% *}" "${pigz#* }" "$(stat -c %s "$out/pigz.tar.gz")" "$input" "$ours_s"
  unzip -tq "$out/ours.zip" >/dev/null || { echo "our archive does not test clean" >&2; exit 1; }
  cmp -s "$out/ours.zip" "$out/ours1.zip" || { echo "one thread made other bytes" >&2; exit 1; }
  targets "$ours_s" "$ours_rss" "$(stat -c %s "$out/ours.zip")" "${zip1% *}" \
    "$(stat -c %s "$out/zip1.zip")" "${zip0% *}" "${pigz% *}"
  rm -rf "$out"
}

median3() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Our pack + checksum pinned to N cores (taskset: the packer sizes its threads
# by the affinity), against the floor max(SHA-256, work / N) from pack_floor's
# single-core stage times, and pigz -1 on the same cores, all in this run.
# The floor and our runs take turns (three rounds of the floor, then ours on
# every core count), so that a slow spell of the machine lands on both rather
# than on one of them: the floor alone varies by 5% from minute to minute.
# In each round the floor's work is measured on each of the series' first
# three cores in turn, and the floor for N cores takes the mean work of its
# first min(N, 3) of them: on a virtual machine one core can run 20% slower
# than its neighbour for minutes (its host core busy with other guests), and
# ours on N cores runs on all of them. Beyond three the hash bounds the floor.
# Goals: at most 1.15x the floor on 1 to 3 cores, 1.3x from 8 on.
core_series() {  # data directory
  local dir=$1 out=$work/cores first=${BENCH_FIRST_CPU:-0}
  rm -rf "$out" && mkdir -p "$out"
  find "$dir" -type f -exec cat {} + >/dev/null
  local counts=() measured=()
  for cores in ${BENCH_CORES:-1 2 3 8 12}; do
    [ "$((first + cores))" -le "$(nproc)" ] && counts+=("$cores")
  done
  for ((cpu = first; cpu < first + 3 && cpu < $(nproc); cpu++)); do measured+=("$cpu"); done
  local stages=() result
  declare -A times rss floors
  for _ in 1 2 3; do
    local works=() shas=()
    for cpu in "${measured[@]}"; do
      result=$(taskset -c "$cpu" "$build/pack_floor" "$out/floor.tmp" "$dir")
      stages+=("$cpu $result")
      works+=("$(echo "$result" | sed -n 's/.*work=\([0-9.]*\).*/\1/p')")
      shas+=("$(echo "$result" | sed -n 's/.*sha256=\([0-9.]*\).*/\1/p')")
    done
    for cores in "${counts[@]}"; do
      floors[$cores]+="$(awk -v n="$cores" -v w="${works[*]}" -v s="${shas[*]}" 'BEGIN {
        m = split(w, wv, " "); split(s, sv, " ")
        k = n < m ? n : m
        for (i = 1; i <= k; i++) { work += wv[i] / k; sha += sv[i] / k }
        print (work / n > sha ? work / n : sha) }') "
    done
    # The packing's own time, as the floor's stages are: the walk before it
    # and the process around it are not part of either.
    for cores in "${counts[@]}"; do
      result=$(taskset -c "$first-$((first + cores - 1))" "$build/pack_checksum" "$out/ours.zip" "$dir")
      times[$cores]+="$(echo "$result" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p') "
      rss[$cores]+="$(echo "$result" | sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p') "
    done
  done
  echo
  echo "core series, $(basename "$dir"), load $(cut -d' ' -f1-3 /proc/loadavg); single-core work, median of 3 taken between ours:"
  for cpu in "${measured[@]}"; do
    # The round whose whole work is this core's median.
    printf '%s\n' "${stages[@]}" | awk -v c="$cpu" '$1 == c { split($6, w, "="); print w[2], $0 }' |
      sort -g | sed -n 2p | cut -d' ' -f3- | sed "s/^/  cpu $cpu: /"
  done
  printf "%-6s %10s %10s %8s %10s %8s %10s\n" cores floor gantrix "/floor" "pigz -1" "/floor" "peak RSS"
  for cores in "${counts[@]}"; do
    local cpus="$first-$((first + cores - 1))" pigz_s
    pigz_s=$(cd "$(dirname "$dir")" && timed taskset -c "$cpus" sh -c \
      "tar -cf - '$(basename "$dir")' | pigz -1 -p $cores > '$out/pigz.tar.gz'")
    # shellcheck disable=SC2086  # the lists split into their figures
    awk -v n="$cores" -v f="$(printf '%s\n' ${floors[$cores]} | median3)" \
      -v o="$(printf '%s\n' ${times[$cores]} | median3)" \
      -v p="${pigz_s% *}" -v r="$(printf '%s\n' ${rss[$cores]} | median3)" '
      BEGIN {
        goal = n <= 3 ? 1.15 : 1.3
        printf "%-6d %8.2f s %8.2f s %7.2fx %8.2f s %7.2fx %6.1f MiB  (<= %.2fx, %s)\n",
          n, f, o, o / f, p, p / f, r / 1024, goal, (o / f <= goal ? "met" : "MISSED") }'
  done
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  rm -rf "$out"
}

echo "pack + checksum, $size builds, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
bench "$(generate mixed)"
core_series "$(generate mixed)"
single=$(generate single --single)
bench "$single"

echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "multipart upload of $(basename "$single")/game.pak to a loopback sink:"
"$build/upload_rss" "$single/game.pak"
