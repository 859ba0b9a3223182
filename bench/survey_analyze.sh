#!/usr/bin/env bash
# `satlook-bench analyze` of long recordings with the site survey on: a day and a week of a
# four-system receiver on L1 and L5 at 1 Hz, written straight to files by satlook-sim (the
# north-east below 40 degrees blocked throughout), each analysed with /usr/bin/time -v. The survey's
# tables and thinned histories are bounded, so the week's peak memory stays near the day's.
#
# Usage: bench/survey_analyze.sh [--build DIR] [--days N]
#   --build DIR   build folder holding tools/satlook-bench and tools/satlook-sim (default build)
#   --days N      length of the long recording in days (default 7)
#
# It prints per recording: its hours and size, the seconds the simulator took to write it, the
# wall time and peak resident size of the analysis, the survey's epochs and its open-sky score.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build days=7
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    *) echo "survey_analyze.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cmake --build "$build" --target satlook-bench satlook-sim > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/survey-analyze.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '%-10s %6s %8s %8s %8s %14s %10s %6s\n' recording hours mib write_s wall_s peak_rss_kib epochs score
for hours in 24 $(( days * 24 )); do
  recording="$work/r$hours.nmea"
  start=$(date +%s.%N)
  "$build/tools/satlook-sim" --seed 3 --static --systems gps,glonass,galileo,beidou --signals l1,l5 \
    --block "0,$(( hours * 3600 )),0-90,40" --write "$recording" --duration $(( hours * 3600 ))
  written=$(echo "$(date +%s.%N) - $start" | bc)
  /usr/bin/time -v -o "$work/time$hours" "$build/tools/satlook-bench" analyze "$recording" > "$work/out$hours.json"
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time$hours")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time$hours")
  read -r epochs score < <(python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))["receivers"][0]["survey"]; print(s["epochs"], s["score"])' "$work/out$hours.json")
  printf '%-10s %6s %8s %8.1f %8s %14s %10s %6s\n' "r$hours" "$hours" "$(( $(stat -c %s "$recording") / 1048576 ))" \
    "$written" "$wall" "$peak" "$epochs" "$score"
  rm -f "$recording"
done
