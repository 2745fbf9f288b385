#!/usr/bin/env python3
"""Puts "Arial" and "Courier New" into a Wine prefix's font folder for the report test: the
Liberation fonts (metric-compatible with them, and what fontconfig gives the Linux build for those
names) renamed to the Windows names, so that both builds lay the report out with the same glyphs.
Only the font's name table changes. Usage: windows_fonts.py LIBERATION_DIR FONTS_DIR"""
import struct
import sys
from pathlib import Path

FAMILIES = {"LiberationSans": ("Arial", "arial"), "LiberationMono": ("Courier New", "cour")}
STYLES = {"Regular": ("Regular", ""), "Bold": ("Bold", "bd")}


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}L", data)) & 0xFFFFFFFF


def renamed(font, family, full):
    """The font with a new name table (appended at the end) giving the new names."""
    num_tables = struct.unpack_from(">H", font, 4)[0]
    for i in range(num_tables):
        entry = 12 + 16 * i
        tag, _, offset, length = struct.unpack_from(">4sLLL", font, entry)
        if tag == b"name":
            break
    else:
        raise SystemExit("no name table")
    _, count, storage = struct.unpack_from(">HHH", font, offset)
    new_names = {1: family, 16: family, 4: full, 6: full.replace(" ", "")}
    records, strings = [], b""
    for r in range(count):
        pid, eid, lid, nid, slen, soff = struct.unpack_from(">6H", font, offset + 6 + 12 * r)
        text = font[offset + storage + soff: offset + storage + soff + slen]
        if nid in new_names:
            text = new_names[nid].encode("utf-16-be" if pid in (0, 3) else "latin-1")
        records.append(struct.pack(">6H", pid, eid, lid, nid, len(text), len(strings)))
        strings += text
    table = struct.pack(">HHH", 0, count, 6 + 12 * count) + b"".join(records) + strings
    font = bytearray(font + b"\0" * (-len(font) % 4))
    struct.pack_into(">LLL", font, entry + 4, checksum(table), len(font), len(table))
    return bytes(font) + table


def main():
    source, target = Path(sys.argv[1]), Path(sys.argv[2])
    target.mkdir(parents=True, exist_ok=True)
    for stem, (family, file_base) in FAMILIES.items():
        for style, (style_name, suffix) in STYLES.items():
            full = family if style == "Regular" else f"{family} {style_name}"
            data = (source / f"{stem}-{style}.ttf").read_bytes()
            (target / f"{file_base}{suffix}.ttf").write_bytes(renamed(data, family, full))


if __name__ == "__main__":
    main()
