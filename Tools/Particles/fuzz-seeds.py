#!/usr/bin/env python3
"""Adds the particle sample's systems to the fuzz_particle_system seed corpus.

The data builder writes the sample (Tools/Particles/sample.json); this reads the object table of the
level it wrote through serialized-file-dump and writes each ParticleSystem object's stored bytes as
two seeds of the corpus, one per read mode of the fuzz target (byte 0: the streamed read, byte 1:
the type-checked read), numbered from FIRST on.

  fuzz-seeds.py DUMP LEVEL CORPUS FIRST
  e.g. fuzz-seeds.py build/asan/Tools/serialized-file-dump build/asan/Tools/ParticleData/Data/level0 \\
       Fuzz/corpus/fuzz_particle_system 8

Seeds 8 to 15 are the sample's four systems; 16 to 19 come from Tools/Particles/module-modes.json,
whose two systems give every motion, noise, colour and custom data module a curve (one of them)
and two curves (the other) wherever the module takes one.

From 24 on come Tools/Particles/velocity-modes.json's five systems: the velocity module with every
curve in one mode (constants, two constants, curves with keyframe ones among them, two curves) and
in mixed modes. A stored curve whose max scalar is the marker 4242.5 in the two-constants mode (3)
also gives two more seeds with that curve's stored state raised to 7, a state no writer stores,
numbered after the others.

Seeds 36 to 39 come from Tools/Particles/trail-modes.json's two systems: the trail module recording
points per particle with every stored field set (random lifetimes, world space, a width curve, colour
gradients), and in ribbon mode with curves in both random forms.

From 40 on come Tools/Particles/lifetime-modes.json's three systems: the size, size-by-speed,
rotation, rotation-by-speed and trigger modules with their curves in one mode each (curves on
separate axes, two curves, constants), by-speed ranges that are empty, inverted or ordinary, and
trigger collider slots naming objects; seeds 46 and 47 raise the marked rotation curve's state.
Seeds 48 to 51 (a 46-entry sprite list, the oldest sub-emitters form) are the fuzz target's own.
"""

import os
import struct
import subprocess
import sys

PARTICLE_SYSTEM_CLASS = 198
RAISED_STATE_MARKER = struct.pack("<f", 4242.5)
TWO_CONSTANTS_STATE = 3
RAISED_STATE = 7


def raised_state(stored):
    """The object's bytes with the marked curve's state raised, or None without a marked curve.

    The state is a 16-bit word stored before the max scalar, aligned to four bytes."""
    at = stored.find(RAISED_STATE_MARKER)
    if at < 4 or stored.find(RAISED_STATE_MARKER, at + 1) != -1:
        return None
    state = at - 4
    if struct.unpack_from("<H", stored, state)[0] != TWO_CONSTANTS_STATE:
        return None
    return stored[:state] + struct.pack("<H", RAISED_STATE) + stored[state + 2 :]


def main():
    if len(sys.argv) != 5 or not sys.argv[4].isdigit():
        sys.stderr.write(__doc__)
        return 64
    dump, level, corpus, first = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    table = subprocess.run([dump, level], check=True, capture_output=True, text=True).stdout
    with open(level, "rb") as handle:
        data = handle.read()
    index = first
    in_objects = False
    raised = []
    for line in table.splitlines():
        words = line.split()
        if line.startswith("Objects:"):
            in_objects = True
            continue
        if not in_objects or len(words) < 6 or not words[0].isdigit():
            continue
        class_id, offset, size = int(words[1]), int(words[3]), int(words[4])
        if class_id != PARTICLE_SYSTEM_CLASS:
            continue
        if offset + size > len(data):
            sys.stderr.write(f"object at {offset} ({size} bytes) lies past the end of {level}\n")
            return 1
        stored = data[offset : offset + size]
        for mode in (0, 1):
            with open(os.path.join(corpus, f"seed{index}"), "wb") as out:
                out.write(bytes([mode]) + stored)
            index += 1
        changed = raised_state(stored)
        if changed is not None:
            raised.append(changed)
    for stored in raised:
        for mode in (0, 1):
            with open(os.path.join(corpus, f"seed{index}"), "wb") as out:
                out.write(bytes([mode]) + stored)
            index += 1
    print(f"wrote seeds {first} to {index - 1}")
    return 0 if index > first else 1


if __name__ == "__main__":
    sys.exit(main())
