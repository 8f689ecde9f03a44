#!/usr/bin/env python3
"""Writes the seven sidechain ducking envelopes as one-second WAV files.

Each curve is a monotone piecewise cubic (PCHIP) through its anchor points, so it
never overshoots between them: it starts at a moderate value, ducks close to 0,
rises smoothly to 1.0, holds it, and falls back to about its starting value in
its last milliseconds so that consecutive passes join.

Format: RIFF WAVE, 16-bit PCM, two identical channels, 44,100 Hz, 44,100 frames.
A 28-byte JUNK chunk puts the sample data at byte 80 (176,480 bytes in all).

Usage: gen_sidechain_envelopes.py [output dir]   (default: resources/envelopes)
"""

import os
import struct
import sys

SAMPLE_RATE = 44100
FRAMES = 44100
CHANNELS = 2
END_MS = (FRAMES - 1) * 1000.0 / SAMPLE_RATE  # time of the last sample

# Anchor points (ms, value): the table values below, the first and last time at 0.999, and a
# few more that place each curve's dip and hold.
SHAPES = {
    "Classic": [(0, 0.392), (5, 0.040), (10, 0.002), (20, 0.0), (50, 0.0), (100, 0.0),
                (150, 0.015), (200, 0.074), (250, 0.211), (300, 0.444), (350, 0.707),
                (400, 0.897), (450, 0.980), (496, 0.999), (510, 1.0), (980, 1.0),
                (992, 0.999), (995, 0.795), (998, 0.554), (END_MS, 0.394)],
    "Punch": [(0, 0.130), (5, 0.084), (10, 0.077), (20, 0.067), (50, 0.039), (80, 0.027),
              (100, 0.032), (150, 0.185), (200, 0.402), (250, 0.613), (300, 0.790),
              (350, 0.910), (400, 0.975), (450, 0.999), (470, 1.0), (980, 1.0),
              (990, 0.999), (995, 0.544), (998, 0.271), (END_MS, 0.131)],
    "Quick": [(0, 0.137), (5, 0.081), (10, 0.072), (20, 0.057), (50, 0.019), (60, 0.016),
              (100, 0.125), (150, 0.332), (200, 0.532), (250, 0.706), (300, 0.844),
              (350, 0.933), (400, 0.983), (445, 0.999), (450, 0.9992), (470, 1.0),
              (995, 1.0), (998, 0.455), (END_MS, 0.139)],
    "Short": [(0, 0.070), (5, 0.010), (10, 0.002), (20, 0.0), (50, 0.006), (100, 0.080),
              (150, 0.312), (200, 0.637), (250, 0.842), (300, 0.936), (350, 0.981),
              (400, 0.998), (409, 0.999), (430, 1.0), (995, 1.0), (998, 0.403),
              (END_MS, 0.071)],
    "Shorter": [(0, 0.066), (5, 0.010), (9, 0.0072), (10, 0.008), (20, 0.014), (50, 0.050),
                (100, 0.396), (150, 0.883), (200, 0.972), (250, 0.998), (257, 0.999),
                (270, 1.0), (995, 1.0), (998, 0.403), (END_MS, 0.067)],
    "Tight": [(0, 0.244), (5, 0.039), (10, 0.017), (20, 0.005), (50, 0.0), (100, 0.002),
              (150, 0.017), (200, 0.052), (250, 0.131), (300, 0.360), (350, 0.708),
              (400, 0.859), (450, 0.927), (500, 0.964), (600, 0.996), (632, 0.999),
              (660, 1.0), (980, 1.0), (992, 0.999), (995, 0.745), (998, 0.446),
              (END_MS, 0.246)],
    "Tighter": [(0, 0.062), (5, 0.009), (10, 0.002), (20, 0.0), (50, 0.0), (100, 0.0),
                (150, 0.0), (200, 0.012), (250, 0.075), (300, 0.359), (350, 0.847),
                (400, 0.969), (450, 0.9987), (451, 0.999), (470, 1.0), (980, 1.0),
                (992, 0.999), (995, 0.662), (998, 0.267), (END_MS, 0.063)],
}

# The values each curve must read at 0, 5, 10, 20, 50, 100 .. 450, 995 and 998 ms and at its
# last sample (to three decimals).
TABLE_MS = [0, 5, 10, 20, 50, 100, 150, 200, 250, 300, 350, 400, 450, 995, 998, END_MS]
TABLE = {
    "Classic": [0.392, 0.040, 0.002, 0.000, 0.000, 0.000, 0.015, 0.074, 0.211, 0.444, 0.707, 0.897, 0.980, 0.795, 0.554, 0.394],
    "Punch": [0.130, 0.084, 0.077, 0.067, 0.039, 0.032, 0.185, 0.402, 0.613, 0.790, 0.910, 0.975, 0.999, 0.544, 0.271, 0.131],
    "Quick": [0.137, 0.081, 0.072, 0.057, 0.019, 0.125, 0.332, 0.532, 0.706, 0.844, 0.933, 0.983, 0.999, 1.000, 0.455, 0.139],
    "Short": [0.070, 0.010, 0.002, 0.000, 0.006, 0.080, 0.312, 0.637, 0.842, 0.936, 0.981, 0.998, 1.000, 1.000, 0.403, 0.071],
    "Shorter": [0.066, 0.010, 0.008, 0.014, 0.050, 0.396, 0.883, 0.972, 0.998, 1.000, 1.000, 1.000, 1.000, 1.000, 0.403, 0.067],
    "Tight": [0.244, 0.039, 0.017, 0.005, 0.000, 0.002, 0.017, 0.052, 0.131, 0.360, 0.708, 0.859, 0.927, 0.745, 0.446, 0.246],
    "Tighter": [0.062, 0.009, 0.002, 0.000, 0.000, 0.000, 0.000, 0.012, 0.075, 0.359, 0.847, 0.969, 0.999, 0.662, 0.267, 0.063],
}
# First and last time at or above 0.999, in ms.
FULL_SPAN_MS = {"Classic": (496, 992), "Punch": (450, 990), "Quick": (445, 995),
                "Short": (409, 995), "Shorter": (257, 995), "Tight": (632, 992),
                "Tighter": (451, 992)}


def _end_slope(h0, h1, d0, d1):
    """Three-point end derivative, kept shape-preserving."""
    slope = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
    if slope * d0 <= 0:
        return 0.0
    if d0 * d1 < 0 and abs(slope) > abs(3 * d0):
        return 3 * d0
    return slope


def pchip_slopes(xs, ys):
    h = [xs[k + 1] - xs[k] for k in range(len(xs) - 1)]
    d = [(ys[k + 1] - ys[k]) / h[k] for k in range(len(h))]
    m = [0.0] * len(xs)
    for k in range(1, len(xs) - 1):
        if d[k - 1] * d[k] > 0:
            w1 = 2 * h[k] + h[k - 1]
            w2 = h[k] + 2 * h[k - 1]
            m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k])
    m[0] = _end_slope(h[0], h[1], d[0], d[1])
    m[-1] = _end_slope(h[-1], h[-2], d[-1], d[-2])
    return m


def pchip_eval(xs, ys, ms, t):
    k = 0
    while k < len(xs) - 2 and t > xs[k + 1]:
        k += 1
    h = xs[k + 1] - xs[k]
    s = (t - xs[k]) / h
    h00 = (1 + 2 * s) * (1 - s) ** 2
    h10 = s * (1 - s) ** 2
    h01 = s * s * (3 - 2 * s)
    h11 = s * s * (s - 1)
    return h00 * ys[k] + h10 * h * ms[k] + h01 * ys[k + 1] + h11 * h * ms[k + 1]


def render(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    ms = pchip_slopes(xs, ys)
    samples = []
    for n in range(FRAMES):
        v = min(1.0, max(0.0, pchip_eval(xs, ys, ms, n * 1000.0 / SAMPLE_RATE)))
        samples.append(min(32767, int(round(v * 32768.0))))
    return samples


def read_back(samples, t_ms):
    """The value a linear read at t_ms gives, as the plug-in reads it."""
    pos = t_ms * SAMPLE_RATE / 1000.0
    i = int(pos)
    f = pos - i
    a = samples[min(i, FRAMES - 1)] / 32768.0
    b = samples[min(i + 1, FRAMES - 1)] / 32768.0
    return (1 - f) * a + f * b


def check(name, samples):
    for t, want in zip(TABLE_MS, TABLE[name]):
        got = read_back(samples, t)
        assert abs(got - want) <= 0.0006, f"{name}: {got:.4f} at {t} ms, want {want}"
    values = [s / 32768.0 for s in samples]
    full = [n for n, v in enumerate(values) if v >= 0.999]
    first_ms = full[0] * 1000.0 / SAMPLE_RATE
    last_ms = full[-1] * 1000.0 / SAMPLE_RATE
    want_first, want_last = FULL_SPAN_MS[name]
    assert abs(first_ms - want_first) < 0.5, f"{name}: first 0.999 at {first_ms:.2f} ms"
    assert abs(last_ms - want_last) < 0.5, f"{name}: last 0.999 at {last_ms:.2f} ms"
    assert all(v >= 0.999 for v in values[full[0]:full[-1] + 1]), f"{name}: hold dips"
    low = min(range(FRAMES), key=lambda n: values[n]) * 1000.0 / SAMPLE_RATE
    assert 8.0 <= low <= 81.0, f"{name}: minimum at {low:.2f} ms"


def wav_bytes(samples):
    data = b"".join(struct.pack("<hh", s, s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, SAMPLE_RATE, SAMPLE_RATE * CHANNELS * 2, CHANNELS * 2, 16)
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt
              + b"JUNK" + struct.pack("<I", 28) + bytes(28)
              + b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "envelopes")
    os.makedirs(out_dir, exist_ok=True)
    for name, points in SHAPES.items():
        samples = render(points)
        check(name, samples)
        blob = wav_bytes(samples)
        assert len(blob) == 176480 and blob.index(b"data") + 8 == 80
        with open(os.path.join(out_dir, name + ".wav"), "wb") as f:
            f.write(blob)
    print(f"wrote {len(SHAPES)} envelopes to {out_dir}")


if __name__ == "__main__":
    main()
