#!/usr/bin/python3
"""Describes a journey document as olefile reads it, for the tests to compare with what they
expect: its streams and sizes, the document version from its property set, and the "Journey"
stream field by field (header, each stop record and its trailer, the remainder).

Usage: journey_check.py DOCUMENT [GOLDEN]
With GOLDEN (a file of stream bytes), also says whether the "Journey" stream equals it.
Exit status 0 when the file could be described, 1 when it is no compound file olefile accepts,
77 when olefile is missing."""

import struct
import sys

try:
    import olefile
except ImportError:
    print("olefile (python3-olefile) is not installed", file=sys.stderr)
    sys.exit(77)

PROPERTY_SET = "\x05Olhud5yvVwudb10uAaq5ezn4Ac"
DOCUMENT_VERSION = 0x60002
TRAILER = 76


def int32(data, offset):
    return struct.unpack_from("<i", data, offset)[0]


def uint32(data, offset):
    return struct.unpack_from("<I", data, offset)[0]


def describe_stop(journey, offset, long_header):
    """One stop record at `offset`: its lines and the offset of the next record."""
    longitude, latitude = int32(journey, offset + 32), int32(journey, offset + 36)
    name_at = offset + (48 if long_header else 40)
    length = journey[name_at]
    name = journey[name_at + 1:name_at + 1 + length].decode("cp1252")
    at = name_at + 1 + length
    announcement = journey[at:at + 3].hex()
    units = journey[at + 3]
    wide = journey[at + 4:at + 4 + 2 * units].decode("utf-16-le")
    trailer = journey[at + 4 + 2 * units:at + 4 + 2 * units + TRAILER]
    if len(trailer) < TRAILER:
        raise ValueError("stop record at %d runs past the stream" % offset)
    # The trailer's fixed values, and the position it repeats (latitude first, twice).
    fixed = [uint32(trailer, o) for o in (0, 4, 8, 12, 16, 64)]
    zeros = trailer[20:32] + trailer[48:64] + trailer[68:76] == bytes(36)
    repeated = [int32(trailer, o) for o in (32, 36, 40, 44)]
    head_zeros = journey[offset:offset + 32] == bytes(32)
    lines = [
        "stop %r at %d: zeros %s, longitude %d latitude %d" % (name, offset, "yes" if head_zeros else "no",
                                                              longitude, latitude),
        "  then %s, UTF-16 name of %d units %r" % (announcement, units, wide),
        "  trailer %s zeros %s, position %s" % (" ".join(map(str, fixed)), "yes" if zeros else "no",
                                               " ".join(map(str, repeated))),
    ]
    return lines, at + 4 + 2 * units + TRAILER


def main(arguments):
    if len(arguments) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        document = olefile.OleFileIO(arguments[1], raise_defects=olefile.DEFECT_INCORRECT)
    except OSError as error:  # olefile raises it for a file that is not one, or a damaged one
        print("not a compound file: %s" % error)
        return 1
    out = []
    for entry in document.listdir(streams=True, storages=True):
        path = "/".join(entry)
        kind = "stream" if document.get_type(path) == olefile.STGTY_STREAM else "storage"
        out.append("%s %r %d" % (kind, path, document.get_size(path) if kind == "stream" else 0))
    properties = document.getproperties(PROPERTY_SET) if document.exists(PROPERTY_SET) else {}
    version = properties.get(DOCUMENT_VERSION, 0)
    out.append("document version %d" % version)
    journey = document.openstream("Journey").read()
    out.append("Journey: %d bytes, %r at 4, words %s, %d stops" % (
        len(journey), journey[4:8].decode("latin-1"),
        " ".join(str(uint32(journey, o)) for o in (0, 8, 12, 20, 24, 28)), uint32(journey, 16)))
    offset = 32
    for _ in range(uint32(journey, 16)):
        lines, offset = describe_stop(journey, offset, version >= 14)
        out.extend(lines)
    out.append("remainder: %d bytes from %d" % (len(journey) - offset, offset))
    if len(arguments) == 3:
        with open(arguments[2], "rb") as golden:
            out.append("equals the golden: %s" % ("yes" if golden.read() == journey else "no"))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
