"""python3 -m bandgain.pipeline: stems, training, export, parity fixture, evaluation."""
import argparse
import os
import sys
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import torch  # noqa: E402

from . import dataset, evaluate, features  # noqa: E402
from .model import BandGainNet, export_blob, load_blob  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def parity_fixture(blob, stems, path, steps=5):
    """Features of a held-out mix from the start, and the cuts the network
    gives for them in double precision."""
    v = stems["voice_test"][1].astype(np.float32) * 0.05
    b = stems["bleed_test"][1].astype(np.float32) * 0.02
    feats = features.features(v + b)[20:20 + steps]
    net = load_blob(blob, torch.float64)
    with torch.no_grad():
        cuts, _ = net(torch.from_numpy(feats.astype(np.float64))[None])
    cuts = cuts[0].numpy()
    with open(path, "w") as f:
        f.write(f"# band-gain model parity: {steps} steps of 513 features, each followed by the 513 cuts in dB\n")
        for t in range(steps):
            f.write(" ".join(f"{x:.9g}" for x in feats[t]) + "\n")
            f.write(" ".join(f"{x:.9g}" for x in cuts[t]) + "\n")


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--work", default=os.path.join(SOURCE, "training", "work"))
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--train-stems", type=int, default=240)
    p.add_argument("--test-stems", type=int, default=30)
    p.add_argument("--minutes", type=float, default=30.0, help="training wall time")
    p.add_argument("--workers", type=int, default=8)
    p.add_argument("--floor-db", type=float, default=-40.0)
    p.add_argument("--out", default=os.path.join(SOURCE, "resources", "band_gain_bin.bin"))
    p.add_argument("--parity", default=os.path.join(SOURCE, "tests", "dsp", "bleed", "band_gain_parity.txt"))
    p.add_argument("--start-from", help="a net.pt of an earlier run to continue from")
    p.add_argument("--lr", type=float, default=2e-3, help="peak learning rate")
    p.add_argument("--over-cut", type=float, default=2.5, help="loss weight of cutting deeper than the target")
    p.add_argument("--energy-weight", type=float, default=0.0,
                   help="weight of the measured bleed level and voice loss in the loss (0: the dB error alone)")
    p.add_argument("--voice-weight", type=float, default=4.5, help="voice loss against bleed level in that term")
    p.add_argument("--evaluate-only", action="store_true", help="evaluate the existing --out file")
    p.add_argument("--host", help="tamberly-host executable, for the whole-plug-in evaluation")
    p.add_argument("--bundle", help="Tamberly.vst3 bundle for --host")
    args = p.parse_args(argv)

    os.makedirs(args.work, exist_ok=True)
    t0 = time.time()
    print("stems", flush=True)
    stems = dataset.build(args.work, args.train_stems, args.test_stems, args.seed, args.workers)
    folder = os.path.join(args.work, f"stems-{args.train_stems}-{args.test_stems}-{args.seed}")
    print(f"  {time.time() - t0:.0f} s", flush=True)
    if not args.evaluate_only:
        print("training", flush=True)
        net = __import__("bandgain.train", fromlist=["train"]).train(
            folder, args.work, args.floor_db, args.seed, args.minutes, workers=args.workers,
            start_from=args.start_from, lr_peak=args.lr, over_cut=args.over_cut,
            energy_weight=args.energy_weight, voice_weight=args.voice_weight)
        export_blob(net, args.out)
        print(f"wrote {args.out}  ({time.time() - t0:.0f} s)", flush=True)
        parity_fixture(args.out, stems, args.parity)
        print(f"wrote {args.parity}", flush=True)
    print("evaluation", flush=True)
    text = evaluate.evaluate(stems, args.out, args.work, SOURCE, args.host, args.bundle)
    print(text)
    with open(os.path.join(args.work, "evaluation.md"), "w") as f:
        f.write(text + "\n")
    print(f"done in {(time.time() - t0) / 60:.1f} min")


if __name__ == "__main__":
    sys.exit(main())
