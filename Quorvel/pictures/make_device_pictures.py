#!/usr/bin/env python3
"""Draws the pictures of the Add Comm and Add Device dialogs (128 x 96 each):
one per comm kind and one per family of device types. Run it after a change
and commit what it writes; the build only reads the files."""
import os

from make_pictures import (BLACK, BLUE, BROWN, DARK, GREY, HERE, LIGHT, NAVY, ORANGE, PURPLE, RED, SKY,
                           TEAL, WHITE, YELLOW, Canvas)

W, H = 128, 96
BACK = (240, 240, 240)


def module(body, face, leds=3, terminals=True, display=False):
    """A DIN-rail module: a housing, a face, status lights and terminals."""
    c = Canvas(W, H, BACK)
    c.rect(28, 12, 99, 83, body)
    c.frame(28, 12, 99, 83, DARK)
    c.rect(36, 22, 91, 60, face)
    c.frame(36, 22, 91, 60, DARK)
    if display:
        c.rect(42, 28, 85, 44, (40, 70, 40))
        c.rect(46, 32, 70, 36, (140, 220, 140))
    for i in range(leds):
        c.disc(42 + i * 8, 54, 2, (60, 200, 60) if i % 2 == 0 else RED)
    if terminals:
        for i in range(8):
            c.rect(32 + i * 8, 66, 37 + i * 8, 74, GREY)
            c.frame(32 + i * 8, 66, 37 + i * 8, 74, DARK)
            c.rect(32 + i * 8, 4, 37 + i * 8, 11, GREY)
    return c


def thermostat(face, ring):
    c = Canvas(W, H, BACK)
    c.rect(34, 8, 93, 87, WHITE)
    c.frame(34, 8, 93, 87, DARK)
    c.disc(63.5, 40, 20, face, ring)
    c.rect(50, 66, 77, 76, (40, 70, 40))
    c.rect(53, 69, 66, 73, (140, 220, 140))
    return c


def line_pair(colour):
    """Two stations on a wire pair (the serial line)."""
    c = Canvas(W, H, BACK)
    for x in (12, 84):
        c.rect(x, 30, x + 31, 60, LIGHT)
        c.frame(x, 30, x + 31, 60, DARK)
        c.rect(x + 5, 36, x + 26, 48, colour)
    c.line(28, 61, 28, 78, DARK)
    c.line(100, 61, 100, 78, DARK)
    c.line(10, 78, 118, 78, BLUE)
    c.line(10, 81, 118, 81, RED)
    return c


def network(colour, hub):
    """A box on a network cable to a hub."""
    c = Canvas(W, H, BACK)
    c.rect(10, 30, 49, 62, LIGHT)
    c.frame(10, 30, 49, 62, DARK)
    c.rect(16, 36, 43, 50, colour)
    c.line(50, 46, 78, 46, DARK)
    c.line(50, 47, 78, 47, DARK)
    c.disc(98, 46, 20, hub, NAVY)
    return c


def radio():
    c = Canvas(W, H, BACK)
    c.rect(44, 40, 83, 84, LIGHT)
    c.frame(44, 40, 83, 84, DARK)
    c.line(63, 40, 63, 12, DARK)
    for r in (10, 18, 26):
        for a in range(-40, 41, 4):
            import math
            t = math.radians(a)
            c.put(round(63 + r * math.sin(t)), round(12 - r * math.cos(t) * 0.6), TEAL)
    c.disc(63, 62, 6, TEAL, NAVY)
    return c


def workstation(screen):
    """A computer that runs the controller inside the workbench."""
    c = Canvas(W, H, BACK)
    c.rect(30, 10, 97, 60, LIGHT)
    c.frame(30, 10, 97, 60, DARK)
    c.rect(36, 16, 91, 54, screen)
    c.rect(40, 22, 70, 26, (140, 220, 140))
    c.rect(40, 32, 80, 36, (140, 220, 140))
    c.rect(58, 61, 69, 70, GREY)
    c.rect(22, 72, 105, 84, LIGHT)
    c.frame(22, 72, 105, 84, DARK)
    for i in range(9):
        c.rect(26 + i * 9, 75, 32 + i * 9, 81, GREY)
    return c


PICTURES = {
    "dev_io": module(LIGHT, SKY),
    "dev_type8": module(LIGHT, ORANGE, leds=4),
    "dev_type9": module(LIGHT, TEAL, leds=2),
    "dev_type10": module(LIGHT, PURPLE, leds=5),
    "dev_type13": module(GREY, YELLOW, leds=3, display=True),
    "dev_type16": module(WHITE, BROWN, leds=2, terminals=False),
    "dev_type17": module(LIGHT, BLUE, leds=6, display=True),
    "dev_type19": module(NAVY, SKY, leds=4, display=True),
    "dev_type20": thermostat(SKY, NAVY),
    "dev_type21": module(WHITE, GREY, leds=1, terminals=True),
    "dev_type22": thermostat(ORANGE, BROWN),
    "dev_thermostat": thermostat(LIGHT, DARK),
    "comm_rs485": line_pair(SKY),
    "comm_gateway": network(SKY, LIGHT),
    "comm_veynet": network(ORANGE, SKY),
    "comm_lark": radio(),
    "comm_server_gateway": network(PURPLE, YELLOW),
    "comm_node": network(NAVY, BLACK),
    "node_local": workstation(NAVY),
}

if __name__ == "__main__":
    for name, canvas in PICTURES.items():
        canvas.bmp(os.path.join(HERE, name + ".bmp"))
