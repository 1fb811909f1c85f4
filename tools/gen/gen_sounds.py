#!/usr/bin/env python3
"""Writes the engine's short sound effects into data/sounds/ as PCM WAV files.

Every sound is a formula (a tone with an envelope, or a noise burst from an
integer hash with a fixed seed), so each run writes the same bytes.

    python3 tools/gen/gen_sounds.py [--out DATA_DIR]
"""
import argparse
import math
import os
import struct
import wave


def envelope(i, count, attack, release):
    """Linear fade in over attack samples and out over release samples."""
    gain = 1.0
    if i < attack:
        gain = i / attack
    if count - i < release:
        gain = min(gain, (count - i) / release)
    return gain


def noise(i, seed=0x9E3779B9):
    """A value in [-1, 1) from an integer hash of i: no random module, no state."""
    x = (i * 0x85EBCA6B + seed) & 0xFFFFFFFF
    x ^= x >> 13
    x = (x * 0xC2B2AE35) & 0xFFFFFFFF
    x ^= x >> 16
    return x / 2147483648.0 - 1.0


def beep(rate):
    """0.2 s of 880 Hz, 16-bit mono: the plain interface sound."""
    count = int(rate * 0.2)
    return [0.6 * envelope(i, count, 64, 512) * math.sin(2 * math.pi * 880 * i / rate) for i in range(count)]


def click(rate):
    """30 ms of decaying noise, 8-bit mono."""
    count = int(rate * 0.03)
    return [0.8 * math.exp(-i / (rate * 0.006)) * noise(i) for i in range(count)]


def chime(rate):
    """0.6 s of two bell partials, a little apart on the left and right."""
    count = int(rate * 0.6)
    frames = []
    for i in range(count):
        t = i / rate
        decay = math.exp(-t * 5.0) * envelope(i, count, 32, 256)
        left = 0.45 * decay * (math.sin(2 * math.pi * 660 * t) + 0.5 * math.sin(2 * math.pi * 1320 * t))
        right = 0.45 * decay * (math.sin(2 * math.pi * 990 * t) + 0.5 * math.sin(2 * math.pi * 1980 * t))
        frames.append((left, right))
    return frames


def write(path, rate, bits, frames):
    channels = len(frames[0]) if isinstance(frames[0], tuple) else 1
    data = bytearray()
    for frame in frames:
        for value in frame if channels > 1 else (frame,):
            value = max(-1.0, min(1.0, value))
            if bits == 8:
                data += struct.pack('<B', int(round(value * 127)) + 128)
            else:
                data += struct.pack('<h', int(round(value * 32767)))
    with wave.open(path, 'wb') as out:
        out.setnchannels(channels)
        out.setsampwidth(bits // 8)
        out.setframerate(rate)
        out.writeframes(bytes(data))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', default=os.path.join(here, '..', '..', 'data'))
    args = parser.parse_args()
    folder = os.path.join(args.out, 'sounds')
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, 'beep.wav'), 22050, 16, beep(22050))
    write(os.path.join(folder, 'click.wav'), 22050, 8, click(22050))
    write(os.path.join(folder, 'chime.wav'), 44100, 16, chime(44100))


if __name__ == '__main__':
    main()
