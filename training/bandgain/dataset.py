"""Builds (or reuses) the stems: voices and bleed, training and held-out."""
import os
from multiprocessing import Pool

import numpy as np

from . import sources

STEM_SECONDS = 8.0


def _voice(args):
    seed, held_out = args
    return sources.voice_stem(seed, STEM_SECONDS, sources.TEST_VOICES if held_out else sources.TRAIN_VOICES)


def _bleed(args):
    seed, held_out = args
    kits = sources.drumkits()
    # Two kits are kept for the held-out set.
    kits = kits[:2] if held_out else kits[2:]
    programs = sources.TEST_PROGRAMS if held_out else sources.TRAIN_PROGRAMS
    return sources.bleed_stem(seed, STEM_SECONDS, programs, kits)


def build(work, n_train, n_test, seed, workers=8):
    """Stems as float16 arrays (count x samples), cached in `work` and
    memory-mapped from there."""
    folder = os.path.join(work, f"stems-{n_train}-{n_test}-{seed}")
    names = ["voice_train", "bleed_train", "voice_test", "bleed_test"]
    if all(os.path.exists(os.path.join(folder, n + ".npy")) for n in names):
        return load(folder)
    os.makedirs(folder, exist_ok=True)
    jobs = {
        "voice_train": (_voice, [(seed * 100000 + i, False) for i in range(n_train)]),
        "bleed_train": (_bleed, [(seed * 100000 + 50000 + i, False) for i in range(n_train)]),
        "voice_test": (_voice, [(seed * 100000 + 90000 + i, True) for i in range(n_test)]),
        "bleed_test": (_bleed, [(seed * 100000 + 95000 + i, True) for i in range(n_test)]),
    }
    out = {}
    with Pool(workers) as pool:
        for name, (fn, args) in jobs.items():
            stems = pool.map(fn, args, chunksize=1)
            np.save(os.path.join(folder, name + ".npy"), np.stack(stems).astype(np.float16))
            print(f"  {name}: {len(stems)} stems", flush=True)
    return load(folder)


def load(folder):
    names = ["voice_train", "bleed_train", "voice_test", "bleed_test"]
    return {n: np.load(os.path.join(folder, n + ".npy"), mmap_mode="r") for n in names}
