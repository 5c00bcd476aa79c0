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
"""

import os
import subprocess
import sys

PARTICLE_SYSTEM_CLASS = 198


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
        for mode in (0, 1):
            with open(os.path.join(corpus, f"seed{index}"), "wb") as out:
                out.write(bytes([mode]) + data[offset : offset + size])
            index += 1
    print(f"wrote seeds {first} to {index - 1}")
    return 0 if index > first else 1


if __name__ == "__main__":
    sys.exit(main())
