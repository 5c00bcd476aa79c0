#!/usr/bin/env python3
"""Writes the source sounds of the audio tools and tests from fixed formulas, so every run writes
the same bytes: 16-bit PCM WAV files (a mono tone, a stereo chord with a slow pan, a short click
train) and a small four-channel tracker module.

    Tools/Audio/make-sounds.py OUTDIR

The audio writer (audio-writer IN.wav OUTDIR) encodes the WAV files into every format.
"""
import math
import os
import struct
import sys
import wave


def write_wav(path, rate, channels, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for frame in frames:
            for value in frame:
                sample = max(-32768, min(32767, int(round(value * 32767.0))))
                data += struct.pack("<h", sample)
        w.writeframes(bytes(data))


def tone(rate, seconds):
    for i in range(int(rate * seconds)):
        t = i / rate
        envelope = min(1.0, t * 20.0) * min(1.0, (seconds - t) * 20.0)
        yield (0.5 * envelope * math.sin(2.0 * math.pi * 440.0 * t),)


def chord(rate, seconds):
    for i in range(int(rate * seconds)):
        t = i / rate
        pan = 0.5 + 0.5 * math.sin(2.0 * math.pi * 0.25 * t)
        v = (0.25 * math.sin(2.0 * math.pi * 261.63 * t) + 0.2 * math.sin(2.0 * math.pi * 329.63 * t)
             + 0.15 * math.sin(2.0 * math.pi * 392.0 * t))
        yield (v * (1.0 - pan) * 1.4, v * pan * 1.4)


def clicks(rate, seconds):
    period = rate // 8
    for i in range(int(rate * seconds)):
        phase = i % period
        yield (0.8 * math.exp(-phase / 40.0) * (1.0 if (i // period) % 2 == 0 else -1.0),)


def module():
    """A 'M.K.' module: one square-wave instrument, one pattern of rising notes over four channels."""
    sample_length = 64
    m = bytearray(1084 + 1024 + sample_length)
    m[0:14] = b"make-sounds.py"
    record = 20
    m[record:record + 6] = b"square"
    struct.pack_into(">H", m, record + 22, sample_length // 2)
    m[record + 25] = 48
    struct.pack_into(">H", m, record + 26, 0)
    struct.pack_into(">H", m, record + 28, sample_length // 2)
    m[950] = 1
    m[951] = 127
    m[952] = 0
    m[1080:1084] = b"M.K."
    periods = [428, 381, 339, 320, 285, 254, 226, 214]
    for row in range(0, 64, 4):
        channel = (row // 4) % 4
        cell = 1084 + (row * 4 + channel) * 4
        period = periods[(row // 4) % 8]
        m[cell] = period >> 8
        m[cell + 1] = period & 0xFF
        m[cell + 2] = 0x10
    for i in range(sample_length):
        m[1084 + 1024 + i] = 0x40 if i < sample_length // 2 else 0xC0
    return bytes(m)


def main():
    if len(sys.argv) != 2:
        print("usage: make-sounds.py OUTDIR", file=sys.stderr)
        return 64
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_wav(os.path.join(out, "tone.wav"), 22050, 1, tone(22050, 1.0))
    write_wav(os.path.join(out, "chord.wav"), 44100, 2, chord(44100, 2.0))
    write_wav(os.path.join(out, "clicks.wav"), 48000, 1, clicks(48000, 1.0))
    with open(os.path.join(out, "small.mod"), "wb") as f:
        f.write(module())
    for name in ("tone.wav", "chord.wav", "clicks.wav", "small.mod"):
        print("make-sounds: wrote " + os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
