"""Held-out evaluation: voices and instruments the training never heard."""
import os
import subprocess

import numpy as np
import soundfile as sf

SR = 48000
RATIOS_DB = [-30, -20, -10, -5, 0]
LEVELS_DB = [-35, -25, -18]
SKIP = int(0.1 * SR)  # the gate's first analysis needs 1024 samples


def test_pairs(stems):
    """Fixed held-out mixes: (ratio_db, voice, bleed), float32."""
    pairs = []
    for i in range(len(stems["voice_test"])):
        ratio = RATIOS_DB[i % len(RATIOS_DB)]
        level = 10 ** (LEVELS_DB[(i // len(RATIOS_DB)) % len(LEVELS_DB)] / 20)
        v = stems["voice_test"][i].astype(np.float32) * level
        b = stems["bleed_test"][i].astype(np.float32) * level * 10 ** (ratio / 20)
        pairs.append((ratio, v, b))
    return pairs


def voice_silent(v):
    """Samples at least 60 dB below the voice's loudest 1024-sample stretch."""
    n = len(v) // 1024 * 1024
    e = (v[:n].reshape(-1, 1024) ** 2).mean(axis=1)
    quiet = e < e.max() * 1e-6
    # Widen the voice's presence by one block each side (reverb tails, onsets).
    present = ~quiet
    present = present | np.roll(present, 1) | np.roll(present, -1)
    return np.repeat(~present, 1024)[: len(v)].tolist() + [False] * (len(v) - n)


def _db(a, b):
    return 10 * np.log10((np.sum(a ** 2) + 1e-20) / (np.sum(b ** 2) + 1e-20))


def metrics(v, b, v_out, b_out):
    silent = np.asarray(voice_silent(v))
    silent[:SKIP] = False
    sl = slice(SKIP, None)
    return {
        "bleed_silent": _db(b[silent], b_out[silent]) if silent.any() else float("nan"),
        "bleed_all": _db(b[sl], b_out[sl]),
        "voice_loss": _db(v[sl], v_out[sl]),
    }


def gate_tool(work, source_dir):
    exe = os.path.join(work, "gate_render")
    src = os.path.join(source_dir, "training", "eval", "gate_render.cpp")
    subprocess.run(["g++", "-O2", "-std=c++20", "-I", os.path.join(source_dir, "src"), src, "-o", exe], check=True)
    return exe


def run_gate(exe, blob, v, b, work):
    mix = v + b
    frames = np.stack([mix, v, b], axis=1).astype(np.float32)
    src, dst = os.path.join(work, "eval-in.f32"), os.path.join(work, "eval-out.f32")
    frames.tofile(src)
    subprocess.run([exe, blob, src, dst, str(len(mix))], check=True)
    out = np.fromfile(dst, dtype=np.float32).reshape(-1, 3)
    return out[:, 1], out[:, 2]


def run_plugin(host, bundle, v, b, work):
    """Through the whole plug-in, at 100 % and 0 %. The voice goes to the left
    channel and the bleed to the right, both doubled: the gate hears half the
    channels' sum, which is the mix v + b, and applies its one filter to each
    channel, so the voice and the bleed come out apart and exact. The 0 %
    renders take the rest of the chain out of the comparison. The output gain
    comes before the safety limiter; at -24 dB no render reaches full scale,
    so the limiter leaves both alone."""
    parts = {}
    src, dst = os.path.join(work, "plug-in.wav"), os.path.join(work, "plug-out.wav")
    sf.write(src, np.stack([2 * v, 2 * b], axis=1).astype(np.float32), SR, subtype="FLOAT")
    for amount in (100, 0):
        subprocess.run([host, "render", src, dst, "--param", f"Bleed Reduction={amount}", "--param", "Output=-24",
                        "--bundle", bundle], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        y, _ = sf.read(dst, dtype="float32", always_2d=True)
        parts[amount] = (y[:, 0] / 2, y[:, 1] / 2)
    return parts


def table(rows, title):
    lines = [f"{title}", "",
             "| bleed-to-voice | clips | bleed cut, voice silent | bleed cut, overall | voice loss |",
             "|---|---|---|---|---|"]
    groups = {}
    for ratio, m in rows:
        groups.setdefault(ratio, []).append(m)
    allm = [m for _, m in rows]
    for key in sorted(groups) + ["all"]:
        ms = allm if key == "all" else groups[key]
        mean = lambda k: np.nanmean([m[k] for m in ms])
        label = "all" if key == "all" else f"{key} dB"
        lines.append(f"| {label} | {len(ms)} | {mean('bleed_silent'):.1f} dB | {mean('bleed_all'):.1f} dB | "
                     f"{mean('voice_loss'):.2f} dB |")
    return "\n".join(lines)


def evaluate(stems, blob, work, source_dir, host=None, bundle=None):
    exe = gate_tool(work, source_dir)
    rows_gate, rows_plugin = [], []
    for ratio, v, b in test_pairs(stems):
        v_out, b_out = run_gate(exe, blob, v, b, work)
        rows_gate.append((ratio, metrics(v, b, v_out, b_out)))
        if host and bundle:
            parts = run_plugin(host, bundle, v, b, work)
            (v1, b1), (v0, b0) = parts[100], parts[0]
            rows_plugin.append((ratio, metrics(v0, b0, v1, b1)))
    text = table(rows_gate, "Bleed gate alone (the same filters applied to voice and bleed, exact):")
    if rows_plugin:
        text += "\n\n" + table(rows_plugin, "Whole plug-in, `tamberly-host render`, Output -24 dB, Bleed Reduction 100 % against 0 %:")
    return text
