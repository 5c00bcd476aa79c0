#!/usr/bin/env python3
"""Writes the interface's sprite images beside this script: small white shapes with a darker
border, tinted by the images that draw them, cut as nine-slices by their sprites' borders.

    panel.png       32 x 32, a 6-pixel rim with rounded corners
    button.png      32 x 32, a 4-pixel rim with rounded corners
    tab.png         32 x 32, rounded at the top only, a 4-pixel rim
    card-frame.png  32 x 32, a 6-pixel frame around a clear centre
    circle.png      64 x 64, a white disc with a soft one-pixel edge (the transition's wipe)

Run it again after changing a shape; the PNGs are checked in."""

import os
import struct
import zlib

SIZE = 32


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def inside_rounded(x, y, radius, top_only=False):
    """Whether pixel (x, y) (y down) lies inside the square with corners of the radius."""
    cx, cy = x + 0.5, y + 0.5
    for corner_x, corner_y in ((radius, radius), (SIZE - radius, radius), (radius, SIZE - radius),
                               (SIZE - radius, SIZE - radius)):
        if top_only and corner_y > SIZE / 2:
            continue
        near_x = cx < radius if corner_x == radius else cx > SIZE - radius
        near_y = cy < radius if corner_y == radius else cy > SIZE - radius
        if near_x and near_y and (cx - corner_x) ** 2 + (cy - corner_y) ** 2 > radius * radius:
            return False
    return True


def shape(rim, radius, top_only=False, clear_centre=False):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if not inside_rounded(x, y, radius, top_only):
                row.append((0, 0, 0, 0))
                continue
            edge = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
            if top_only:
                edge = min(x, y, SIZE - 1 - x)
            if edge < rim:
                row.append((150, 150, 150, 255))
            elif clear_centre:
                row.append((0, 0, 0, 0))
            else:
                row.append((255, 255, 255, 255))
        rows.append(row)
    return rows


def disc(size):
    """A white disc filling the square, its edge covered in proportion over one pixel."""
    rows = []
    radius = size / 2
    for y in range(size):
        row = []
        for x in range(size):
            distance = ((x + 0.5 - radius) ** 2 + (y + 0.5 - radius) ** 2) ** 0.5
            cover = min(1.0, max(0.0, radius - distance))
            row.append((255, 255, 255, round(255 * cover)))
        rows.append(row)
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "panel.png"), shape(rim=6, radius=8))
    write_png(os.path.join(here, "button.png"), shape(rim=4, radius=8))
    write_png(os.path.join(here, "tab.png"), shape(rim=4, radius=8, top_only=True))
    write_png(os.path.join(here, "card-frame.png"), shape(rim=6, radius=6, clear_centre=True))
    write_png(os.path.join(here, "circle.png"), disc(64))


if __name__ == "__main__":
    main()
