#!/usr/bin/env python3
"""Builds the embedded journey template: an empty AutoRoute journey document of document
version 12, as a compound file (format version 3, 512-byte sectors, 64-byte mini sectors).

The four journey streams are the fixed bytes below; the three property-set streams are built
here. Every stream is smaller than the 4096-byte cut-off, so all of them live in the mini
stream. Streams are laid out and listed in the directory in the order of STREAMS.

Usage: make_journey_template.py HOME_URL OUTPUT.bin [OUTPUT.cpp]
The .cpp output defines mirovan::embeddedJourneyTemplate() over the same bytes.
Standard library only; the output depends on nothing but the arguments.
"""
import struct
import sys

JOURNEY = bytes.fromhex(
    "58 02 00 00 4D 41 53 4D 20 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 30 00 00 00"
    "00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 00 00"
    "00 00 00 00 E0 3F 00 00 00 00 00 00 E0 3F 01 00 00 00 00 00 00 00 00 00 00 00 9A 99 99 99 99 99"
    "F1 3F 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 4E 40 00 00 00 00 00 00 00 00 00 00"
    "F0 3F 55 55 55 55 55 55 D5 3F 00 00 00 00 00 00 00 00 00 00 1A 40 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 1A 40 00 00 00 00 00 00 00 00 00 00 00 00 00 40 5C 40 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 59 40 00 00 00 00 00 00 00 00 00 00 00 00 00 40 50 40 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 80 4B 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3E 40 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 44 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 44 40 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 3E 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 34 40 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 24 40 00 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 00 00 00 00 11 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 84 03 00 00 BC 02"
    "00 00 00 00 00 00 84 03 00 00 40 38 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 02 00"
    "00 00 00 00 65 00 00 00 00 00 00 00")

CONTENTS = bytes.fromhex(
    "10 00 FD 7B 35 3F 01 E1 2E 3D D6 38 34 3F C0 0A 87 45 00 00 00 00 00 00 00 00 00 00 00 00 20 03"
    "00 00 01 00 00 00 06 00 00 00 C4 09 00 00 01 00 01 00 00 00 06 00 00 00 E4 0C 00 00 00 00 01 00"
    "00 00 06 00 00 00 A0 0F 00 00 01 00 00 00 00 00 01 00 04 00 00 00 00 00 01 00 04 00 03 00 00 00"
    "03 00 56 00 00 00 03 00 14 00 00 00 03 00 02 00 00 00 00 00 01 00 00 00 00 00 03 00 00 00 00 00"
    "0F 41 75 74 72 65 73 20 73 79 6D 62 6F 6C 65 73 FF FF FF FF 0F 41 75 74 72 65 73 20 73 79 6D 62"
    "6F 6C 65 73 FF FF FF FF 02 00 07 47 72 6F 75 70 20 31 07 47 72 6F 75 70 20 34 00 00 01 00 04 00"
    "AE 62 00 00 03 45 55 52 00 00 00 00 02 00 00 00")

ANNOTATIONS = bytes.fromhex("34 12 00 2D 04 00 00 00 00 00 00 00 00 00 00 00")
HIGHLIGHTS = bytes.fromhex("00 01 00 00 00 00")

# Property types.
VT_I2, VT_I4, VT_LPSTR, VT_LPWSTR = 2, 3, 30, 31

JOURNEY_SET_NAME = "\x05Olhud5yvVwudb10uAaq5ezn4Ac"
SUMMARY_NAME = "\x05SummaryInformation"
LINK_SET_NAME = "\x05SebiesnrMkudrfcoIaamtykdDa"
SUMMARY_FMTID = bytes.fromhex("E0859FF2F94F6810AB9108002B27B3D9")


def fmtid_of_name(name):
    """The format identifier a property-set stream name encodes: five bits a character, the
    low bits first, over the alphabet a-z 0-5, letters without regard to case."""
    alphabet = "abcdefghijklmnopqrstuvwxyz012345"
    bits, held, out = 0, 0, bytearray()
    for character in name[1:].lower():
        bits |= alphabet.index(character) << held
        held += 5
        while held >= 8 and len(out) < 16:
            out.append(bits & 0xFF)
            bits >>= 8
            held -= 8
    return bytes(out)


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def typed_value(kind, value, code_page):
    if kind == VT_I2:
        return struct.pack("<IhH", kind, value, 0)
    if kind == VT_I4:
        return struct.pack("<Ii", kind, value)
    if kind == VT_LPSTR:  # byte count, terminator included, in the set's code page
        text = (value + "\0").encode("utf-16-le" if code_page == 1200 else "cp1252")
        return pad4(struct.pack("<II", kind, len(text)) + text)
    if kind == VT_LPWSTR:  # character count, terminator included
        text = (value + "\0").encode("utf-16-le")
        return pad4(struct.pack("<II", kind, len(text) // 2) + text)
    raise ValueError(kind)


def property_set(fmtid, code_page, properties, size):
    """A one-section property-set stream of exactly `size` bytes: the section is padded with
    zeros behind its last value (the section size counts the padding)."""
    entries = [(1, VT_I2, code_page)] + properties
    offset = 8 + 8 * len(entries)
    pairs, values = b"", b""
    for identifier, kind, value in entries:
        pairs += struct.pack("<II", identifier, offset + len(values))
        values += typed_value(kind, value, code_page)
    section_size = size - 48
    body = pairs + values
    if 8 + len(body) > section_size:
        section_size = 8 + len(body)
    section = struct.pack("<II", section_size, len(entries)) + body
    section += b"\0" * (section_size - len(section))
    header = struct.pack("<HHI", 0xFFFE, 0, 0x00020006) + b"\0" * 16 + struct.pack("<I", 1)
    header += fmtid + struct.pack("<I", 48)
    return header + section


def streams(home_url):
    journey_set = property_set(fmtid_of_name(JOURNEY_SET_NAME), 1200, [
        (0x10000, VT_LPSTR, "EUR"),
        (0x60002, VT_I4, 12),
        (0x60004, VT_LPSTR, "12.00.07.1200"),
    ], 324)
    summary = property_set(SUMMARY_FMTID, 1252, [
        (2, VT_LPSTR, "Microsoft Autoroute Itinerary"),  # title
        (4, VT_LPSTR, "Mirovan"),                        # author
        (0x12, VT_LPSTR, "Microsoft AutoRoute"),         # application
    ], 520)
    links = property_set(fmtid_of_name(LINK_SET_NAME), 1200, [(2, VT_LPWSTR, home_url)], 176)
    return [
        ("Contents", CONTENTS),
        ("UserData", b""),
        ("Annotations", ANNOTATIONS),
        (JOURNEY_SET_NAME, journey_set),
        ("Journey", JOURNEY),
        ("Highlights", HIGHLIGHTS),
        (SUMMARY_NAME, summary),
        (LINK_SET_NAME, links),
    ]


SECTOR, MINI = 512, 64
FREE, END_OF_CHAIN, FAT_SECTOR, NO_STREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def directory_key(name):
    # Compound-file order of siblings: shorter names first, then code units upper-cased.
    return (len(name), name.upper())


def build_tree(indices, names):
    """Siblings as a binary search tree split at the middle; its nodes on the deepest level,
    when that level is not full, are red, which keeps it a valid red-black tree."""
    ordered = sorted(indices, key=lambda i: directory_key(names[i]))
    left, right, depth = {}, {}, {}

    def place(items, level):
        if not items:
            return NO_STREAM
        middle = len(items) // 2
        node = items[middle]
        depth[node] = level
        left[node] = place(items[:middle], level + 1)
        right[node] = place(items[middle + 1:], level + 1)
        return node

    top = place(ordered, 0)
    deepest = max(depth.values(), default=0)
    full = len(ordered) == 2 ** (deepest + 1) - 1
    colour = {i: 0 if depth[i] == deepest and not full else 1 for i in ordered}
    return top, left, right, colour


def directory_entry(name, kind, colour, left, right, child, start, size):
    encoded = (name + "\0").encode("utf-16-le")
    entry = encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, colour)
    entry += struct.pack("<III", left, right, child) + b"\0" * 16 + struct.pack("<I", 0)
    entry += b"\0" * 16 + struct.pack("<III", start, size, 0)
    return entry


def compound_file(members):
    # Mini stream: each stream in whole mini sectors, in order.
    mini_fat, mini_stream, starts = [], b"", []
    for _, data in members:
        count = -(-len(data) // MINI)
        if count == 0:
            starts.append(END_OF_CHAIN)
            continue
        first = len(mini_fat)
        starts.append(first)
        mini_fat += [first + k + 1 for k in range(count - 1)] + [END_OF_CHAIN]
        mini_stream += data.ljust(count * MINI, b"\0")

    names = ["Root Entry"] + [name for name, _ in members]
    top, left, right, colour = build_tree(range(1, len(names)), names)
    entry_count = -(-len(names) // 4) * 4
    directory_sectors = entry_count // 4
    mini_fat_sectors = max(1, -(-len(mini_fat) * 4 // SECTOR))
    mini_stream_sectors = -(-len(mini_stream) // SECTOR)

    # Sector order: FAT, directory, mini FAT, mini stream.
    first_directory = 1
    first_mini_fat = first_directory + directory_sectors
    first_mini_stream = first_mini_fat + mini_fat_sectors
    total = first_mini_stream + mini_stream_sectors
    if total > SECTOR // 4:
        raise ValueError("template too large for one FAT sector")

    def chain(first, count):
        return [first + k + 1 for k in range(count - 1)] + [END_OF_CHAIN]

    fat = [FAT_SECTOR] + chain(first_directory, directory_sectors) + chain(first_mini_fat, mini_fat_sectors)
    fat += chain(first_mini_stream, mini_stream_sectors)
    fat += [FREE] * (SECTOR // 4 - len(fat))

    directory = directory_entry("Root Entry", 5, 1, NO_STREAM, NO_STREAM, top, first_mini_stream,
                                len(mini_stream))
    for index, (name, data) in enumerate(members, start=1):
        directory += directory_entry(name, 2, colour[index], left[index], right[index], NO_STREAM,
                                     starts[index - 1], len(data))
    unused = b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", NO_STREAM, NO_STREAM, NO_STREAM)
    unused += b"\0" * (128 - len(unused))
    directory += unused * (entry_count - len(names))

    header = bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16
    header += struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIIII", 0, 1, first_directory, 0, 4096, first_mini_fat,
                          mini_fat_sectors, END_OF_CHAIN, 0, 0)
    header += struct.pack("<108I", *([FREE] * 108))
    assert len(header) == SECTOR

    mini_fat_bytes = struct.pack("<%dI" % len(mini_fat), *mini_fat)
    mini_fat_bytes = mini_fat_bytes.ljust(mini_fat_sectors * SECTOR, b"\xFF")
    body = struct.pack("<128I", *fat) + directory + mini_fat_bytes
    body += mini_stream.ljust(mini_stream_sectors * SECTOR, b"\0")
    return header + body


def cpp_source(data):
    lines = ["// Generated by resources/journey/make_journey_template.py; do not edit.",
             '#include "formats/journey/journey_template.h"', "",
             "namespace mirovan {", "namespace {", "",
             "constexpr uint8_t templateBytes[%d] = {" % len(data)]
    for start in range(0, len(data), 16):
        lines.append("    " + " ".join("0x%02X," % b for b in data[start:start + 16]))
    lines += ["};", "", "}  // namespace", "",
              "std::span<const uint8_t> embeddedJourneyTemplate() { return templateBytes; }", "",
              "}  // namespace mirovan", ""]
    return "\n".join(lines)


def main(arguments):
    if len(arguments) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    data = compound_file(streams(arguments[1]))
    with open(arguments[2], "wb") as output:
        output.write(data)
    if len(arguments) == 4:
        with open(arguments[3], "w", encoding="ascii", newline="\n") as output:
            output.write(cpp_source(data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
