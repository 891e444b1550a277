"""Loading a 1,000,000-point text spectrum (CR LF lines): our loader beside numpy.loadtxt,
pandas.read_csv and a bare from_chars loop over the same bytes, plus the container load.

Run by bench/compare, which sets KESTRANE_BENCH_DIR to the folder of the built benchmarks.
Times are the best of several rounds; the targets are at least 3.5x numpy.loadtxt and at least
80 % of the bare loop's speed.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import time

import numpy
import pandas

RUNS = 2
ROUNDS = 4
POINTS = 1_000_000


def write_text_file(path):
    rng = random.Random(1)
    with open(path, "w", newline="") as f:
        f.write("".join(f"{200 + i * 0.0005:.4f} {rng.randint(0, 6553500) / 100:.2f}\r\n"
                        for i in range(POINTS)))


def best_seconds(action):
    best = float("inf")
    for _ in range(RUNS):
        start = time.perf_counter()
        action()
        best = min(best, time.perf_counter() - start)
    return best


def ours(data_dir):
    """One pass of our benchmarks, interleaved, each the best of its repetitions."""
    bench = os.path.join(os.environ["KESTRANE_BENCH_DIR"], "bench_spectra")
    env = dict(os.environ, KESTRANE_BENCH_DATA_DIR=data_dir)
    out = subprocess.run(
        [bench, "--benchmark_format=json", "--benchmark_repetitions=3",
         "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2",
         "--benchmark_filter=BM_(LoadTextSpectrum|ParseTextSpectrumOneThread|BareFromCharsLoop"
         "|LoadContainer)"],
        env=env, check=True, capture_output=True, text=True).stdout
    best = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        name = run["run_name"].split("/")[0]
        seconds = run["real_time"] / {"ms": 1e3, "us": 1e6, "ns": 1e9, "s": 1}[run["time_unit"]]
        best[name] = min(best.get(name, float("inf")), seconds)
    return best


def main():
    with tempfile.TemporaryDirectory(prefix="kestrane-compare-") as data_dir:
        text = os.path.join(data_dir, "text_1m.txt")
        write_text_file(text)
        def load_numpy():
            assert numpy.loadtxt(text).shape == (POINTS, 2)

        def load_pandas():
            assert pandas.read_csv(text, sep=r"\s+", header=None).shape == (POINTS, 2)

        # Rounds of ours and the peers in turn, so that a busy moment of the machine does not
        # fall on one side only; each figure is the best over all rounds.
        figures = {}
        numpy_s = pandas_s = float("inf")
        for _ in range(ROUNDS):
            for name, seconds in ours(data_dir).items():
                figures[name] = min(figures.get(name, float("inf")), seconds)
            numpy_s = min(numpy_s, best_seconds(load_numpy))
            pandas_s = min(pandas_s, best_seconds(load_pandas))

    load = figures["BM_LoadTextSpectrum"]
    bare = figures["BM_BareFromCharsLoop"]
    one = figures["BM_ParseTextSpectrumOneThread"]
    print(f"text spectrum, {POINTS} points, CR LF, best over {ROUNDS} rounds of ours and the peers in turn:")
    print(f"  LoadTextSpectrum (file to attached spectrum) {load * 1e3:8.1f} ms")
    print(f"  ParseTextSpectrum, one thread (in memory)    {one * 1e3:8.1f} ms")
    print(f"  bare from_chars loop (in memory, one thread) {bare * 1e3:8.1f} ms")
    print(f"  numpy.loadtxt                                {numpy_s * 1e3:8.1f} ms")
    print(f"  pandas.read_csv(sep=r'\\s+')                  {pandas_s * 1e3:8.1f} ms")
    for label, ratio, target in (("numpy.loadtxt / ours", numpy_s / load, 3.5),
                                 ("pandas.read_csv / ours", pandas_s / load, None),
                                 ("ours vs bare loop (speed)", bare / load, 0.8),
                                 ("one-thread parse vs bare loop (speed)", bare / one, None)):
        verdict = "" if target is None else (" meets" if ratio >= target else " MISSES") + \
            f" target {target}"
        print(f"  {label:40s} {ratio:5.2f}x{verdict}")
    print(f"container 100 curves x 2 columns x 4000 points: "
          f"{figures['BM_LoadContainer'] * 1e3:.1f} ms")
    return 0  # a missed target is reported above; the other comparisons still run


if __name__ == "__main__":
    sys.exit(main())
