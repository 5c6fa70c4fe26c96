#!/usr/bin/env python3
"""Draws the page editor's pictures: the placement cursors 138 (bar graph
and numeric), 158 (LED), 189 (text), 190 (link), 191 (picture) and 1054
(trend chart), each an arrow with a small sign of the item kind, and the
page pane's tool-bar strip (bitmap 1459, fourteen 16 x 16 images). Run it
after a change and commit what it writes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../Quorvel/pictures"))
import make_pictures as mp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
FACE = (192, 192, 192)
NAVY = (0, 0, 128)
RED = (200, 0, 0)
GREENISH = (0, 160, 0)
BLUE = (0, 90, 220)
GREY = (128, 128, 128)


def bar(c, x, y):
    c.frame(x, y, x + 5, y + 11, BLACK)
    c.rect(x + 1, y + 5, x + 4, y + 10, BLUE)


def led(c, x, y):
    c.disc(x + 5, y + 5, 5, GREENISH, BLACK)


def text(c, x, y, style=0):
    colour = (NAVY, RED, BLACK)[style]
    c.line(x, y, x + 9, y, colour)
    c.line(x + 4, y, x + 4, y + 10, colour)
    c.line(x + 5, y, x + 5, y + 10, colour)


def link(c, x, y):
    c.frame(x, y + 3, x + 5, y + 7, BLUE)
    c.frame(x + 4, y + 3, x + 10, y + 7, BLUE)


def picture(c, x, y):
    c.frame(x, y, x + 10, y + 9, BLACK)
    c.line(x + 1, y + 8, x + 4, y + 4, GREENISH)
    c.line(x + 4, y + 4, x + 9, y + 8, GREENISH)


def chart(c, x, y):
    c.line(x, y, x, y + 10, BLACK)
    c.line(x, y + 10, x + 11, y + 10, BLACK)
    c.line(x + 1, y + 8, x + 5, y + 3, RED)
    c.line(x + 5, y + 3, x + 10, y + 5, RED)


def numeric(c, x, y):
    c.frame(x, y + 2, x + 11, y + 8, BLACK)
    c.rect(x + 2, y + 4, x + 3, y + 6, NAVY)
    c.rect(x + 6, y + 4, x + 7, y + 6, NAVY)


def arrow(c):
    """The pointer's arrow, its tip at (0, 0), white with a black edge."""
    for y in range(13):
        for x in range(y // 2 + 1 if y < 10 else 10 - y + 5):
            c.put(x, y, WHITE)
        c.put(0, y, BLACK)
    c.line(0, 0, 8, 8, BLACK)
    c.line(8, 8, 4, 9, BLACK)
    c.line(4, 9, 0, 12, BLACK)


def cursor(sign):
    c = mp.Canvas(32, 32, (0, 255, 0))
    arrow(c)
    sign(c, 14, 14)
    return c


def toolbar():
    """Images 0..13: adjust view, pointer, bar graph, LED, graph, text 1,
    text 0, text 2, link, numeric, save, (unused), (unused), run mode."""
    strip = mp.Canvas(16 * 14, 16, FACE)

    def at(i):
        return 16 * i + 2, 2

    x, y = at(0)
    strip.frame(x, y, x + 11, y + 11, BLACK)
    strip.rect(x + 3, y + 3, x + 8, y + 8, BLUE)
    x, y = at(1)
    sub = mp.Canvas(16, 16, FACE)
    arrow(sub)
    strip.blit(sub, 16 + 4, 1)
    bar(strip, *at(2))
    led(strip, *at(3))
    chart(strip, *at(4))
    text(strip, *at(5), style=1)
    text(strip, *at(6), style=0)
    text(strip, *at(7), style=2)
    link(strip, *at(8))
    numeric(strip, *at(9))
    x, y = at(10)
    strip.frame(x, y, x + 11, y + 11, NAVY)
    strip.rect(x + 3, y + 1, x + 8, y + 4, GREY)
    x, y = at(13)
    for i in range(6):
        strip.line(x + 2, y + i, x + 2 + 2 * i, y + i, GREENISH)
        strip.line(x + 2, y + 11 - i, x + 2 + 2 * i, y + 11 - i, GREENISH)
    return strip


if __name__ == "__main__":
    for rid, sign in ((138, bar), (158, led), (189, text), (190, link), (191, picture), (1054, chart)):
        mp.write_icon(cursor(sign), "cursor_%d" % rid, HERE, "#00ff00", "32")
    toolbar().bmp(os.path.join(HERE, "pagetoolbar.bmp"))
