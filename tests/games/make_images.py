#!/usr/bin/python3
"""Draws the pictures that the image_* games load, into each game's folder, and the frame movies
(".mjv": JPEG frames, with grey JPEG masks when asked) that the video_* games play.

Run it again after changing a picture, then renew the games' golden pictures (README.md, Tests) and
look at them. Needs Debian's python3-pil; only this script uses it, the tests never do.

The JPEG pictures are made of flat 16 x 16 blocks of colour, stored without chroma subsampling: a
flat block has a DC coefficient only, which every IDCT (plain or vectorised) turns into the same
pixels, so their decoded colours do not depend on the machine that runs the tests.
"""
import io
import math
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def picture(mode, width, height, pixel):
    image = Image.new(mode, (width, height))
    image.putdata([pixel(x, y) for y in range(height) for x in range(width)])
    return image


def background(width=160, height=120):
    """No alpha: a gradient under a grid of lines every 20 pixels, to read positions."""

    def pixel(x, y):
        if x % 20 == 0 or y % 20 == 0:
            return (90, 90, 110)
        return (40 + x // 2, 60 + y // 2, 140 - x // 4)

    return picture("RGB", width, height, pixel)


def disc():
    """40 x 40 with alpha: an orange disc whose alpha falls from 255 at the centre to 0 at its rim,
    with a darker quarter at the top left so that turns and mirrors show."""

    def pixel(x, y):
        d = math.hypot(x - 19.5, y - 19.5) / 20.0
        alpha = 0 if d >= 1.0 else int(255 * (1.0 - d * d))
        if x < 20 and y < 20:
            return (120, 40, 20, alpha)
        return (250, 150, 30, alpha)

    return picture("RGBA", 40, 40, pixel)


def arrow():
    """40 x 24, no alpha: a dark arrow pointing right on yellow, a red mark at the top left corner."""

    def pixel(x, y):
        if x < 6 and y < 6:
            return (220, 30, 30)
        shaft = 8 <= x < 28 and 9 <= y < 15
        head = 28 <= x < 38 and abs(y - 11.5) <= (38 - x) * 1.1
        if shaft or head:
            return (30, 30, 60)
        return (240, 220, 60)

    return picture("RGB", 40, 24, pixel)


def arrow_alpha():
    """The arrow with its yellow made transparent: only the arrow and the corner mark show."""
    image = arrow().convert("RGBA")
    image.putdata([(r, g, b, 0) if (r, g, b) == (240, 220, 60) else (r, g, b, 255)
                   for (r, g, b, _) in image.getdata()])
    return image


def blocks():
    """48 x 32 JPEG content: six flat 16 x 16 blocks."""
    colours = [(200, 40, 40), (40, 180, 60), (40, 70, 200),
               (230, 210, 50), (240, 240, 240), (20, 20, 20)]
    return picture("RGB", 48, 32, lambda x, y: colours[(y // 16) * 3 + x // 16])


def ramp_mask(width, height):
    """8-bit grey: black at the left edge to white at the right (the image fades in left to right)."""
    return picture("L", width, height, lambda x, y: x * 255 // (width - 1))


def ring_mask(width, height):
    """8-bit grey: white inside an ellipse that fills the picture, black outside."""

    def pixel(x, y):
        dx = (x + 0.5 - width / 2) / (width / 2)
        dy = (y + 0.5 - height / 2) / (height / 2)
        return 255 if dx * dx + dy * dy <= 1.0 else 0

    return picture("L", width, height, pixel)


def diagonal_rule(width, height):
    """8-bit grey: black at the top left to white at the bottom right (a rule transition's order)."""
    return picture("L", width, height, lambda x, y: (x + y) * 255 // (width - 1 + height - 1))


def grey_bands(width, height):
    """8-bit grey without alpha: a ramp from dark to light, cut by a black and a white band."""

    def pixel(x, y):
        if height // 3 <= y < height // 3 + 3:
            return 0
        if 2 * height // 3 <= y < 2 * height // 3 + 3:
            return 255
        return 30 + x * 200 // (width - 1)

    return picture("L", width, height, pixel)


def grey_check(width, height):
    """1-bit grey: black and white cells of 5 pixels."""
    return picture("1", width, height, lambda x, y: 255 if ((x // 5) + (y // 5)) % 2 else 0)


def grey_deep(width, height):
    """16-bit grey: a ramp from top to bottom whose low bytes vary too (only the high byte shows)."""
    return picture("I;16", width, height, lambda x, y: (20 + y * 215 // (height - 1)) * 256 + (x * 37) % 256)


def grey_blocks(levels=(20, 70, 120, 170, 220, 250)):
    """48 x 32 grey JPEG content: six flat 16 x 16 blocks of grey, row by row."""
    return picture("L", 48, 32, lambda x, y: levels[(y // 16) * 3 + x // 16])


def slider_part(width, height, fill, edge):
    """A slider's track or knob: a flat colour inside a one-pixel frame."""

    def pixel(x, y):
        return edge if x in (0, width - 1) or y in (0, height - 1) else fill

    return picture("RGB", width, height, pixel)


def palette_checker():
    """24 x 24 palette picture with transparency: blue and clear cells of 6 pixels."""
    image = picture("P", 24, 24, lambda x, y: ((x // 6) + (y // 6)) % 2)
    image.putpalette([40, 60, 220, 0, 0, 0])
    image.info["transparency"] = bytes([255, 0])
    return image


def grey_alpha():
    """24 x 24 grey with alpha: white fading to transparent from top to bottom."""
    return picture("LA", 24, 24, lambda x, y: (255, 255 - y * 10))


def side_tile():
    """8 x 8: a green and white check, tiled into the side bars."""
    return picture("RGB", 8, 8, lambda x, y: (60, 160, 80) if (x < 4) == (y < 4) else (230, 230, 230))


def jpeg_bytes(image):
    out = io.BytesIO()
    image.save(out, "JPEG", quality=95, subsampling=0, optimize=False)
    return out.getvalue()


def save_movie(game, name, rate, frames, masks=None):
    """A frame movie: "MJV", a flags byte (bit 0: every frame has a mask), the frame rate, then per
    frame its JPEG's size and bytes, and with masks the mask's size and bytes (little-endian)."""
    data = bytearray(b"MJV" + bytes([1 if masks else 0]) + struct.pack("<I", rate))
    for index, frame in enumerate(frames):
        for image in [frame] + ([masks[index]] if masks else []):
            encoded = jpeg_bytes(image)
            data += struct.pack("<I", len(encoded)) + encoded
    with open(os.path.join(HERE, game, name), "wb") as out:
        out.write(data)


def save(image, game, name):
    folder = os.path.join(HERE, game)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if name.endswith(".jpg"):
        image.save(path, quality=95, subsampling=0, optimize=False)
    else:
        image.save(path, optimize=False)


if __name__ == "__main__":
    save(background(), "image_formats", "bg.png")
    save(disc(), "image_formats", "disc.png")
    save(blocks(), "image_formats", "blocks.jpg")
    save(palette_checker(), "image_formats", "checker.png")
    save(grey_alpha(), "image_formats", "fade.png")

    save(background(), "image_mask", "bg.png")
    save(blocks(), "image_mask", "blocks.jpg")
    save(ring_mask(48, 32), "image_mask", "ring.png")
    save(arrow(), "image_mask", "arrow.png")
    save(ramp_mask(40, 24), "image_mask", "ramp.png")

    save(background(200, 150), "image_blend", "bg.png")
    save(arrow(), "image_blend", "arrow.png")
    save(disc(), "image_blend", "disc.png")

    save(background(), "image_transform", "bg.png")
    save(arrow(), "image_transform", "arrow.png")
    save(arrow_alpha(), "image_transform", "arrowa.png")
    save(blocks(), "image_transform", "blocks.jpg")
    save(disc(), "image_transform", "disc.png")

    save(background(), "image_resize", "bg.png")
    save(arrow(), "image_resize", "arrow.png")
    save(side_tile(), "image_resize", "side.png")

    save(background(), "image_flip", "bg.png")
    save(arrow(), "image_flip", "arrow.png")
    save(disc(), "image_flip", "disc.png")

    save(background(), "image_edit", "bg.png")
    save(arrow(), "image_edit", "arrow.png")
    save(disc(), "image_edit", "disc.png")

    save(background(), "anime_frames", "bg.png")
    save(arrow(), "anime_frames", "arrow.png")
    save(disc(), "anime_frames", "disc.png")
    save(blocks(), "anime_frames", "blocks.jpg")

    save(background(), "trans_rule", "bg.png")
    save(ramp_mask(40, 24), "trans_rule", "ramp.png")
    save(diagonal_rule(160, 120), "trans_rule", "rule.png")

    save(background(), "save_load_trans", "bg.png")
    save(ramp_mask(40, 24), "save_close_trans", "ramp.png")

    save(background(), "image_grey", "bg.png")
    save(blocks(), "image_grey", "blocks.jpg")
    save(grey_bands(40, 30), "image_grey", "bands.png")
    save(grey_check(40, 30), "image_grey", "check.png")
    save(grey_deep(40, 30), "image_grey", "deep.png")
    save(grey_blocks(), "image_grey", "blocks_grey.jpg")
    save(ring_mask(48, 32), "image_grey", "ring.png")
    save(diagonal_rule(160, 120), "image_grey", "rule.png")

    save(background(), "video_grey", "bg.png")
    grey_frames = [grey_blocks(), grey_blocks((250, 220, 170, 120, 70, 20))]
    save_movie("video_grey", "grey.mjv", 2, grey_frames)
    # Masks that show a frame whole, then cut its left and right thirds away.
    save_movie("video_grey", "grey_masked.mjv", 2, grey_frames,
               [grey_blocks((255, 128, 0, 255, 128, 0)), grey_blocks((0, 255, 0, 0, 255, 0))])

    # Two frames at one frame a second: two seconds of movie to save in.
    save(background(), "save_wait_movie", "bg.png")
    save_movie("save_wait_movie", "grey.mjv", 1, grey_frames)

    save(background(), "slider_drag", "bg.png")
    save(slider_part(120, 10, (70, 70, 90), (200, 200, 210)), "slider_drag", "track.png")
    save(slider_part(20, 14, (240, 160, 40), (30, 30, 30)), "slider_drag", "knob.png")
    save(slider_part(10, 100, (70, 70, 90), (200, 200, 210)), "slider_drag", "vtrack.png")
    save(slider_part(14, 20, (240, 160, 40), (30, 30, 30)), "slider_drag", "vknob.png")
