#!/usr/bin/env python3
"""Writes the game's sounds from fixed formulas, so every run writes the same bytes: a short 16-bit
mono PCM WAV file per sound number the game plays (0..4 and 200..226; 218 and 219 are the rolling
loops), the intro's chime and the music loop (four seconds of a slow arpeggio whose every partial
completes whole cycles, so the loop joins without a click). The data builder encodes them as
Tools/Game/game.json asks (the music as a streamed Vorbis clip).

    Tools/Game/make-sounds.py [OUTDIR]     (default: the sounds folder beside this script)
"""
import math
import os
import struct
import sys
import wave

RATE = 16000
NUMBERS = list(range(0, 5)) + list(range(200, 227))
LOOPS = (218, 219)


def write_wav(path, samples):
    data = bytearray()
    for value in samples:
        data += struct.pack("<h", max(-32768, min(32767, int(round(value * 32767.0)))))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))


def effect(number):
    """A decaying two-partial blip; its pitch and length follow the number."""
    index = NUMBERS.index(number)
    base = 220.0 * 2.0 ** (index / 8.0)
    seconds = 0.12 + 0.02 * (index % 5)
    count = int(RATE * seconds)
    out = []
    for i in range(count):
        t = i / RATE
        attack = min(1.0, i / (0.004 * RATE))
        envelope = attack * math.exp(-t * 18.0)
        out.append(0.5 * envelope * (math.sin(2 * math.pi * base * t) + 0.3 * math.sin(2 * math.pi * 2 * base * t)))
    return out


def rolling_loop(number):
    """Half a second of low rumble: whole cycles of every partial, so it loops cleanly."""
    count = RATE // 2
    low = 60.0 if number == 218 else 80.0
    out = []
    for i in range(count):
        t = i / RATE
        out.append(0.25 * math.sin(2 * math.pi * low * t) + 0.1 * math.sin(2 * math.pi * 3 * low * t + 0.5))
    return out


def chime():
    count = RATE // 2
    out = []
    for i in range(count):
        t = i / RATE
        attack = min(1.0, i / (0.005 * RATE))
        envelope = attack * math.exp(-t * 5.0)
        out.append(0.45 * envelope * (math.sin(2 * math.pi * 880.0 * t) + 0.5 * math.sin(2 * math.pi * 1320.0 * t)))
    return out


def music():
    """Four seconds, notes of half a second each over a soft drone; the partials are whole-hertz
    multiples of 2 Hz (whole cycles per note and per loop) and every note fades in and out."""
    notes = [262, 330, 392, 330, 294, 350, 440, 350]
    per_note = RATE // 2
    out = []
    for n, freq in enumerate(notes):
        for i in range(per_note):
            t = i / RATE
            whole = (n * per_note + i) / RATE
            shape = math.sin(math.pi * i / per_note)
            out.append(0.22 * shape * math.sin(2 * math.pi * freq * t) + 0.08 * math.sin(2 * math.pi * 130 * whole))
    return out


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "sounds")
    os.makedirs(outdir, exist_ok=True)
    for number in NUMBERS:
        samples = rolling_loop(number) if number in LOOPS else effect(number)
        write_wav(os.path.join(outdir, "sound%d.wav" % number), samples)
    write_wav(os.path.join(outdir, "intro.wav"), chime())
    write_wav(os.path.join(outdir, "music.wav"), music())
    print("make-sounds: %d sounds, the intro and the music in %s" % (len(NUMBERS), outdir))


if __name__ == "__main__":
    main()
