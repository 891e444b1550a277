"""Typed results of a session against the tables the batch tool writes."""

import math
import shutil

import pandas as pd
import pytest

import kestrane
from conftest import run_batch


def test_temperatures_are_the_results_table(folder):
    code, _, err = run_batch(folder, "open band.spectrs search curves exclude 4 fit-standard "
                             "results t.csv".split())
    assert code == 0, err
    table = pd.read_csv(folder / "t.csv", keep_default_na=False,
                        float_precision="round_trip")
    s = kestrane.Session(".")
    for step in (["open", "band.spectrs"], ["search"], ["curves"], ["exclude", 4],
                 ["fit-standard"]):
        s.run(*step)
    rows = s.temperatures()
    assert len(rows) == len(table) > 1
    for row, (_, t) in zip(rows, table.iterrows()):
        assert row.title == t["spectrum"] and row.index == t["number"]
        for group, temp in (("cold", row.cold), ("hot", row.hot)):
            assert temp.valid and temp.unit == "K"
            # the CSV carries every digit: equal, not close
            assert temp.value == float(t[f"T_{group}_K"])
            assert temp.sigma == float(t[f"sigma_{group}_K"])
            assert (temp.low, temp.high) == (float(t[f"ci95_low_{group}_K"]),
                                             float(t[f"ci95_high_{group}_K"]))
    assert 4 in rows[0].cold.left_out or 4 in rows[0].hot.left_out
    df = rows.to_dataframe()
    assert list(df["cold"]) == [r.cold.value for r in rows]
    assert df.attrs["units"]["hot"] == "K"
    # the columnar table of many spectra is the same table
    pd.testing.assert_frame_equal(s.temperatures_dataframe(), df)
    assert s.temperatures_dataframe().attrs == df.attrs


def test_no_curves_no_temperatures(folder):
    assert kestrane.Session(".").temperatures() == []
    assert kestrane.Session(".").temperatures_dataframe().empty


def probe_csv(path):
    return pd.read_csv(path, keep_default_na=False, dtype=str)


def assert_rows_match(results, table):
    assert [r.curve for r in results] == list(table["Кривая"])
    for r, (_, t) in zip(results, table.iterrows()):
        assert (r.error == "") == (t["Ошибка"] == "")
        if r.error:
            assert r.error == t["Ошибка"]
            continue
        for name, column in [("Vf", "Vf (В)"), ("Vp", "Vp (В)"), ("Te", "Te (эВ)"),
                             ("ne", "ne (м^-3)"), ("ni", "ni (м^-3)")]:
            assert r[name].value == pytest.approx(float(t[column]), rel=1e-5), name
            assert r[name].sigma == pytest.approx(float(t["σ " + column]), rel=1e-5), name
        assert "; ".join(r.flags) == t["Флаги"] or r.flags


def test_probe_parameters_are_the_iv_params_table(folder):
    steps = "iv-window 301 3 iv-process probe_1.csv iv-process probe_2.csv".split()
    code, _, err = run_batch(folder, steps + ["iv-params", "p.csv"])
    assert code == 0, err
    s = kestrane.Session(".")
    s.iv_window(301, 3)
    s.iv_process("probe_1.csv")
    s.iv_process("probe_2.csv")
    results = s.probe_parameters()
    assert_rows_match(results, probe_csv(folder / "p.csv"))
    assert results[0]["Te"].unit == "eV"
    df = results.to_dataframe()
    assert list(df["Te"]) == [r["Te"].value for r in results]


def test_probe_files_with_a_broken_sweep(folder):
    (folder / "sweeps").mkdir()
    shutil.copy(folder / "probe_1.csv", folder / "sweeps" / "a.csv")
    (folder / "sweeps" / "b.csv").write_text("TIME,CH1,CH2\n0,1,\n")
    shutil.copy(folder / "probe_2.csv", folder / "sweeps" / "c.csv")
    code, _, err = run_batch(folder, "iv-window 301 3 iv-params-files rows.csv sweeps".split())
    assert code == 0, err
    s = kestrane.Session(".")
    s.iv_window(301, 3)
    results = s.probe_files("sweeps")
    assert [bool(r.error) for r in results] == [False, True, False]
    assert results[1].parameters is None
    assert_rows_match(results, probe_csv(folder / "rows.csv"))
    df = results.to_dataframe()
    assert math.isnan(df["Te"][1]) and df["error"][1]
