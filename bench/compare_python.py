"""The Python module against the batch tool, and on a Dask cluster.

First, the temperature table of a 10,000-spectrum container (the run bench_temperatures
makes: 10,000 spectra x 4,000 points, 24 lines) through a kestrane.Session (peak-intensity,
tolerance, open, search, curves, groups, temperature-series, then the table as a pandas
DataFrame), best of 3 in this process, against kestrane-batch doing the same steps as a
separate process, best of 3, in the same run. Target: the module within 1.2x of the batch
tool. Both write the same series CSV; the check compares them byte for byte.

Then whole-band fits of 2,000 N2 C-B spectra (320-340 nm,
1,024 samples each, simulated by the module with noise, one text file each) mapped with
kestrane.distributed.map_band_fit_files on a LocalCluster of 1 worker process and then of 2,
one thread each, in the same run; best of 3. Target: 2 workers at least 1.7x faster than 1.
Needs the module built (PYTHONPATH=build/release/python) and Debian's python3-distributed."""
import filecmp
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "build", "release", "python"))

import kestrane  # noqa: E402
from kestrane.distributed import map_band_fit_files  # noqa: E402

SPECTRA = int(os.environ.get("KESTRANE_BENCH_BAND_SPECTRA", "2000"))


def write_spectra(folder):
    grid = np.linspace(320.0, 340.0, 1024)
    rng = np.random.default_rng(7)
    names = []
    for i in range(SPECTRA):
        y = kestrane.band_simulate("N2CB", grid, 700.0 + 600.0 * rng.random(), 5000.0,
                                   gauss_fwhm=0.08, baseline=(0.02, 0.0))
        y = y / y.max() + rng.normal(0.0, 0.01, grid.size)
        name = os.path.join(folder, f"s{i:05d}.txt")
        with open(name, "w") as f:
            f.write("".join(f"{x:.6f}\t{v:.6f}\r\n" for x, v in zip(grid, y)))
        names.append(name)
    return names


def timed(workers, files):
    from dask.distributed import Client, LocalCluster

    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    best = float("inf")
    with Client(cluster) as client:
        map_band_fit_files(client, files[:20], "N2CB", 320, 340, chunk_size=10)  # warm workers
        for _ in range(3):
            start = time.perf_counter()
            table = map_band_fit_files(client, files, "N2CB", 320, 340, chunk_size=50)
            best = min(best, time.perf_counter() - start)
    cluster.close()
    assert (table["error"] == "").all(), table["error"].unique()
    return best, table


def temperature_table():
    bench_dir = os.path.abspath(
        os.environ.get("KESTRANE_BENCH_DIR", os.path.join(root, "build", "release", "bench")))
    batch = os.path.abspath(os.environ.get(
        "KESTRANE_BATCH", os.path.join(os.path.dirname(bench_dir), "src", "cli", "kestrane-batch")))
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from compare_temperatures import band

    import pandas  # noqa: F401  (imported once, as in a notebook)

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "run.spectrs")
        subprocess.run([os.path.join(bench_dir, "bench_temperatures"),
                        "--benchmark_filter=BM_RunToTemperatures", "--benchmark_min_time=0.01"],
                       env=dict(os.environ, KESTRANE_BENCH_TEMPERATURES_FILE=path), check=True,
                       capture_output=True)
        lam, k, S, FK = band()
        with open(os.path.join(folder, "TableValues.txt"), "w", newline="") as f:
            f.write("".join(f"{v!r}\r\n" for v in lam))
        with open(os.path.join(folder, "Coeffs.txt"), "w", newline="") as f:
            f.write(f"{len(k)}\r\n" +
                    "".join(f"{a!r}\t{b!r}\t{c!r}\r\n" for a, b, c in zip(k, S, FK)))
        steps = ["peak-intensity", "baseline", "tolerance", "0.02", "open", "run.spectrs",
                 "search", "curves", "groups", "1", "9", "10", "23", "temperature-series"]
        ours = float("inf")
        cwd = os.getcwd()
        os.chdir(folder)
        try:
            for _ in range(3):
                start = time.perf_counter()
                s = kestrane.Session(folder)
                s.peak_intensity("baseline")
                s.tolerance(0.02)
                s.open("run.spectrs")
                s.search()
                s.curves()
                s.groups(1, 9, 10, 23)
                s.temperature_series("module.csv")
                table = s.temperatures_dataframe()
                ours = min(ours, time.perf_counter() - start)
                del s
        finally:
            os.chdir(cwd)
        theirs = float("inf")
        for _ in range(3):
            start = time.perf_counter()
            subprocess.run([batch, "-q"] + steps + ["batch.csv"], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            theirs = min(theirs, time.perf_counter() - start)
        same = filecmp.cmp(os.path.join(folder, "module.csv"), os.path.join(folder, "batch.csv"),
                           shallow=False)
    assert same, "the module and the batch tool wrote different series"
    assert len(table) == 10000 and table["cold"].notna().all()
    print(f"HEADLINE temperature table of 10,000 spectra: module {ours * 1e3:.0f} ms, "
          f"kestrane-batch {theirs * 1e3:.0f} ms: module/batch {ours / theirs:.2f}x "
          f"(target <= 1.2x); same series file")


def main():
    temperature_table()
    with tempfile.TemporaryDirectory() as folder:
        files = write_spectra(folder)
        one, t1 = timed(1, files)
        two, t2 = timed(2, files)
    assert np.array_equal(t1["Trot_K"].to_numpy(), t2["Trot_K"].to_numpy())
    print(f"band fits of {SPECTRA} spectra on a LocalCluster: 1 worker {one:.2f} s "
          f"({SPECTRA / one:.0f} fits/s), 2 workers {two:.2f} s ({SPECTRA / two:.0f} fits/s): "
          f"{one / two:.2f}x (target >= 1.7x; {os.cpu_count()} cores)")


if __name__ == "__main__":
    main()
