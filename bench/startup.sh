#!/usr/bin/env bash
# Start-up cost: the time from starting Satlook to its first painted window on an Xvfb screen,
# and the program's peak memory at that moment, over several runs.
#
# Usage: bench/startup.sh [--build DIR] [--runs N] [--all-systems]
#   --build DIR      build folder holding app/Satlook (default: build)
#   --runs N         starts to measure (default 10)
#   --all-systems    start Satlook with --all-systems
#
# How "first painted" is seen, from outside the program: the helper first_paint (built beside
# the benchmarks) starts Satlook and looks at the screen over X every millisecond or so, until a
# viewable top-level window titled "Satlook 3.0" holds more than one colour. The screen's root is
# black, and a mapped window that Satlook has not painted yet shows that black, so the first look
# with more than one colour follows the first paint; it is late by at most one look (look_ms).
# Nothing in Satlook marks the moment. Each run starts with its own empty settings folder.
#
# It prints one line per run ("run=<n> first_paint_ms=<ms> peak_rss_kib=<VmHWM at that moment>
# look_ms=<mean time of one look>"), then the medians:
#   first_paint_ms_median  peak_rss_kib_median
set -euo pipefail

build=build
runs=10
satlook_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --all-systems) satlook_args=(--all-systems); shift ;;
    *) echo "startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
satlook="$build/app/Satlook"
first_paint="$build/bench/first_paint"
[ -x "$satlook" ] && [ -x "$first_paint" ] ||
  { echo "startup.sh: $build holds no app/Satlook or bench/first_paint" >&2; exit 2; }

# The screen, for all runs; it goes with the folder at the end.
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || { kill "$xvfb"; wait "$xvfb"; } 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -br -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/times"
: >"$work/rss"
for run in $(seq "$runs"); do
  rm -rf "$work/config" "$work/runtime"
  mkdir -p "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  result=$(XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$first_paint" 'Satlook 3.0' "$satlook" "${satlook_args[@]}" 2>"$work/err") ||
    { echo "startup.sh: Satlook painted no window" >&2; cat "$work/err" >&2; exit 1; }
  read -r _ ms _ rss _ look <<<"$result"
  echo "run=$run first_paint_ms=$ms peak_rss_kib=$rss look_ms=$look"
  echo "$ms" >>"$work/times"
  echo "$rss" >>"$work/rss"
done
echo "first_paint_ms_median $(median <"$work/times")"
echo "peak_rss_kib_median $(median <"$work/rss")"
