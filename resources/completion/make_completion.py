#!/usr/bin/env python3
"""Writes the bash completion of mirovan from its template and the formats the program writes.

make_completion.py PROGRAM TEMPLATE OUTPUT

The format words are the key and the extension of every row of `PROGRAM --formats` whose
writer column says yes, so that the completion offers what the program accepts as EXT.
"""
import subprocess
import sys


def format_words(formats_text):
    words = set()
    for line in formats_text.splitlines()[1:]:
        columns = line.split()
        if len(columns) >= 4 and columns[3] == "yes":
            words.update(columns[:2])
    return " ".join(sorted(words))


def main():
    program, template, output = sys.argv[1:4]
    formats_text = subprocess.run([program, "--formats"], capture_output=True, check=True).stdout.decode("utf-8")
    with open(template, encoding="utf-8") as source:
        text = source.read().replace("@MIROVAN_FORMAT_WORDS@", format_words(formats_text))
    with open(output, "w", encoding="utf-8") as target:
        target.write(text)


if __name__ == "__main__":
    main()
