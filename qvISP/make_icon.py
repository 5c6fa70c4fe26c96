#!/usr/bin/env python3
"""Draws the firmware loader's icon (a chip with a down arrow) as qvisp.ico:
32x32 and 16x16, 32 bits a pixel."""
import struct


def pixels(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = x / size, y / size
            c = (0, 0, 0, 0)
            if 0.2 <= u <= 0.8 and 0.3 <= v <= 0.9:
                c = (60, 60, 70, 255)  # the chip
                if (0.2 <= u < 0.26 or 0.74 < u <= 0.8) and int(v * size) % 3 == 0:
                    c = (200, 200, 200, 255)  # its pins
            if 0.42 <= u <= 0.58 and 0.05 <= v <= 0.45:
                c = (30, 140, 230, 255)  # arrow shaft
            if 0.3 <= u <= 0.7 and 0.45 <= v <= 0.62 and abs(u - 0.5) <= (0.62 - v):
                c = (30, 140, 230, 255)  # arrow head
            row.append(c)
        rows.append(row)
    return rows


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    body = b"".join(bytes((b, g, r, a)) for row in reversed(pixels(size)) for (r, g, b, a) in row)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + body + mask


def main():
    images = [image(32), image(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open("qvisp.ico", "wb") as f:
        f.write(out + b"".join(images))


main()
