#!/usr/bin/env bash
# Instructions satlook-monitor spends per received line (all its threads, under callgrind) while it
# reads a simulated receiver with four systems on L1 and L5 at 10 Hz, in the all-systems mode with
# --report: reading, decoding, the field statistics and the interference watch.
#
#   bench/callgrind_monitor.sh [--build DIR] [--monitor PATH] [--seconds S]
#     --build DIR     build folder holding tools/satlook-sim (default build)
#     --monitor PATH  the satlook-monitor to measure (default the build's), e.g. an older build's
#     --seconds S     how long the monitor reads (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build monitor= seconds=20
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --monitor) monitor=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "callgrind_monitor.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cmake --build "$build" --target satlook-sim satlook-monitor > /dev/null
monitor=${monitor:-$build/tools/satlook-monitor}

work=$(mktemp -d "${TMPDIR:-/tmp}/callgrind-monitor.XXXXXX")
"$build/tools/satlook-sim" --seed 7 --systems gps,glonass,galileo,beidou --signals l1,l5 --static --ttff 2 \
  --rate 10 --baud 921600 > "$work/sim.out" 2> /dev/null &
sim=$!
trap 'kill $sim 2> /dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
[ -s "$work/sim.out" ] || { echo "callgrind_monitor.sh: the simulator printed no device" >&2; exit 1; }
device=$(head -1 "$work/sim.out")

valgrind --quiet --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
  "$monitor" --seconds "$seconds" --all-systems --report --baud 921600 "$device" > "$work/monitor.out" 2> /dev/null
instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out")
lines=$(grep -o '"lines":[0-9]*' "$work/monitor.out" | tail -1 | cut -d: -f2)
echo "lines:                $lines"
echo "instructions:         $instructions"
awk -v i="$instructions" -v l="$lines" 'BEGIN { printf "instructions/line:    %.0f\n", i / l }'
