#!/usr/bin/env python3
"""Writes the level pack's sprite images, 64 x 64 RGBA PNGs of plain white:

  tile.png   a block's top, opaque white over the whole square;
  start.png  the start block's top, the tile with a half-clear disc of radius 20 in its middle;
  goal.png   the goal block's top, a target: the tile's outer band, a clear ring, an opaque middle;
  ball.png   the ball, a white disc (opaque within 31 pixels of the centre, clear beyond 32).

Run it from anywhere; it rewrites the files beside itself. The output depends on nothing but this
script, so the files it writes are the ones in the repository."""
import math
import os
import struct
import zlib

SIDE = 64


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, alpha):
    rows = bytearray()
    for y in range(SIDE):
        rows.append(0)  # filter: none
        for x in range(SIDE):
            rows += bytes((255, 255, 255, alpha(x, y)))
    header = struct.pack(">IIBBBBB", SIDE, SIDE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def disc(x, y):
    centre = SIDE / 2.0
    distance = math.hypot(x + 0.5 - centre, y + 0.5 - centre)
    coverage = min(1.0, max(0.0, centre - distance))
    return int(round(coverage * 255))


def start(x, y):
    centre = SIDE / 2.0
    return 128 if math.hypot(x + 0.5 - centre, y + 0.5 - centre) < 20 else 255


def goal(x, y):
    edge = min(x, y, SIDE - 1 - x, SIDE - 1 - y)  # 0 on the border, 31 in the middle
    return 0 if 10 <= edge < 20 else 255


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(folder, "tile.png"), lambda x, y: 255)
    write_png(os.path.join(folder, "start.png"), start)
    write_png(os.path.join(folder, "goal.png"), goal)
    write_png(os.path.join(folder, "ball.png"), disc)


if __name__ == "__main__":
    main()
