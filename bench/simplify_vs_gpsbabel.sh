#!/usr/bin/env bash
# Compares the simplification with gpsbabel's simplify filter (crosstrack), in one run:
# 1. the largest shape error of both choices, measured by the same function, for a recorded
#    road, a spiral, a zig-zag and gpsbabel's own random waypoints made into a track, each
#    for N = 16, 48, 255 and 1000 (POINTS points each, default 20000);
# 2. the time and memory for BIG points (default a million) down to 255 and to 10,000, and
#    on PEER points (default 50,000) next to gpsbabel's whole run on the same file and its
#    run without the filter (reading and writing alone): gpsbabel's filter grows faster than
#    the square of the length (48 s for 100,000 points here), so a million is out of reach.
# Usage: bench/simplify_vs_gpsbabel.sh [POINTS] [BIG] [PEER].
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
compare="${MIROVAN_SIMPLIFY_COMPARE:-$top/build/bench/mirovan_simplify_compare}"
points="${1:-20000}"
big="${2:-1000000}"
peer="${3:-50000}"
[ -x "$compare" ] || { echo "simplify_vs_gpsbabel: build first ($compare is missing)" >&2; exit 2; }
command -v gpsbabel >/dev/null || { echo "simplify_vs_gpsbabel: gpsbabel is not installed" >&2; exit 2; }

work="$(mktemp -d /tmp/mirovan-simplify-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

echo "## Largest shape error, $points points a shape"
"$compare" table "$work" "$points"

echo
echo "## Time and memory"
for shape in road spiral; do
  for count in 255 10000; do "$compare" time "$shape" "$big" "$count"; done
  for count in 255 10000; do
    "$compare" time "$shape" "$peer" "$count" "$work"
    printf '  gpsbabel, same file, count=%s: ' "$count"
    /usr/bin/time -f '%e s, %M KB peak' gpsbabel -i gpx -f "$work/shape.gpx" \
      -x "simplify,count=$count,crosstrack" -o gpx -F "$work/out.gpx" 2>&1 | tail -1
  done
  printf '  gpsbabel, same file, no filter: '
  /usr/bin/time -f '%e s, %M KB peak' gpsbabel -i gpx -f "$work/shape.gpx" -o gpx -F "$work/out.gpx" 2>&1 | tail -1
done
