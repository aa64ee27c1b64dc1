#!/usr/bin/env bash
# Times the conversion of a GPX track of a million points into a TomTom itinerary and into
# KML, by the mirovan executable and by gpsbabel, in the same run. Uses hyperfine when it is
# installed, else /usr/bin/time. Usage: bench/gpx_vs_gpsbabel.sh [POINTS] (default 1000000).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
mirovan="${MIROVAN:-$top/build/src/mirovan}"
points="${1:-1000000}"
[ -x "$mirovan" ] || { echo "gpx_vs_gpsbabel: build first ($mirovan is missing)" >&2; exit 2; }
command -v gpsbabel >/dev/null || { echo "gpx_vs_gpsbabel: gpsbabel is not installed" >&2; exit 2; }

work="$(mktemp -d /tmp/mirovan-gpx-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# A recorded track: one trkpt a line with elevation and time, points spread over France.
awk -v n="$points" 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
  print "<trk><name>Benchmark</name><trkseg>"
  for (i = 0; i < n; i++)
    printf "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>123.4</ele><time>2024-05-01T10:00:00Z</time></trkpt>\n",
      43 + int(i / 10000) * 0.05, -4 + (i % 10000) * 0.0011
  print "</trkseg></trk>"
  print "</gpx>"
}' > "$work/track.gpx"
echo "track: $points points, $(du -m "$work/track.gpx" | cut -f1) MB"

# mirovan writes beside its input, as track.itn and track.kml.
commands=(
  "mirovan gpx->itn|$mirovan $work/track.gpx itn"
  "gpsbabel gpx->itn|gpsbabel -i gpx -f $work/track.gpx -x transform,rte=trk -o tomtom_itn -F $work/gpsbabel.itn"
  "mirovan gpx->kml|$mirovan $work/track.gpx kml"
  "gpsbabel gpx->kml|gpsbabel -i gpx -f $work/track.gpx -o kml -F $work/gpsbabel.kml"
)

if command -v hyperfine >/dev/null; then
  arguments=()
  for entry in "${commands[@]}"; do arguments+=(-n "${entry%%|*}" "${entry#*|}"); done
  # gpsbabel takes close to two minutes for the itinerary of a million points: no warm-up.
  hyperfine --runs "${RUNS:-2}" --export-markdown "$work/results.md" "${arguments[@]}"
  cat "$work/results.md"
else
  for entry in "${commands[@]}"; do
    printf '%-20s ' "${entry%%|*}"
    /usr/bin/time -f '%e s elapsed, %M KB peak' ${entry#*|} 2>&1 >/dev/null | tail -1
  done
fi
wc -l "$work/track.itn" "$work/gpsbabel.itn" | head -2
