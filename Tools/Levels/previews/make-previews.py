#!/usr/bin/env python3
"""Writes the level select's preview pictures beside this script, one per level of the game's
world, drawn from the level's layout in the pack (../pack.json): the board seen from above, 96 x 96,
each cell a square on a dark ground (the start green with a white ball, floors green, lighter the
higher they are raised, the goal a ring), the board centred and scaled to fit.

    first.png    levels/first ("First steps")
    heights.png  levels/heights ("Heights")

Run it again after changing a level's layout; the PNGs are checked in."""

import json
import os
import struct
import zlib

SIZE = 96
GROUND = (38, 44, 58, 255)
LEVELS = {"first": "levels/first", "heights": "levels/heights"}
START, FLOOR, GOAL = 1, 2, 3


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def cells(layout):
    """The layout's rows of (type, height) cells, the first row first."""
    rows = []
    for line in layout.split("\n"):
        row = []
        for cell in line.split(";"):
            parts = cell.split(",")
            kind = int(parts[0]) if parts[0] else 0
            height = int(parts[1]) if len(parts) > 1 and parts[1].lstrip("-").isdigit() else 0
            row.append((kind, height))
        rows.append(row)
    return rows


def colour_of(kind, height):
    green = (87, 178, 74)
    lift = min(3, max(0, height)) * 28
    return tuple(min(255, c + lift) for c in green) + (255,)


def preview(layout):
    rows = cells(layout)
    columns = max(len(row) for row in rows)
    cell = (SIZE - 8) // max(columns, len(rows))
    left = (SIZE - cell * columns) // 2
    top = (SIZE - cell * len(rows)) // 2
    pixels = [[GROUND for _ in range(SIZE)] for _ in range(SIZE)]
    # The first row is drawn at the bottom, as the board's first row lies nearest the player.
    for r, row in enumerate(rows):
        for c, (kind, height) in enumerate(row):
            if kind == 0:
                continue
            y0 = top + (len(rows) - 1 - r) * cell
            x0 = left + c * cell
            centre = (cell - 1) / 2
            for y in range(1, cell - 1):
                for x in range(1, cell - 1):
                    d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
                    px = colour_of(kind, height)
                    if kind == START and d < cell * 0.3:
                        px = (255, 255, 255, 255)
                    elif kind == GOAL and cell * 0.18 < d < cell * 0.34:
                        px = (60, 130, 50, 255)
                    pixels[y0 + y][x0 + x] = px
    return pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "pack.json")) as f:
        pack = json.load(f)
    layouts = {a["path"]: a["fields"]["m_Layout"] for a in pack["assets"] if a.get("class") == "LevelData"}
    for name, path in LEVELS.items():
        write_png(os.path.join(here, name + ".png"), preview(layouts[path]))


if __name__ == "__main__":
    main()
