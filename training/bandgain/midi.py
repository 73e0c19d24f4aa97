"""A tiny standard MIDI file writer and generated band parts to render."""
import struct

import numpy as np


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_midi(path, tempo_bpm, tracks, ticks=480):
    """tracks: list of (channel, program, notes) with notes as
    (start_beat, length_beats, pitch, velocity)."""
    chunks = []
    tempo = struct.pack(">I", int(60_000_000 / tempo_bpm))[1:]
    meta = b"\x00\xff\x51\x03" + tempo + b"\x00\xff\x2f\x00"
    chunks.append(b"MTrk" + struct.pack(">I", len(meta)) + meta)
    for channel, program, notes in tracks:
        events = []
        for start, length, pitch, vel in notes:
            on = int(round(start * ticks))
            off = int(round((start + length) * ticks))
            events.append((on, 1, bytes([0x90 | channel, int(pitch), int(vel)])))
            events.append((max(off, on + 1), 0, bytes([0x80 | channel, int(pitch), 0])))
        events.sort(key=lambda e: (e[0], e[1]))
        data = bytearray(b"\x00" + bytes([0xC0 | channel, program & 0x7F]))
        now = 0
        for t, _, msg in events:
            data += _varlen(t - now) + msg
            now = t
        data += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), ticks)
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))


MAJOR = [0, 2, 4, 5, 7, 9, 11]
PROGRESSIONS = [[0, 5, 3, 4], [0, 3, 4, 4], [5, 3, 0, 4], [0, 4, 5, 3], [1, 4, 0, 0]]


def _chord(root_pc, degree, octave):
    scale = MAJOR
    notes = []
    for step in (0, 2, 4):
        d = degree + step
        notes.append(12 * (octave + d // 7) + root_pc + scale[d % 7])
    return notes


def generate_parts(rng, beats, programs):
    """Drums, bass, chords and a lead-ish line over a random progression.
    programs: dict part -> list of GM programs to choose from."""
    key = int(rng.integers(0, 12))
    prog = PROGRESSIONS[int(rng.integers(len(PROGRESSIONS)))]
    tracks = []
    parts = ["drums", "bass"] + list(rng.choice(["guitar", "keys", "pad", "strings", "lead"],
                                                size=int(rng.integers(1, 4)), replace=False))
    if rng.random() < 0.25:
        parts.remove("drums")
    channel = 0
    for part in parts:
        notes = []
        if part == "drums":
            for b in range(beats):
                swing = rng.random() < 0.3
                if b % 2 == 0 or rng.random() < 0.15:
                    notes.append((b, 0.25, 36, int(rng.integers(90, 127))))
                if b % 2 == 1:
                    notes.append((b, 0.25, 38 if rng.random() < 0.9 else 40, int(rng.integers(80, 127))))
                for e in (0, 0.5):
                    if rng.random() < 0.9:
                        hat = 42 if rng.random() < 0.85 else 46
                        notes.append((b + e + (0.08 if swing and e else 0), 0.2, hat, int(rng.integers(50, 110))))
                if b % 16 == 15:
                    for e in np.arange(0, 1, 0.25):
                        notes.append((b + e, 0.2, int(rng.choice([45, 47, 48, 50])), int(rng.integers(70, 120))))
                if b % 8 == 0 and rng.random() < 0.5:
                    notes.append((b, 1.5, int(rng.choice([49, 51, 57])), int(rng.integers(70, 110))))
            tracks.append((9, 0, notes))
            continue
        program = int(rng.choice(programs[part]))
        for bar in range(beats // 4):
            chord = _chord(key, prog[bar % len(prog)], 4)
            start = 4 * bar
            if part == "bass":
                root = chord[0] - 24
                for e in range(8):
                    if rng.random() < 0.85:
                        notes.append((start + 0.5 * e, 0.45, root + (7 if rng.random() < 0.15 else 0),
                                      int(rng.integers(70, 115))))
            elif part == "guitar":
                for e in range(8):
                    if rng.random() < 0.7:
                        for i, p in enumerate(chord + [chord[0] + 12]):
                            notes.append((start + 0.5 * e + 0.012 * i, 0.45, p - 12, int(rng.integers(60, 110))))
            elif part == "keys":
                for e in range(4):
                    for p in chord:
                        notes.append((start + e, 0.9, p, int(rng.integers(50, 100))))
            elif part in ("pad", "strings"):
                for p in chord + [chord[0] - 12]:
                    notes.append((start, 4.0, p, int(rng.integers(50, 90))))
            elif part == "lead":
                t = 0.0
                while t < 4:
                    length = float(rng.choice([0.25, 0.5, 0.5, 1.0]))
                    p = 12 * 5 + key + MAJOR[int(rng.integers(7))]
                    notes.append((start + t, length * 0.9, p, int(rng.integers(60, 110))))
                    t += length
        if channel == 9:
            channel += 1
        tracks.append((channel, program, notes))
        channel += 1
    return tracks
