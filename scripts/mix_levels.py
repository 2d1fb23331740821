#!/usr/bin/env python3
"""Levels of a mix the client recorded through SDL's disk audio driver (float32 stereo,
44.1 kHz): RMS dBFS of named sections, or of every STEP seconds when none are given.

  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=mix.raw zorvanes ...
  scripts/mix_levels.py mix.raw "match:50:434" "results:438:481"
  scripts/mix_levels.py mix.raw --step 0.5
"""
import array
import math
import sys

RATE = 44100


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    data = array.array('f')
    with open(argv[1], 'rb') as f:
        data.frombytes(f.read())
    frames = len(data) // 2

    def level(a, b):
        i, j = int(a * RATE), min(frames, int(b * RATE))
        if j <= i:
            return float('-inf')
        power = sum(x * x for x in data[2 * i:2 * j]) / (2 * (j - i))
        return 10 * math.log10(power) if power > 0 else float('-inf')

    print("length %.1f s" % (frames / RATE))
    sections = argv[2:]
    if not sections or sections[0] == '--step':
        step = float(sections[1]) if len(sections) > 1 else 1.0
        t = 0.0
        while t < frames / RATE:
            print("%7.1f s  %7.1f dBFS" % (t, level(t, t + step)))
            t += step
        return 0
    for section in sections:
        name, a, b = section.rsplit(':', 2)
        print("%-40s %7.1f - %7.1f s  %7.1f dBFS" % (name, float(a), float(b), level(float(a), float(b))))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
