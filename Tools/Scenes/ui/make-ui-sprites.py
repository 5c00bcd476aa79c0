#!/usr/bin/env python3
"""Writes the interface sample's sprite images beside this script, with the PNG writer of the
game's interface sprites (Tools/Game/ui/make-ui-sprites.py):

    frame.png     32 x 32, white with a grey 6-pixel rim and rounded corners (simple, sliced, mask)
    checker.png   32 x 32, a two-tone checker of 8-pixel squares (tiled)
    disc.png      32 x 32, a white disc shading to grey at its rim (radially filled)

Run it again after changing a shape; the PNGs are checked in."""

import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 32


def game_sprites():
    path = os.path.join(HERE, "..", "..", "Game", "ui", "make-ui-sprites.py")
    spec = importlib.util.spec_from_file_location("game_ui_sprites", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def checker():
    light, dark = (255, 255, 255, 255), (170, 170, 170, 255)
    return [[light if (x // 8 + y // 8) % 2 == 0 else dark for x in range(SIZE)] for y in range(SIZE)]


def disc():
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d = math.hypot(x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2) / (SIZE / 2)
            if d > 1.0:
                row.append((0, 0, 0, 0))
            else:
                v = int(round(255 - 90 * d))
                row.append((v, v, v, 255))
        rows.append(row)
    return rows


def main():
    game = game_sprites()
    assert game.SIZE == SIZE
    game.write_png(os.path.join(HERE, "frame.png"), game.shape(rim=6, radius=8))
    game.write_png(os.path.join(HERE, "checker.png"), checker())
    game.write_png(os.path.join(HERE, "disc.png"), disc())


if __name__ == "__main__":
    main()
