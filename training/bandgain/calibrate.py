"""Optional after training: lowers the output bias (shallower cuts everywhere)
until the voice loss on training mixes is within a budget. Uses training
stems only, so the held-out evaluation stays untouched."""
import os
import struct

import numpy as np

from . import evaluate

OUTPUT_BIAS_OFFSET = 1318432


def shifted_blob(blob, shift, path):
    raw = bytearray(open(blob, "rb").read())
    bias = np.frombuffer(bytes(raw[OUTPUT_BIAS_OFFSET:OUTPUT_BIAS_OFFSET + 513 * 4]), dtype="<f4") - shift
    raw[OUTPUT_BIAS_OFFSET:OUTPUT_BIAS_OFFSET + 513 * 4] = bias.astype("<f4").tobytes()
    open(path, "wb").write(bytes(raw))


def voice_loss(exe, blob, stems, work, count=30):
    losses = []
    train = {"voice_test": stems["voice_train"][:count], "bleed_test": stems["bleed_train"][:count]}
    for _, v, b in evaluate.test_pairs(train):
        v_out, b_out = evaluate.run_gate(exe, blob, v, b, work)
        losses.append(evaluate.metrics(v, b, v_out, b_out))
    return {k: float(np.nanmean([m[k] for m in losses])) for k in losses[0]}


def calibrate(blob, stems, work, source_dir, budget_db=1.2, shifts=(0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0)):
    exe = evaluate.gate_tool(work, source_dir)
    trial = os.path.join(work, "calibrate.bin")
    for shift in shifts:
        shifted_blob(blob, shift, trial)
        m = voice_loss(exe, trial, stems, work)
        print(f"  shift {shift:4.2f}: {m}", flush=True)
        if m["voice_loss"] <= budget_db:
            shifted_blob(blob, shift, blob)
            return shift
    return None
