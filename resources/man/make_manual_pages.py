#!/usr/bin/env python3
"""Writes the manual page mirovan(1), in English and French, from what the built program prints.

make_manual_pages.py PROGRAM VERSION HOME_URL OUTPUT_FOLDER

The synopsis, description and options come from `PROGRAM LANG_x --help`, the format list from
`PROGRAM --formats`, so the page says what the program says. OUTPUT_FOLDER receives
man1/mirovan.1 and fr/man1/mirovan.1, each also gzipped for installation, and
man1/mirovan-window.1.gz, which points to mirovan(1).
"""
import gzip
import os
import re
import subprocess
import sys

# The page's own words: section names and what --help does not say.
WORDS = {
    "en": {
        "argument": "LANG_ENGLISH",
        "summary": "convert navigation itineraries between file formats",
        "sections": ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FORMATS", "ENVIRONMENT", "FILES", "SEE ALSO"),
        "window": "Without a pattern and an extension, mirovan runs mirovan-window, installed in its own "
                  "folder, with the same arguments; it needs a display.",
        "home": "Home page: ",
        "environment": [
            ("LC_ALL, LC_MESSAGES, LANG", "The first one set chooses the interface language when no LANG_ "
             "argument is given: a language code fr means French, anything else English."),
            ("MIROVAN_CONFIG_DIR", "The folder of settings.ini instead of the system configuration folder."),
            ("XDG_CONFIG_DIRS", "Its first folder holds mirovan/settings.ini (default /etc/xdg)."),
            ("SOURCE_DATE_EPOCH", "When set, the time written into files, so that they can be reproduced "
             "byte for byte."),
            ("DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM", "Where the window is shown; without any of them the "
             "window is not opened and mirovan says how to convert without it."),
            ("MIROVAN_MOUNT_TABLE", "The mount table that --devices and --to-device read instead of "
             "/proc/self/mounts (the tests give an empty one)."),
        ],
        "files": [("/etc/xdg/mirovan/settings.ini", "Section Software\\Mirovan, key Template: the journey "
                   "template the journey writer starts from instead of the embedded one.")],
    },
    "fr": {
        "argument": "LANG_FRENCH",
        "summary": "convertit des itinéraires de navigation d'un format de fichier à un autre",
        "sections": ("NOM", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FORMATS", "ENVIRONNEMENT", "FICHIERS",
                     "VOIR AUSSI"),
        "window": "Sans motif ni extension, mirovan lance mirovan-window, installé dans son propre dossier, "
                  "avec les mêmes arguments ; il lui faut un écran.",
        "home": "Site : ",
        "environment": [
            ("LC_ALL, LC_MESSAGES, LANG", "Le premier défini choisit la langue de l'interface quand aucun "
             "argument LANG_ n'est donné : un code de langue fr donne le français, tout autre l'anglais."),
            ("MIROVAN_CONFIG_DIR", "Le dossier de settings.ini au lieu du dossier de configuration du système."),
            ("XDG_CONFIG_DIRS", "Son premier dossier contient mirovan/settings.ini (par défaut /etc/xdg)."),
            ("SOURCE_DATE_EPOCH", "S'il est défini, l'heure écrite dans les fichiers, pour qu'ils se "
             "reproduisent octet pour octet."),
            ("DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM", "Où la fenêtre s'affiche ; sans aucun d'eux la "
             "fenêtre ne s'ouvre pas et mirovan dit comment convertir sans elle."),
            ("MIROVAN_MOUNT_TABLE", "La table des montages que lisent --devices et --to-device au lieu de "
             "/proc/self/mounts (les tests en donnent une vide)."),
        ],
        "files": [("/etc/xdg/mirovan/settings.ini", "Section Software\\Mirovan, clé Template : le modèle "
                   "d'itinéraire AutoRoute dont part l'écriture des itinéraires au lieu du modèle intégré.")],
    },
}

DEFINITION = re.compile(r"^(\s{1,})(\S+(?: \S+)?)\s{2,}(\S.*)$")


def escaped(text):
    """Roff text: backslashes shown as such, hyphens as hyphen-minus, no line taken as a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def run(program, *arguments):
    environment = dict(os.environ)
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        environment.pop(variable, None)
    result = subprocess.run([program, *arguments], capture_output=True, env=environment, check=True)
    return result.stdout.decode("utf-8")


def parse_help(text):
    """Splits --help into synopsis lines, then blocks: ("text", lines) or ("items", [(term, text)])."""
    lines = text.rstrip("\n").split("\n")
    synopsis = []
    if lines and "mirovan" in lines[0]:
        first = lines.pop(0)
        synopsis.append(first[first.index("mirovan"):])
        # Further forms start with the program's name; a deeper-indented line continues a form.
        while lines and lines[0].startswith("  "):
            line = lines.pop(0).strip()
            if line.startswith("mirovan"):
                synopsis.append(line)
            else:
                synopsis[-1] += " " + line
    blocks, current = [], []
    for line in lines + [""]:
        if line.strip():
            current.append(line)
            continue
        if current:
            blocks.append(block_of(current))
        current = []
    return synopsis, blocks


def block_of(lines):
    first = DEFINITION.match(lines[0])
    if not first:
        return ("text", " ".join(line.strip() for line in lines))
    indent = len(first.group(1))
    items = []
    for line in lines:
        match = DEFINITION.match(line)
        if match and len(match.group(1)) == indent:
            items.append([match.group(2), match.group(3)])
        elif items:
            items[-1][1] += " " + line.strip()
        else:
            return ("text", " ".join(line.strip() for line in lines))
    return ("items", items)


def synopsis_line(line):
    # The program's name and the literal words in bold, the placeholders in italics.
    words = []
    for word in line.split(" "):
        bare = word.strip("[]|")
        if bare == "mirovan" or bare.startswith(("LANG_", "-")):
            words.append(word.replace(bare, "\\fB" + escaped(bare) + "\\fR"))
        elif bare:
            words.append(word.replace(bare, "\\fI" + escaped(bare) + "\\fR"))
        else:
            words.append(escaped(word))
    return ".br\n" + " ".join(words)


def page(language, help_text, formats_text, version, home):
    words = WORDS[language]
    name, synopsis_title, description, options, formats, environment, files, see_also = words["sections"]
    synopsis, blocks = parse_help(help_text)
    out = ["'\\\" -*- coding: UTF-8 -*-",
           f'.TH MIROVAN 1 "" "Mirovan {escaped(version)}" "Mirovan"',
           f".SH {name}", f"mirovan, mirovan\\-window \\- {escaped(words['summary'])}",
           f".SH {synopsis_title}", ".nh", ".ad l"]
    out += [synopsis_line(line) for line in synopsis]
    out += [".ad", ".hy", f".SH {description}"]
    option_items = []
    for kind, content in blocks:
        if kind == "text":
            out += [".PP", escaped(content)]
            continue
        arguments = [item for item in content if not item[0].startswith("-")]
        option_items += [item for item in content if item[0].startswith("-")]
        for term, explanation in arguments:
            out += [".TP", "\\fI" + escaped(term) + "\\fR", escaped(explanation)]
    out += [".PP", escaped(words["window"]), ".PP", escaped(words["home"]) + escaped(home)]
    if option_items:
        out.append(f".SH {options}")
        for term, explanation in option_items:
            out += [".TP", "\\fB" + escaped(term) + "\\fR", escaped(explanation)]
    out += [f".SH {formats}", ".nf"] + [escaped(line) for line in formats_text.rstrip("\n").split("\n")] + [".fi"]
    out.append(f".SH {environment}")
    for term, explanation in words["environment"]:
        out += [".TP", "\\fB" + escaped(term) + "\\fR", escaped(explanation)]
    out.append(f".SH {files}")
    for term, explanation in words["files"]:
        out += [".TP", "\\fI" + escaped(term) + "\\fR", escaped(explanation)]
    out += [f".SH {see_also}", "\\fBgpsbabel\\fR(1)"]
    return "\n".join(out) + "\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = text.encode("utf-8")
    with open(path, "wb") as plain:
        plain.write(data)
    # mtime 0 and no file name inside: the same bytes on every build.
    with open(path + ".gz", "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) as packed:
        packed.write(data)


def main():
    program, version, home, output = sys.argv[1:5]
    formats_text = run(program, "--formats")
    for language, folder in (("en", "man1"), ("fr", os.path.join("fr", "man1"))):
        help_text = run(program, WORDS[language]["argument"], "--help")
        write(os.path.join(output, folder, "mirovan.1"), page(language, help_text, formats_text, version, home))
    write(os.path.join(output, "man1", "mirovan-window.1"), ".so man1/mirovan.1\n")


if __name__ == "__main__":
    main()
