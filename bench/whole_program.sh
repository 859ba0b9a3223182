#!/usr/bin/env bash
# Whole-program cost: Satlook on an Xvfb screen reading satlook-sim at 10 Hz, 115200 baud, with
# the GPS Info page shown, measured from /proc.
#
# Usage: bench/whole_program.sh [--build DIR] [--duration SECONDS] [--sample SECONDS]
#                               [--garbage RATIO] [--all-systems] [--systems LIST]
#                               [--screen WxH] [--maximise]
#                               [--field | --field-shown | --setup-shown]
#                               [--valgrind FILE | --callgrind FILE]
#   --build DIR       build folder holding app/Satlook and tools/satlook-sim (default: build)
#   --duration S      measured time after the receiver runs (default 60)
#   --sample S        RSS sampling period (default 10)
#   --garbage RATIO   share of broken sentences the simulator sends (default 0)
#   --all-systems     Satlook in the all-systems mode (--all-systems), the simulator tracking
#                     gps,glonass,galileo,beidou unless --systems says otherwise
#   --systems LIST    the simulator's satellite systems (its --systems; default gps)
#   --screen WxH      the Xvfb screen's size (default 640x480)
#   --maximise        the window covers the whole screen, as maximised (the screen has no window
#                     manager, so the window is sized to it)
#   --field           Satlook with the Field page (--field), hidden behind the GPS Info page
#   --field-shown     the same with the Field page shown in place of the GPS Info page
#   --setup-shown     the Setup page, with its log, stays shown in place of the GPS Info page
#   --valgrind FILE   run Satlook under valgrind --leak-check=full with the suppressions in
#                     bench/leak.supp and write valgrind's report to FILE; Satlook is then closed
#                     with Cancel so that the leak check sees a normal end
#   --callgrind FILE  run Satlook under valgrind --tool=callgrind and collect instructions over
#                     the measured time only, written to FILE (callgrind_annotate FILE reads it);
#                     cpu_percent then measures the instrumented program
#
# How it runs: the settings file in a throwaway XDG_CONFIG_HOME selects COM1: at 115200 baud and
# pins COM1 to the simulator's device; the script presses Start GPS with the keyboard (Tab to the
# Start/Stop button, Space), waits until Satlook holds the device, then shows the GPS Info page
# (Ctrl+Tab) and lets it run.
#
# It prints:
#   cpu_percent   utime+stime of Satlook over the measured time, in percent of one core
#   peak_rss_kib  VmHWM at the end
#   rss_kib       VmRSS at every sample, as "t=<seconds> rss_kib=<value>"
#   rss_first_minute_kib / rss_last_minute_kib   mean of the samples in the first and last minute
#                                                (runs of two minutes or more)
# The run fails (status 1) when Satlook ends early or lets the device go.
set -euo pipefail

build=build
duration=60
sample=10
garbage=0
valgrind_log=
callgrind_out=
screenshot=
all_systems=0
field=
systems=
screen=640x480
maximise=0
setup_shown=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --duration) duration=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --garbage) garbage=$2; shift 2 ;;
    --valgrind) valgrind_log=$2; shift 2 ;;
    --callgrind) callgrind_out=$2; shift 2 ;;
    --all-systems) all_systems=1; shift ;;
    --systems) systems=$2; shift 2 ;;
    --field) field=hidden; shift ;;
    --field-shown) field=shown; shift ;;
    --setup-shown) setup_shown=1; shift ;;
    --screenshot) screenshot=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --maximise) maximise=1; shift ;;
    *) echo "whole_program.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")" && pwd)
[ -z "$valgrind_log" ] || [ -z "$callgrind_out" ] || {
  echo "whole_program.sh: --valgrind and --callgrind exclude each other" >&2; exit 2; }
satlook_args=()
if [ "$all_systems" = 1 ]; then
  satlook_args=(--all-systems)
  systems=${systems:-gps,glonass,galileo,beidou}
fi
[ -z "$field" ] || satlook_args+=(--field)
sim_args=()
[ -z "$systems" ] || sim_args=(--systems "$systems")
satlook="$build/app/Satlook"
sim="$build/tools/satlook-sim"
for program in "$satlook" "$sim"; do
  [ -x "$program" ] || { echo "whole_program.sh: $program is not built" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The screen.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# The receiver.
"$sim" --baud 115200 --rate 10 --ttff 0 --seed 7 --garbage "$garbage" "${sim_args[@]}" \
  >"$work/device" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/device" ] && break; sleep 0.1; done
device=$(head -n 1 "$work/device")
[ -n "$device" ] || { echo "whole_program.sh: the simulator did not start" >&2; exit 1; }

mkdir -p "$work/config/Zelmor" "$work/runtime"
chmod 700 "$work/runtime"
printf '[General]\nPortName=COM1:\nBaudRate=115200\nDemoMode=0\n\n[Ports]\nCOM1=%s\n' "$device" \
  >"$work/config/Zelmor/Satlook.conf"

# The program.
launcher=()
if [ -n "$valgrind_log" ]; then
  launcher=(valgrind --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
            --suppressions="$here/leak.supp" --num-callers=30 --log-file="$valgrind_log")
elif [ -n "$callgrind_out" ]; then
  launcher=(valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/callgrind.out")
fi
XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  "${launcher[@]}" "$satlook" "${satlook_args[@]}" >"$work/satlook.out" 2>&1 &
satlook_pid=$!
pids+=($satlook_pid)

window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Satlook 3.0$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "whole_program.sh: Satlook showed no window" >&2; cat "$work/satlook.out" >&2; exit 1; }
xdotool windowfocus --sync "$window"
if [ "$maximise" = 1 ]; then
  xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" "${screen%x*}" "${screen#*x}"
fi
sleep 0.5

holds_device() {
  local target fd
  target=$(readlink -f "$device")
  for fd in /proc/"$satlook_pid"/fd/*; do
    [ "$(readlink -f "$fd" 2>/dev/null)" = "$target" ] && return 0
  done
  return 1
}

# Port list -> baud list -> Scan -> Start GPS.
xdotool key --delay 80 Tab Tab Tab space
for _ in $(seq 300); do holds_device && break; sleep 0.1; done
holds_device || { echo "whole_program.sh: Satlook did not open the receiver" >&2; exit 1; }
# The GPS Info page, unless the Setup page stays.
[ "$setup_shown" = 1 ] || xdotool key --delay 80 ctrl+Tab
# The Field page is the fourth tab, after GPS Info and About.
[ "$field" != shown ] || xdotool key --delay 80 ctrl+Tab ctrl+Tab
sleep 3
[ -z "$screenshot" ] || import -window root "$screenshot"

status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$satlook_pid/status"; }
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$satlook_pid/stat"; }
hz=$(getconf CLK_TCK)

[ -z "$callgrind_out" ] || callgrind_control --instr=on "$satlook_pid" >/dev/null 2>&1
start_ticks=$(cpu_ticks)
start_ns=$(date +%s%N)
samples=()
elapsed=0
echo "t=0 rss_kib=$(status_kib VmRSS)"
samples+=("0 $(status_kib VmRSS)")
while [ "$elapsed" -lt "$duration" ]; do
  step=$(( duration - elapsed < sample ? duration - elapsed : sample ))
  sleep "$step"
  elapsed=$(( elapsed + step ))
  kill -0 "$satlook_pid" 2>/dev/null || { echo "whole_program.sh: Satlook ended during the run" >&2; exit 1; }
  rss=$(status_kib VmRSS)
  echo "t=$elapsed rss_kib=$rss"
  samples+=("$elapsed $rss")
done
end_ticks=$(cpu_ticks)
end_ns=$(date +%s%N)
if [ -n "$callgrind_out" ]; then
  # The measured time's counts go to callgrind.out.1; the file of the program's end stays empty.
  callgrind_control --dump "$satlook_pid" >/dev/null 2>&1
  callgrind_control --instr=off "$satlook_pid" >/dev/null 2>&1
  cp "$work/callgrind.out.1" "$callgrind_out"
fi
holds_device || { echo "whole_program.sh: Satlook let the receiver go during the run" >&2; exit 1; }

awk -v ticks=$(( end_ticks - start_ticks )) -v hz="$hz" -v ns=$(( end_ns - start_ns )) \
  'BEGIN { printf "cpu_percent %.3f\n", 100 * ticks / hz / (ns / 1e9) }'
echo "peak_rss_kib $(status_kib VmHWM)"
if [ "$duration" -ge 120 ]; then
  printf '%s\n' "${samples[@]}" | awk -v last=$(( duration - 60 )) '
    $1 <= 60 { first += $2; nf++ } $1 >= last { tail += $2; nl++ }
    END { printf "rss_first_minute_kib %.0f\nrss_last_minute_kib %.0f\n", first / nf, tail / nl }'
fi

if [ -n "$valgrind_log" ]; then
  # Cancel closes the sheet and ends the program; valgrind then writes its leak report.
  xdotool windowfocus --sync "$window" key Escape
  for _ in $(seq 1200); do kill -0 "$satlook_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$satlook_pid" || true
  grep -E 'definitely lost|indirectly lost|ERROR SUMMARY' "$valgrind_log" || true
fi
