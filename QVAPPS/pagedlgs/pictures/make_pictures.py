#!/usr/bin/env python3
"""Draws the point selectors' two list pictures: an analog block (a wave on a
scale) and a digital block (a square pulse). Run it after a change and commit
what it writes; the build only reads the .ico files (ImageMagick's convert)."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (255, 0, 255)  # transparent in the icon
DARK = (40, 40, 40)
BLUE = (30, 80, 200)
GREEN = (20, 140, 60)
PALE = (235, 240, 250)


def canvas():
    return [[CLEAR] * 16 for _ in range(16)]


def put(px, x, y, c):
    if 0 <= x < 16 and 0 <= y < 16:
        px[y][x] = c


def frame(px, fill):
    for y in range(1, 15):
        for x in range(1, 15):
            put(px, x, y, DARK if x in (1, 14) or y in (1, 14) else fill)


def analog():
    px = canvas()
    frame(px, PALE)
    # a rising curve, thick enough to read at 16 x 16
    ys = [11, 11, 10, 9, 8, 7, 6, 5, 5, 4, 4, 4]
    for i, y in enumerate(ys):
        put(px, 2 + i, y, BLUE)
        put(px, 2 + i, y + 1, BLUE)
    return px


def digital():
    px = canvas()
    frame(px, PALE)
    for x in range(2, 14):
        y = 4 if 5 <= x <= 9 else 11
        put(px, x, y, GREEN)
        put(px, x, y - 1 if y == 4 else y + 1, GREEN)
    for y in range(4, 12):
        for x in (5, 9):
            put(px, x, y, GREEN)
    return px


def write_icon(px, name):
    ppm = os.path.join(HERE, name + ".ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 16 16 255\n")
        for row in px:
            for r, g, b in row:
                f.write(bytes((r, g, b)))
    subprocess.run(["convert", ppm, "-transparent", "#FF00FF", os.path.join(HERE, name + ".ico")], check=True)
    os.remove(ppm)


if __name__ == "__main__":
    write_icon(analog(), "analog")
    write_icon(digital(), "digital")
