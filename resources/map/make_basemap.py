#!/usr/bin/env python3
"""Builds the offline base map of the route picture, resources/map/basemap.bin, from the
Natural Earth layers (public domain, gzipped GeoJSON). Python 3 standard library only.

Usage: make_basemap.py NATURAL_EARTH_DIR OUTPUT.bin

Coordinates are Web Mercator at 2^24 units per world width: x = (lon + 180) / 360 * 2^24,
y = (1/2 - ln(tan(pi/4 + lat/2)) / 2pi) * 2^24 with the latitude clamped to +-85.0511, so x
and y lie in 0 .. 2^24 (x east, y south).

Three levels, coarse to fine:
  level 0  1:110m as it is            used below zoom 3
  level 1  1:50m  simplified to 0.5 px at zoom 5 (1024 units)   zoom 3 to 6
  level 2  1:10m  simplified to 0.5 px at zoom 8 (128 units)    from zoom 6
(zoom z: the world is 256 * 2^z pixels wide). The first-level borders come from 1:50m and are
kept at levels 1 and 2, drawn from zoom 5.

File layout, little-endian; "varint" is unsigned LEB128, "svarint" a zigzag varint:
  header    "MVBM", u16 version (1), u16 level count, u32 total file size in bytes
  level     u8 first zoom (the level serves from this zoom up to the next level's), u8 layer count
  layer     u8 kind, u8 first zoom drawn, u32 body size in bytes, body
            kind 0 land, 1 lakes (fills); 2 country borders, 3 first-level borders,
            4 coastline (lines); 5 populated places
  fill or line body   varint piece count, pieces
  piece     varint min x, varint min y, varint width, varint height (its box, inclusive),
            varint ring count, per ring: varint vertex count, then per vertex svarint dx,
            svarint dy from the vertex before (the first vertex of a piece from the box's
            min corner). Fills: closed rings without the repeated first vertex, filled
            even-odd, at most 512 vertices a piece (cut by halving the box, longer side first).
            Lines: one run of at most 128 vertices a piece; runs of one line share their ends.
  places body  varint count, per place: svarint dx, svarint dy from the place before (the
            first from 0, 0), u8 min zoom in tenths, varint name size, name in UTF-8. Sorted
            by min zoom, then by population, largest first: a painter takes them in order.
"""

import gzip
import json
import math
import os
import struct
import sys

WORLD = 1 << 24
LATITUDE_LIMIT = 85.0511287798
FILL_PIECE_LIMIT = 512
LINE_RUN_LIMIT = 128
VERSION = 1

LAND, LAKES, COUNTRY_BORDERS, STATE_BORDERS, COASTLINE, PLACES = range(6)

# (first zoom, scale, tolerance in units, layers: (kind, first zoom drawn, file))
LEVELS = [
    (0, "110m", 0, [(LAND, 0, "land"), (LAKES, 0, "lakes"), (COUNTRY_BORDERS, 0, "admin_0_boundary_lines_land"),
                    (COASTLINE, 0, "coastline"), (PLACES, 0, "populated_places_simple")]),
    (3, "50m", 1024, [(LAND, 0, "land"), (LAKES, 0, "lakes"), (COUNTRY_BORDERS, 0, "admin_0_boundary_lines_land"),
                      (STATE_BORDERS, 5, "50m:admin_1_states_provinces_lines"), (COASTLINE, 0, "coastline"),
                      (PLACES, 0, "populated_places_simple")]),
    (6, "10m", 128, [(LAND, 0, "land"), (LAKES, 0, "lakes"), (COUNTRY_BORDERS, 0, "admin_0_boundary_lines_land"),
                     (STATE_BORDERS, 5, "50m:admin_1_states_provinces_lines"), (COASTLINE, 0, "coastline"),
                     (PLACES, 0, "populated_places_simple")]),
]


def project(lon, lat):
    lon = min(max(lon, -180.0), 180.0)
    lat = min(max(lat, -LATITUDE_LIMIT), LATITUDE_LIMIT)
    x = (lon + 180.0) / 360.0
    y = 0.5 - math.atanh(math.sin(math.radians(lat))) / (2 * math.pi)
    return (min(max(int(round(x * WORLD)), 0), WORLD), min(max(int(round(y * WORLD)), 0), WORLD))


def project_line(coordinates):
    out = []
    for c in coordinates:
        p = project(c[0], c[1])
        if not out or out[-1] != p:
            out.append(p)
    return out


def simplify(points, tolerance):
    """Douglas-Peucker with an explicit stack; a radial pass first drops the points closer
    than the tolerance to the last kept one, which removes most of them cheaply."""
    if tolerance <= 0 or len(points) < 3:
        return points
    t2 = tolerance * tolerance
    reduced = [points[0]]
    for p in points[1:-1]:
        q = reduced[-1]
        if (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 > t2:
            reduced.append(p)
    reduced.append(points[-1])
    n = len(reduced)
    if n < 3:
        return reduced
    keep = bytearray(n)
    keep[0] = keep[n - 1] = 1
    stack = [(0, n - 1)]
    while stack:
        first, last = stack.pop()
        ax, ay = reduced[first]
        bx, by = reduced[last]
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        worst, worst_distance = -1, t2
        for i in range(first + 1, last):
            px, py = reduced[i]
            if length2 == 0:
                d = (px - ax) ** 2 + (py - ay) ** 2
            else:
                cross = (px - ax) * dy - (py - ay) * dx
                d = cross * cross / length2
            if d > worst_distance:
                worst, worst_distance = i, d
        if worst >= 0:
            keep[worst] = 1
            stack.append((first, worst))
            stack.append((worst, last))
    return [reduced[i] for i in range(n) if keep[i]]


def simplify_ring(ring, tolerance):
    """A closed ring (first vertex repeated or not) simplified; None when it collapses."""
    points = project_line(ring)
    if len(points) > 1 and points[0] == points[-1]:
        points.pop()
    if len(points) < 3:
        return None
    # Split at the vertex farthest from the first, so that both halves are open lines.
    ax, ay = points[0]
    far = max(range(len(points)), key=lambda i: (points[i][0] - ax) ** 2 + (points[i][1] - ay) ** 2)
    first = simplify(points[: far + 1], tolerance)
    second = simplify(points[far:] + [points[0]], tolerance)
    out = first[:-1] + second[:-1]
    return out if len(out) >= 3 else None


def clip_ring(ring, axis, cut, keep_below):
    """Sutherland-Hodgman against the line coordinate[axis] == cut; keeps the side below
    (coordinate <= cut) or above. A vertex on the line belongs to both halves, and an edge's
    crossing is computed from its ends taken in a fixed order, so the two halves of a cut meet
    at the same points and their fills leave no gap."""
    out = []
    n = len(ring)

    def inside(p):
        return p[axis] <= cut if keep_below else p[axis] >= cut

    for i in range(n):
        a = ring[i - 1]
        b = ring[i]
        ina, inb = inside(a), inside(b)
        if inb:
            if not ina:
                out.append(crossing(a, b, axis, cut))
            out.append(b)
        elif ina:
            out.append(crossing(a, b, axis, cut))
    cleaned = []
    for p in out:
        if not cleaned or cleaned[-1] != p:
            cleaned.append(p)
    if len(cleaned) > 1 and cleaned[0] == cleaned[-1]:
        cleaned.pop()
    return cleaned if len(cleaned) >= 3 else None


def crossing(a, b, axis, cut):
    # The same crossing whichever way round the edge is walked.
    if (a[0], a[1]) > (b[0], b[1]):
        a, b = b, a
    other = 1 - axis
    t = (cut - a[axis]) / (b[axis] - a[axis])
    value = int(round(a[other] + t * (b[other] - a[other])))
    return (cut, value) if axis == 0 else (value, cut)


def box_of(rings):
    xs = [p[0] for r in rings for p in r]
    ys = [p[1] for r in rings for p in r]
    return min(xs), min(ys), max(xs), max(ys)


def cut_fill(rings, pieces):
    """Halves the box of `rings` (longer side first) until each piece holds at most
    FILL_PIECE_LIMIT vertices."""
    work = [rings]
    while work:
        rings = work.pop()
        count = sum(len(r) for r in rings)
        x0, y0, x1, y1 = box_of(rings)
        if count <= FILL_PIECE_LIMIT or (x1 - x0 < 4 and y1 - y0 < 4):
            pieces.append(rings)
            continue
        axis = 0 if x1 - x0 >= y1 - y0 else 1
        cut = (x0 + x1) // 2 if axis == 0 else (y0 + y1) // 2
        for keep_below in (True, False):
            half = [c for c in (clip_ring(r, axis, cut, keep_below) for r in rings) if c]
            if half:
                work.append(half)


def cut_line(points, pieces):
    step = LINE_RUN_LIMIT - 1
    for start in range(0, max(len(points) - 1, 1), step):
        run = points[start:start + LINE_RUN_LIMIT]
        if len(run) >= 2:
            pieces.append([run])


def polygons_of(geometry):
    if geometry is None:
        return []
    if geometry["type"] == "Polygon":
        return [geometry["coordinates"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["coordinates"]
    return []


def lines_of(geometry):
    if geometry is None:
        return []
    if geometry["type"] == "LineString":
        return [geometry["coordinates"]]
    if geometry["type"] == "MultiLineString":
        return geometry["coordinates"]
    return []


def read_layer(directory, scale, name):
    if ":" in name:
        scale, name = name.split(":")
    with gzip.open(os.path.join(directory, "ne_%s_%s.json.gz" % (scale, name)), "rt", encoding="utf-8") as f:
        return json.load(f)["features"]


def varint(value, out):
    assert value >= 0
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)


def svarint(value, out):
    varint((value << 1) if value >= 0 else ((-value << 1) - 1), out)


def encode_pieces(pieces):
    out = bytearray()
    varint(len(pieces), out)
    for rings in pieces:
        x0, y0, x1, y1 = box_of(rings)
        for v in (x0, y0, x1 - x0, y1 - y0):
            varint(v, out)
        varint(len(rings), out)
        px, py = x0, y0
        for ring in rings:
            varint(len(ring), out)
            for x, y in ring:
                svarint(x - px, out)
                svarint(y - py, out)
                px, py = x, y
    return out


def encode_places(features):
    places = []
    for f in features:
        properties = f["properties"]
        name = properties.get("name") or properties.get("nameascii") or ""
        geometry = f["geometry"]
        if not name or geometry is None or geometry["type"] != "Point":
            continue
        x, y = project(*geometry["coordinates"][:2])
        min_zoom = properties.get("min_zoom")
        min_zoom = 10.0 if min_zoom is None else float(min_zoom)
        population = properties.get("pop_max") or 0
        places.append((min_zoom, -population, name, x, y))
    places.sort()
    out = bytearray()
    varint(len(places), out)
    px = py = 0
    for min_zoom, _, name, x, y in places:
        svarint(x - px, out)
        svarint(y - py, out)
        px, py = x, y
        out.append(min(255, max(0, int(round(min_zoom * 10)))))
        encoded = name.encode("utf-8")[:255]
        varint(len(encoded), out)
        out += encoded
    return out, len(places)


def build_layer(kind, features, tolerance):
    pieces = []
    if kind in (LAND, LAKES):
        for feature in features:
            for polygon in polygons_of(feature["geometry"]):
                outer = simplify_ring(polygon[0], tolerance) if polygon else None
                # A polygon whose outer ring collapsed is too small to show at this level.
                if outer:
                    holes = [r for r in (simplify_ring(ring, tolerance) for ring in polygon[1:]) if r]
                    cut_fill([outer] + holes, pieces)
    else:
        for feature in features:
            for line in lines_of(feature["geometry"]):
                points = simplify(project_line(line), tolerance)
                if len(points) >= 2:
                    cut_line(points, pieces)
    return encode_pieces(pieces), len(pieces), sum(len(r) for rings in pieces for r in rings)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_basemap.py NATURAL_EARTH_DIR OUTPUT.bin\n")
        return 2
    directory, output = argv[1], argv[2]
    body = bytearray()
    for first_zoom, scale, tolerance, layers in LEVELS:
        body.append(first_zoom)
        body.append(len(layers))
        for kind, layer_zoom, name in layers:
            features = read_layer(directory, scale, name)
            if kind == PLACES:
                encoded, count = encode_places(features)
                vertices = count
            else:
                encoded, count, vertices = build_layer(kind, features, tolerance)
            sys.stderr.write("%s %-40s %6d pieces %8d vertices %8d bytes\n" % (scale, name, count, vertices, len(encoded)))
            body += struct.pack("<BBI", kind, layer_zoom, len(encoded))
            body += encoded
    header = b"MVBM" + struct.pack("<HHI", VERSION, len(LEVELS), 12 + len(body))
    with open(output + ".part", "wb") as f:
        f.write(header + body)
    os.replace(output + ".part", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
