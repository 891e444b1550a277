import os
import pathlib
import shutil
import subprocess

import pytest

# ctest sets both; the defaults serve a run of pytest by hand on the release build.
ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = os.environ.get("KESTRANE_EXAMPLES", str(ROOT / "examples"))
BATCH = os.environ.get("KESTRANE_BATCH", str(ROOT / "build/release/src/cli/kestrane-batch"))


@pytest.fixture
def folder(tmp_path, monkeypatch):
    """A scratch copy of the examples, made the current folder."""
    shutil.copytree(EXAMPLES, tmp_path / "ex")
    monkeypatch.chdir(tmp_path / "ex")
    return tmp_path / "ex"


def run_batch(folder, words):
    """kestrane-batch -q with `words` in `folder`, C locale; (exit, stdout, stderr)."""
    env = dict(os.environ, LC_ALL="C")
    r = subprocess.run([BATCH, "-q", *words], cwd=folder, env=env, capture_output=True)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


@pytest.fixture(scope="module")
def client():
    """A Dask client of a LocalCluster of two worker processes, one thread each."""
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()
