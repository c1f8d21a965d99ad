#!/usr/bin/env bash
# End-to-end `gantrix addfiles` of a generated build against the emulator on
# loopback, beside curl sending an archive of the same files (packed by the
# same code) to the same endpoint in the same run:
#   pack+checksum  from "Creating zip file..." to the "Checksum:" line
#   upload         from "Uploading file..." to "File uploaded." (chunked
#                  above 64 MiB, one request below)
#   curl           one streamed multipart POST of the archive
# and gantrix's peak RSS over the whole run (GNU time).
#
# usage: bench/run_upload_bench.sh [BUILD_DIR] [SIZE]
#   BUILD_DIR  a configured and built tree (default: build)
#   SIZE       build size for synthetic_build, e.g. 1G (default) or 64M
# The data goes to $BENCH_DIR (default: $TMPDIR or /tmp, under gantrix-bench);
# it is generated once per size and reused. $GANTRIX_PROGRAM, when set, is the
# program timed instead of BUILD_DIR/gantrix (run_windows_bench.sh passes the
# Wine wrapper of gantrix.exe). With $UPLINK_RTT_MS set, both uploads go
# through delay_relay, a link of that round trip and $UPLINK_MBIT (default
# 200) megabits per second; the round trip is measured through it first and
# the run refused when it is not what was asked. With $BENCH_SMALL=COUNT the
# build is COUNT files of SIZE bytes each instead (e.g. 50000 and 64), and
# `zip -q -r -1` of the same files is timed beside our pack+checksum.
set -euo pipefail

build=${1:-build}
size=${2:-1G}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/gantrix-bench}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in gantrix gantrix-devstore synthetic_build pack_checksum delay_relay; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool; build the tree first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
program=${GANTRIX_PROGRAM:-$build/gantrix}
mkdir -p "$work"

if [ -n "${BENCH_SMALL:-}" ]; then
  data="$work/small-$BENCH_SMALL-$size" shape=(--small "$BENCH_SMALL")
else
  data="$work/mixed-$size" shape=()
fi
if [ ! -f "$data.done" ]; then
  "$build/synthetic_build" --size "$size" "${shape[@]}" "$data"
  touch "$data.done"
fi

run=$(mktemp -d "$work/upload.XXXXXX")
. "$root/scripts/devstore.sh"
relay_pid=
trap 'stop_devstore; [ -z "$relay_pid" ] || kill "$relay_pid" 2>/dev/null; rm -rf "$run"' EXIT

start_devstore "$build/gantrix-devstore" "$run" --quiet --state "$run/state.json"
base=$store_url
api="$base/api/v1"
upload_api=$api
link="loopback"
if [ -n "${UPLINK_RTT_MS:-}" ]; then
  mbit=${UPLINK_MBIT:-200}
  "$build/delay_relay" --rtt-ms "$UPLINK_RTT_MS" --mbit "$mbit" "${base##*:}" >"$run/relay.out" &
  relay_pid=$!
  for _ in $(seq 1 100); do grep -q '^listening on ' "$run/relay.out" && break; sleep 0.05; done
  upload_api="http://127.0.0.1:$(sed -n 's/^listening on //p' "$run/relay.out")/api/v1"
  # The round trip of a small request and its reply on one connection, the
  # best of five (the first includes the connection).
  rtt_ms=$(for _ in 1 2 3 4 5; do printf -- '-o /dev/null %s/ping\n' "$upload_api"; done |
    xargs curl -sS -w '%{time_pretransfer} %{time_starttransfer}\n' |
    awk 'NR == 1 || $2 - $1 < best { best = $2 - $1 } END { printf "%.1f", best * 1000 }')
  awk -v m="$rtt_ms" -v w="$UPLINK_RTT_MS" 'BEGIN { exit !(m >= w * 0.95 && m <= w * 1.15 + 2) }' || {
    echo "the relay's round trip is $rtt_ms ms, not $UPLINK_RTT_MS ms" >&2
    exit 1
  }
  link="a $mbit Mbit/s link of $rtt_ms ms measured round trip"
fi
access=devstore-access secret=devstore-secret
build_id=5f1c2d3e-0000-4000-8000-0000000be7c4
curl -sS -o /dev/null -X PUT "$base/_devstore/state" -H 'Content-Type: application/json' \
  -d "{\"builds\":[{\"build_id\":\"$build_id\",\"version\":\"1.0.0\",\"build_type\":\"game\",
       \"os\":\"linux\",\"arch\":\"x86_64\",\"channel\":\"stable\",\"app\":\"\",\"app_id\":\"\",
       \"engine_version\":null,\"symbols\":0,\"files\":[]}]}"

# The manifest lists every file of the build, as setfiles would.
{
  printf 'version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.0.0\n'
  printf '  os: linux\n  arch: x86_64\n  channel: stable\n  files:\n'
  (cd "$data" && find . -type f | LC_ALL=C sort | sed 's|^\./|    - file: |')
} >"$data.addfiles.yml"
mkdir -p "$run/tmp"
find "$data" -type f -exec cat {} + >/dev/null  # warm the page cache

# Each progress line (stderr with --json, unbuffered) with the time it came.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }
started=$EPOCHREALTIME
(cd "$data" && TMPDIR="$run/tmp" KORVANE_API_URL="$api" KORVANE_UPLOAD_URL="$upload_api" \
  KORVANE_ACCESS_TOKEN=$access KORVANE_SECRET_KEY=$secret \
  /usr/bin/time -f '%e %M' -o "$run/time.log" \
  "$program" --json addfiles --asset "$data.addfiles.yml" 2> >(stamp >"$run/progress.log") \
  >"$run/result.json")
sleep 0.2  # let the stamping finish
at() { awk -v p="$1" 'index($0, p) { print $1; exit }' "$run/progress.log"; }
manifest_s=$(awk -v a="$started" -v b="$(at ' Validating files...')" 'BEGIN { print b - a }')
pack_s=$(awk -v a="$(at ' Creating zip file...')" -v b="$(at ' Checksum: ')" 'BEGIN { print b - a }')
upload_s=$(awk -v a="$(at ' Uploading file...')" -v b="$(at ' File uploaded.')" 'BEGIN { print b - a }')
read -r total_s rss_kib <"$run/time.log"
grep -q '"ok": *true' "$run/result.json" || { cat "$run/progress.log" "$run/result.json" >&2; exit 1; }
[ -z "$(ls -A "$run/tmp")" ] || { echo "gantrix left an archive behind" >&2; exit 1; }

zip_s=
if [ -n "${BENCH_SMALL:-}" ]; then
  (cd "$data" && /usr/bin/time -f '%e' -o "$run/zip.log" zip -q -r -1 "$run/zip1.zip" .)
  zip_s=$(cat "$run/zip.log")
  rm -f "$run/zip1.zip"
fi

# curl: an archive of the same files by the same packer, one streamed POST.
"$build/pack_checksum" "$run/curl.zip" "$data" >"$run/pack.log"
checksum=$(sed -n 's/.*sha256=\([0-9a-f]*\).*/\1/p' "$run/pack.log")
archive_bytes=$(stat -c %s "$run/curl.zip")
curl_start=$EPOCHREALTIME
code=$(curl -sS -o "$run/curl.json" -w '%{http_code}' -H 'Expect:' \
  -H "X-Access-Token: $access" -H "X-Secret-Key: $secret" \
  -F build_id=$build_id -F os=linux -F arch=x86_64 -F channel=stable -F checksum="$checksum" \
  -F "file=@$run/curl.zip;filename=game.zip;type=application/octet-stream" \
  "$upload_api/tool/upload/files")
curl_s=$(awk -v a="$curl_start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
[ "$code" = 200 ] || { echo "curl's upload failed: $code $(cat "$run/curl.json")" >&2; exit 1; }

echo "addfiles of a $size build ($(find "$data" -type f | wc -l) files), archive $((archive_bytes / 1048576)) MiB, $link, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v m="$manifest_s" -v z="$zip_s" -v p="$pack_s" -v u="$upload_s" -v t="$total_s" -v c="$curl_s" -v r="$rss_kib" -v a="$archive_bytes" 'BEGIN {
  printf "%-22s %8.2f s\n", "gantrix manifest", m
  printf "%-22s %8.2f s\n", "gantrix pack+checksum", p
  if (z != "") printf "%-22s %8.2f s\n", "zip -1 -r", z
  printf "%-22s %8.2f s %8.1f MB/s\n", "gantrix upload", u, a / 1048576 / (u > 0 ? u : 0.001)
  printf "%-22s %8.2f s %8.1f MB/s\n", "curl upload", c, a / 1048576 / (c > 0 ? c : 0.001)
  printf "%-22s %8.2f s\n", "gantrix whole run", t
  printf "%-22s %8.2fx\n", "upload vs curl", u / (c > 0 ? c : 0.001)
  printf "%-22s %8.1f MiB\n", "gantrix peak RSS", r / 1024
  # A session request, then 16 MiB chunks, each waiting for its reply.
  printf "%-22s %8d\n", "gantrix requests", (a > 67108864 ? 1 + int((a + 16777215) / 16777216) : 1) }'
