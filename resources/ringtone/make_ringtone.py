#!/usr/bin/env python3
"""Writes the ring tone: a soft double ring (two 0.4 s bursts of 400 + 450 Hz,
0.2 s apart, then 2 s of quiet), 8000 Hz mono 16-bit PCM WAV.

The player loops the file, so one cadence is enough."""
import math
import struct
import sys
import wave

RATE = 8000
AMPLITUDE = 0.35 * 32767
FADE = 0.02  # seconds of fade at each burst edge, to avoid clicks


def burst(seconds):
    n = int(seconds * RATE)
    fade = int(FADE * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        v = 0.5 * (math.sin(2 * math.pi * 400 * t) + math.sin(2 * math.pi * 450 * t))
        out.append(int(round(AMPLITUDE * env * v)))
    return out


def quiet(seconds):
    return [0] * int(seconds * RATE)


def main():
    samples = burst(0.4) + quiet(0.2) + burst(0.4) + quiet(2.0)
    with wave.open(sys.argv[1], "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
