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
# Wine wrapper of gantrix.exe).
set -euo pipefail

build=${1:-build}
size=${2:-1G}
work=${BENCH_DIR:-${TMPDIR:-/tmp}/gantrix-bench}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in gantrix gantrix-devstore synthetic_build pack_checksum; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool; build the tree first" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
program=${GANTRIX_PROGRAM:-$build/gantrix}
mkdir -p "$work"

data="$work/mixed-$size"
if [ ! -f "$data.done" ]; then
  "$build/synthetic_build" --size "$size" "$data"
  touch "$data.done"
fi

run=$(mktemp -d "$work/upload.XXXXXX")
. "$root/scripts/devstore.sh"
trap 'stop_devstore; rm -rf "$run"' EXIT

start_devstore "$build/gantrix-devstore" "$run" --quiet --state "$run/state.json"
base=$store_url
api="$base/api/v1"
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
(cd "$data" && TMPDIR="$run/tmp" KORVANE_API_URL="$api" KORVANE_UPLOAD_URL="$api" \
  KORVANE_ACCESS_TOKEN=$access KORVANE_SECRET_KEY=$secret \
  /usr/bin/time -f '%e %M' -o "$run/time.log" \
  "$program" --json addfiles --asset "$data.addfiles.yml" 2> >(stamp >"$run/progress.log") \
  >"$run/result.json")
sleep 0.2  # let the stamping finish
at() { awk -v p="$1" 'index($0, p) { print $1; exit }' "$run/progress.log"; }
pack_s=$(awk -v a="$(at ' Creating zip file...')" -v b="$(at ' Checksum: ')" 'BEGIN { print b - a }')
upload_s=$(awk -v a="$(at ' Uploading file...')" -v b="$(at ' File uploaded.')" 'BEGIN { print b - a }')
read -r total_s rss_kib <"$run/time.log"
grep -q '"ok": *true' "$run/result.json" || { cat "$run/progress.log" "$run/result.json" >&2; exit 1; }
[ -z "$(ls -A "$run/tmp")" ] || { echo "gantrix left an archive behind" >&2; exit 1; }

# curl: an archive of the same files by the same packer, one streamed POST.
"$build/pack_checksum" "$run/curl.zip" "$data" >"$run/pack.log"
checksum=$(sed -n 's/.*sha256=\([0-9a-f]*\).*/\1/p' "$run/pack.log")
archive_bytes=$(stat -c %s "$run/curl.zip")
curl_start=$EPOCHREALTIME
code=$(curl -sS -o "$run/curl.json" -w '%{http_code}' -H 'Expect:' \
  -H "X-Access-Token: $access" -H "X-Secret-Key: $secret" \
  -F build_id=$build_id -F os=linux -F arch=x86_64 -F channel=stable -F checksum="$checksum" \
  -F "file=@$run/curl.zip;filename=game.zip;type=application/octet-stream" \
  "$api/tool/upload/files")
curl_s=$(awk -v a="$curl_start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
[ "$code" = 200 ] || { echo "curl's upload failed: $code $(cat "$run/curl.json")" >&2; exit 1; }

echo "addfiles of a $size build ($(find "$data" -type f | wc -l) files), archive $((archive_bytes / 1048576)) MiB, loopback, $(nproc) cores"
awk -v p="$pack_s" -v u="$upload_s" -v t="$total_s" -v c="$curl_s" -v r="$rss_kib" -v a="$archive_bytes" 'BEGIN {
  printf "%-22s %8.2f s\n", "gantrix pack+checksum", p
  printf "%-22s %8.2f s %8.1f MB/s\n", "gantrix upload", u, a / 1048576 / (u > 0 ? u : 0.001)
  printf "%-22s %8.2f s %8.1f MB/s\n", "curl upload", c, a / 1048576 / (c > 0 ? c : 0.001)
  printf "%-22s %8.2f s\n", "gantrix whole run", t
  printf "%-22s %8.2fx\n", "upload vs curl", u / (c > 0 ? c : 0.001)
  printf "%-22s %8.1f MiB\n", "gantrix peak RSS", r / 1024 }'
