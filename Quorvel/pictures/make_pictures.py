#!/usr/bin/env python3
"""Draws the workbench's own pictures: the project tree's image strip
(bitmap 103, 47 images of 16 x 16), the About picture (bitmap 255) and the
icons. Run it after a change and commit what it writes; the build only reads
the files. Icons are made from the drawn pictures with ImageMagick's convert."""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
GREEN = (0, 255, 0)  # shown in the button-face colour by the tree


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if d <= r:
                    self.put(x, y, ring if ring and d > r - 1 else c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.put(ox + x, oy + y, other.px[y][x])

    def bmp(self, path):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for x in range(self.w):
                r, g, b = self.px[y][x]
                line += bytes((b, g, r))
            line += b"\0" * (row - len(line))
            data += line
        head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(head + info + data)


BLACK = (0, 0, 0)
DARK = (64, 64, 64)
GREY = (160, 160, 160)
LIGHT = (224, 224, 224)
WHITE = (255, 255, 255)
BLUE = (30, 80, 200)
SKY = (120, 170, 240)
YELLOW = (250, 210, 60)
ORANGE = (240, 140, 40)
RED = (200, 40, 40)
TEAL = (40, 150, 150)
PURPLE = (130, 70, 170)
BROWN = (140, 90, 40)
NAVY = (20, 40, 110)


def tile():
    return Canvas(16, 16, GREEN)


def mark_selected(t):
    # The selected picture carries a blue corner tab, so the item under
    # the cursor reads at a glance even in a grey tree.
    t.rect(11, 0, 15, 4, BLUE)
    t.put(13, 2, WHITE)


def serial(sel):
    t = tile()
    t.line(1, 4, 14, 4, DARK)
    t.line(1, 4, 3, 11, DARK)
    t.line(14, 4, 12, 11, DARK)
    t.line(3, 11, 12, 11, DARK)
    t.rect(3, 5, 12, 10, YELLOW if sel else GREY)
    for x in (4, 6, 8, 10):
        t.put(x + 1, 7, BLACK)
    for x in (5, 7, 9):
        t.put(x + 1, 9, BLACK)
    t.rect(7, 12, 8, 15, DARK)
    return t


def globe(sel):
    t = tile()
    t.disc(7.5, 8.5, 6.5, SKY if sel else BLUE, NAVY)
    t.line(1, 8, 14, 8, WHITE)
    t.line(7, 2, 7, 15, WHITE)
    t.line(3, 4, 12, 4, WHITE)
    t.line(3, 12, 12, 12, WHITE)
    return t


def box(body, face, sel, display=False, terminals=False, label=None):
    t = tile()
    t.rect(2, 2, 13, 14, body)
    t.frame(2, 2, 13, 14, DARK)
    if display:
        t.rect(4, 4, 11, 8, (150, 220, 150) if not sel else (190, 255, 190))
        t.frame(4, 4, 11, 8, DARK)
        t.rect(5, 11, 6, 12, face)
        t.rect(9, 11, 10, 12, face)
    if terminals:
        for x in range(3, 13, 2):
            t.put(x, 3, BLACK)
            t.put(x, 13, BLACK)
        t.rect(5, 6, 10, 10, face)
    if label:
        t.rect(4, 5, 11, 11, face)
        for (x, y) in label:
            t.put(x, y, WHITE)
    if sel:
        mark_selected(t)
    return t


def controller(sel):
    t = tile()
    t.rect(1, 2, 12, 10, DARK)
    t.rect(2, 3, 11, 9, SKY if sel else BLUE)
    t.rect(5, 11, 8, 12, DARK)
    t.rect(2, 13, 11, 14, GREY)
    t.rect(13, 4, 15, 14, GREY)
    t.frame(13, 4, 15, 14, DARK)
    if sel:
        t.rect(3, 4, 6, 5, WHITE)
    return t


def cloud(sel):
    t = tile()
    col = SKY if not sel else (200, 225, 255)
    t.disc(5, 9, 3.6, col, BLUE)
    t.disc(9.5, 7, 4.2, col, BLUE)
    t.disc(12, 10, 2.8, col, BLUE)
    t.rect(4, 10, 12, 12, col)
    t.line(3, 13, 13, 13, BLUE)
    if sel:
        mark_selected(t)
    return t


def wave(sel):
    t = tile()
    t.rect(1, 3, 14, 13, WHITE)
    t.frame(1, 3, 14, 13, DARK)
    pts = [(2, 8), (4, 5), (6, 5), (8, 8), (10, 11), (12, 11), (13, 8)]
    for a, b in zip(pts, pts[1:]):
        t.line(a[0], a[1], b[0], b[1], RED if sel else PURPLE)
    return t


def antenna(sel):
    t = tile()
    t.line(7, 5, 7, 15, DARK)
    t.line(4, 15, 10, 15, DARK)
    t.disc(7, 4, 1.5, RED if sel else ORANGE)
    c = BLUE if not sel else RED
    for r in (3, 5):
        t.line(7 - r, 4 - r // 2, 7 - r, 4 + r // 2, c)
        t.line(7 + r, 4 - r // 2, 7 + r, 4 + r // 2, c)
    return t


def server(sel):
    t = tile()
    for y in (1, 6, 11):
        t.rect(1, y, 10, y + 3, GREY if not sel else LIGHT)
        t.frame(1, y, 10, y + 3, DARK)
        t.put(8, y + 1, (0, 160, 0))
    t.line(11, 8, 15, 8, RED if sel else NAVY)
    t.line(13, 6, 15, 8, RED if sel else NAVY)
    t.line(13, 10, 15, 8, RED if sel else NAVY)
    return t


def folder(opened):
    t = tile()
    t.rect(1, 3, 6, 4, YELLOW)
    t.rect(1, 4, 14, 13, (230, 180, 40))
    t.frame(1, 4, 14, 13, BROWN)
    if opened:
        t.rect(3, 7, 15, 13, YELLOW)
        t.line(3, 7, 15, 7, BROWN)
        t.line(3, 7, 1, 13, BROWN)
    return t


def page(sel):
    t = tile()
    t.rect(3, 1, 12, 14, WHITE)
    t.frame(3, 1, 12, 14, DARK)
    t.rect(10, 1, 12, 3, GREEN)
    t.line(10, 1, 12, 3, DARK)
    t.line(10, 1, 10, 3, DARK)
    t.line(10, 3, 12, 3, DARK)
    for y in (5, 7, 9, 11):
        t.line(5, y, 10, y, BLUE if sel else GREY)
    if sel:
        t.rect(5, 9, 7, 12, ORANGE)
    return t


def generic(sel):
    return box(LIGHT, GREY, sel)


# M and B letters for the generic Modbus device, 3 x 5 each.
MB = [(5, 6), (5, 7), (5, 8), (5, 9), (5, 10), (6, 7), (7, 6), (7, 7), (7, 8), (7, 9), (7, 10),
      (9, 6), (9, 7), (9, 8), (9, 9), (9, 10), (10, 6), (10, 8), (10, 10), (11, 7), (11, 9)]


def tree_strip():
    images = [None] * 47
    images[0], images[1] = globe(False), globe(True)
    images[2], images[8] = serial(False), serial(True)
    images[5], images[6] = box(WHITE, GREY, False, display=True), box(WHITE, GREY, True, display=True)
    images[11], images[12] = box(ORANGE, DARK, False, display=True), box(ORANGE, DARK, True, display=True)
    images[13], images[14] = box(GREY, TEAL, False, terminals=True), box(GREY, TEAL, True, terminals=True)
    images[15], images[16] = box(GREY, ORANGE, False, terminals=True), box(GREY, ORANGE, True, terminals=True)
    images[17], images[18] = controller(False), controller(True)
    images[19], images[20] = box(GREY, PURPLE, False, terminals=True), box(GREY, PURPLE, True, terminals=True)
    images[21], images[22] = box(SKY, NAVY, False, display=True), box(SKY, NAVY, True, display=True)
    images[23], images[24] = box(GREY, RED, False, terminals=True), box(GREY, RED, True, terminals=True)
    images[25], images[26] = box(LIGHT, TEAL, False, display=True), box(LIGHT, TEAL, True, display=True)
    images[27], images[28] = cloud(False), cloud(True)
    images[29], images[30] = box((240, 240, 200), RED, False, display=True), box((240, 240, 200), RED, True, display=True)
    images[31], images[32] = wave(False), wave(True)
    images[33], images[34] = antenna(False), antenna(True)
    images[35], images[36] = server(False), server(True)
    images[37], images[38] = folder(False), folder(True)
    images[39], images[40] = page(False), page(True)
    images[41], images[42] = box((250, 250, 250), BLUE, False, display=True), box((250, 250, 250), BLUE, True, display=True)
    images[43], images[44] = box(LIGHT, NAVY, False, label=MB), box(LIGHT, NAVY, True, label=MB)
    images[45], images[46] = box((200, 200, 250), BLUE, False, display=True), box((200, 200, 250), BLUE, True, display=True)
    for i, img in enumerate(images):
        if img is None:
            images[i] = generic(i % 2 == 0)
    strip = Canvas(16 * len(images), 16, GREEN)
    for i, img in enumerate(images):
        strip.blit(img, 16 * i, 0)
    return strip


def about_picture():
    c = Canvas(64, 64, (236, 236, 236))
    c.disc(31.5, 31.5, 30, (30, 80, 200), NAVY)
    c.disc(31.5, 31.5, 22, WHITE)
    # A controller with its network: three devices on a line.
    c.rect(22, 14, 41, 30, DARK)
    c.rect(24, 16, 39, 28, SKY)
    c.line(31, 31, 31, 38, DARK)
    c.line(16, 38, 47, 38, DARK)
    for x in (16, 31, 47):
        c.line(x, 38, x, 41, DARK)
        c.rect(x - 4, 42, x + 4, 49, ORANGE)
        c.frame(x - 4, 42, x + 4, 49, DARK)
    return c


def icon_picture(body, face):
    c = Canvas(32, 32, (0, 0, 0))
    c.disc(15.5, 15.5, 15, body, NAVY)
    c.rect(8, 8, 23, 19, DARK)
    c.rect(10, 10, 21, 17, face)
    c.rect(13, 20, 18, 22, DARK)
    c.rect(8, 23, 23, 24, DARK)
    return c


def write_icon(canvas, name, folder=HERE, transparent="black", sizes="32,16"):
    ppm = os.path.join(folder, name + ".ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (canvas.w, canvas.h))
        for row in canvas.px:
            for r, g, b in row:
                f.write(bytes((r, g, b)))
    # Black outside the round face is transparent (or the colour given).
    subprocess.run(["convert", ppm, "-transparent", transparent, "-define", "icon:auto-resize=" + sizes,
                    os.path.join(folder, name + ".ico")], check=True)
    os.remove(ppm)


if __name__ == "__main__":
    tree_strip().bmp(os.path.join(HERE, "treeimages.bmp"))
    about_picture().bmp(os.path.join(HERE, "about.bmp"))
    write_icon(icon_picture(BLUE, SKY), "app_default")
    write_icon(icon_picture(TEAL, (150, 230, 220)), "app_oem")
    write_icon(icon_picture(ORANGE, YELLOW), "about_small")
