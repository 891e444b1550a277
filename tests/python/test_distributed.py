"""The distributed probe map on a LocalCluster of two worker processes against a plain loop."""

import shutil

import pandas as pd
import pytest

distributed = pytest.importorskip("distributed")

from kestrane.distributed import map_probe_files, probe_files_table  # noqa: E402

SETUP = [("iv-window", 301, 3)]


@pytest.fixture
def sweeps(folder):
    names = []
    for i in range(7):
        name = folder / f"s{i}.csv"
        if i == 3:
            name.write_text("TIME,CH1,CH2\n0,1,x\n")  # broken, in the middle
        else:
            shutil.copy(folder / ("probe_1.csv" if i % 2 else "probe_2.csv"), name)
        names.append(str(name))
    names.insert(5, str(folder / "missing.csv"))
    return names


def test_map_equals_the_loop_with_error_rows(client, sweeps):
    plain = probe_files_table(sweeps, SETUP)
    mapped = map_probe_files(client, sweeps, SETUP, chunk_size=2, max_pending=2)
    pd.testing.assert_frame_equal(mapped, plain)
    assert list(mapped["file"]) == sweeps
    errors = mapped["error"] != ""
    assert list(errors[errors].index) == [3, 5]
    assert mapped["Te"][errors].isna().all()
    assert mapped["Te"][~errors].notna().all()
    # both worker processes took part
    assert len(client.scheduler_info()["workers"]) == 2


def test_the_loop_is_the_batch_table(folder, sweeps):
    from conftest import run_batch

    good = [s for s in sweeps if "missing" not in s]
    code, _, err = run_batch(folder, ["iv-window", "301", "3", "iv-params-files", "rows.csv",
                                      *good])
    assert code == 0, err
    table = pd.read_csv(folder / "rows.csv", keep_default_na=False, dtype=str)
    plain = probe_files_table(good, SETUP)
    assert list(plain["curve"]) == list(table["Кривая"])
    assert [bool(e) for e in plain["error"]] == [bool(e) for e in table["Ошибка"]]
    for ours, theirs in zip(plain["Te"], table["Te (эВ)"]):
        if theirs:
            assert ours == pytest.approx(float(theirs), rel=1e-5)


@pytest.fixture
def spectra(folder):
    names = [str(folder / n) for n in ("band_1.txt", "band.spectrs", "band_2.txt")]
    (folder / "broken.txt").write_text("390.1 12\n390.2 abc\n")
    names.insert(2, str(folder / "broken.txt"))
    names.append(str(folder / "band_3.txt"))
    return names


def test_temperature_map_equals_the_loop_with_error_rows(client, folder, spectra):
    from kestrane.distributed import map_temperature_files, temperature_files_table

    setup = [("tolerance", 0.02), ("exclude", 4)]
    plain = temperature_files_table(spectra, setup, str(folder))
    mapped = map_temperature_files(client, spectra, setup, str(folder), chunk_size=1,
                                   max_pending=2)
    pd.testing.assert_frame_equal(mapped, plain)
    errors = mapped["error"] != ""
    assert list(mapped["file"][errors]) == [spectra[2]]
    assert mapped["cold"][~errors].notna().all()
    # a container gives a row per spectrum
    assert (mapped["file"] == spectra[1]).sum() > 1


def test_temperature_loop_is_the_batch_results(folder, spectra):
    from conftest import run_batch
    from kestrane.distributed import temperature_files_table

    plain = temperature_files_table([spectra[1]], [("tolerance", 0.02)], str(folder))
    code, _, err = run_batch(folder, ["tolerance", "0.02", "open", "band.spectrs", "search",
                                      "curves", "fit-standard", "results", "t.csv"])
    assert code == 0, err
    table = pd.read_csv(folder / "t.csv", float_precision="round_trip")
    assert list(plain["cold"]) == list(table["T_cold_K"])
    assert list(plain["hot_sigma"]) == list(table["sigma_hot_K"])


def test_container_slices_equal_the_whole_container(client, folder):
    from kestrane.distributed import map_temperature_container, temperature_files_table

    setup = [("tolerance", 0.02)]
    container = str(folder / "band.spectrs")
    plain = temperature_files_table([container], setup, str(folder))
    assert len(plain) == 2
    for size in (1, 2):
        mapped = map_temperature_container(client, container, setup, str(folder),
                                           slice_size=size, max_pending=2)
        pd.testing.assert_frame_equal(mapped, plain)
    assert list(plain["index"]) == [1, 2]
