#!/usr/bin/env python3
"""Writes cli/charset_tables.inc: for each single-byte charset that quillorc
knows, the Unicode character of every code 0-255, taken from Python's codecs.
Both builds embed the same table, so a charset gives the same file natively
and on Windows.

    tools/make-charset-tables.py          rewrite the table
    tools/make-charset-tables.py --check  exit 1 when the table is not what this writes
"""
import codecs
import os
import sys

NO_CHARACTER = 0xFFFFFFFF

# (name shown, Python codec, Windows-style code page number, other names)
CHARSETS = [("latin1", "latin_1", 28591, ["iso-8859-1", "l1", "iso-ir-100"])]
for n, more in [(2, ["latin2", "l2"]), (3, ["latin3", "l3"]), (4, ["latin4", "l4"]), (5, ["cyrillic"]),
                (6, ["arabic"]), (7, ["greek"]), (8, ["hebrew"]), (9, ["latin5", "l5"]), (10, ["latin6", "l6"]),
                (11, ["thai"]), (13, ["latin7", "l7"]), (14, ["latin8", "l8"]), (15, ["latin9", "l9"]),
                (16, ["latin10", "l10"])]:
    CHARSETS.append(("ISO-8859-%d" % n, "iso8859_%d" % n, 28590 + n, more))
for n in range(1250, 1259):
    CHARSETS.append(("CP%d" % n, "cp%d" % n, n, ["windows-%d" % n]))
CHARSETS.append(("CP874", "cp874", 874, ["windows-874"]))
for n in [437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869]:
    CHARSETS.append(("CP%d" % n, "cp%d" % n, n, ["ibm%d" % n]))
CHARSETS += [
    ("KOI8-R", "koi8_r", 20866, []),
    ("KOI8-U", "koi8_u", 21866, []),
    ("ASCII", "ascii", 20127, ["us-ascii"]),
    ("MacRoman", "mac_roman", 10000, ["macintosh", "mac"]),
    ("MacGreek", "mac_greek", 10006, []),
    ("MacCyrillic", "mac_cyrillic", 10007, []),
    ("MacCentralEurope", "mac_latin2", 10029, ["mac-latin2"]),
    ("MacIceland", "mac_iceland", 10079, []),
    ("MacTurkish", "mac_turkish", 10081, []),
]


def normal(name):
    """The spelling names are compared in: lower case, without - _ . and spaces."""
    return "".join(c for c in name.lower() if c not in "-_. ")


def characters(codec):
    table = []
    for code in range(256):
        try:
            text = bytes([code]).decode(codec)
        except UnicodeDecodeError:
            table.append(NO_CHARACTER)
            continue
        table.append(ord(text) if len(text) == 1 else NO_CHARACTER)
    return table


def render():
    lines = ["// Made by tools/make-charset-tables.py from Python's codecs; do not edit.",
             "// {name, code page number, other names (compared as normalised), characters of codes 0-255}"]
    for name, codec, number, more in CHARSETS:
        names = sorted({normal(n) for n in more + [name]} - {normal(name)})
        table = characters(codec)
        rows = []
        for start in range(0, 256, 8):
            rows.append("        " + ", ".join("0x%08X" % c for c in table[start:start + 8]) + ",")
        lines.append('{"%s", %d, "%s", {' % (name, number, " ".join(names)))
        lines.extend(rows)
        lines.append("}},")
    return "\n".join(lines) + "\n"


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli", "charset_tables.inc")
    text = render()
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                print("cli/charset_tables.inc is not what tools/make-charset-tables.py writes", file=sys.stderr)
                return 1
        return 0
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
