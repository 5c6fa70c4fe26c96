#!/usr/bin/env python3
"""Draws the icons of the definition synchronisation questions from the
project tree's pictures, doubled to 32 x 32: the controller (2081) and the
devices by kind (2082
modules and generic devices, 2093 meters, 2050, 2096, 2102 and 2086
thermostats). Run it after a change and commit what it writes."""
import os

import make_pictures as mp

BLACK = (0, 0, 0)


def doubled(tile):
    """The 16 x 16 picture at twice its size, its background black (which
    the icon makes transparent)."""
    c = mp.Canvas(32, 32, BLACK)
    for y in range(16):
        for x in range(16):
            p = tile.px[y][x]
            if p == mp.GREEN:
                p = BLACK
            c.rect(2 * x, 2 * y, 2 * x + 1, 2 * y + 1, p)
    return c


ICONS = {
    "sync_controller": lambda: mp.controller(False),
    "sync_device_module": lambda: mp.box(mp.GREY, mp.TEAL, False, terminals=True),
    "sync_device_meter": lambda: mp.box(mp.LIGHT, mp.TEAL, False, display=True),
    "sync_device_dezar": lambda: mp.box(mp.ORANGE, mp.DARK, False, display=True),
    "sync_device_vured": lambda: mp.box(mp.SKY, mp.NAVY, False, display=True),
    "sync_device_rovan": lambda: mp.box((200, 200, 250), mp.BLUE, False, display=True),
    "sync_device_thermostat": lambda: mp.box(mp.WHITE, mp.GREY, False, display=True),
}

if __name__ == "__main__":
    for name, draw in ICONS.items():
        mp.write_icon(doubled(draw()), name)
