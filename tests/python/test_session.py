"""The module against kestrane-batch: same result lines, same files, same errors."""

import os
import shutil

import numpy as np
import pytest

import kestrane
from conftest import EXAMPLES, run_batch

# (name, steps as batch words, files the steps write)
PIPELINES = [
    (
        "spectra-stats-curves",
        "tolerance 0.02 open band_1.txt add band_2.txt add band.spectrs search stats-pick 3 "
        "stats-ratio 1 1 2 export-peaks out/Peaks.txt export-stats out/Stats.txt curves "
        "fit-standard export-curves out/Curves.txt results out/T.csv "
        "temperature-series out/S.csv",
        ["out/Peaks.txt", "out/Stats.txt", "out/Curves.txt", "out/T.csv", "out/S.csv"],
    ),
    (
        "exclude-undo",
        "open band.spectrs search curves exclude 4 12 fit-standard undo fit-hot "
        "results out/T.csv",
        ["out/T.csv"],
    ),
    (
        "probe",
        "iv-window 301 3 iv-process probe_1.csv iv-process probe_2.csv iv-params out/p.csv "
        "iv-params-files out/rows.csv probe_1.csv probe_2.csv",
        ["out/p.csv", "out/rows.csv"],
    ),
]


def split_steps(words):
    """The batch words as (id, args) calls, by the command table's argument counts."""
    table = {c["id"]: c for c in kestrane.commands()}
    steps, i = [], 0
    while i < len(words):
        row = table[words[i]]
        i += 1
        args = []
        for _, name, _ in row["args"]:
            if name.endswith("..."):
                while i < len(words) and words[i] not in table:
                    args.append(words[i])
                    i += 1
            else:
                args.append(words[i])
                i += 1
        steps.append((row["id"], args))
    return steps


def run_module(folder, steps):
    s = kestrane.Session(folder)
    lines = []
    for command_id, args in steps:
        if command_id in ("undo", "redo"):  # the methods return whether they did
            lines += s.run(command_id)
            continue
        method = getattr(s, command_id.replace("-", "_"))
        lines += method(*[typed(a) for a in args])
    return s, lines


def typed(word):
    """Numbers as Python numbers, so the module's conversion is what is tested."""
    for kind in (int, float):
        try:
            return kind(word)
        except ValueError:
            pass
    return word


@pytest.mark.parametrize("name,words,files", PIPELINES, ids=[p[0] for p in PIPELINES])
def test_same_lines_and_files_as_batch(tmp_path, name, words, files):
    examples = EXAMPLES
    batch_dir, module_dir = tmp_path / "batch", tmp_path / "module"
    for d in (batch_dir, module_dir):
        shutil.copytree(examples, d)
        (d / "out").mkdir()
    code, out, err = run_batch(batch_dir, words.split())
    assert code == 0, err
    old = os.getcwd()
    os.chdir(module_dir)
    try:
        _, lines = run_module(".", split_steps(words.split()))
    finally:
        os.chdir(old)
    assert lines == out.splitlines()
    for f in files:
        assert (module_dir / f).read_bytes() == (batch_dir / f).read_bytes(), f


def test_recorded_script_replays_to_the_same_bytes(folder):
    s = kestrane.Session(".")
    os.mkdir("a")
    os.mkdir("b")
    s.tolerance(0.02)
    s.open("band_1.txt")
    s.add("band.spectrs")
    s.search()
    s.curves()
    s.exclude(4)
    s.fit_standard()
    s.export_peaks("a/Peaks.txt")
    s.results("a/T.csv")
    text = s.script()
    replay = kestrane.Session(".")
    replay.run_script(text.replace("a/", "b/"))
    for name in ("Peaks.txt", "T.csv"):
        assert (folder / "b" / name).read_bytes() == (folder / "a" / name).read_bytes()
    # and the batch tool reads the same script the same way
    (folder / "s.txt").write_text(text.replace("a/", "c/"))
    os.mkdir("c")
    code, _, err = run_batch(folder, ["--script", "s.txt"])
    assert code == 0, err
    for name in ("Peaks.txt", "T.csv"):
        assert (folder / "c" / name).read_bytes() == (folder / "a" / name).read_bytes()


@pytest.mark.parametrize(
    "words",
    [
        ["tolerance", "x"],
        ["open", "no such file.txt"],
        ["coeff-set", "x", "1", "1"],
        ["stats-pick", "3"],
        ["fit-standard"],
        ["iv-window", "2", "3"],
        ["iv-params", "out.csv"],
    ],
)
def test_errors_carry_the_batch_message(folder, words):
    code, _, err = run_batch(folder, words)
    assert code != 0
    s = kestrane.Session(".")
    with pytest.raises(kestrane.Error) as e:
        s.run(words[0], *words[1:])
    assert str(e.value) in err
    assert str(e.value)


def test_failed_script_step_names_its_line(folder):
    s = kestrane.Session(".")
    with pytest.raises(kestrane.Error, match="^строка 2: "):
        s.run_script("open band_1.txt\nopen missing.txt\n")
    with pytest.raises(kestrane.Error, match="^строка 1: "):
        s.run_script("no-such-command 1\n")


def test_undo_redo_and_session_arrays(folder):
    s = kestrane.Session(".")
    s.open("band_1.txt")
    s.add("band.spectrs")
    count = 1 + len(kestrane.read_container("band.spectrs"))
    assert count > 2
    assert len(s.spectra()) == count
    assert s.undo() is True
    assert [x["title"] for x in s.spectra()] == ["band_1.txt"]
    assert s.redo() is True
    spectra = s.spectra()
    assert len(spectra) == count
    first = kestrane.read_spectrum("band_1.txt")
    np.testing.assert_array_equal(spectra[0]["wavelength"], first["wavelength"])
    np.testing.assert_array_equal(spectra[0]["intensity"], first["intensity"])
    assert spectra[0]["date"] is None
    assert all(x["date"] for x in spectra[1:])
    assert not spectra[0]["intensity"].flags.writeable
    # the arrays keep their points when the session drops them
    kept = spectra[1]["intensity"].copy()
    view = spectra[1]["intensity"]
    s.clear()
    del spectra
    np.testing.assert_array_equal(view, kept)
    assert s.undo()
    assert s.undo() and s.undo()
    assert s.undo() is False


def test_readers_match_the_file(folder):
    rows = np.loadtxt("band_1.txt")
    spectrum = kestrane.read_spectrum("band_1.txt")
    order = np.argsort(rows[:, 0], kind="stable")
    np.testing.assert_array_equal(spectrum["wavelength"], rows[order, 0])
    np.testing.assert_array_equal(spectrum["intensity"], rows[order, 1])
    assert spectrum["title"] == "band_1.txt"
    container = kestrane.read_container("band.spectrs")
    s = kestrane.Session(None)
    s.open("band.spectrs")
    assert [c["title"] for c in container] == [x["title"] for x in s.spectra()]
    assert [c["date"] for c in container] == [x["date"] for x in s.spectra()]
    with pytest.raises(kestrane.Error):
        kestrane.read_container("band_1.txt")


def test_peak_table_follows_the_export(folder):
    s = kestrane.Session(".")
    s.open("band.spectrs")
    s.search()
    table = s.peak_table()
    assert len(table) == len(s.spectra())
    df = s.peaks_dataframe()
    assert len(df) == sum(len(t["wavelength"]) for t in table)
    for t in table:
        assert np.all(np.diff(t["line_row"]) > 0)


def test_methods_are_the_command_table():
    rows = kestrane.commands()
    assert len(rows) > 50
    for row in rows:
        if row["id"] in ("undo", "redo"):  # the session's own, returning whether it did
            continue
        m = getattr(kestrane.Session, row["id"].replace("-", "_"))
        assert row["help"].strip().splitlines()[0] in m.__doc__
        for _, name, _ in row["args"]:
            assert name.rstrip(".") in m.__doc__
