#!/usr/bin/env python3
"""Times a million-point GPX track with a height and a time at every point, converted to
GPX 1.1, GPX 1.0 and itn, by one or more mirovan programs (say, main's and a branch's), with
the peak memory of each run.

Usage: bench/heights_times.py [--runs N] [--points N] [--parts N] PROGRAM [PROGRAM ...]
Each figure is the median of N runs (default 3); peak memory is the largest of the runs. The
track is cut into --parts tracks (default 2), each named, with two waypoints beside them.
"""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from speed_goals import run  # noqa: E402  (median time and largest peak of N runs)


def write_track(path, points, parts):
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<gpx version="1.1" creator="bench" xmlns="http://www.topografix.com/GPX/1/1">\n'
                  '<wpt lat="45.5" lon="6.5"><ele>2052.4</ele><name>Refuge</name></wpt>\n'
                  '<wpt lat="45.6" lon="6.6"><ele>1721</ele><name>Spring</name></wpt>\n')
        per_part = (points + parts - 1) // parts
        for i in range(points):
            if i % per_part == 0:
                if i:
                    out.write("</trkseg></trk>\n")
                out.write("<trk><name>Day %d</name><trkseg>\n" % (i // per_part + 1))
            seconds = 1720764000 + i
            out.write('<trkpt lat="%.6f" lon="%.6f"><ele>%.2f</ele><time>%s</time></trkpt>\n'
                      % (43 + (i // 10000) * 0.05, -4 + (i % 10000) * 0.0011, 800 + (i % 5000) * 0.37,
                         time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(seconds)) + ("Z" if i % 4 else ".250Z")))
        out.write("</trkseg></trk>\n</gpx>\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--parts", type=int, default=2)
    parser.add_argument("programs", nargs="+")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="mirovan-heights-") as work:
        track = os.path.join(work, "track.gpx")
        write_track(track, options.points, options.parts)
        print(f"{options.points} points with heights and times in {options.parts} tracks, "
              f"{os.path.getsize(track) / 1e6:.1f} MB; {options.runs} runs each (median time, largest peak)")
        for program in options.programs:
            for key in ("gpx11", "gpx", "itn"):
                target = os.path.join(work, "out." + ("gpx" if key != "itn" else "itn"))
                seconds, peak = run([program, "--quiet", "--force", "--output", target, track, key], options.runs)
                print(f"{program:<48} gpx -> {key:<6} {seconds * 1000:9.1f} ms {peak / 1e6:8.1f} MB"
                      f" {peak / options.points:6.1f} B a point")


if __name__ == "__main__":
    main()
