"""Plasma parameters of 1,000 probe sweeps (2,500 rising samples each), from the raw
oscilloscope CSV files to one row per sweep: ours (bench_probe) against the same method in
numpy/scipy (pandas.read_csv, scipy.signal.savgol_filter), on the same files in the same run.
Both extract the rising sweep, sort it by CH1, estimate the noise, take the second derivative
(window 501, order 3), find Vp, Vf, the ion line and Te (with the automatic range, iterated),
the Druyvesteyn EEDF with ne, Teff and their noise, and the Bohm density.
Target: at least 10x. Also prints the largest difference in Te between the two.

HEADLINE: the same work as a user runs it, `kestrane-batch -q iv-params-files table.csv FOLDER`
as a separate process (best of 3; free to use both cores, and pinned to one core with taskset,
since the peer runs on one), against the peer script; the largest relative differences of the
table's Vf, Vp, Te, Iis, ne, Teff and ni to the peer's are printed (the table holds six
significant digits)."""
import csv
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd
from scipy import signal

from bench_times import batch_tool, best_process

E = 1.602176634e-19
ME = 9.1093837015e-31
U = 1.66053906660e-27
AREA = 1e-6
ION_MASS = 39.948
WINDOW, ORDER = 501, 3


def read_sweep(path):
    t, ch1, ch2 = pd.read_csv(path).to_numpy(dtype=np.float64).T
    lo = int(np.argmin(ch1))
    hi = int(np.argmax(ch1))
    start = int(np.searchsorted(t, t[lo], side="left"))
    stop = int(np.searchsorted(t, t[hi], side="left"))
    v, i = ch1[start:stop - 1], ch2[start:stop - 1]
    order = np.argsort(v, kind="stable")
    return v[order], i[order] * 1e-3


def noise_sigma(y):
    d = np.abs(y[:-2] - 2 * y[1:-1] + y[2:])
    return np.median(d) / 0.674489750196082 / np.sqrt(6.0)


def line(x, y):
    n = len(x)
    mx, my = x.mean(), y.mean()
    sxx = ((x - mx) ** 2).sum()
    b = ((x - mx) * (y - my)).sum() / sxx
    a = my - b * mx
    s2 = ((y - a - b * x) ** 2).sum() / (n - 2)
    return b, a, np.sqrt(s2 / sxx), np.sqrt(s2 * (1 / n + mx * mx / sxx)), -mx * s2 / sxx


def te_fit(v, ie, vf, vp):
    ok = (v >= vf) & (v <= vp) & (ie > 0)
    x, y = v[ok], np.log(ie[ok])
    x0, y0 = x[0], y[0]
    xs, ys = x - x0, y - y0
    pre = [np.concatenate(([0.0], np.cumsum(q))) for q in (np.ones_like(xs), xs, ys, xs * xs, xs * ys, ys * ys)]
    edges = np.searchsorted(x, vf + (vp - vf) * np.arange(21) / 20)
    edges[-1] = len(x)
    best, best_len, rng = np.inf, 0, (vf, vp)
    for s in range(15):
        for e in range(s + 6, 21):
            f, t = edges[s], edges[e]
            if t < f + 5:
                continue
            n, sx, sy, sxx, sxy, syy = (p[t] - p[f] for p in pre)
            Sxx = sxx - sx * sx / n
            Sxy = sxy - sx * sy / n
            b = Sxy / Sxx
            if not b > 0:
                continue
            res = max(0.0, syy - sy * sy / n - b * Sxy)
            score = max(np.sqrt(res / (n - 2) / Sxx) / b, 1e-6)
            if score < best or (score == best and e - s > best_len):
                best, best_len, rng = score, e - s, (x[f], x[t - 1])
    sel = (v >= rng[0]) & (v <= rng[1]) & (ie > 0)
    b, a, sb, _, _ = line(v[sel], np.log(ie[sel]))
    return 1 / b, sb / b / b, a, rng


def crossing(lv, d2):
    d1 = np.concatenate(([0.0], np.cumsum(0.5 * (d2[1:] + d2[:-1]) * np.diff(lv))))
    down = np.nonzero((d2[:-1] > 0) & (d2[1:] <= 0))[0]
    if len(down) == 0:
        return None
    k = down[np.argmin(np.abs(down - int(np.argmax(d1))))]
    vp = lv[k] + (lv[k + 1] - lv[k]) * d2[k] / (d2[k] - d2[k + 1])
    return vp, (d2[k + 1] - d2[k]) / (lv[k + 1] - lv[k])


def refine(v, i, vp, half, noise):
    n = len(v)
    while half // 2 >= (ORDER + 1) // 2:
        nxt = half // 2
        c = signal.savgol_coeffs(2 * nxt + 1, ORDER, deriv=2, use="dot") / 2
        at = int(np.searchsorted(v, vp))
        lo, hi = max(nxt, at - half), min(n - nxt - 1, at + half)
        if hi <= lo + 2:
            break
        idx = np.arange(lo, hi + 1)
        span = (v[idx + nxt] - v[idx - nxt]) / (2 * nxt)
        d2 = 2 * np.correlate(i[lo - nxt:hi + nxt + 1], c, "valid") / span ** 2
        sd2 = noise * 2 * np.sqrt((c * c).sum()) / span[-1] ** 2
        if not d2.max() > 3 * sd2:
            break
        found = crossing(v[idx], d2)
        if found is None or not sd2 / abs(found[1]) < 0.25 * nxt * span[-1]:
            break
        vp, half = found[0], nxt
    return vp


def analyse(v, i):
    n = len(v)
    half = WINDOW // 2
    noise = noise_sigma(i)
    step = (v[-1] - v[0]) / (n - 1)
    d2 = signal.savgol_filter(i, WINDOW, ORDER, deriv=2, delta=step, mode="interp")
    c = signal.savgol_coeffs(WINDOW, ORDER, deriv=2, use="dot") / 2
    sigma_d2 = noise * 2 * np.sqrt((c * c).sum()) / step ** 2
    inner = slice(half, n - half)
    vi, d2i = v[inner], d2[inner]
    d1 = np.concatenate(([0.0], np.cumsum(0.5 * (d2i[1:] + d2i[:-1]) * np.diff(vi))))
    top = int(np.argmax(d1))
    down = np.nonzero((d2i[:-1] > 0) & (d2i[1:] <= 0))[0]
    k = down[np.argmin(np.abs(down - top))]
    vp = vi[k] + (vi[k + 1] - vi[k]) * d2i[k] / (d2i[k] - d2i[k + 1])
    vp = refine(v, i, vp, half, noise)
    sign = i < 0
    cross = np.nonzero(sign[:-1] != sign[1:])[0]
    vf = np.mean(v[cross] + (v[cross + 1] - v[cross]) * (-i[cross]) / (i[cross + 1] - i[cross]))
    te, lni0 = 0.0, 0.0
    for _ in range(12):
        region = v <= vf - 2 * te if te > 0 else np.zeros(n, bool)
        if region.sum() < 10:
            below = int(np.searchsorted(v, vf))
            region = np.zeros(n, bool)
            region[:max(below // 2, 2)] = True
        target = i[region] - (np.exp(lni0 + v[region] / te) if te > 0 else 0)
        ion = line(v[region], target)
        ie = i - (ion[1] + ion[0] * v)
        prev = te
        te, ste, lni0, rng = te_fit(v, ie, vf, vp)
        if abs(te - prev) <= 1e-9 * te:
            break
    b, a, sb, sa, cov = ion
    iis = -(a + b * vp)
    siis = np.sqrt(sa * sa + vp * vp * sb * sb + 2 * vp * cov)
    kd = 2 * ME / (E * E * AREA) * np.sqrt(2 * E / ME)
    below = np.arange(half, int(np.searchsorted(v, vp)))[::-1]
    eps = vp - v[below]
    f = kd * np.sqrt(eps) * d2[below]
    e0 = np.concatenate(([0.0], eps))
    f0 = np.concatenate(([0.0], f))
    ne = np.trapz(f0, e0)
    mean = np.trapz(e0 * f0, e0) / ne
    eedf, eepf = f / ne, f / ne / np.sqrt(eps)
    w = 0.5 * (np.append(eps[1:], eps[-1]) - np.concatenate(([0.0], eps[:-1]))) * kd * np.sqrt(eps)
    span = (v[below + half] - v[below - half]) / (2.0 * half)
    gain = 2 / span ** 2

    # ne and Teff are linear sums of d2, so of the samples: their noise through the filter.
    def lin_sigma(weights):
        a = np.bincount(below, weights * gain, minlength=n)
        u = np.convolve(a, c, mode="same")
        return noise * np.sqrt((u * u).sum())

    sne = lin_sigma(w)
    steff = lin_sigma(w * (eps - mean) * (2 / 3) / ne)
    cs = np.sqrt(E * te / (ION_MASS * U))
    ni = iis / (0.61 * E * AREA * cs)
    sni = ni * np.hypot(siis / iis, ste / (2 * te))
    return (vf, vp, sigma_d2, te, ste, rng, iis, siis, ne, sne, 2 / 3 * mean, steff, ni, sni,
            eedf, eepf)


def peer(files):
    return [analyse(*read_sweep(f)) for f in files]


def ours(folder):
    bench = os.path.join(os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench"),
                         "bench_probe")
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, KESTRANE_PROBE_SWEEPS=folder)).stdout
    # Wall and CPU time: on a shared machine the CPU time is the steadier figure (ours runs on
    # one thread at this size, so its CPU time is all of its work).
    return {b["run_name"].split("/")[0]: (b["real_time"], b["cpu_time"])
            for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}


def timed(fn):
    wall, cpu = time.perf_counter(), time.process_time()
    result = fn()
    return result, (time.perf_counter() - wall) * 1e3, (time.process_time() - cpu) * 1e3


def main():
    folder = os.environ.get("KESTRANE_PROBE_SWEEPS",
                            os.path.join(tempfile.gettempdir(), "kestrane_probe_sweeps"))
    t = ours(folder)
    files = sorted(glob.glob(os.path.join(folder, "*.csv")))
    assert len(files) == 1000, len(files)
    runs = [timed(lambda: peer(files)) for _ in range(2)]
    rows = runs[0][0]
    full = (min(r[1] for r in runs), min(r[2] for r in runs))
    _, read_wall, read_cpu = timed(lambda: [read_sweep(f) for f in files])
    peers = {"full": full, "read": (read_wall, read_cpu),
             "analysis": (full[0] - read_wall, full[1] - read_cpu)}
    names = {"full": "BM_ProbeSweepFiles", "read": "BM_ReadSweeps", "analysis": "BM_AnalyseCurves"}
    tes = np.array([r[3] for r in rows])
    print("kernels (bench_probe, no session):")
    print(f"{'':>22} {'ours ms':>9} {'peer ms':>9} {'wall x':>7} {'ours cpu':>9} "
          f"{'peer cpu':>9} {'cpu x':>6}")
    for key, label in (("full", "1000 files -> rows"), ("read", "  reading"),
                       ("analysis", "  analysis")):
        mw, mc = t[names[key]]
        pw, pc = peers[key]
        print(f"{label:>22} {mw:>9.1f} {pw:>9.1f} {pw / mw:>7.1f} {mc:>9.1f} {pc:>9.1f} "
              f"{pc / mc:>6.1f}")
    print(f"peer Te over the sweeps: {tes.mean():.4f} eV (spread {tes.std():.4f})")
    bench_dir = os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench")
    with tempfile.TemporaryDirectory(prefix="kestrane-compare-") as tmp:
        steps = [batch_tool(bench_dir), "-q", "iv-params-files", "table.csv", folder]
        two_wall, two_cpu, _ = best_process(steps, tmp)
        one_wall, one_cpu, _ = best_process(steps, tmp, one_core=True)
        with open(os.path.join(tmp, "table.csv"), encoding="utf-8", newline="") as f:
            table = list(csv.reader(f))[1:]
    # Vf, Vp, Te, Iis, ne, Teff, ni: our columns and the peer's tuple positions.
    columns = ((1, 0), (4, 1), (9, 3), (21, 6), (24, 8), (27, 10), (30, 12))
    ours_values = np.array([[float(r[c]) for c, _ in columns] for r in table])
    peer_values = np.array([[r[p] for _, p in columns] for r in rows])
    # The peer follows the method, not our every rounding: the differences are reported.
    worst = np.max(np.abs(ours_values / peer_values - 1), axis=0)
    print(f"kestrane-batch iv-params-files, 1000 files: {two_wall * 1e3:.0f} ms both cores, "
          f"{one_wall * 1e3:.0f} ms one core; largest relative difference to the peer: " +
          ", ".join(f"{name} {w:.1e}" for name, w in
                    zip(("Vf", "Vp", "Te", "Iis", "ne", "Teff", "ni"), worst)))
    print(f"HEADLINE iv-params-files vs numpy/scipy script, wall: {full[0] / 1e3 / two_wall:.1f}x "
          f"both cores, {full[0] / 1e3 / one_wall:.1f}x one core; CPU: "
          f"{full[1] / 1e3 / one_cpu:.1f}x (target >= 10x)")
    mw, mc = t["BM_ProbeSweepFiles"]
    print("kernel target (>= 10x):", "met" if full[0] / mw >= 10 and full[1] / mc >= 10 else
          f"wall {full[0] / mw:.1f}x, cpu {full[1] / mc:.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
