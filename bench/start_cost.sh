#!/usr/bin/env bash
# The start of a small conversion: a 10-point GPX track converted into a TomTom itinerary by
# the mirovan executable, against the bare expat program of floor/expat_floor.c reading the
# same file, each run RUNS times under `perf stat` (their mean elapsed time and task clock);
# then the peak memory of each, and the shared libraries each start loads (LD_DEBUG=files).
# Usage: bench/start_cost.sh [RUNS] (default 50). MIROVAN names another executable.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mirovan="${MIROVAN:-$top/build/src/mirovan}"
runs="${1:-50}"
[ -x "$mirovan" ] || { echo "start_cost: build first ($mirovan is missing)" >&2; exit 2; }
command -v perf >/dev/null || { echo "start_cost: perf is not installed" >&2; exit 2; }

work="$(mktemp -d /tmp/mirovan-start-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/expat_floor" "$top/bench/floor/expat_floor.c" -lexpat
awk 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
  print "<trk><name>Benchmark</name><trkseg>"
  for (i = 0; i < 10; i++)
    printf "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>123.4</ele></trkpt>\n", 43 + i * 0.01, -4 + i * 0.01
  print "</trkseg></trk>"
  print "</gpx>"
}' > "$work/small.gpx"

# perf stat's mean elapsed time in milliseconds and its task clock, from its report.
measure() {
  perf stat -r "$runs" -x, -e task-clock -o "$work/stat" -- "$@" >/dev/null 2>&1
  local clock
  clock="$(awk -F, '/task-clock/ {print $1}' "$work/stat")"
  perf stat -r "$runs" -o "$work/stat" -- "$@" >/dev/null 2>&1
  local elapsed
  elapsed="$(awk '/seconds time elapsed/ {print $1 * 1000}' "$work/stat")"
  echo "$elapsed $clock"
}

read -r mirovan_ms mirovan_clock < <(measure "$mirovan" --force --output "$work/small.itn" "$work/small.gpx" itn)
read -r floor_ms floor_clock < <(measure "$work/expat_floor" "$work/small.gpx")
printf '%-36s %8.3f ms elapsed %8.3f ms task clock\n' "mirovan 10-point GPX -> itn" "$mirovan_ms" "$mirovan_clock"
printf '%-36s %8.3f ms elapsed %8.3f ms task clock\n' "bare expat program, same file" "$floor_ms" "$floor_clock"
awk -v a="$mirovan_ms" -v b="$floor_ms" 'BEGIN { printf "start / bare expat start: %.2f (goal <= 3)\n", a / b }'

for command in "$mirovan --force --output $work/small.itn $work/small.gpx itn" "$work/expat_floor $work/small.gpx"; do
  /usr/bin/time -o "$work/peak" -f '%M' $command >/dev/null 2>&1
  echo "peak memory $(cat "$work/peak") KB: ${command%% *}"
  LD_DEBUG=files $command 2>&1 >/dev/null | awk '/calling init:/ {print "  loads " $NF}' | sort -u
done
