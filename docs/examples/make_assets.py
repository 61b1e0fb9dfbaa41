#!/usr/bin/python3
"""Writes the pictures and sounds that the manual's example games load, into their folders.

Plain Python (zlib, struct, wave): run it again after changing an asset and commit what it writes.
The JPEG pictures of frame_movie need Debian's python3-pil, which only that part imports.
"""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, colour_type, rows):
    """colour_type 0: grey, one byte per pixel; 6: RGBA, four bytes per pixel."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def rgba(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            row.extend(pixel(x, y))
        rows.append(row)
    write_png(path, width, height, 6, rows)


def grey(path, width, height, pixel):
    write_png(path, width, height, 0, [[pixel(x, y) for x in range(width)] for y in range(height)])


def star(x, y):
    """A yellow disc with a red quarter at the top left, so turns and mirrors show."""
    inside = math.hypot(x - 15.5, y - 15.5) < 15
    if not inside:
        return (0, 0, 0, 0)
    return (220, 40, 40, 255) if x < 16 and y < 16 else (250, 210, 40, 255)


def write_wave(path, milliseconds, frequency):
    rate = 22050
    count = rate * milliseconds // 1000
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        samples = (int(8000 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(count))
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples))


def frame_movie_pictures(folder):
    """Three frames of a white bar moving over red, and grey masks that fade the right third. Flat
    16 x 16 blocks without chroma subsampling decode to the same pixels on every machine."""
    from PIL import Image

    os.makedirs(os.path.join(folder, "frames"), exist_ok=True)
    os.makedirs(os.path.join(folder, "masks"), exist_ok=True)
    for index in range(3):
        frame = Image.new("RGB", (48, 32), (192, 64, 48))
        frame.paste((240, 240, 240), (index * 16, 0, index * 16 + 16, 32))
        frame.save(os.path.join(folder, "frames", "%02d.jpg" % (index + 1)), quality=95, subsampling=0,
                   optimize=False)
        mask = Image.new("L", (48, 32), 255)
        mask.paste(96, (32, 0, 48, 32))
        mask.save(os.path.join(folder, "masks", "%02d.jpg" % (index + 1)), quality=95, optimize=False)


def main():
    layers = os.path.join(HERE, "layers")
    rgba(os.path.join(layers, "star.png"), 32, 32, star)
    rgba(os.path.join(layers, "frame1.png"), 16, 16, lambda x, y: (40, 200, 40, 255))
    rgba(os.path.join(layers, "frame2.png"), 16, 16, lambda x, y: (40, 40, 200, 255))
    # Masks and rules are grey pictures: 255 shows, 0 hides; a rule reveals its dark parts first.
    grey(os.path.join(layers, "round.png"), 32, 32, lambda x, y: 255 if math.hypot(x - 15.5, y - 15.5) < 12 else 0)
    grey(os.path.join(layers, "rule.png"), 320, 240, lambda x, y: x * 255 // 319)
    rgba(os.path.join(layers, "track.png"), 200, 8, lambda x, y: (90, 90, 90, 255))
    rgba(os.path.join(layers, "knob.png"), 12, 16, lambda x, y: (230, 230, 230, 255))

    rgba(os.path.join(HERE, "layer_rules", "star.png"), 32, 32, star)

    system = os.path.join(HERE, "system")
    rgba(os.path.join(system, "work.png"), 320, 240, lambda x, y: (230, 230, 230, 255))

    # A thin track in the middle of a transparent picture as high as the knob, so the knob sits on it.
    settings = os.path.join(HERE, "settings")
    rgba(os.path.join(settings, "track.png"), 120, 16,
         lambda x, y: (150, 150, 150, 255) if 6 <= y < 10 else (0, 0, 0, 0))
    rgba(os.path.join(settings, "knob.png"), 12, 16, lambda x, y: (230, 230, 230, 255))

    sound = os.path.join(HERE, "sound")
    write_wave(os.path.join(sound, "theme.wav"), 400, 330)
    write_wave(os.path.join(sound, "click.wav"), 100, 880)
    write_wave(os.path.join(sound, "hello.wav"), 200, 550)

    frame_movie_pictures(os.path.join(HERE, "frame_movie"))


if __name__ == "__main__":
    main()
