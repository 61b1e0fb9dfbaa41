#!/usr/bin/python3
"""Writes the WAVE files that the sound_* games play, into each game's folder.

The games run on the headless silent device, so only the files' lengths and formats matter; the
tones are there so that a person who plays a file hears which one it is. Mono 8-bit at 11025 Hz
keeps them small. Run it again after changing a sound, then check the games' expected logs.
"""
import math
import os
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 11025


def tone(seconds, hz, volume=0.5):
    """Unsigned 8-bit samples of a sine that fades out over its last 20 ms (no click at the end)."""
    count = int(RATE * seconds)
    tail = int(RATE * 0.02)
    samples = bytearray()
    for i in range(count):
        envelope = min(1.0, (count - i) / tail)
        samples.append(128 + int(127 * volume * envelope * math.sin(2 * math.pi * hz * i / RATE)))
    return bytes(samples)


def write(game, name, frames, width=1, rate=RATE):
    with wave.open(os.path.join(HERE, game, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(frames)


def main():
    # Music: two looping pieces and a short jingle played once.
    write("sound_music", "bgm_a.wav", tone(1.5, 262))
    write("sound_music", "bgm_b.wav", tone(1.5, 330))
    write("sound_music", "jingle.wav", tone(0.4, 523))

    # Effects: rain with an intro ("_a") that continues into its loop ("_b"), a beep, two voice lines.
    write("sound_effects", "rain_a.wav", tone(0.3, 196))
    write("sound_effects", "rain_b.wav", tone(0.5, 220))
    write("sound_effects", "beep.wav", tone(0.25, 880))
    write("sound_effects", "line1.wav", tone(2.0, 300))
    write("sound_effects", "line2.wav", tone(0.3, 350))

    # A scene saved with music and a looping effect (with its intro), and a beep played once.
    write("save_scene_music", "bgm.wav", tone(1.5, 262))
    write("save_scene_music", "rain_a.wav", tone(0.3, 196))
    write("save_scene_music", "rain_b.wav", tone(0.5, 220))
    write("save_scene_music", "beep.wav", tone(0.1, 880))

    # A voice line that the backlog plays again from its link.
    write("text_backlog_voice", "line.wav", tone(1.0, 300))

    # A page voice of three seconds that a replay of the one-second line from the backlog cuts.
    write("text_backlog_voice_end", "line.wav", tone(1.0, 300))
    write("text_backlog_voice_end", "long.wav", tone(3.0, 250))

    # A voice of 200 ms whose end handler is set too early, under a misspelt id, and in time.
    write("said_sound_finish", "line.wav", tone(0.2, 300))

    # A voiced page saved while its voice speaks and loaded again, with looping music behind it.
    write("save_voice_page", "bgm.wav", tone(1.5, 262))
    write("save_voice_page", "line.wav", tone(1.0, 300))
    write("save_voice_page", "long.wav", tone(2.0, 250))

    # A page voice that ends while the right-click menu is open, and the menu's own short voice.
    write("rclick_voice_end", "line.wav", tone(1.0, 300))
    write("rclick_voice_end", "click.wav", tone(0.2, 600))

    # Page voices that end while the windows are hidden or the backlog is open, or that still speak,
    # as the window is closed.
    for game in ("save_close_voice_hidden", "save_close_voice_backlog", "save_close_voice_playing"):
        write(game, "line.wav", tone(1.0, 300))

    # Errors: a playable tune, 24-bit samples (no voice plays them) and a file that is no sound.
    write("sound_errors", "tune.wav", tone(0.5, 440))
    write("sound_errors", "deep.wav", b"".join(struct.pack("<i", s << 8)[:3] for s in range(-2000, 2000, 2)),
          width=3)
    with open(os.path.join(HERE, "sound_errors", "notsound.wav"), "w") as out:
        out.write("These bytes are text, not a RIFF WAVE file.\n")


if __name__ == "__main__":
    main()
