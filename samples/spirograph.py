#!/usr/bin/env python3
"""Writes spirograph.plt: two hypotrochoids in HP-GL, several thousand short
segments, the dense sample of the demo firmware.

A hypotrochoid is the path of a pen at distance d from the centre of a wheel
of radius r rolling inside a ring of radius R. The figures are centred in the
firmware's page (0..11040 x 0..7721 plotter units).

Usage: python3 spirograph.py [OUTPUT]   (default: spirograph.plt beside this script)
"""
import math
import os
import sys

CENTRE = (5520, 3860)


def hypotrochoid(ring, wheel, pen, radius, points_per_turn):
    """Points of the whole closed curve, scaled so its outer radius is radius."""
    turns = wheel // math.gcd(ring, wheel)
    reach = ring - wheel + pen
    scale = radius / reach
    count = turns * points_per_turn
    points = []
    for i in range(count + 1):
        t = 2 * math.pi * turns * i / count
        x = (ring - wheel) * math.cos(t) + pen * math.cos((ring - wheel) / wheel * t)
        y = (ring - wheel) * math.sin(t) - pen * math.sin((ring - wheel) / wheel * t)
        points.append((round(CENTRE[0] + scale * x), round(CENTRE[1] + scale * y)))
    return points


def curve(pen_number, points):
    lines = ["SP%d;" % pen_number, "PU%d,%d;" % points[0]]
    for i in range(1, len(points), 8):
        chunk = points[i:i + 8]
        lines.append("PD" + ",".join("%d,%d" % p for p in chunk) + ";")
    return lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "spirograph.plt")
    outer = hypotrochoid(90, 35, 50, 3700, 500)   # 7 turns, 18 lobes
    inner = hypotrochoid(60, 16, 24, 1530, 300)    # 4 turns, 15 lobes
    lines = ["IN;"] + curve(2, outer) + curve(4, inner) + ["PU;SP0;"]
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("%s: %d segments" % (out, len(outer) + len(inner) - 2))


if __name__ == "__main__":
    main()
