#!/usr/bin/env python3
"""Writes a game folder for the font memory runs (see README.md).

make_game.py FOLDER LAYERS FONT_FILES FAMILIES SCENES

Each scene clears and fills every message layer in turn, each layer in a face of its own that moves on
from scene to scene: font files of the game (copies of one font file under other names) and installed
families by turns, at a size that moves too. Every tenth scene copies a file, as a game's save does.
"""
import os
import shutil
import sys

FONT = os.environ.get("VELORIN_BENCH_FONT", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")
# The installed families of the machine measured (fc-list : family): Debian 12's fonts-dejavu,
# fonts-ipafont and fonts-urw-base35.
FAMILIES = ["IPAGothic", "IPAPGothic", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif",
            "DejaVu Sans Condensed", "DejaVu Sans Light", "DejaVu Serif Condensed", "DejaVu Math TeX Gyre",
            "C059", "D050000L", "Nimbus Mono PS", "Nimbus Roman", "Nimbus Sans", "Nimbus Sans Narrow",
            "P052", "Standard Symbols PS", "URW Bookman", "URW Gothic", "Z003"]


def main():
    folder, layers, files, families, scenes = sys.argv[1], *map(int, sys.argv[2:6])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "fonts"))
    for n in range(files):
        shutil.copyfile(FONT, os.path.join(folder, "fonts", "face%d.ttf" % n))
    with open(os.path.join(folder, "system.ini"), "w") as ini:
        ini.write("[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=utf-8\nDEBUG_MODE=0\nDEBUG_LEVEL=0\n"
                  "FORCE_SOFTWARE_RENDER=1\n")
    with open(os.path.join(folder, "data.bin"), "wb") as data:
        data.write(b"d" * 4096)
    faces = ["fonts\\\\face%d.ttf" % n for n in range(files)] + FAMILIES[:families]
    script = []
    for layer in range(layers):
        # Every layer the whole screen: a page that overflows waits for a click, which a headless run
        # never gives.
        script.append("[chgmsg id=m%d layered=1]\n[fontdefault size=20 left=0 top=0 width=800 height=600]\n"
                      % layer)
    for scene in range(scenes):
        for layer in range(layers):
            face = faces[(scene + layer * 3) % len(faces)]
            size = 14 + (scene * 7 + layer * 5) % 24
            script.append('[chgmsg id=m%d]\n[rp]\n[font face="%s" size=%d]場面%dの文字、layer %d。'
                          'かなとカナと漢字を少し。[ruby text=よみ]読[/ruby]み。\n'
                          % (layer, face, size, scene, layer))
        script.append("[flip]\n")
        if scene % 10 == 9:
            script.append("[file command=copy src=data.bin dst=copy%d.bin]\n" % (scene % 3))
    script.append("[exit]\n")
    with open(os.path.join(folder, "main.iet"), "w", encoding="utf-8") as out:
        out.write("".join(script))


if __name__ == "__main__":
    main()
