#!/usr/bin/env bash
# Prints the instructions callgrind counts per corpus line for line cutting, the conversion to
# UTF-16 and decoding (reads of 1024 bytes, one record), without loading the corpus. Options after
# the corpus file: --all-systems decodes in the all-systems mode, --epochs also cuts the field
# epochs, --watch also judges them with the interference watch.
#
#   bench/callgrind_decoding.sh [build folder, default build] [corpus file] [options]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
corpus=${2:-${SATLOOK_NMEA_DIR:-$PWD/../shared/nmea}/corpus.nmea}
shift 2 2>/dev/null || shift $#

cmake --build "$build" --target callgrind_decoding -j2 > /dev/null
out=$(mktemp "${TMPDIR:-/tmp}/callgrind_decoding.XXXXXX")
trap 'rm -f "$out"' EXIT

lines=$(valgrind --quiet --tool=callgrind --callgrind-out-file="$out" \
          --toggle-collect='*DecodeCorpus*' "$build/bench/callgrind_decoding" "$corpus" "$@")
instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
echo "lines:                $lines"
echo "instructions:         $instructions"
awk -v i="$instructions" -v l="$lines" 'BEGIN { printf "instructions/line:    %.0f\n", i / l }'
