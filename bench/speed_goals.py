#!/usr/bin/env python3
"""Times Mirovan's conversions against the floors the machine allows and against GPSBabel,
in one run, and prints the ratios the project aims at.

  GPX track 1M -> itn      against the bare expat parse of the same file (floor/expat_floor.c)
  itn 1M -> GPX            against a C program: read, split, "%.6f", one write (floor/itn_to_gpx_floor.c)
  peak memory per waypoint for itn -> GPX, and linearity from 10k to 4M waypoints
  a 10-point GPX -> KML    against the start-up of the bare expat program
  a GeoJSON file of one 200-million-character string -> GPX: peak memory against the file's size

Usage: bench/speed_goals.py [--runs N] [--points N] [--mirovan PATH] [--no-gpsbabel]
Each figure is the median of N runs (default 5); peak memory is the largest of the runs.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, runs):
    """Median wall time in seconds and the largest peak RSS in bytes of `runs` runs."""
    times, peaks = [], []
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        times.append(time.perf_counter() - start)
        peaks.append(usage.ru_maxrss * 1024)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"speed_goals: {' '.join(command)} failed")
    return statistics.median(times), max(peaks)


def compile_floor(source, output, libraries=()):
    subprocess.run(["cc", "-O2", "-o", output, os.path.join(top, "bench", "floor", source), *libraries], check=True)


def write_track(path, points):
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<gpx version="1.1" creator="bench" xmlns="http://www.topografix.com/GPX/1/1">\n'
                  "<trk><name>Benchmark</name><trkseg>\n")
        for i in range(points):
            out.write('<trkpt lat="%.6f" lon="%.6f"><ele>123.4</ele><time>2024-05-01T10:00:00Z</time></trkpt>\n'
                      % (43 + (i // 10000) * 0.05, -4 + (i % 10000) * 0.0011))
        out.write("</trkseg></trk>\n</gpx>\n")


def write_itinerary(path, points):
    with open(path, "w") as out:
        for i in range(points):
            out.write("%d|%d|Stop %d|%d|\n" % (-400000 + (i % 10000) * 110, 4300000 + (i // 10000) * 5000, i,
                                              4 if i == 0 else (3 if i == points - 1 else 0)))


def write_huge_string(path, characters):
    """A GeoJSON Point whose name is one string of `characters` ASCII letters."""
    head = '{"type":"Feature","properties":{"name":"'
    tail = '"},"geometry":{"type":"Point","coordinates":[2.35,48.85]}}\n'
    piece = "abcdefghijklmnopqrstuvwxyz" * 40000
    with open(path, "w") as out:
        out.write(head)
        left = characters
        while left > 0:
            out.write(piece[:left])
            left -= len(piece)
        out.write(tail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--mirovan", default=os.environ.get("MIROVAN", os.path.join(top, "build", "src", "mirovan")))
    parser.add_argument("--no-gpsbabel", action="store_true")
    options = parser.parse_args()
    mirovan = options.mirovan
    if not os.access(mirovan, os.X_OK):
        sys.exit(f"speed_goals: build first ({mirovan} is missing)")
    gpsbabel = None if options.no_gpsbabel else shutil.which("gpsbabel")
    n = options.points

    with tempfile.TemporaryDirectory(prefix="mirovan-goals-") as work:
        expat_floor = os.path.join(work, "expat_floor")
        itn_floor = os.path.join(work, "itn_to_gpx_floor")
        compile_floor("expat_floor.c", expat_floor, ["-lexpat"])
        compile_floor("itn_to_gpx_floor.c", itn_floor)
        track = os.path.join(work, "track.gpx")
        route = os.path.join(work, "route.itn")
        small = os.path.join(work, "small.gpx")
        write_track(track, n)
        write_itinerary(route, n)
        write_track(small, 10)

        rows = []

        def row(label, seconds, peak, note=""):
            rows.append((label, seconds, peak, note))
            print(f"{label:<34} {seconds * 1000:10.1f} ms {peak / 1e6:9.1f} MB  {note}", flush=True)

        print(f"{n} points, {options.runs} runs each (median time, largest peak)")
        gpx_itn = run([mirovan, track, "itn"], options.runs)
        expat = run([expat_floor, track], options.runs)
        row("mirovan GPX track -> itn", *gpx_itn)
        row("floor: expat parse, empty handlers", *expat)
        itn_gpx = run([mirovan, route, "gpx"], options.runs)
        floor = run([itn_floor, route, os.path.join(work, "floor.gpx")], options.runs)
        row("mirovan itn -> GPX", *itn_gpx)
        row("floor: C read, split, %.6f, write", *floor)
        small_run = run([mirovan, small, "kml"], max(options.runs, 20))
        expat_small = run([expat_floor, small], max(options.runs, 20))
        row("mirovan 10-point GPX -> KML", *small_run)
        row("floor: expat program, 10 points", *expat_small)

        huge = os.path.join(work, "huge-string.geojson")
        write_huge_string(huge, 200_000_000)
        huge_size = os.path.getsize(huge)
        huge_run = run([mirovan, huge, "gpx"], 1)
        row("mirovan GeoJSON, one 200M string", *huge_run, f"file {huge_size / 2**20:.0f} MiB")
        os.remove(huge)

        babel = {}
        if gpsbabel:
            m = min(n, 200000)
            track_small = os.path.join(work, "track-200k.gpx")
            route_small = os.path.join(work, "route-200k.itn")
            write_track(track_small, m)
            write_itinerary(route_small, m)
            babel["gpx"] = (run([gpsbabel, "-i", "gpx", "-f", track_small, "-x", "transform,rte=trk", "-o", "tomtom_itn",
                                 "-F", os.path.join(work, "b.itn")], 1), run([mirovan, track_small, "itn"], options.runs), m)
            babel["itn"] = (run([gpsbabel, "-i", "tomtom_itn", "-f", route_small, "-o", "gpx", "-F",
                                 os.path.join(work, "b.gpx")], 1), run([mirovan, route_small, "gpx"], options.runs), m)
            row(f"gpsbabel GPX track -> itn ({m})", *babel["gpx"][0])
            row(f"mirovan GPX track -> itn ({m})", *babel["gpx"][1])
            row(f"gpsbabel itn -> GPX ({m})", *babel["itn"][0])
            row(f"mirovan itn -> GPX ({m})", *babel["itn"][1])

        print("\nlinearity, itn -> GPX")
        scaling = []
        for size in (10000, 100000, 1000000, 4000000):
            path = os.path.join(work, f"scale-{size}.itn")
            write_itinerary(path, size)
            seconds, peak = run([mirovan, path, "gpx"], 3)
            scaling.append((size, seconds, peak))
            print(f"  {size:>8} waypoints {seconds * 1000:9.1f} ms {peak / 1e6:8.1f} MB"
                  f"  {seconds / size * 1e9:7.1f} ns and {peak / size:6.1f} B per waypoint")
            os.remove(path)

        print("\ngoals")
        print(f"  GPX track -> itn / bare expat parse:  {gpx_itn[0] / expat[0]:5.2f}  (goal <= 1.5)")
        print(f"  itn -> GPX / C floor:                 {itn_gpx[0] / floor[0]:5.2f}  (goal <= 1.25)")
        print(f"  peak memory per waypoint, itn -> GPX: {itn_gpx[1] / n:5.1f} B  (goal <= 40)")
        print(f"  10-point file / expat start-up:       {small_run[0] / expat_small[0]:5.2f}  (goal <= 3)")
        print(f"  GeoJSON one huge string, peak / file: {huge_run[1] / huge_size:5.2f}  (goal < 2)")
        if babel:
            for key, goal in (("gpx", 80), ("itn", 15)):
                (b_time, _), (m_time, _), m = babel[key]
                print(f"  GPSBabel / mirovan, {key} ({m}):      {b_time / m_time:6.1f}  (goal >= {goal})")


if __name__ == "__main__":
    main()
