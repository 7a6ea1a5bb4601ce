# The baseline analysis's per-window steps in numpy, over the same EDF file:
# read signal 0, cut it into 2-second windows, and for each window the FFT,
# the order-3 Butterworth band mask (0.5-4 Hz, normalised to a peak of 1),
# the inverse FFT and the mean magnitude.
#   baseline_windows.py PATH
# Prints "numpy_loop_s <s>" (one window at a time, as the analysis does),
# "numpy_batched_s <s>" (windows transformed in blocks), "windows <n>" and
# "value <v>" for the first and the last window. Both timings include reading
# the file.
import sys
import time

import numpy as np

LOW, HIGH, ORDER, WINDOW = 0.5, 4.0, 3, 2.0


def read_signal(path):
    with open(path, "rb") as f:
        head = f.read(256)
        header_bytes = int(head[184:192])
        records = int(head[236:244])
        duration = float(head[244:252])
        signals = int(head[252:256])
        fields = f.read(header_bytes - 256)

    def field(offset, width, i):
        start = signals * offset + i * width
        return fields[start:start + width].decode("ascii").strip()

    # Per-signal fields: label 16, transducer 80, dimension 8, physical min 8,
    # physical max 8, digital min 8, digital max 8, prefilter 80, samples 8.
    pmin, pmax = float(field(104, 8, 0)), float(field(112, 8, 0))
    dmin, dmax = float(field(120, 8, 0)), float(field(128, 8, 0))
    counts = [int(field(216, 8, i)) for i in range(signals)]
    raw = np.fromfile(path, dtype="<i2", offset=header_bytes).reshape(records, sum(counts))
    digital = raw[:, :counts[0]].reshape(-1).astype(np.float64)
    rate = counts[0] / duration
    return (digital - dmin) * (pmax - pmin) / (dmax - dmin) + pmin, rate


def band_mask(n, df):
    k = np.arange(n)
    f = np.where(k < (n + 1) // 2, k, k - n) * df
    a = np.abs(f)
    with np.errstate(divide="ignore"):
        hp = np.where(a == 0, 0.0, 1 / np.sqrt(1 + (LOW / np.where(a == 0, 1, a)) ** (2 * ORDER)))
    lp = 1 / np.sqrt(1 + (a / HIGH) ** (2 * ORDER))
    mask = hp * lp
    return mask / mask.max()


def loop(path):
    x, rate = read_signal(path)
    n = int(round(rate * WINDOW))
    mask = band_mask(n, 1 / WINDOW)
    windows = len(x) // n
    values = np.empty(windows)
    for w in range(windows):
        values[w] = np.mean(np.abs(np.fft.ifft(np.fft.fft(x[w * n:(w + 1) * n]) * mask)))
    return values


def batched(path, block=4096):
    x, rate = read_signal(path)
    n = int(round(rate * WINDOW))
    mask = band_mask(n, 1 / WINDOW)
    windows = len(x) // n
    frames = x[:windows * n].reshape(windows, n)
    values = np.empty(windows)
    for start in range(0, windows, block):
        part = frames[start:start + block]
        values[start:start + block] = np.mean(np.abs(np.fft.ifft(np.fft.fft(part, axis=1) * mask, axis=1)), axis=1)
    return values


path = sys.argv[1]
start = time.perf_counter()
looped = loop(path)
print("numpy_loop_s", time.perf_counter() - start)
start = time.perf_counter()
blocks = batched(path)
print("numpy_batched_s", time.perf_counter() - start)
print("windows", len(looped))
print("value", looped[0])
print("value", looped[-1])
print("batched_matches_loop", int(np.allclose(looped, blocks, rtol=1e-12, atol=0)))
