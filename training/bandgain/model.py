"""The network of the gate's model, in PyTorch, and its export to the weight
file the plug-in reads."""
import struct

import numpy as np
import torch
from torch import nn

BINS = 513
HIDDEN = 128
FFT_SIZE = 1024
HOP = 128
LAYERS = 2
BLOB_BYTES = 1320484


class BandGainNet(nn.Module):
    """Dense tanh layer, two stacked GRU layers (gate order reset, update,
    candidate; the reset gate scales the state part after its weights, as in
    torch's GRU), and a sigmoid output scaled by the (negative) gain floor."""

    def __init__(self, floor_db=-40.0):
        super().__init__()
        self.floor_db = float(floor_db)
        self.dense = nn.Linear(BINS, HIDDEN)
        self.gru = nn.GRU(HIDDEN, HIDDEN, num_layers=LAYERS, batch_first=True)
        self.out = nn.Linear(HIDDEN, BINS)

    def forward(self, features, state=None):
        """features: (batch, time, 513) -> cuts in dB (batch, time, 513)."""
        d = torch.tanh(self.dense(features))
        h, state = self.gru(d, state)
        return self.floor_db * torch.sigmoid(self.out(h)), state


def _array(t):
    return np.ascontiguousarray(t.detach().cpu().numpy().astype("<f4"))


def export_blob(net, path):
    """Writes the weight file: 32-byte header, then the twelve arrays."""
    g = net.gru
    arrays = [
        net.dense.weight, net.dense.bias,
        g.weight_ih_l0, g.weight_hh_l0, g.bias_ih_l0, g.bias_hh_l0,
        g.weight_ih_l1, g.weight_hh_l1, g.bias_ih_l1, g.bias_hh_l1,
        net.out.weight, net.out.bias,
    ]
    header = b"BKBG" + struct.pack("<6I", 1, FFT_SIZE, HOP, BINS, HIDDEN, LAYERS) + struct.pack("<f", net.floor_db)
    body = b"".join(_array(a).tobytes() for a in arrays)
    data = header + body
    assert len(data) == BLOB_BYTES, len(data)
    assert np.all(np.isfinite(np.frombuffer(body, dtype="<f4")))
    with open(path, "wb") as f:
        f.write(data)


def load_blob(path, dtype=torch.float32):
    """Reads a weight file back into a network (for parity fixtures)."""
    raw = open(path, "rb").read()
    assert raw[:4] == b"BKBG"
    floor_db = struct.unpack("<f", raw[28:32])[0]
    net = BandGainNet(floor_db)
    shapes = [(HIDDEN, BINS), (HIDDEN,), (3 * HIDDEN, HIDDEN), (3 * HIDDEN, HIDDEN), (3 * HIDDEN,), (3 * HIDDEN,),
              (3 * HIDDEN, HIDDEN), (3 * HIDDEN, HIDDEN), (3 * HIDDEN,), (3 * HIDDEN,), (BINS, HIDDEN), (BINS,)]
    g = net.gru
    params = [net.dense.weight, net.dense.bias, g.weight_ih_l0, g.weight_hh_l0, g.bias_ih_l0, g.bias_hh_l0,
              g.weight_ih_l1, g.weight_hh_l1, g.bias_ih_l1, g.bias_hh_l1, net.out.weight, net.out.bias]
    offset = 32
    with torch.no_grad():
        for p, shape in zip(params, shapes):
            n = int(np.prod(shape))
            values = np.frombuffer(raw, dtype="<f4", count=n, offset=offset).reshape(shape)
            p.copy_(torch.from_numpy(values.copy()))
            offset += 4 * n
    return net.to(dtype)
