#!/usr/bin/env python3
"""Writes the particle scene's two textures beside this script.

particle-dot.png: a 32 x 32 white dot whose alpha falls off smoothly from the centre to the rim.
particle-sheet.png: a 64 x 64 sheet of 2 x 2 tiles, each a soft dot of its own colour, for the
texture-sheet animation. The sheet's frames run from the top of the picture down, as the data
builder stands it upright in texture space (v = 1 at the top): frames 0 to 3 (red, green, blue,
yellow) are the file's top row left to right, then its bottom row.

The files are committed; run this again only to change them (python3 make-particle-textures.py).
"""
import os
import struct
import zlib


def write_png(path, width, height, rgba):
    raw = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def dot_alpha(x, y, side):
    # Distance from the tile centre in units of the radius, pixel centres sampled.
    half = side / 2.0
    d = (((x + 0.5 - half) ** 2 + (y + 0.5 - half) ** 2) ** 0.5) / half
    if d >= 1.0:
        return 0
    t = 1.0 - d
    return int(round(255 * t * t * (3 - 2 * t)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    side = 32
    dot = []
    for y in range(side):
        for x in range(side):
            dot += [255, 255, 255, dot_alpha(x, y, side)]
    write_png(os.path.join(here, "particle-dot.png"), side, side, dot)

    colours = [(255, 64, 64), (64, 255, 64), (64, 96, 255), (255, 230, 64)]
    sheet = []
    for y in range(2 * side):
        for x in range(2 * side):
            r, g, b = colours[(y // side) * 2 + x // side]
            a = dot_alpha(x % side, y % side, side)
            # A solid core keeps each tile's colour easy to tell apart.
            sheet += [r, g, b, max(a, 255 if a > 96 else a)]
    write_png(os.path.join(here, "particle-sheet.png"), 2 * side, 2 * side, sheet)


if __name__ == "__main__":
    main()
