"""The gate's analysis, frame for frame: 1024-point periodic Hann frames every
128 samples, log10 power scaled as the gate scales it."""
import numpy as np

FFT_SIZE = 1024
HOP = 128
BINS = FFT_SIZE // 2 + 1

WINDOW = (0.5 - 0.5 * np.cos(2.0 * np.pi * np.arange(FFT_SIZE) / FFT_SIZE)).astype(np.float32)


def frame_starts(length):
    """Start of each analysed frame. The gate's first analysis sees samples
    0..1023 and one follows every 128 samples; the filter it designs acts on
    the samples after its frame."""
    if length < FFT_SIZE:
        return np.zeros(0, dtype=np.int64)
    return np.arange(0, length - FFT_SIZE + 1, HOP, dtype=np.int64)


def power_frames(signal):
    """Power spectra (frames x 513) of the windowed frames, float64."""
    x = np.asarray(signal, dtype=np.float32)
    starts = frame_starts(len(x))
    idx = starts[:, None] + np.arange(FFT_SIZE)[None, :]
    frames = x[idx] * WINDOW[None, :]
    spec = np.fft.rfft(frames.astype(np.float64), axis=1)
    return spec.real ** 2 + spec.imag ** 2


def features_from_power(power):
    return ((np.log10(power.astype(np.float32) + np.float32(1e-12)) + np.float32(6.0))
            / np.float32(3.0)).astype(np.float32)


def features(signal):
    return features_from_power(power_frames(signal))
