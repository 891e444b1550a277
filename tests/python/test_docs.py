"""The guide's API reference is what the docstrings and the command table say now."""

import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_api_reference_is_current():
    r = subprocess.run([sys.executable, str(ROOT / "python/tools/api_reference.py"), "--check",
                        str(ROOT / "docs/python.md")], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
