#!/usr/bin/env python3
"""Writes the demo's sounds as WAVE files next to this script: a little looping tune for the music
and a short click for the buttons. Mono 8-bit at 11025 Hz keeps them small."""
import math
import os
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 11025


def note(hz, seconds, volume):
    """A soft plucked tone: a sine with its octave, falling away over the note."""
    count = int(RATE * seconds)
    out = []
    for i in range(count):
        t = i / RATE
        decay = math.exp(-3.0 * t / seconds)
        attack = min(1.0, i / (RATE * 0.005))
        wave_value = math.sin(2 * math.pi * hz * t) + 0.3 * math.sin(4 * math.pi * hz * t)
        out.append(volume * attack * decay * wave_value / 1.3)
    return out


def tune():
    """Four bars of arpeggios (C, A minor, F, G) over a quiet bass, two seconds a bar; the last note
    dies away before the loop point so that the loop has no seam."""
    chords = [(262, 330, 392, 523), (220, 262, 330, 440), (175, 220, 262, 349), (196, 247, 294, 392)]
    samples = []
    for chord in chords:
        bar = [0.0] * int(RATE * 2.0)
        bass = note(chord[0] / 2, 2.0, 0.25)
        for i, value in enumerate(bass):
            bar[i] += value
        for step in range(8):
            pitch = chord[[0, 1, 2, 3, 2, 1, 2, 3][step]]
            start = int(RATE * 0.25 * step)
            for i, value in enumerate(note(pitch, 0.25, 0.45)):
                bar[start + i] += value
        samples.extend(bar)
    return samples


def click():
    """A 40 ms tick: a high tone that falls off at once."""
    return note(1800, 0.04, 0.8)


def write(name, samples):
    frames = bytes(max(0, min(255, 128 + int(127 * s))) for s in samples)
    with wave.open(os.path.join(HERE, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(1)
        out.setframerate(RATE)
        out.writeframes(frames)


if __name__ == "__main__":
    write("music.wav", tune())
    write("click.wav", click())
