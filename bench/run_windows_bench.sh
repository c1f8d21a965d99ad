#!/usr/bin/env bash
# The Windows build beside the Linux one, on the same machine and data:
# `addfiles` of the mixed build against the emulator on loopback, once with
# the Linux binary and once with gantrix.exe under Wine, each timed by
# run_upload_bench.sh; then Windows' time over Linux's for pack + checksum and
# for the upload, and both peak RSS figures beside Wine's own footprint (the
# RSS of `gantrix.exe --version`).
#
# usage: bench/run_windows_bench.sh LINUX_BUILD WIN_BUILD [SIZE]
#   LINUX_BUILD  a tree with the benchmarks built (make bench-tree)
#   WIN_BUILD    a tree with gantrix.exe (make windows)
#   SIZE         build size for synthetic_build (default 1G)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "$1" && pwd)
size=${3:-1G}
. "$root/scripts/wine-session.sh" "$2"

out=$(mktemp -d)
trap 'rm -rf "$out"; end_wine_session' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== Linux: $linux_build/gantrix"
"$root/bench/run_upload_bench.sh" "$linux_build" "$size" | tee "$out/linux"
echo "== Windows: $wine_win_build/gantrix.exe under $(wine --version)"
GANTRIX_PROGRAM=$wine_gantrix "$root/bench/run_upload_bench.sh" "$linux_build" "$size" |
  tee "$out/windows"
wine_kib=$(/usr/bin/time -f %M "$wine_gantrix" --version 2>&1 >/dev/null | tail -n 1)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The first number after a line's label (labels hold "+", so no regex).
figure() { awk -v k="$1" 'index($0, k) == 1 { split(substr($0, length(k) + 1), f, " "); print f[1]; exit }' "$2"; }
awk -v lp="$(figure 'gantrix pack+checksum' "$out/linux")" \
    -v wp="$(figure 'gantrix pack+checksum' "$out/windows")" \
    -v lu="$(figure 'gantrix upload' "$out/linux")" \
    -v wu="$(figure 'gantrix upload' "$out/windows")" \
    -v lr="$(figure 'gantrix peak RSS' "$out/linux")" \
    -v wr="$(figure 'gantrix peak RSS' "$out/windows")" \
    -v base="$wine_kib" 'BEGIN {
  printf "%-28s %6.2fx (Windows %.2f s, Linux %.2f s; target 1.3x)\n", "pack+checksum, Windows/Linux", wp / lp, wp, lp
  printf "%-28s %6.2fx (Windows %.2f s, Linux %.2f s; target 1.2x)\n", "upload, Windows/Linux", wu / lu, wu, lu
  printf "%-28s %6.1f MiB (Linux %.1f MiB; Wine alone %.1f MiB)\n", "peak RSS, Windows", wr, lr, base / 1024 }'
