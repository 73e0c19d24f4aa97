"""Training: random voice/bleed pairings mixed on the fly at random levels and
bleed-to-voice ratios; the target is the per-bin Wiener gain of the voice in
the gate's own analysis frames, in dB, limited to the gain floor."""
import math
import time

import numpy as np
import torch

from .features import FFT_SIZE, HOP, WINDOW
from .model import BandGainNet

WINDOW_T = torch.from_numpy(WINDOW)


def frame_power(x):
    """x: (batch, samples) float32 -> (batch, frames, 513) power, as the gate frames it."""
    frames = x.unfold(1, FFT_SIZE, HOP) * WINDOW_T
    spec = torch.fft.rfft(frames, dim=-1)
    return spec.real ** 2 + spec.imag ** 2


def gate_features(power):
    return (torch.log10(power + 1e-12) + 6.0) / 3.0


def target_cuts(pv, pb, floor_db, lookahead):
    """Wiener gain in dB per bin; over the next `lookahead` frames the least
    cut is kept, so the filter that acts after a frame spares a voice onset."""
    g = 10.0 * torch.log10((pv + 1e-9) / (pv + pb + 1e-9))
    g = torch.clamp(g, min=floor_db, max=0.0)
    if lookahead > 0:
        padded = torch.cat([g, g[:, -1:].expand(-1, lookahead, -1)], dim=1)
        g = torch.stack([padded[:, i:i + g.shape[1]] for i in range(lookahead + 1)]).max(dim=0).values
    return g


def make_batch(rng, voices, bleeds, batch, samples):
    """Mixes random pairs: voice RMS -50..-12 dBFS, bleed -30..0 dB against it;
    now and then a voice alone or a bleed alone."""
    n = voices.shape[1]
    v = np.empty((batch, samples), np.float32)
    b = np.empty((batch, samples), np.float32)
    for i in range(batch):
        s = int(rng.integers(0, n - samples + 1))
        voice = voices[int(rng.integers(len(voices))), s:s + samples].astype(np.float32)
        s = int(rng.integers(0, n - samples + 1))
        bleed = bleeds[int(rng.integers(len(bleeds))), s:s + samples].astype(np.float32)
        level = 10 ** (rng.uniform(-50, -12) / 20)
        ratio = 10 ** (rng.uniform(-30, 0) / 20)
        r = rng.random()
        gv = 0.0 if r < 0.08 else level
        gb = 0.0 if 0.08 <= r < 0.12 else level * ratio
        v[i] = voice * gv
        b[i] = bleed * gb
    return torch.from_numpy(v), torch.from_numpy(b)


def loss_fn(cuts, target, pmix, over_cut=2.5):
    """Squared dB error; cutting deeper than the target costs `over_cut` times
    more, and bins far below the frame's loudest count less."""
    err = cuts - target
    w = torch.where(err < 0, over_cut, 1.0)
    rel = 10 * torch.log10(pmix + 1e-12) - 10 * torch.log10(pmix.amax(dim=-1, keepdim=True) + 1e-12)
    w = w * torch.where(rel > -60, 1.0, 0.2)
    return (w * err ** 2).mean()


def energy_loss(cuts, pv, pb, shift, voice_weight):
    """What the evaluation measures, per clip: the bleed's level after the cuts
    (in dB, lower is better) plus `voice_weight` times the voice's loss in dB.
    The cuts of a frame act on the samples after it, so they meet the spectra
    `shift` frames later."""
    g2 = 10.0 ** (cuts[:, :-shift] / 10.0)
    pv, pb = pv[:, shift:], pb[:, shift:]
    b0, v0 = pb.sum(dim=(1, 2)), pv.sum(dim=(1, 2))
    bleed = 10.0 * torch.log10(((g2 * pb).sum(dim=(1, 2)) + 1e-20) / (b0 + 1e-20))
    voice = 10.0 * torch.log10((v0 + 1e-20) / ((g2 * pv).sum(dim=(1, 2)) + 1e-20))
    return (torch.where(b0 > 0, bleed, 0.0) + voice_weight * torch.where(v0 > 0, voice, 0.0)).mean()


def _worker(rank, world, stems_folder, floor_db, seed, minutes, batch, seconds, lookahead, init, result,
            start_from=None, lr_peak=2e-3, over_cut=2.5, energy_weight=0.0, voice_weight=4.5):
    """One of `world` synchronous data-parallel workers; rank 0 logs and saves."""
    import torch.distributed as dist
    from torch.nn.parallel import DistributedDataParallel

    from .dataset import load

    torch.set_num_threads(1)
    dist.init_process_group("gloo", init_method=init, rank=rank, world_size=world)
    stems = load(stems_folder)
    torch.manual_seed(seed)  # the same start on every worker
    rng = np.random.default_rng([seed, rank])
    net = BandGainNet(floor_db)
    if start_from:
        net.load_state_dict(torch.load(start_from))  # continue an earlier run
    else:
        with torch.no_grad():
            net.out.bias.fill_(-2.0)  # start near a 0 dB cut: pass-through
    model = DistributedDataParallel(net)
    opt = torch.optim.Adam(model.parameters(), lr=lr_peak)
    samples = int(seconds * 48000)
    warm = 24  # frames whose error is not counted while the state settles
    start = time.time()
    budget = torch.tensor([minutes * 60.0])
    step, avg = 0, None
    while True:
        # Rank 0's clock decides for all, so every worker runs the same steps.
        now = torch.tensor([time.time() - start])
        dist.broadcast(now, 0)
        elapsed = float(now)
        if elapsed > float(budget):
            break
        lr = lr_peak * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * min(1.0, elapsed / float(budget)))))
        for g in opt.param_groups:
            g["lr"] = lr
        v, b = make_batch(rng, stems["voice_train"], stems["bleed_train"], batch, samples)
        pv, pb, pm = frame_power(v), frame_power(b), frame_power(v + b)
        target = target_cuts(pv, pb, floor_db, lookahead)
        cuts, _ = model(gate_features(pm))
        loss = loss_fn(cuts[:, warm:], target[:, warm:], pm[:, warm:], over_cut)
        if energy_weight > 0:
            loss = loss + energy_weight * energy_loss(cuts[:, warm:], pv[:, warm:], pb[:, warm:], 4, voice_weight)
        opt.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
        opt.step()
        avg = loss.item() if avg is None else 0.97 * avg + 0.03 * loss.item()
        step += 1
        if rank == 0 and step % 20 == 0:
            print(f"  step {step:5d}  {elapsed / 60:5.1f} min  loss {avg:8.3f}  lr {lr:.2e}", flush=True)
    if rank == 0:
        torch.save(net.state_dict(), result)
    dist.destroy_process_group()


def train(stems_folder, work, floor_db=-40.0, seed=1, minutes=30.0, batch=12, seconds=2.5, workers=8,
          lookahead=3, start_from=None, lr_peak=2e-3, over_cut=2.5, energy_weight=0.0, voice_weight=4.5):
    """Trains for `minutes` of wall time on `workers` processes; returns the net."""
    import os

    import torch.multiprocessing as mp

    init = "file://" + os.path.abspath(os.path.join(work, f"ddp-init-{os.getpid()}"))
    result = os.path.join(work, "net.pt")
    if start_from and os.path.abspath(start_from) == os.path.abspath(result):
        import shutil
        shutil.copy(start_from, start_from + ".start")
        start_from += ".start"
    mp.spawn(_worker, args=(workers, stems_folder, floor_db, seed, minutes, batch, seconds, lookahead, init,
                            result, start_from, lr_peak, over_cut, energy_weight, voice_weight), nprocs=workers, join=True)
    net = BandGainNet(floor_db)
    net.load_state_dict(torch.load(result))
    return net
