"""Savitzky-Golay derivative (window 501, order 3, deriv 1 and 2): ours against
scipy.signal.savgol_filter, against savgol_coeffs + oaconvolve (FFT convolution) and against
our own plain loop, on 2,500 / 100,000 / 1,000,000 samples in the same run.
Targets: at least 10x savgol_filter at every size; within 1.5x of the FFT peer at 1e6."""
import json
import os
import subprocess
import sys
import timeit

import numpy as np
from scipy import signal

SIZES = [2500, 100000, 1000000]
DERIVS = [1, 2]


def best_ms(fn, budget=1.0):
    number = 1
    while True:
        t = timeit.timeit(fn, number=number)
        if t > 0.2 or number >= 1000:
            break
        number *= 4
    repeat = max(3, min(15, int(budget / max(t, 1e-6))))
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number * 1e3


def ours():
    bench = os.path.join(os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench"),
                         "bench_savgol")
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name, n, d = b["run_name"].split("/")[:3]
        times[(name, int(n), int(d))] = b["real_time"]  # ms
    return times


def main():
    t = ours()
    ok = True
    print(f"{'n':>8} {'d':>2} {'ours ms':>9} {'plain':>9} {'savgol_f':>9} {'fft':>9} "
          f"{'x sg_f':>7} {'ours/fft':>8}")
    for n in SIZES:
        x = np.linspace(-20, 20, n, endpoint=False)
        y = (np.exp(x / 8) + np.random.default_rng(5).normal(0, 0.01, n)).astype(np.float32)
        y = y.astype(np.float64)
        delta = x[1] - x[0]
        for d in DERIVS:
            sg = best_ms(lambda: signal.savgol_filter(y, 501, 3, deriv=d, delta=delta))
            coeffs = signal.savgol_coeffs(501, 3, deriv=d, delta=delta)
            fft = best_ms(lambda: signal.oaconvolve(y, coeffs, mode="valid"))
            mine = t[("BM_SavGolDerivative", n, d)]
            plain = t.get(("BM_PlainLoop", n, 2), float("nan"))
            vs_sg = sg / mine
            vs_fft = mine / fft
            print(f"{n:>8} {d:>2} {mine:>9.3f} {plain:>9.3f} {sg:>9.3f} {fft:>9.3f} "
                  f"{vs_sg:>7.1f} {vs_fft:>8.2f}")
            ok &= vs_sg >= 10
            if n == 1000000:
                ok &= vs_fft <= 1.5
    print("targets (>= 10x savgol_filter everywhere, <= 1.5x FFT at 1e6):",
          "met" if ok else "NOT met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
