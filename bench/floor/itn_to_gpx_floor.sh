#!/usr/bin/env bash
# Times TomTom itinerary -> GPX by mirovan and by the C floor (itn_to_gpx_floor.c) on the same
# file, and checks that both wrote the same route points.
# Usage: bench/floor/itn_to_gpx_floor.sh [POINTS] (default 1000000).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
mirovan="${MIROVAN:-$top/build/src/mirovan}"
floor="${MIROVAN_FLOOR:-$top/build/bench/itn_to_gpx_floor}"
points="${1:-1000000}"
for program in "$mirovan" "$floor"; do
  [ -x "$program" ] || { echo "itn_to_gpx_floor: build first ($program is missing)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/mirovan-floor-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
awk -v n="$points" 'BEGIN {
  for (i = 0; i < n; i++)
    printf "%d|%d|Point %d|%d|\r\n", -400000 + (i % 10000) * 110, 4300000 + int(i / 10000) * 5000, i, i == 0 ? 4 : (i == n - 1 ? 3 : 0)
}' > "$work/route.itn"

# mirovan writes beside its input, as route.gpx.
printf '%-8s ' mirovan; /usr/bin/time -f '%e s, %M KB peak' "$mirovan" "$work/route.itn" gpx 2>&1 | tail -1
printf '%-8s ' floor; /usr/bin/time -f '%e s, %M KB peak' "$floor" "$work/route.itn" "$work/floor.gpx" 2>&1 | tail -1
if cmp -s <(grep '<rtept' "$work/route.gpx") <(grep '<rtept' "$work/floor.gpx"); then
  echo "same route points"
else
  echo "the route points differ" >&2
  exit 1
fi
