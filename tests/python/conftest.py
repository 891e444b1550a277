import os
import shutil
import subprocess

import pytest

EXAMPLES = os.environ.get("KESTRANE_EXAMPLES")
BATCH = os.environ.get("KESTRANE_BATCH")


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
