#!/usr/bin/env python3
"""Draws the scan list's device pictures that the synchronisation icons do
not already give: for each kind of device (DE-5D 8, thermostats, I/O
modules, meters 15, Vured 17/19, generic devices) the line of a device in
the project (a green tick) and of one in the project that does not answer (a
red cross), the generic device outside the project (2114), and the line of
an address that does not answer (2053). The plain pictures outside the
project are the synchronisation icons (2050, 2086, 2082, 2093, 2096). Run it
after a change and commit what it writes."""
import make_pictures as mp
from make_sync_icons import doubled

GREEN_TICK = (30, 160, 60)


def in_project(c):
    """A green disc with a white tick, lower right."""
    c.disc(25, 25, 6, GREEN_TICK, ring=mp.WHITE)
    c.line(22, 25, 24, 28, mp.WHITE)
    c.line(24, 28, 29, 22, mp.WHITE)
    return c


def not_connected(c):
    """A red disc with a white cross, lower right."""
    c.disc(25, 25, 6, mp.RED, ring=mp.WHITE)
    c.line(22, 22, 28, 28, mp.WHITE)
    c.line(22, 28, 28, 22, mp.WHITE)
    return c


KINDS = {
    "dezar": lambda: mp.box(mp.ORANGE, mp.DARK, False, display=True),
    "thermostat": lambda: mp.box(mp.WHITE, mp.GREY, False, display=True),
    "module": lambda: mp.box(mp.GREY, mp.TEAL, False, terminals=True),
    "meter": lambda: mp.box(mp.LIGHT, mp.TEAL, False, display=True),
    "vured": lambda: mp.box(mp.SKY, mp.NAVY, False, display=True),
    "generic": lambda: mp.generic(False),
}

if __name__ == "__main__":
    for kind, draw in KINDS.items():
        mp.write_icon(in_project(doubled(draw())), "scan_%s_in" % kind)
        mp.write_icon(not_connected(doubled(draw())), "scan_%s_nc" % kind)
    mp.write_icon(doubled(mp.generic(False)), "scan_generic")
    mp.write_icon(not_connected(doubled(mp.box(mp.LIGHT, mp.LIGHT, False))), "scan_no_answer")
