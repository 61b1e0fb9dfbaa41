#!/usr/bin/python3
"""Writes the packs of the pack games into each game's folder.

The packs are of the simplest form (version 0: "pf0", a count, then for each entry its path in 260
bytes, its offset and its size, then the bytes), and hold the scripts and settings written below, or
the files of a loose game, so that what a game ships packed can be read here. Run it again after
changing one, then check the games' expected logs.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

ROOT_MAIN = """\
; A game shipped in its root pack, with its saves in its own folder. The first run saves in chapter 3;
; each folder of patches/ is an update copied into the game folder before the second run, which plays
; chapter 3 afresh by the game's own names and then loads the save made before the update.
[var name=g.runs data="$g.runs + 1"]
[call file=chapter2.iet]
[if estimate="$g.runs == 2"]
  [call file=chapter3.iet]
  [call file=CHAPTER3.IET]
  [load file=slot1.dat]
[/if]
[call file=chapter3.iet]
[exit]
"""

CHAPTER2 = """\
; Chapter 2 as the pack ships it.
[var name=t.chapter2 data=packed]
[return]
"""

# A patch volume's chapter 2 in other letters than the pack's entry: entries keep their exact
# letters, so it replaces nothing and the pack's chapter plays.
CHAPTER2_VOLUME = """\
; Chapter 2 as the patch volume ships it.
[var name=t.chapter2 data=volume]
[return]
"""


CHAPTER3 = """\
; Chapter 3 as the pack ships it: the first run saves here.
[var name=f.chapter data=3]
[if estimate="$g.runs == 1"]
  [save file=slot1.dat]
[/if]
[var name=t.after.save data=1]
[return]
"""


# A game whose settings are inside its root pack: the pack and its patch volume are read before the
# settings, and so before the log knows what to write; the pack's lines wait for it. The volume spells
# chapter 2, and the script the side story, in other letters than the pack's entries.
INSIDE_SYSTEM_INI = """\
[WINDOWS]
WIDTH=160
HEIGHT=120
DEBUG_MODE=1
DEBUG_LEVEL=2
"""

# An update that turns the log down to errors, in a second volume: the waiting lines of level 2 stay
# unsaid.
INSIDE_SYSTEM_INI_QUIET = INSIDE_SYSTEM_INI.replace("DEBUG_LEVEL=2", "DEBUG_LEVEL=1")

INSIDE_MAIN = """\
; The settings, chapter 2 and a side story are the root pack's; the pack's volume holds chapter 2 in
; other letters, and this script calls the side story in other letters.
[call file=chapter2.iet]
[call file=SIDE1.IET]
[call file=side1.iet]
[exit]
"""

INSIDE_SIDE1 = """\
; The side story, called in its own letters.
[debugprint level=1 data="side story"]
[return]
"""

INSIDE_CHAPTER2 = """\
; Chapter 2 as the pack ships it.
[debugprint level=1 data="chapter 2 from the pack"]
[return]
"""

INSIDE_CHAPTER2_VOLUME = """\
; Chapter 2 as the patch volume ships it, in other letters: it replaces nothing.
[debugprint level=1 data="chapter 2 from the volume"]
[return]
"""


def write_pack(path, entries):
    """A version-0 pack holding `entries` (a list of path and text), in that order."""
    header = 3 + 4 + 268 * len(entries)
    records = b""
    data = b""
    for name, text in entries:
        raw = text.encode("ascii")
        records += struct.pack("<260sII", name.encode("ascii"), header + len(data), len(raw))
        data += raw
    with open(path, "wb") as out:
        out.write(b"pf0" + struct.pack("<I", len(entries)) + records + data)


# The chapter of a game that ships its pack without ".pfs", as a folder's pack "scenario".
BARE_CHAPTER = """\
; Chapter 1 as the game ships it, in its pack "scenario".
[debugprint level=1 data="the game's own chapter 1"]
[return]
"""


# The loose game whose files the computed_chapters_* games ship in their root packs, so that the
# same story runs loose, packed with its saves in the game folder, and packed with saves apart.
COMPUTED_CHAPTERS = "computed_chapters"
COMPUTED_CHAPTERS_FILES = ["main.iet", "chapter2.iet", "chapter3.iet", "extra3.lua"]


def files_of(game, names):
    """The files `names` of the loose game `game`, as pack entries."""
    entries = []
    for name in names:
        with open(os.path.join(HERE, game, name), encoding="ascii") as source:
            entries.append((name, source.read()))
    return entries


def main():
    root = os.path.join(HERE, "pack_patch_root")
    write_pack(os.path.join(root, "root.pfs"),
               [("main.iet", ROOT_MAIN), ("chapter2.iet", CHAPTER2), ("chapter3.iet", CHAPTER3)])
    write_pack(os.path.join(root, "root.pfs.000"), [("Chapter2.iet", CHAPTER2_VOLUME)])
    folder = os.path.join(HERE, "pack_patch_folder")
    write_pack(os.path.join(folder, "story.pfs"), [("chapter3.iet", CHAPTER3)])
    inside = os.path.join(HERE, "pack_settings_inside")
    write_pack(os.path.join(inside, "root.pfs"),
               [("system.ini", INSIDE_SYSTEM_INI), ("main.iet", INSIDE_MAIN),
                ("chapter2.iet", INSIDE_CHAPTER2), ("side1.iet", INSIDE_SIDE1)])
    write_pack(os.path.join(inside, "root.pfs.000"), [("Chapter2.iet", INSIDE_CHAPTER2_VOLUME)])
    write_pack(os.path.join(inside, "patches", "quiet", "root.pfs.001"),
               [("system.ini", INSIDE_SYSTEM_INI_QUIET)])
    write_pack(os.path.join(HERE, "pack_without_extension", "scenario"), [("ch1.iet", BARE_CHAPTER)])
    chapters = files_of(COMPUTED_CHAPTERS, COMPUTED_CHAPTERS_FILES)
    for game in ("computed_chapters_packed", "computed_chapters_apart"):
        write_pack(os.path.join(HERE, game, "root.pfs"), chapters)


if __name__ == "__main__":
    main()
