# The same epoch computation as the C++ benchmark, in numpy: three channels
# of 10 s at 2000 Hz, forward FFT, band mask, inverse FFT, mean modulus.
# Prints "numpy_epoch_us <value>" and one "amplitude <value>" per channel.
import sys
import time

import numpy as np

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 50
rate, seconds, low, high, order = 2000.0, 10.0, 0.5, 4.0, 3
n = int(rate * seconds)
df = rate / n
t = np.arange(n) / rate
channels = [100 * np.sin(2 * np.pi * (1.3 + c) * t) + 30 * np.sin(2 * np.pi * (7.7 + c) * t)
            + 20 * np.sin(2 * np.pi * 45.1 * t) + 500 for c in range(3)]

k = np.arange(n)
f = np.where(k < (n + 1) // 2, k, k - n) * df
with np.errstate(divide="ignore"):
    hp = np.where(f == 0, 0.0, 1 / np.sqrt(1 + (low / np.abs(np.where(f == 0, 1, f))) ** (2 * order)))
lp = 1 / np.sqrt(1 + (np.abs(f) / high) ** (2 * order))
mask = hp * lp
mask /= mask.max()


def epoch():
    return [np.mean(np.abs(np.fft.ifft(np.fft.fft(x) * mask))) for x in channels]


amplitudes = epoch()
start = time.perf_counter()
for _ in range(reps):
    amplitudes = epoch()
elapsed = time.perf_counter() - start
print("numpy_epoch_us", elapsed / reps * 1e6)
for a in amplitudes:
    print("amplitude", a)
