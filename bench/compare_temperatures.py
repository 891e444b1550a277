"""A discharge run to its temperatures against a numpy/scipy peer doing the same work.

The headline figure is the user's path: kestrane-batch (from $KESTRANE_BATCH) runs
`peak-intensity baseline`, `tolerance 0.02`, `open run.spectrs`, `search`, `curves`,
`groups 1 9 10 23` and `temperature-series`, in a folder holding the line table and the
coefficients, as a lab runs it: one process, wall and CPU time and its peak memory (the
process's maximum resident size) against the file's size; best of 3 processes free to use
both cores, and best of 3 pinned to one core (taskset). The peer runs in this process, one
thread (numpy's own), best of 3.

Runs bench_temperatures (from $KESTRANE_BENCH_DIR), which makes the container of 10,000
spectra x 4,000 points and writes its own temperature table; then times the numpy peer in
this process on the very same file: read the container, find each of the 24 lines in every
spectrum (window maximum), take the local baseline through the window's edges off, build the
Boltzmann plots, fit the cold and hot groups with their standard errors and Student
intervals, and write the same CSV table. Checks that both find the same temperatures.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import stats

from bench_times import batch_tool, best_process, best_times

C2 = 1.438776877
TOL = 0.02
EDGES = 3
FIRST_K = 1.5
COLD = (1, 9)
HOT = (10, 23)


def band(model_step=0.0005):
    """Line wavelengths and coefficients of the benchmark's band (see curves/band_model)."""
    B, origin = 1.92, 25566.0
    K = FIRST_K + np.arange(24)
    nu = origin + 2 * B * (K + 1)
    lam = np.round(1e7 / nu / model_step) * model_step
    FK = B * K * (K + 1)
    S = K + 1
    k = (origin / nu) ** 4
    return lam, k, S, FK


def read_container(path):
    raw = open(path, "rb").read()
    assert raw[:4] == b"SPCS"
    at = 4
    i32 = lambda a: int.from_bytes(raw[a:a + 4], "little", signed=True)
    curves = i32(at); at += 4
    out = []
    for _ in range(curves):
        stamp = {}
        for which in (0, 1):  # attributes, then plug-ins
            count = i32(at); at += 4
            for number in range(1, count + 1):
                kind = raw[at]; at += 4
                nlen = i32(at); at += 4 + nlen
                at += 4
                dlen = i32(at); at += 4
                data = raw[at:at + dlen]; at += dlen
                if which == 0 and number in (11, 12) and kind in (3, 4) and dlen >= 4:
                    v = int.from_bytes(data[:4], "little")
                    stamp[kind] = (v >> 16, (v >> 8) & 0xFF, v & 0xFF)
        points = i32(at); columns = i32(at + 8); at += 12
        x = np.frombuffer(raw, dtype="<f4", count=points, offset=at); at += 4 * points
        y = np.frombuffer(raw, dtype="<f4", count=points * columns, offset=at).reshape(columns, points)
        at += 4 * points * columns
        out.append((x, y, stamp))
    return out


def numpy_run(path):
    lam, k, S, FK = band()
    curves = read_container(path)
    lo, hi = lam - TOL, lam + TOL
    rows = np.arange(24)
    divisor = (rows + FIRST_K - 0.5) * 2 + 1
    x_fit = FK.astype(np.float32).astype(np.float64)
    ln_base = np.log(2.718281828)
    T_all, s_all, r_all, n_all, stamps = [], [], [], [], []
    for x, y, stamp in curves:
        xd = x.astype(np.float64)
        yd = y.astype(np.float64)
        start = np.searchsorted(xd, lo, side="right")
        end = np.searchsorted(xd, hi, side="left")
        width = int((end - start).max())
        idx = start[:, None] + np.arange(width)[None, :]
        inside = idx < end[:, None]
        idx = np.minimum(idx, len(xd) - 1)
        yw = yd[:, idx]                                    # spectra x lines x window
        peak = np.where(inside[None], yw, -np.inf).argmax(axis=2)
        height = np.take_along_axis(yw, peak[..., None], axis=2)[..., 0]
        xw = xd[idx]
        xl = xw[:, :EDGES].mean(axis=1)
        xr = np.take_along_axis(xw, (end - start)[:, None] - EDGES + np.arange(EDGES), axis=1).mean(axis=1)
        yl = yw[..., :EDGES].mean(axis=2)
        last = np.broadcast_to((end - start)[None, :, None] - EDGES + np.arange(EDGES), yw.shape[:2] + (EDGES,))
        yr = np.take_along_axis(yw, last, axis=2).mean(axis=2)
        xp = xd[start + peak]
        base = yl + (yr - yl) / (xr - xl) * (xp - xl)
        I = height - base
        lnz = (np.log(k * I / S / divisor) / ln_base).astype(np.float32).astype(np.float64)
        T, s, r2, n = [], [], [], []
        for a, b in (COLD, HOT):
            X = x_fit[a - 1:b]
            Y = lnz[:, a - 1:b]
            m = X.size
            xm = X.mean(); ym = Y.mean(axis=1)
            sxx = ((X - xm) ** 2).sum()
            slope = ((X - xm)[None] * (Y - ym[:, None])).sum(axis=1) / sxx
            icpt = ym - slope * xm
            res = Y - (slope[:, None] * X[None] + icpt[:, None])
            ssr = (res ** 2).sum(axis=1)
            sst = ((Y - ym[:, None]) ** 2).sum(axis=1)
            se = np.sqrt(ssr / (m - 2) / sxx)
            t = -C2 / slope
            q = stats.t.ppf(0.975, m - 2)
            T.append(t); s.append(t * se / np.abs(slope)); r2.append(1 - ssr / sst); n.append(m)
            _ = (-C2 / (slope - q * se), np.where(slope + q * se < 0, -C2 / (slope + q * se), np.inf))
        T_all.append(np.stack(T, 1)); s_all.append(np.stack(s, 1)); r_all.append(np.stack(r2, 1))
        stamps += [stamp] * y.shape[0]
    T = np.concatenate(T_all); s = np.concatenate(s_all); r2 = np.concatenate(r_all)
    first = None
    lines = ["number,spectrum,date_time,elapsed_s,T_cold_K,sigma_cold_K,R2_cold,points_cold,"
             "T_hot_K,sigma_hot_K,R2_hot,points_hot"]
    import datetime
    for i in range(T.shape[0]):
        st = stamps[i]
        when = datetime.datetime(*st[3], *st[4])
        first = first or when
        lines.append(f"{i + 1},N2+ 391 нм,{when.isoformat()},{(when - first).total_seconds():g},"
                     f"{T[i, 0]!r},{s[i, 0]!r},{r2[i, 0]!r},9,{T[i, 1]!r},{s[i, 1]!r},{r2[i, 1]!r},14")
    return "\r\n".join(lines) + "\r\n", T


def batch_run(batch, folder, path):
    """The batch tool's best wall and CPU time (s) and largest peak resident size (bytes) over
    3 runs, free to use both cores and pinned to one, in a folder holding the line table and
    the coefficients."""
    lam, k, S, FK = band()
    with open(os.path.join(folder, "TableValues.txt"), "w", newline="") as f:
        f.write("".join(f"{v!r}\r\n" for v in lam))
    with open(os.path.join(folder, "Coeffs.txt"), "w", newline="") as f:
        f.write(f"{len(k)}\r\n" + "".join(f"{a!r}\t{b!r}\t{c!r}\r\n" for a, b, c in zip(k, S, FK)))
    out = os.path.join(folder, "series.csv")
    steps = [batch, "-q", "peak-intensity", "baseline", "tolerance", "0.02", "open", path,
             "search", "curves", "groups", "1", "9", "10", "23", "temperature-series", out]
    return best_process(steps, folder), best_process(steps, folder, one_core=True), out


def main():
    bench_dir = os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench")
    batch = batch_tool(bench_dir)
    binary = os.path.join(bench_dir, "bench_temperatures")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "run.spectrs")
        env = dict(os.environ, KESTRANE_BENCH_TEMPERATURES_FILE=path)
        run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=3"],
                             env=env, check=True, capture_output=True, text=True)
        ours = np.genfromtxt(path + ".csv", delimiter=",", skip_header=1, usecols=(4, 5, 8, 9),
                             encoding="utf-8")
        (batch_wall, batch_cpu, batch_peak), (one_wall, one_cpu, _), series = \
            batch_run(batch, tmp, path)
        by_batch = np.genfromtxt(series, delimiter=",", skip_header=1, usecols=(4, 5, 8, 9),
                                 encoding="utf-8")
        file_size = os.path.getsize(path)
        best_cpu = best_wall = float("inf")
        for _ in range(3):
            t0, w0 = time.process_time(), time.perf_counter()
            _, T = numpy_run(path)
            best_cpu = min(best_cpu, time.process_time() - t0)
            best_wall = min(best_wall, time.perf_counter() - w0)
    times = best_times(run.stdout)

    def timing(prefix):
        return next(v for k, v in times.items() if k.startswith(prefix))

    end_wall, end_cpu = timing("BM_RunToTemperatures")
    worst = float(np.max(np.abs(ours[:, [0, 2]] / T - 1)))
    worst_batch = float(np.max(np.abs(by_batch[:, [0, 2]] / T - 1)))
    print(f"10,000 spectra x 4,000 points, 24 lines; largest relative T difference to numpy: "
          f"{worst:.2e} (kernels), {worst_batch:.2e} (kestrane-batch)")
    print(f"kestrane-batch open/search/curves/groups/temperature-series: "
          f"{batch_wall * 1e3:.0f} ms wall both cores ({batch_cpu * 1e3:.0f} ms CPU), "
          f"{one_wall * 1e3:.0f} ms wall one core ({one_cpu * 1e3:.0f} ms CPU); numpy/scipy script "
          f"{best_wall * 1e3:.0f} ms wall ({best_cpu * 1e3:.0f} ms CPU)")
    print(f"HEADLINE peak memory {batch_peak / 2**20:.0f} MiB = {batch_peak / file_size:.2f}x the "
          f"file ({file_size / 2**20:.0f} MiB; target <= 1.5x)")
    print(f"HEADLINE vs numpy/scipy script, wall: {best_wall / batch_wall:.1f}x both cores, "
          f"{best_wall / one_wall:.1f}x one core; CPU: {best_cpu / one_cpu:.1f}x (target >= 10x)")
    print("kernels (bench_temperatures, the container read in place, no session):")
    print("                                  wall ms    CPU ms")
    print(f"  ours, end to end              {end_wall:9.1f} {end_cpu:9.1f}")
    for name, label in (("BM_ReadContainer", "read container"),
                        ("BM_SearchAndMeasure", "search + baseline"),
                        ("BM_FitsAndTable", "fits + CSV table")):
        w, c = timing(name)
        print(f"    {label:<28}{w:9.1f} {c:9.1f}")
    print(f"  numpy/scipy peer              {best_wall * 1e3:9.1f} {best_cpu * 1e3:9.1f}")
    print(f"  vs numpy, wall: {best_wall * 1e3 / end_wall:6.1f}x   CPU: {best_cpu * 1e3 / end_cpu:6.1f}x"
          "  (target >= 10x)")
    return 0 if max(worst, worst_batch) < 1e-6 else 1


if __name__ == "__main__":
    sys.exit(main())
