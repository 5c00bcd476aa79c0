#!/usr/bin/env python3
"""Draws the text package's ten 32 x 32 inline icons side by side into Tools/TextMesh/icons.png
(320 x 32, RGBA): a circle, a square, a triangle, a diamond, a star, a heart, a cross, a ring, a
solid five-pointed star and the same star's outline (the sprites of U+2605 and U+2606), each in its
own colour on a clear background, with soft (2 x 2 supersampled) edges. Pure Python:
run it again after changing a shape; the sprite records in Tools/TextMesh/text.json follow the
order below (icon i at x = 32 i)."""
import math
import struct
import sys
import zlib

SIDE = 32
ICONS = [
    ("circle", (235, 87, 87)),
    ("square", (47, 128, 237)),
    ("triangle", (39, 174, 96)),
    ("diamond", (155, 81, 224)),
    ("star", (242, 201, 76)),
    ("heart", (235, 64, 128)),
    ("cross", (79, 79, 79)),
    ("ring", (242, 153, 74)),
    ("solid star", (242, 180, 40)),
    ("outline star", (242, 180, 40)),
]


def five_point_star(x, y, outer):
    """Whether (x, y) lies in the straight-edged five-pointed star of outer radius `outer`, one
    point up: the union of the five triangles from the centre's pentagon to each point."""
    inner = outer * 0.382
    corners = []
    for k in range(10):
        angle = math.pi / 2 + k * math.pi / 5
        radius = outer if k % 2 == 0 else inner
        corners.append((radius * math.cos(angle), radius * math.sin(angle)))
    # Even-odd crossing test over the ten-cornered outline.
    inside_star = False
    for i in range(10):
        (x1, y1), (x2, y2) = corners[i], corners[(i + 1) % 10]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside_star = not inside_star
    return inside_star


def inside(shape, x, y):
    """Whether the point (x, y), centred coordinates in -1..1 (y up), lies in the shape."""
    r = math.hypot(x, y)
    if shape == "circle":
        return r <= 0.8
    if shape == "square":
        return abs(x) <= 0.7 and abs(y) <= 0.7
    if shape == "triangle":
        # apex (0, 0.8), base from (-0.8, -0.7) to (0.8, -0.7)
        return y >= -0.7 and abs(x) <= 0.8 * (0.8 - y) / 1.5
    if shape == "diamond":
        return abs(x) + abs(y) <= 0.85
    if shape == "star":
        # Measured from straight up, so one spoke points up.
        angle = math.atan2(y, x) - math.pi / 2
        spoke = math.cos(5 * angle / 2) ** 2
        return r <= 0.38 + 0.5 * spoke ** 3
    if shape == "heart":
        hx, hy = x * 1.15, y * 1.15 - 0.1
        return (hx * hx + hy * hy - 0.55) ** 3 - hx * hx * hy ** 3 <= 0
    if shape == "cross":
        return (abs(x) <= 0.22 and abs(y) <= 0.8) or (abs(y) <= 0.22 and abs(x) <= 0.8)
    if shape == "ring":
        return 0.5 <= r <= 0.82
    if shape == "solid star":
        return five_point_star(x, y + 0.08, 0.9)
    if shape == "outline star":
        return five_point_star(x, y + 0.08, 0.9) and not five_point_star(x, y + 0.08, 0.55)
    raise ValueError(shape)


def pixels():
    rows = []
    for row in range(SIDE):
        line = bytearray()
        for shape, colour in ICONS:
            for column in range(SIDE):
                hits = 0
                for sy in (0.25, 0.75):
                    for sx in (0.25, 0.75):
                        x = (column + sx) / SIDE * 2 - 1
                        y = 1 - (row + sy) / SIDE * 2
                        hits += inside(shape, x, y)
                line += bytes(colour) + bytes([hits * 255 // 4])
        rows.append(bytes(line))
    return rows


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


USAGE = "usage: make-text-icons.py [OUT.png]   (default Tools/TextMesh/icons.png)"


def main():
    args = sys.argv[1:]
    if args and args[0] in ("-h", "--help"):
        print(USAGE)
        return 0
    if len(args) > 1 or (args and (args[0].startswith("-") or not args[0].endswith(".png"))):
        print(f"make-text-icons: expected one output path ending in .png, got {' '.join(args)!r}\n{USAGE}",
              file=sys.stderr)
        return 2
    out = args[0] if args else "Tools/TextMesh/icons.png"
    with open(out, "wb") as f:
        f.write(png(SIDE * len(ICONS), SIDE, pixels()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
