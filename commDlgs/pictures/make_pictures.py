#!/usr/bin/env python3
"""Draws the comm-port sub-forms' pictures (32 x 32): the Modbus/TCP gateway,
the VeyNet service, the Lark Mesh radio, the server gateway, the simulated
line and the "Clear Coordinator" question. Run it after a change and commit
what it writes; the build only reads the .ico files (ImageMagick's convert)."""
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
N = 32
CLEAR = (255, 0, 255)  # transparent in the icon
DARK = (40, 40, 40)
BLUE = (30, 80, 200)
PALE = (225, 235, 250)
GREEN = (20, 140, 60)
ORANGE = (230, 140, 30)
GREY = (150, 150, 160)
WHITE = (255, 255, 255)


def canvas():
    return [[CLEAR] * N for _ in range(N)]


def put(px, x, y, c):
    if 0 <= x < N and 0 <= y < N:
        px[y][x] = c


def rect(px, x0, y0, x1, y1, fill, edge=DARK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(px, x, y, edge if x in (x0, x1) or y in (y0, y1) else fill)


def line(px, x0, y0, x1, y1, c, width=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        for d in range(width):
            put(px, x + d, y, c)


def disc(px, cx, cy, r, fill, edge=DARK):
    for y in range(N):
        for x in range(N):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1:
                put(px, x, y, fill)
            elif d <= r:
                put(px, x, y, edge)


def arc(px, cx, cy, r, a0, a1, c):
    for i in range(60):
        a = math.radians(a0 + (a1 - a0) * i / 59)
        put(px, round(cx + r * math.cos(a)), round(cy - r * math.sin(a)), c)


def gateway():
    px = canvas()
    rect(px, 3, 12, 28, 22, PALE)
    for x in (7, 11, 15):
        put(px, x, 17, GREEN)
        put(px, x + 1, 17, GREEN)
    for x in (8, 16, 24):
        line(px, x, 22, x, 28, BLUE, 2)
    line(px, 4, 28, 28, 28, BLUE)
    line(px, 22, 12, 22, 4, DARK)
    return px


def veynet():
    px = canvas()
    disc(px, 11, 15, 7, PALE, BLUE)
    disc(px, 20, 12, 8, PALE, BLUE)
    rect(px, 6, 16, 26, 22, PALE, PALE)
    line(px, 5, 22, 27, 22, BLUE)
    line(px, 16, 23, 16, 29, DARK, 2)
    line(px, 8, 29, 24, 29, DARK)
    return px


def larkmesh():
    px = canvas()
    line(px, 15, 12, 9, 29, DARK, 2)
    line(px, 16, 12, 22, 29, DARK, 2)
    line(px, 11, 22, 20, 22, DARK)
    disc(px, 16, 10, 2, ORANGE)
    for r in (5, 9, 13):
        arc(px, 16, 10, r, 30, 150, BLUE)
    return px


def servergateway():
    px = canvas()
    for y0 in (3, 12, 21):
        rect(px, 8, y0, 24, y0 + 7, GREY)
        put(px, 11, y0 + 3, GREEN)
        put(px, 12, y0 + 3, GREEN)
        line(px, 15, y0 + 3, 21, y0 + 3, DARK)
    line(px, 2, 30, 30, 30, BLUE)
    line(px, 16, 29, 16, 31, BLUE)
    return px


def simulate():
    px = canvas()
    disc(px, 16, 16, 12, PALE, DARK)
    disc(px, 16, 16, 5, WHITE, DARK)
    for a in range(0, 360, 45):
        r = math.radians(a)
        line(px, round(16 + 6 * math.cos(r)), round(16 + 6 * math.sin(r)),
             round(16 + 10 * math.cos(r)), round(16 + 10 * math.sin(r)), GREEN, 2)
    return px


def clear_question():
    px = canvas()
    disc(px, 16, 16, 14, BLUE, DARK)
    arc(px, 16, 12, 5, -40, 200, WHITE)
    arc(px, 16, 12, 4, -40, 200, WHITE)
    line(px, 19, 15, 16, 19, WHITE, 2)
    rect(px, 15, 23, 17, 25, WHITE, WHITE)
    return px


def write_icon(px, name):
    ppm = os.path.join(HERE, name + ".ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (N, N))
        for row in px:
            for r, g, b in row:
                f.write(bytes((r, g, b)))
    subprocess.run(["convert", ppm, "-transparent", "#FF00FF", os.path.join(HERE, name + ".ico")], check=True)
    os.remove(ppm)


if __name__ == "__main__":
    write_icon(gateway(), "mbgateway")
    write_icon(veynet(), "veynet")
    write_icon(larkmesh(), "larkmesh")
    write_icon(servergateway(), "servergateway")
    write_icon(simulate(), "simulate")
    write_icon(clear_question(), "clear_question")
