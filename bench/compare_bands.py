"""Whole-band fit of N2 C-B over 320-340 nm on 1,024 samples: ours (bench_bands, BM_BandFit)
against numpy/scipy on the same spectrum and the same lines (written by bench_bands). The peer
simulates the band as the usual scripts do: the lines' intensities from Trot and Tvib with the
same partition sums, put on a 4x finer grid (np.bincount, linear weights), convolved with the
pseudo-Voigt instrument function (np.convolve) and interpolated onto the samples, and fits
Trot, Tvib, both widths, shift, stretch, a linear baseline and the intensity with
scipy.optimize.curve_fit (trust-region reflective with bounds, finite-difference Jacobian).
Targets: ours >= 200 fits/s on one core and >= 50x the peer. Also prints both Trot."""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import curve_fit

C2 = 1.438776877  # cm K


def ours(folder):
    bench = os.path.join(os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench"),
                         "bench_bands")
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, KESTRANE_BANDS_BENCH=folder)).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    return {b["run_name"].split("/")[0]: (b["real_time"] * scale[b["time_unit"]],
                                          b["cpu_time"] * scale[b["time_unit"]])
            for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}


def read(folder):
    spectrum = np.loadtxt(os.path.join(folder, "spectrum.csv"), delimiter=",", skiprows=1)
    lines = np.loadtxt(os.path.join(folder, "lines.csv"), delimiter=",", skiprows=1)
    levels = np.loadtxt(os.path.join(folder, "levels.csv"), delimiter=",", skiprows=1)
    return spectrum[:, 0], spectrum[:, 1], lines, levels


def pseudo_voigt(x, wg, wl):
    f = (wg**5 + 2.69269 * wg**4 * wl + 2.42843 * wg**3 * wl**2 + 4.47163 * wg**2 * wl**3
         + 0.07842 * wg * wl**4 + wl**5) ** 0.2
    r = wl / f
    eta = 1.36603 * r - 0.47719 * r**2 + 0.11116 * r**3
    sigma = f / (2 * np.sqrt(2 * np.log(2)))
    gauss = np.exp(-0.5 * (x / sigma) ** 2) / (sigma * np.sqrt(2 * np.pi))
    lorentz = (f / 2) / (np.pi * (x**2 + (f / 2) ** 2))
    return eta * lorentz + (1 - eta) * gauss


class Peer:
    def __init__(self, x, lines, levels, oversample=4):
        self.x = x
        self.centre = 0.5 * (x[0] + x[-1])
        self.pos, self.weight, self.erot = lines[:, 0], lines[:, 1], lines[:, 2]
        self.level = lines[:, 3].astype(int)
        self.lv_level = levels[:, 0].astype(int)
        self.lv_evib, self.lv_e, self.lv_g = levels[:, 1], levels[:, 2], levels[:, 3]
        self.nlev = self.lv_level.max() + 1
        self.evib = np.zeros(self.nlev)
        self.evib[self.lv_level] = self.lv_evib
        self.h = (x[-1] - x[0]) / ((len(x) - 1) * oversample)
        self.fine = x[0] + self.h * np.arange((len(x) - 1) * oversample + 1)

    def model(self, x, trot, tvib, wg, wl, shift, stretch, b0, b1, intensity):
        qrot = np.bincount(self.lv_level, self.lv_g * np.exp(-C2 * self.lv_e / trot),
                           minlength=self.nlev)
        vib = np.exp(-C2 * self.evib / tvib)
        factor = vib / vib.sum() / qrot
        c = intensity * self.weight * np.exp(-C2 * self.erot / trot) * factor[self.level]
        p = self.pos + shift + stretch * (self.pos - self.centre)
        t = (p - self.fine[0]) / self.h
        k = np.floor(t).astype(int)
        f = t - k
        n = len(self.fine)
        ok = (k >= 0) & (k < n - 1)
        sticks = (np.bincount(k[ok], c[ok] * (1 - f[ok]), minlength=n)
                  + np.bincount(k[ok] + 1, c[ok] * f[ok], minlength=n))
        half = int(np.ceil(max(3 * (wg + wl), 25 * wl) / self.h))
        kernel = pseudo_voigt(self.h * np.arange(-half, half + 1), wg, wl) * self.h
        fine = np.convolve(sticks, kernel, mode="same")
        return np.interp(x, self.fine, fine) + b0 + b1 * (x - self.centre)

    def fit(self, y):
        step = self.x[1] - self.x[0]
        p0 = [1000, 5000, 4 * step, 0.2 * step, 0, 0, float(np.min(y)), 0, 1.0]
        shape = self.model(self.x, *p0[:6], 0, 0, 1.0)
        p0[8] = float((y - p0[6]) @ shape / (shape @ shape))
        lower = [30, 300, step / 4, 0, -1, -0.01, -np.inf, -np.inf, 0]
        upper = [30000, 60000, 5, 5, 1, 0.01, np.inf, np.inf, np.inf]
        popt, pcov = curve_fit(self.model, self.x, y, p0=p0, bounds=(lower, upper))
        return popt, np.sqrt(np.diag(pcov))


def timed(fn):
    wall, cpu = time.perf_counter(), time.process_time()
    result = fn()
    return result, (time.perf_counter() - wall) * 1e3, (time.process_time() - cpu) * 1e3


def main():
    folder = os.environ.get("KESTRANE_BANDS_BENCH",
                            os.path.join(tempfile.gettempdir(), "kestrane_bands_bench"))
    t = ours(folder)
    x, y, lines, levels = read(folder)
    peer = Peer(x, lines, levels)
    runs = [timed(lambda: peer.fit(y)) for _ in range(3)]
    (popt, perr), _, _ = runs[0]
    pw = min(r[1] for r in runs)
    pc = min(r[2] for r in runs)
    mw, mc = t["BM_BandFit"]
    print(f"{'':>26} {'ours ms':>9} {'peer ms':>9} {'wall x':>7} {'ours cpu':>9} "
          f"{'peer cpu':>9} {'cpu x':>6}")
    print(f"{'N2 C-B fit, 1024 samples':>26} {mw:>9.2f} {pw:>9.1f} {pw / mw:>7.1f} "
          f"{mc:>9.2f} {pc:>9.1f} {pc / mc:>6.1f}")
    for name in ("BM_BandModel", "BM_BandModelJacobian"):
        print(f"{name:>26} {t[name][0]:>9.3f} ms wall, {t[name][1]:>7.3f} ms cpu")
    print(f"ours: {1e3 / mc:.0f} fits/s (cpu), {1e3 / mw:.0f} fits/s (wall)")
    print(f"peer Trot {popt[0]:.1f} +- {perr[0]:.1f} K, Tvib {popt[1]:.0f} +- {perr[1]:.0f} K")
    fast = 1e3 / mc >= 200
    ratio = min(pw / mw, pc / mc)
    print("target (>= 200 fits/s, >= 50x):",
          "met" if fast and ratio >= 50 else f"{1e3 / mc:.0f} fits/s, {ratio:.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
