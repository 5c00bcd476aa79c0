#!/usr/bin/env python3
"""Writes the post-processing scenes' texture assets beside this script.

postfx-lens-dirt.png (128 x 64): soft light specks on black, the bloom's lens dirt; wider than the
portrait screen, so the dirt is tiled to cover its height and cropped at the sides.
postfx-vignette-mask.png (32 x 64): the masked vignette's mask, white where the picture stays clear
and black where it takes the vignette's colour: two overlapping soft discs, one above the other.
postfx-lookup-strip.png (256 x 16): a user lookup strip for the LDR grading, 16 slices of 16 x 16 side by
side (blue picks the slice, red runs along a slice, green up it): a warm cross-processed look.
postfx-lookup-warm.png and postfx-lookup-cool.png (32 x 1024): two 32^3 volume lookups for the external
grading, 32 slices of 32 x 32 stacked top to bottom (blue picks the slice). They are indexed by the
log-encoded HDR colour (the encoding the composite samples a volume lookup with) and hold linear
output colours: "warm" scales red up and blue down, "cool" takes the luminance and tints it blue.

Flat images are stood upright by the data builder (a PNG's top row is the texture's last), so each
slice's row for green g is written at the picture's row (side - 1 - g) within the slice.

The files are committed; run this again only to change them (python3 make-postfx-textures.py).
"""
import math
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


def byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def lens_dirt():
    width, height = 128, 64
    # Fixed specks (x, y, radius, brightness, tint), from a small linear congruential sequence.
    state = 12345
    specks = []
    for _ in range(48):
        values = []
        for _ in range(5):
            state = (1103515245 * state + 12345) % (1 << 31)
            values.append(state / float(1 << 31))
        specks.append((values[0] * width, values[1] * height, 1.0 + values[2] * 2.5, 0.35 + values[3] * 0.65,
                       values[4]))
    pixels = []
    for y in range(height):
        for x in range(width):
            r = g = b = 0.0
            for sx, sy, radius, light, tint in specks:
                d = math.hypot(x + 0.5 - sx, y + 0.5 - sy) / radius
                if d < 1.0:
                    f = light * (1.0 - smoothstep(0.3, 1.0, d))
                    r += f * (0.9 + 0.1 * tint)
                    g += f * 0.85
                    b += f * (0.6 + 0.4 * (1.0 - tint))
            pixels += [byte(r), byte(g), byte(b), 255]
    return width, height, pixels


def vignette_mask():
    width, height = 32, 64
    pixels = []
    for y in range(height):
        for x in range(width):
            u = (x + 0.5) / width
            v = (y + 0.5) / height
            # Two discs of radius 0.42 (in widths) centred a third and two thirds down the picture.
            clear = 0.0
            for cy in (1.0 / 3.0, 2.0 / 3.0):
                d = math.hypot(u - 0.5, (v - cy) * height / width) / 0.42
                clear = max(clear, 1.0 - smoothstep(0.75, 1.0, d))
            pixels += [byte(clear)] * 3 + [255]
    return width, height, pixels


def strip_colour(r, g, b):
    # A warm cross-process: red lifted, green kept, blue compressed towards a mid value.
    return (r ** 0.8, 0.05 + 0.9 * g, 0.2 + 0.6 * b)


def lookup_strip():
    side = 16
    width, height = side * side, side
    rows = [[0] * (width * 4) for _ in range(height)]
    for g in range(side):
        row = rows[side - 1 - g]
        for b in range(side):
            for r in range(side):
                c = strip_colour(r / (side - 1.0), g / (side - 1.0), b / (side - 1.0))
                x = b * side + r
                row[x * 4:x * 4 + 4] = [byte(c[0]), byte(c[1]), byte(c[2]), 255]
    return width, height, [v for row in rows for v in row]


def logc_to_linear(t):
    # The inverse of the composite's encoding (cut 0.011361).
    if t > 5.301883 * 0.011361 + 0.092819:
        return (10.0 ** ((t - 0.386036) / 0.244161) - 0.047996) / 5.555556
    return (t - 0.092819) / 5.301883


def warm(c):
    return (c[0] * 1.25, c[1], c[2] * 0.65)


def cool(c):
    luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    return (luma * 0.7, luma * 0.9, luma * 1.3)


def volume_lookup(grade):
    side = 32
    width, height = side, side * side
    rows = [[0] * (width * 4) for _ in range(height)]
    for b in range(side):
        for g in range(side):
            row = rows[b * side + (side - 1 - g)]
            for r in range(side):
                linear = tuple(max(0.0, logc_to_linear(v / (side - 1.0))) for v in (r, g, b))
                out = grade(linear)
                row[r * 4:r * 4 + 4] = [byte(out[0]), byte(out[1]), byte(out[2]), 255]
    return width, height, [v for row in rows for v in row]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, made in (("postfx-lens-dirt.png", lens_dirt()), ("postfx-vignette-mask.png", vignette_mask()),
                       ("postfx-lookup-strip.png", lookup_strip()),
                       ("postfx-lookup-warm.png", volume_lookup(warm)),
                       ("postfx-lookup-cool.png", volume_lookup(cool))):
        width, height, pixels = made
        write_png(os.path.join(here, name), width, height, pixels)


if __name__ == "__main__":
    main()
