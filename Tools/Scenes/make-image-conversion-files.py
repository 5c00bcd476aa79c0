#!/usr/bin/env python3
"""Writes the image-conversion scene's two image files beside this script.

image-conversion-probe.png: a 32 x 32 RGB picture, upright: a white bar across its top four rows,
then eight bands from red to blue down the picture, each band's left half darker than its right.
image-conversion-probe.jpg: a 32 x 32 JPEG (quality 90, written by TurboJPEG through its C
interface) of a smooth gradient with a black bar across its top four rows.

Both are loaded at run time by Samples.ImageConversionProbe (the scene keeps them as text assets); a
picture whose top shows at the bottom of its quad is loaded upside down. The files are committed;
run this again only to change them (python3 make-image-conversion-files.py).
"""
import ctypes
import os
import struct
import zlib

SIDE = 32
BANDS = [(230, 40, 40), (230, 140, 30), (220, 210, 40), (60, 190, 60),
         (40, 180, 170), (40, 110, 220), (110, 60, 210), (40, 40, 120)]


def write_png(path, width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def band_picture():
    pixels = []
    for y in range(SIDE):
        for x in range(SIDE):
            if y < 4:
                pixels += [255, 255, 255]
                continue
            r, g, b = BANDS[(y - 4) * len(BANDS) // (SIDE - 4)]
            scale = 0.55 if x < SIDE // 2 else 1.0
            pixels += [int(r * scale), int(g * scale), int(b * scale)]
    return pixels


def gradient_picture():
    pixels = []
    for y in range(SIDE):
        for x in range(SIDE):
            if y < 4:
                pixels += [0, 0, 0]
            else:
                pixels += [x * 255 // (SIDE - 1), 120, y * 255 // (SIDE - 1)]
    return pixels


def write_jpeg(path, width, height, rgb, quality):
    turbo = ctypes.CDLL("libturbojpeg.so.0")
    turbo.tjInitCompress.restype = ctypes.c_void_p
    handle = turbo.tjInitCompress()
    source = (ctypes.c_ubyte * len(rgb))(*rgb)
    out = ctypes.POINTER(ctypes.c_ubyte)()
    size = ctypes.c_ulong(0)
    # TJPF_RGB = 0, TJSAMP_444 = 0
    status = turbo.tjCompress2(ctypes.c_void_p(handle), source, width, 0, height, 0, ctypes.byref(out),
                               ctypes.byref(size), 0, quality, 0)
    if status != 0:
        raise SystemExit("TurboJPEG could not compress the picture")
    with open(path, "wb") as file:
        file.write(ctypes.string_at(out, size.value))
    turbo.tjFree(out)
    turbo.tjDestroy(ctypes.c_void_p(handle))


here = os.path.dirname(os.path.abspath(__file__))
write_png(os.path.join(here, "image-conversion-probe.png"), SIDE, SIDE, band_picture())
write_jpeg(os.path.join(here, "image-conversion-probe.jpg"), SIDE, SIDE, gradient_picture(), 90)
