#!/usr/bin/env python3
"""Writes the post-processing stack's lookup textures (PNG, standard library only).

  make-lookups.py [OUTPUT_FOLDER]      (default: the Lookups folder beside this script)

smaa-area.png: the morphological anti-aliasing area lookup. An edge run found by the blending-weight
pass is described by its two end patterns and the distances from the pixel to the run's two ends;
the silhouette behind the run is reconstructed from the crossing edges at the ends, and the lookup
holds the part of the pixel's area that lies between the run's edge line and that silhouette:
    red   = area on the far side of the edge (the neighbour across the edge takes this pixel's colour),
    green = area on this pixel's side (this pixel takes the neighbour's colour).
Layout: 4 x 4 cells of (kMaxDistance + 1) texels; texel (x, y), counted from the bottom row (the
builder turns a PNG over, so v = 0 is the first row a program sees), is
    x = e1 * kCell + d1,  y = e2 * kCell + d2
where d1, d2 are the distances (in pixels) to the run's first and second end and e1, e2 the end
patterns: 0 no crossing edge, 1 a crossing edge on this pixel's side (the silhouette steps half a
pixel towards this side), 2 a crossing edge on the far side, 3 both (a T: no step).

smaa-search.png: the search's decode table. The search fetches the edge channel bilinearly a quarter
texel off the boundary between the next two pixels of the run, so the fetch is
0.75 * near + 0.25 * far of their 0/1 edge flags; the table maps that fetch (texel i of kSearchWidth
for i / (kSearchWidth - 1)) to how many of the two pixels the run goes on over: the nearest of the
four possible fetches decides (0 -> 0, 0.25 -> 0, 0.75 -> 1, 1 -> 2), stored as n * 85.

blue-noise-N.png (N = 0 ... 7): 64 x 64 blue-noise ranks by void and cluster (Gaussian energy of
sigma 1.5 on the torus), one seed per texture, each value the pixel's rank scaled to 0 ... 255.
"""
import os
import random
import struct
import sys
import zlib

kMaxDistance = 32
kCell = kMaxDistance + 1
kSearchWidth = 33
kNoiseSize = 64
kNoiseCount = 8
kNoiseSigma = 1.5

# The silhouette's height at an end, by end pattern, in pixels: towards this pixel's side is negative.
kEndHeight = {0: 0.0, 1: -0.5, 2: 0.5, 3: 0.0}


def write_png(path, width, height, rows):
    """rows: `height` bytes objects of width * 4 RGBA bytes, the top row first."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


def silhouette(e1, e2, length):
    """The silhouette over a run of `length` pixels as (t, height) points, t from 0 to length."""
    h1, h2 = kEndHeight[e1], kEndHeight[e2]
    if h1 == 0.0 and h2 == 0.0:
        return [(0.0, 0.0), (float(length), 0.0)]
    if h1 != 0.0 and h2 != 0.0 and h1 == h2:
        # Both ends step the same way: a bump that meets the edge line at the run's middle.
        return [(0.0, h1), (length * 0.5, 0.0), (float(length), h2)]
    # A step at one end only fades out at the other end; opposite steps make one slope.
    return [(0.0, h1), (float(length), h2)]


def split_area(points, a, b):
    """The integrals of max(h, 0) and max(-h, 0) over [a, b] for the polyline `points`."""
    positive = negative = 0.0
    for (t0, h0), (t1, h1) in zip(points, points[1:]):
        lo, hi = max(a, t0), min(b, t1)
        if hi <= lo:
            continue
        def at(t):
            return h0 + (h1 - h0) * (t - t0) / (t1 - t0)
        pieces = [lo, hi]
        if (at(lo) < 0.0) != (at(hi) < 0.0) and h1 != h0:
            pieces = [lo, t0 + (0.0 - h0) * (t1 - t0) / (h1 - h0), hi]
        for p, q in zip(pieces, pieces[1:]):
            mean = 0.5 * (at(p) + at(q))
            if mean > 0.0:
                positive += mean * (q - p)
            else:
                negative -= mean * (q - p)
    return positive, negative


def area_texel(e1, e2, d1, d2):
    length = d1 + d2 + 1
    return split_area(silhouette(e1, e2, length), float(d1), float(d1 + 1))


def to_byte(value):
    return max(0, min(255, int(round(value * 255.0))))


def area_rows():
    size = 4 * kCell
    bottom_up = []
    for y in range(size):
        e2, d2 = divmod(y, kCell)
        row = bytearray()
        for x in range(size):
            e1, d1 = divmod(x, kCell)
            far, near = area_texel(e1, e2, d1, d2)
            row += bytes((to_byte(far), to_byte(near), 0, 255))
        bottom_up.append(bytes(row))
    return size, size, list(reversed(bottom_up))


def search_decode(fetch):
    # The four fetches two 0/1 flags can give, and how far the run goes on over the two pixels.
    table = ((0.0, 0), (0.25, 0), (0.75, 1), (1.0, 2))
    return min(table, key=lambda entry: abs(entry[0] - fetch))[1]


def search_rows():
    row = bytearray()
    for i in range(kSearchWidth):
        n = search_decode(i / (kSearchWidth - 1))
        row += bytes((n * 85, 0, 0, 255))
    return kSearchWidth, 1, [bytes(row)]


def gaussian_kernel(size, sigma):
    kernel = []
    for dy in range(size):
        wy = min(dy, size - dy)
        for dx in range(size):
            wx = min(dx, size - dx)
            kernel.append(pow(2.718281828459045, -(wx * wx + wy * wy) / (2.0 * sigma * sigma)))
    return kernel


class Energy:
    """Gaussian energy of a set of pixels on the size x size torus, updated a pixel at a time."""

    def __init__(self, size, kernel):
        self.size = size
        self.kernel = kernel
        self.values = [0.0] * (size * size)
        radius = int(3 * kNoiseSigma + 1)
        self.offsets = [(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)]

    def add(self, index, sign):
        size = self.size
        x0, y0 = index % size, index // size
        for dx, dy in self.offsets:
            x, y = (x0 + dx) % size, (y0 + dy) % size
            self.values[y * size + x] += sign * self.kernel[(dy % size) * size + (dx % size)]


def void_and_cluster(seed):
    size = kNoiseSize
    count = size * size
    rng = random.Random(seed)
    kernel = gaussian_kernel(size, kNoiseSigma)
    ones = [False] * count
    initial = count // 10
    for index in rng.sample(range(count), initial):
        ones[index] = True
    energy = Energy(size, kernel)
    for index in range(count):
        if ones[index]:
            energy.add(index, 1.0)
    values = energy.values

    def tightest():
        return max((i for i in range(count) if ones[i]), key=values.__getitem__)

    def largest_void():
        return min((i for i in range(count) if not ones[i]), key=values.__getitem__)

    # Spread the initial pattern: move the tightest cluster's pixel into the largest void until stable.
    while True:
        cluster = tightest()
        ones[cluster] = False
        energy.add(cluster, -1.0)
        void = largest_void()
        if void == cluster:
            ones[cluster] = True
            energy.add(cluster, 1.0)
            break
        ones[void] = True
        energy.add(void, 1.0)
    rank = [0] * count
    # Ranks below the initial count: take the tightest clusters out of a copy, last rank first.
    prototype = list(ones)
    saved = list(values)
    remaining = initial
    while remaining > 0:
        cluster = tightest()
        ones[cluster] = False
        energy.add(cluster, -1.0)
        remaining -= 1
        rank[cluster] = remaining
    ones = prototype
    energy.values = values = saved
    # Ranks from the initial count up: fill the largest voids.
    for next_rank in range(initial, count):
        void = largest_void()
        ones[void] = True
        energy.add(void, 1.0)
        rank[void] = next_rank
    return rank


def noise_rows(seed):
    size = kNoiseSize
    rank = void_and_cluster(seed)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            v = rank[y * size + x] * 256 // (size * size)
            row += bytes((v, v, v, 255))
        rows.append(bytes(row))
    return size, size, rows


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Lookups")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "smaa-area.png"), *area_rows())
    write_png(os.path.join(folder, "smaa-search.png"), *search_rows())
    for index in range(kNoiseCount):
        write_png(os.path.join(folder, "blue-noise-%d.png" % index), *noise_rows(1000 + index))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
