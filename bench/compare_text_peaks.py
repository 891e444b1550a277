"""Twenty text spectra of 1,000,000 points to Peaks.txt, as a user runs it, against a numpy
script doing the same work on the same files in the same run.

HEADLINE: kestrane-batch (from $KESTRANE_BATCH, else beside $KESTRANE_BENCH_DIR) runs
`open s01.txt`, `add s02.txt` … `add s20.txt`, `search` and `export-peaks Peaks.txt` in a folder
holding the line table (200 lines, tolerance 0.075): one process, wall time, best of 3, with its
peak resident size; once free to use both cores and once pinned to one core (taskset), since
the peer runs on one. The peer reads each file with numpy.loadtxt, finds every line's peak with
the search vectorised over the lines (compare_peaks.numpy_search: both passes, the window edges
in extended precision) and writes the same text, numbers rounded half away from zero as ours
are; best of 3. Both files must be byte for byte the same.
"""
import decimal
import os
import random
import shutil
import sys
import tempfile
import time

import numpy as np

from bench_times import batch_tool, best_process
from compare_peaks import numpy_search

FILES, POINTS, LINES = 20, 1_000_000, 200
LINE_END = "\r\n"


def write_spectrum(path):
    rng = random.Random(1)
    with open(path, "w", newline="") as f:
        f.write("".join(f"{200 + i * 0.0005:.4f} {rng.randint(0, 6553500) / 100:.2f}\r\n"
                        for i in range(POINTS)))


def fixed(value, width, decimals):
    """The program's fixed form: the double's exact decimal value rounded half away from zero."""
    text = str(decimal.Decimal(float(value)).quantize(decimal.Decimal(1).scaleb(-decimals),
                                                      rounding=decimal.ROUND_HALF_UP))
    if text.startswith("-") and float(text) == 0:
        text = text[1:]
    return text.rjust(width)


def numpy_peaks(folder, names, lam):
    out = []
    for name in names:
        x, y = np.loadtxt(os.path.join(folder, name), unpack=True)
        found = numpy_search(x, y, lam)
        k = found[found >= 0]
        out.append("//" + "-" * 20 + name + "-" * 20 + "\\\\" + LINE_END)
        out.extend(f"{fixed(a, 5, 2)}\t{fixed(b, 10, 4)}{LINE_END}" for a, b in zip(x[k], y[k]))
        out.append("//" + "-" * 40 + "\\\\" + LINE_END)
    text = "".join(out)
    with open(os.path.join(folder, "numpy_peaks.txt"), "w", encoding="utf-8", newline="") as f:
        f.write(text)
    return text


def main():
    bench_dir = os.environ.get("KESTRANE_BENCH_DIR", "build/release/bench")
    batch = batch_tool(bench_dir)
    lam = np.array([float(f"{210.0 + k * 2.4:.15g}") for k in range(LINES)])
    names = [f"s{n:02d}.txt" for n in range(1, FILES + 1)]
    with tempfile.TemporaryDirectory(prefix="kestrane-compare-") as folder:
        write_spectrum(os.path.join(folder, names[0]))
        for name in names[1:]:
            shutil.copyfile(os.path.join(folder, names[0]), os.path.join(folder, name))
        with open(os.path.join(folder, "TableValues.txt"), "w", newline="") as f:
            f.write("".join(f"{v!r}\r\n" for v in lam))
        steps = [batch, "-q", "open", names[0]]
        for name in names[1:]:
            steps += ["add", name]
        steps += ["search", "export-peaks", "Peaks.txt"]
        two_wall, two_cpu, two_peak = best_process(steps, folder)
        one_wall, one_cpu, one_peak = best_process(steps, folder, one_core=True)
        with open(os.path.join(folder, "Peaks.txt"), encoding="utf-8", newline="") as f:
            ours = f.read()
        peer_wall = peer_cpu = float("inf")
        for _ in range(3):
            t0, c0 = time.perf_counter(), time.process_time()
            theirs = numpy_peaks(folder, names, lam)
            peer_wall = min(peer_wall, time.perf_counter() - t0)
            peer_cpu = min(peer_cpu, time.process_time() - c0)
    same = ours == theirs
    print(f"{FILES} text files x {POINTS:,} points, {LINES} lines -> Peaks.txt "
          f"({ours.count(LINE_END)} lines); same text as the numpy script: {same}")
    print("                                         wall ms    CPU ms   peak MiB")
    print(f"  kestrane-batch, both cores           {two_wall * 1e3:9.0f} {two_cpu * 1e3:9.0f} "
          f"{two_peak / 2**20:9.0f}")
    print(f"  kestrane-batch, one core (taskset)   {one_wall * 1e3:9.0f} {one_cpu * 1e3:9.0f} "
          f"{one_peak / 2**20:9.0f}")
    print(f"  numpy.loadtxt script, one thread     {peer_wall * 1e3:9.0f} {peer_cpu * 1e3:9.0f}")
    print(f"HEADLINE open/add x{FILES}, search, export-peaks vs numpy.loadtxt script, wall: "
          f"{peer_wall / two_wall:.1f}x both cores, {peer_wall / one_wall:.1f}x one core; "
          f"CPU: {peer_cpu / one_cpu:.1f}x (target >= 6x)")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
