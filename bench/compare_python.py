"""The Python module on a Dask cluster: whole-band fits of 2,000 N2 C-B spectra (320-340 nm,
1,024 samples each, simulated by the module with noise, one text file each) mapped with
kestrane.distributed.map_band_fit_files on a LocalCluster of 1 worker process and then of 2,
one thread each, in the same run; best of 3. Target: 2 workers at least 1.7x faster than 1.
Needs the module built (PYTHONPATH=build/release/python) and Debian's python3-distributed."""
import os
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


def main():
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
