#!/usr/bin/env python3
"""Draws the pictures of the layertags_golden_* games and writes them into those game folders.

Each picture is small and made of flat areas, so that every pixel of a golden screenshot can be
worked out by hand from the layer's position, transform and blend mode.
"""
import os
import struct
import zlib

GAMES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 255)
YELLOW = (255, 255, 0, 255)


def png(width, height, pixel, grey=False):
    """pixel(x, y) -> (r, g, b, a), or one grey level with grey."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            value = pixel(x, y)
            rows.extend((value,) if grey else value)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 0 if grey else 6
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def quad(x, y):
    """40 x 30: red, green / blue, yellow quarters, so that a mirror or a turn shows."""
    if y < 15:
        return RED if x < 20 else GREEN
    return BLUE if x < 20 else YELLOW


def glass(x, y):
    """20 x 20 white at half opacity."""
    return (255, 255, 255, 128)


def mask(x, y):
    """40 x 30 grey: opaque left third, half middle third, transparent right third."""
    return 255 if x < 14 else (127 if x < 27 else 0)


PICTURES = {
    "quad.png": lambda: png(40, 30, quad),
    "glass.png": lambda: png(20, 20, glass),
    "mask.png": lambda: png(40, 30, mask, grey=True),
}

# Which game takes which pictures.
USES = {
    "layertags_golden_lyc": ["quad.png", "glass.png", "mask.png"],
    "layertags_golden_props": ["quad.png"],
    "layertags_golden_blend": ["quad.png", "mask.png"],
    "layertags_golden_tween": ["quad.png"],
    "layertags_golden_click": ["glass.png"],
}

if __name__ == "__main__":
    for game, names in USES.items():
        os.makedirs(os.path.join(GAMES, game), exist_ok=True)
        for name in names:
            with open(os.path.join(GAMES, game, name), "wb") as f:
                f.write(PICTURES[name]())
