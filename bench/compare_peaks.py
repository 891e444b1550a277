"""The peak search against a numpy peer doing the same window search on the same data.

Runs bench_peaks (from $KESTRANE_BENCH_DIR), times the numpy peer in this process on the
same spectra and lines, checks that both pick the same points, and prints the ratios.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from bench_times import best_times

SPECTRA, POINTS, LINES, TOL = 20, 1_000_000, 200, 0.075


def make_spectrum(s):
    i = np.arange(POINTS, dtype=np.uint64)
    h = (i * np.uint64(2654435761) + np.uint64(s * 40503)) % np.uint64(4294967296)
    x = 200.0 + i.astype(np.float64) * 0.0008
    y = ((h >> np.uint64(8)) % np.uint64(1000)).astype(np.float64)
    return x, y


def first_above(x, bound_ld):
    """First index with x > bound, bound in extended precision: searchsorted on the double
    nearest to the bound, then a vectorised correction of at most a step or two."""
    k = np.searchsorted(x, bound_ld.astype(np.float64), side="left") - 1
    k = np.clip(k, 0, len(x))
    for _ in range(3):
        inside = k < len(x)
        kk = np.minimum(k, len(x) - 1)
        k = np.where(inside & (x[kk].astype(np.longdouble) <= bound_ld), k + 1, k)
    return k


def first_at_or_above(x, bound_ld):
    k = np.searchsorted(x, bound_ld.astype(np.float64), side="left") - 1
    k = np.clip(k, 0, len(x))
    for _ in range(3):
        inside = k < len(x)
        kk = np.minimum(k, len(x) - 1)
        k = np.where(inside & (x[kk].astype(np.longdouble) < bound_ld), k + 1, k)
    return k


def numpy_search(x, y, lam):
    """Both passes for every line of one spectrum: a 2-D masked argmax over padded windows."""
    n = len(x)
    lo = lam.astype(np.longdouble) - np.longdouble(TOL)
    hi = lam.astype(np.longdouble) + np.longdouble(TOL)
    start = first_above(x, lo)
    stop = np.minimum(first_above(x, hi), n - 1)  # pass 1 looks at this point too
    inner_end = first_at_or_above(x, hi)          # pass 2: x < hi
    width = int(max(1, (stop - start + 1).max()))
    j = np.arange(width)
    idx = np.minimum(start[:, None] + j[None, :], n - 1)
    last = (stop - start)[:, None]
    yw = y[idx]
    prev = np.concatenate([np.full((len(lam), 1), np.inf), yw[:, :-1]], axis=1)
    nxt = np.concatenate([yw[:, 1:], np.full((len(lam), 1), np.inf)], axis=1)
    qualifies = (j[None, :] >= 1) & (j[None, :] < last) & (yw > prev) & ~(nxt > yw) & (yw > -42.0)
    cand = np.where(qualifies, yw, -np.inf)
    best = cand.argmax(axis=1)
    found1 = np.isfinite(cand[np.arange(len(lam)), best])
    inside = (start[:, None] + j[None, :] < inner_end[:, None]) & (start[:, None] < n) & (yw > -42.0)
    cand2 = np.where(inside, yw, -np.inf)
    best2 = cand2.argmax(axis=1)
    found2 = np.isfinite(cand2[np.arange(len(lam)), best2])
    return np.where(found1, start + best, np.where(found2, start + best2, -1))


def main():
    bench_dir = os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench")
    binary = os.path.join(bench_dir, "bench_peaks")
    lam = np.array([float(f"{210.0 + k * 3.9:.15g}") for k in range(LINES)])
    spectra = [make_spectrum(s) for s in range(SPECTRA)]

    best_cpu = best_wall = float("inf")
    for _ in range(5):
        t0, w0 = time.process_time(), time.perf_counter()
        ours_np = [numpy_search(x, y, lam) for x, y in spectra]
        best_cpu = min(best_cpu, time.process_time() - t0)
        best_wall = min(best_wall, time.perf_counter() - w0)
    numpy_ms, numpy_wall_ms = best_cpu * 1e3, best_wall * 1e3
    del spectra

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "peaks.txt")
        env = dict(os.environ, KESTRANE_BENCH_PEAKS_OUT=out)
        run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5"],
                             env=env, check=True, capture_output=True, text=True)
        ours = np.loadtxt(out, dtype=np.int64)
    # Per benchmark: (wall ms, CPU ms). The search's CPU time is the whole process's, both
    # threads together; the machine is shared, so CPU time is the steadier figure and wall
    # time shows what the second thread buys. The best of five repetitions, as for numpy.
    times = best_times(run.stdout)
    same = np.array_equal(ours, np.concatenate(ours_np))

    def timing(prefix):
        return next(v for k, v in times.items() if k == prefix or k.startswith(prefix + "/"))

    serial_wall, serial_cpu = timing("BM_SearchPeaks/auto:0")
    two_wall, two_cpu = timing("BM_SearchPeaks/auto:1")
    window_ms = timing("BM_FindPeakWindow")[1]
    full_ms = timing("BM_FindPeakFullScan")[1]
    stats_ms = timing("BM_RecomputeStats")[1]
    searches = SPECTRA * LINES
    print(f"{LINES} lines x {SPECTRA} spectra x {POINTS} points; same peaks as numpy: {same}")
    print("                                   wall ms    CPU ms   us/line (wall)")
    for name, wall, cpu in (("SearchPeaks, one thread", serial_wall, serial_cpu),
                            ("SearchPeaks, two threads", two_wall, two_cpu),
                            ("numpy peer", numpy_wall_ms, numpy_ms)):
        print(f"  {name:<30} {wall:9.3f} {cpu:9.3f}  {wall * 1e3 / searches:8.3f}")
    print(f"  window search only (CPU)       {window_ms:9.3f} ms")
    print(f"  full scan (CPU)                {full_ms:9.3f} ms")
    print(f"  two threads vs one, wall: {serial_wall / two_wall:5.2f}x   CPU: {serial_cpu / two_cpu:5.2f}x")
    print(f"  vs numpy, wall:     one thread {numpy_wall_ms / serial_wall:6.1f}x   two threads "
          f"{numpy_wall_ms / two_wall:6.1f}x  (target >= 20x)")
    print(f"  vs numpy, CPU:      one thread {numpy_ms / serial_cpu:6.1f}x   two threads "
          f"{numpy_ms / two_cpu:6.1f}x")
    # The full scan runs once, on one thread: its CPU time against our wall time.
    print(f"  vs full scan, wall: one thread {full_ms / serial_wall:6.1f}x   two threads "
          f"{full_ms / two_wall:6.1f}x  (target >= 100x)")
    print(f"  statistics recomputation, 200 rows x 20 spectra: {stats_ms:.3f} ms (target <= 16 ms)")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
