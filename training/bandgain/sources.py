"""Training material made on this machine: synthetic voices (speech and sung
vowels) and bleed (General MIDI parts rendered with fluidsynth, sequenced
drum-kit samples), each coloured by a room. Nothing is downloaded."""
import glob
import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
import soundfile as sf
from scipy import signal

SR = 48000
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
DRUMKITS = "/usr/share/hydrogen/data/drumkits"

WORDS = """time people year way day thing man world life hand part child eye woman place work week
case point number group problem fact be have do say get make go know take see come think look want
give use find tell ask seem feel try leave call good new first last long great little own other old
right big high different small large next early young important few public bad same able to of in
for on with at by from up about into over after light night music sing song heart love home road
river morning evening summer winter fire water stone golden silver shadow dream rain sky ocean
under never always maybe tonight forever slowly together alone again away hello baby sweet""".split()

# Voices: (engine, name). The held-out set shares no voice with the training set.
TRAIN_VOICES = [("festival", "kal_diphone"), ("festival", "ked_diphone"), ("festival", "lp_diphone"),
                ("flite", "kal16"), ("flite", "awb"),
                ("espeak", "en-us+m1"), ("espeak", "en-us+m3"), ("espeak", "en-us+f2"),
                ("espeak", "en+f1"), ("espeak", "de+m2"), ("espeak", "fr+f3")]
TEST_VOICES = [("festival", "cmu_us_slt_arctic_hts"), ("festival", "suo_fi_lj_diphone"),
               ("flite", "rms"), ("flite", "slt"), ("espeak", "en-gb+f4"), ("espeak", "es+m4")]

# General MIDI programs per part, split between training and held-out.
TRAIN_PROGRAMS = {"bass": [32, 33, 34, 38], "guitar": [24, 25, 27, 29], "keys": [0, 2, 4, 6],
                  "pad": [88, 89, 91], "strings": [48, 50], "lead": [80, 56, 65]}
TEST_PROGRAMS = {"bass": [35, 36], "guitar": [26, 30], "keys": [1, 5], "pad": [90, 94],
                 "strings": [49, 51], "lead": [81, 61]}


def _run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def read_mono(path):
    x, sr = sf.read(path, dtype="float32", always_2d=True)
    x = x.mean(axis=1)
    if sr != SR:
        g = np.gcd(sr, SR)
        x = signal.resample_poly(x, SR // g, sr // g).astype(np.float32)
    return x, sr


def sentence(rng):
    n = int(rng.integers(5, 14))
    return " ".join(rng.choice(WORDS, size=n)) + "."


def synthesise(engine, voice, text, path, rng):
    if engine == "festival":
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            _run(["text2wave", "-eval", f"(voice_{voice})", f.name, "-o", path])
        finally:
            os.unlink(f.name)
    elif engine == "flite":
        _run(["flite", "-voice", voice, "-t", text, "-o", path])
    else:
        _run(["espeak-ng", "-v", voice, "-p", str(int(rng.integers(25, 75))),
              "-s", str(int(rng.integers(130, 190))), "-w", path, text])


def vary(path, out, cents, tempo):
    # -R seeds sox's dither, so the stems repeat sample for sample.
    _run(["sox", "-R", path, out, "pitch", str(int(cents)), "tempo", "-s", f"{tempo:.3f}"])


def vibrato(x, rng, depth_cents=35.0, rate=5.5):
    """Phase modulation through a moving fractional delay."""
    n = np.arange(len(x))
    depth = (2 ** (depth_cents / 1200.0) - 1.0) * SR / (2 * np.pi * rate)
    delay = depth * (1 + np.sin(2 * np.pi * rate * n / SR + rng.random() * 6.28)) + 2
    pos = np.clip(n - delay, 0, len(x) - 1)
    i = np.floor(pos).astype(np.int64)
    f = (pos - i).astype(np.float32)
    j = np.minimum(i + 1, len(x) - 1)
    return (x[i] * (1 - f) + x[j] * f).astype(np.float32)


def extend_high_band(x, source_rate, rng):
    """Synthetic voices stop at half their own rate; real ones do not. Add an
    excited copy of the top octave and envelope-shaped breath noise above it."""
    top = 0.45 * source_rate
    if top > 19000:
        return x
    band = signal.sosfilt(signal.butter(4, [top / 2, top * 0.98], "bandpass", fs=SR, output="sos"), x)
    ex = band * np.abs(band)
    ex = signal.sosfilt(signal.butter(6, top * 0.95, "highpass", fs=SR, output="sos"), ex)
    ref = np.sqrt(np.mean(band ** 2) + 1e-20)
    ex *= ref / (np.sqrt(np.mean(ex ** 2)) + 1e-20) * 10 ** (rng.uniform(-22, -12) / 20)
    env = signal.sosfilt(signal.butter(2, 30, "lowpass", fs=SR, output="sos"), np.abs(band))
    noise = signal.sosfilt(signal.butter(4, top, "highpass", fs=SR, output="sos"), rng.standard_normal(len(x)))
    noise *= env / (np.sqrt(np.mean(env ** 2)) + 1e-20) * ref * 10 ** (rng.uniform(-30, -20) / 20)
    return (x + ex + noise).astype(np.float32)


def room(x, rng, rt60=(0.15, 0.7), wet_db=(-12, 0)):
    """Colour by a synthetic room: a direct path, a few early reflections and
    an exponentially decaying noise tail, then a random tilt."""
    t60 = rng.uniform(*rt60)
    n = int(SR * min(1.2, t60 * 1.2))
    t = np.arange(n) / SR
    tail = rng.standard_normal(n) * np.exp(-6.9 * t / t60)
    tail = signal.sosfilt(signal.butter(1, rng.uniform(2000, 9000), "lowpass", fs=SR, output="sos"), tail)
    ir = tail / (np.sqrt(np.sum(tail ** 2)) + 1e-12) * 10 ** (rng.uniform(*wet_db) / 20)
    ir[0] += 1.0
    for _ in range(4):
        ir[int(rng.integers(int(0.002 * SR), int(0.03 * SR)))] += rng.uniform(-0.5, 0.5)
    y = signal.fftconvolve(x, ir)[: len(x)]
    tilt = signal.butter(1, rng.uniform(300, 3000), "highpass" if rng.random() < 0.5 else "lowpass",
                         fs=SR, output="sos")
    mix = rng.uniform(0.0, 0.6)
    y = (1 - mix) * y + mix * signal.sosfilt(tilt, y) * 1.5
    return y.astype(np.float32)


def normalise(x):
    return (x / (np.sqrt(np.mean(x ** 2)) + 1e-12)).astype(np.float32)


def place(length, pieces, rng, lead_silence=(0.0, 1.5)):
    """Lays the pieces one after another with pauses, like phrases."""
    out = np.zeros(length, dtype=np.float32)
    pos = int(rng.uniform(*lead_silence) * SR)
    for p in pieces:
        if pos >= length:
            break
        n = min(len(p), length - pos)
        out[pos:pos + n] += p[:n]
        pos += n + int(rng.uniform(0.2, 2.0) * SR)
    return out


def voice_stem(seed, seconds, voices):
    """One voice track: speech phrases, or a sung vowel line, with pauses."""
    rng = np.random.default_rng(seed)
    engine, name = voices[int(rng.integers(len(voices)))]
    length = int(seconds * SR)
    pieces = []
    with tempfile.TemporaryDirectory() as tmp:
        raw, varied = os.path.join(tmp, "a.wav"), os.path.join(tmp, "b.wav")
        sung = rng.random() < 0.3
        for _ in range(8):
            if sung:
                vowel = str(rng.choice(["aaah", "ooh", "eee", "ohh", "ay"]))
                synthesise(engine, name, vowel, raw, rng)
                cents = rng.uniform(-700, 700)
                vary(raw, varied, cents, rng.uniform(0.25, 0.5))
            else:
                synthesise(engine, name, sentence(rng), raw, rng)
                vary(raw, varied, rng.uniform(-400, 400), rng.uniform(0.85, 1.2))
            x, rate = read_mono(varied)
            if sung:
                x = vibrato(x, rng)
            x = extend_high_band(x, rate, rng)
            pieces.append(x)
    v = place(length, pieces, rng)
    v = room(v, rng, rt60=(0.1, 0.35), wet_db=(-30, -16))
    return normalise(v)


def _drumkit_instruments(kit_dir):
    try:
        root = ET.parse(os.path.join(kit_dir, "drumkit.xml")).getroot()
    except ET.ParseError:
        return {}
    kit = {}
    for inst in root.iter():
        if not inst.tag.endswith("instrument"):
            continue
        name = next((c.text or "" for c in inst if c.tag.endswith("name")), "")
        files = [os.path.join(kit_dir, e.text) for e in inst.iter() if e.tag.endswith("filename") and e.text]
        files = [f for f in files if os.path.exists(f)]
        if files:
            kit[name.lower()] = files
    return kit


def drumkits():
    return sorted(d for d in glob.glob(os.path.join(DRUMKITS, "*")) if os.path.isdir(d))


def sample_drums(rng, kit_dir, seconds):
    """A drum pattern sequenced from a kit's own samples."""
    kit = _drumkit_instruments(kit_dir)
    if not kit:
        return None
    def pick(pattern):
        names = [n for n in kit if re.search(pattern, n)]
        return kit[names[int(rng.integers(len(names)))]] if names else kit[list(kit)[int(rng.integers(len(kit)))]]
    roles = {"kick": pick(r"kick|bd|bass"), "snare": pick(r"snare|sd|clap"), "hat": pick(r"hh|hat|hi-hat"),
             "other": pick(r"tom|crash|ride|cym|perc")}
    cache = {}
    def sample(files):
        f = files[int(rng.integers(len(files)))]
        if f not in cache:
            cache[f] = read_mono(f)[0]
        return cache[f]
    length = int(seconds * SR)
    out = np.zeros(length + SR, dtype=np.float32)
    beat = 60.0 / rng.uniform(75, 150)
    t, step = 0.0, 0
    while t < seconds:
        hits = []
        if step % 4 == 0 or rng.random() < 0.08:
            hits.append("kick")
        if step % 8 == 4:
            hits.append("snare")
        if step % 2 == 0 and rng.random() < 0.9:
            hits.append("hat")
        if rng.random() < 0.04:
            hits.append("other")
        for h in hits:
            s = sample(roles[h])[: SR]
            i = int(t * SR)
            out[i:i + len(s)] += s * rng.uniform(0.4, 1.0)
        t += beat / 2
        step += 1
    return out[:length]


def midi_band(rng, seconds, programs, tmp):
    from .midi import generate_parts, write_midi
    tempo = rng.uniform(70, 150)
    beats = int(np.ceil(seconds * tempo / 60.0)) + 12
    beats += (-beats) % 4
    mid, wav = os.path.join(tmp, "band.mid"), os.path.join(tmp, "band.wav")
    write_midi(mid, tempo, generate_parts(rng, beats, programs))
    _run(["fluidsynth", "-ni", "-g", "0.6", "-r", str(SR), "-F", wav, SOUNDFONT, mid])
    x, _ = read_mono(wav)
    start = int(rng.integers(0, max(1, len(x) - int(seconds * SR))))
    x = x[start:start + int(seconds * SR)]
    return np.pad(x, (0, max(0, int(seconds * SR) - len(x))))


def bleed_stem(seed, seconds, programs, kits):
    """One bleed track: a rendered band, kit drums, or both, in a room."""
    rng = np.random.default_rng(seed)
    length = int(seconds * SR)
    out = np.zeros(length, dtype=np.float32)
    with tempfile.TemporaryDirectory() as tmp:
        choice = rng.random()
        if choice < 0.75:
            out += normalise(midi_band(rng, seconds, programs, tmp) + 1e-9)
        if choice >= 0.5 and kits:
            d = sample_drums(rng, kits[int(rng.integers(len(kits)))], seconds)
            if d is not None:
                out += normalise(d + 1e-9) * rng.uniform(0.5, 1.5)
    out = room(out, rng)
    return normalise(out + 1e-9)
