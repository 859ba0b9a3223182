#!/usr/bin/env bash
# The memory of `satlook-bench analyze` against the size of a recording: the same capture repeated
# to a small and to a large file (a recording without a times file, as satlook-monitor --record
# writes), each analysed with /usr/bin/time -v. Read as a stream, the peak stays the same however
# large the file; read whole it would grow with it.
#
# Usage: bench/analyze_memory.sh [--build DIR] [--mib N]
#   --build DIR   build folder holding tools/satlook-bench (default build)
#   --mib N       size of the large recording in MiB (default 1024)
#
# It prints per recording: its size, the wall time, the peak resident size and the samples found.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build mib=1024
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    *) echo "analyze_memory.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cmake --build "$build" --target satlook-bench > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/analyze-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
capture=tests/tools/captures/simulated-noisy.nmea

# Repeats the capture until the file holds at least N MiB.
make_recording() {
  local path=$1 target=$(( $2 * 1024 * 1024 ))
  cat "$capture" > "$work/block"
  while [ "$(stat -c %s "$work/block")" -lt $(( 4 * 1024 * 1024 )) ]; do
    cat "$work/block" "$work/block" > "$work/block2" && mv "$work/block2" "$work/block"
  done
  : > "$path"
  while [ "$(stat -c %s "$path")" -lt "$target" ]; do cat "$work/block" >> "$path"; done
}

printf '%-10s %10s %8s %14s %10s\n' recording mib wall_s peak_rss_kib samples
for size in 8 "$mib"; do
  make_recording "$work/r$size.nmea" "$size"
  /usr/bin/time -v -o "$work/time$size" "$build/tools/satlook-bench" analyze "$work/r$size.nmea" > "$work/out$size.json"
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time$size")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time$size")
  samples=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["receivers"][0]["accuracy"]["samples"])' "$work/out$size.json")
  printf '%-10s %10s %8s %14s %10s\n' "r$size" "$(( $(stat -c %s "$work/r$size.nmea") / 1048576 ))" "$wall" "$peak" "$samples"
  rm -f "$work/r$size.nmea"
done
