#!/usr/bin/env python3
"""Draws the demo's pictures: a sky, a character and buttons (one also lit, for the pointer over it),
as PNG files next to this script."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def sky(x, y):
    t = y / 479.0
    r = int(40 + 150 * t)
    g = int(70 + 120 * t)
    b = int(160 + 60 * t)
    # a low sun
    d = math.hypot(x - 480, y - 330)
    if d < 60:
        r, g, b = 255, 220, 140
    elif d < 90:
        k = (d - 60) / 30.0
        r = int(255 * (1 - k) + r * k)
        g = int(220 * (1 - k) + g * k)
        b = int(140 * (1 - k) + b * k)
    # hills
    if y > 380 + 30 * math.sin(x / 70.0):
        r, g, b = 50, 110 + (y - 380) // 3, 60
    return (r, g, b, 255)


def character(x, y):
    cx = 100
    head = math.hypot(x - cx, y - 70) <= 50
    body = 120 <= y <= 290 and abs(x - cx) <= 30 + (y - 120) * 0.35
    if head:
        return (250, 215, 185, 255)
    if body:
        return (200, 60, 90, 255)
    return (0, 0, 0, 0)


def button(colour, glow=False):
    """A rounded button; with glow, a lighter face and a golden rim for the pointer over it."""
    rim = (255, 210, 90, 255) if glow else (255, 255, 255, 255)
    lift = 1.35 if glow else 1.0

    def pixel(x, y):
        w, h, rad = 160, 48, 12
        dx = max(rad - x, 0, x - (w - 1 - rad))
        dy = max(rad - y, 0, y - (h - 1 - rad))
        if dx * dx + dy * dy > rad * rad:
            return (0, 0, 0, 0)
        edge = dx * dx + dy * dy > (rad - 3) ** 2 or x < 3 or y < 3 or x > w - 4 or y > h - 4
        if edge:
            return rim
        shade = min(1.0, (1.0 - y / 96.0) * lift)
        return (int(colour[0] * shade), int(colour[1] * shade), int(colour[2] * shade), 235)
    return pixel


if __name__ == "__main__":
    write_png("sky.png", 640, 480, sky)
    write_png("hero.png", 200, 300, character)
    write_png("next.png", 160, 48, button((60, 120, 220)))
    write_png("next_glow.png", 160, 48, button((60, 120, 220), glow=True))
    write_png("end.png", 160, 48, button((200, 60, 60)))
