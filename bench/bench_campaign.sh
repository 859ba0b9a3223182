#!/usr/bin/env bash
# The cost of a satlook-bench campaign: eight simulated receivers at 10 Hz and 921600 baud on four
# satellite systems with L1 and L5 signals, read in the all-systems mode, one cold start each and
# a long hold. Measured with /usr/bin/time on satlook-bench alone (the simulators are other
# processes).
#
# Usage: bench/bench_campaign.sh [--build DIR] [--receivers N] [--hold SECONDS]
#   --build DIR       build folder holding tools/satlook-bench and tools/satlook-sim (default build)
#   --receivers N     simulated receivers (default 8)
#   --hold S          seconds held after the first fix (default 60)
#
# It prints:
#   wall_s            the campaign's duration
#   cpu_percent       user+system time of satlook-bench over the campaign, in percent of one core
#   peak_rss_kib      satlook-bench's largest resident size
#   recorded_bytes    what the campaign recorded
set -euo pipefail
cd "$(dirname "$0")/.."
build=build receivers=8 hold=60
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --receivers) receivers=$2; shift 2 ;;
    --hold) hold=$2; shift 2 ;;
    *) echo "bench_campaign.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cmake --build "$build" --target satlook-bench satlook-sim > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-campaign.XXXXXX")
pids=()
cleanup() { kill "${pids[@]}" 2> /dev/null || true; wait 2> /dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
families=(sirf mtk ubx)
sources=()
for i in $(seq 1 "$receivers"); do
  family=${families[$(( (i - 1) % 3 ))]}
  "$build/tools/satlook-sim" --baud 921600 --rate 10 --static --systems gps,glonass,galileo,beidou \
    --signals l1,l5 --family "$family" --ttff 2 --noise-m 2 --seed "$i" --link "$work/gps$i" \
    > "$work/sim$i.out" 2> /dev/null &
  pids+=($!)
  sources+=("$family@$work/gps$i")
done
for i in $(seq 1 "$receivers"); do
  for _ in $(seq 100); do [ -s "$work/sim$i.out" ] && break; sleep 0.1; done
done

XDG_CONFIG_HOME=$work/config /usr/bin/time -f '%e %U %S %M' -o "$work/time" \
  "$build/tools/satlook-bench" --baud 921600 --all-systems --starts cold --runs 1 --hold "$hold" \
  --timeout 20 --out "$work/out" "${sources[@]}" 2> "$work/bench.err" || {
  cat "$work/bench.err" >&2; exit 1; }
read -r wall user sys rss < "$work/time"
echo "receivers:      $receivers"
echo "wall_s:         $wall"
awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { printf "cpu_percent:    %.1f\n", 100 * (u + s) / w }'
echo "peak_rss_kib:   $rss"
echo "recorded_bytes: $(du -sb "$work/out/recordings" | cut -f1)"
