"""Whole-band fits from Python: the array functions on simulated N2 C-B spectra with known
temperatures, and the distributed map of band fits against a plain loop and the batch tool."""

import numpy as np
import pandas as pd
import pytest

import kestrane
from conftest import run_batch

GRID = np.linspace(320.0, 340.0, 1024)


def noisy_band(trot, seed, scale=1.0):
    clean = kestrane.band_simulate("N2CB", GRID, trot, 5000.0, gauss_fwhm=0.08)
    rng = np.random.default_rng(seed)
    return scale * (clean / clean.max() + rng.normal(0.0, 0.01, GRID.size))


def test_band_fit_finds_the_simulated_temperature_with_a_scale_free_sigma():
    fits = [kestrane.band_fit(GRID, noisy_band(1000.0, seed, scale), "N2CB", 320, 340)
            for seed, scale in ((1, 1.0), (1, 1000.0))]
    plain, scaled = fits
    assert plain["valid"], plain["problem"]
    assert plain["Trot"].unit == "K"
    assert 0 < plain["Trot"].sigma < 30
    assert abs(plain["Trot"].value - 1000.0) < 4 * plain["Trot"].sigma
    # the intensity's units do not change the temperature or its σ
    assert scaled["Trot"].value == pytest.approx(plain["Trot"].value, rel=1e-6)
    assert scaled["Trot"].sigma == pytest.approx(plain["Trot"].sigma, rel=1e-6)
    assert plain["residuals"].shape == plain["x"].shape


def test_free_populations_give_each_level_its_share():
    fit = kestrane.band_fit(GRID, noisy_band(1000.0, 2), "N2CB", 320, 340, free_populations=True)
    assert fit["valid"], fit["problem"]
    assert np.isnan(fit["Tvib"].sigma)  # not fitted
    levels = fit["populations"]
    assert [v for _, v, _, _ in levels] == list(range(len(levels)))
    assert sum(share for _, _, share, _ in levels) == pytest.approx(1.0)
    # every level's share carries its σ
    assert all(sigma > 0 for _, _, _, sigma in levels)
    assert len(fit["intensity"]) == len(levels)


def test_band_functions_refuse_what_they_cannot_do():
    with pytest.raises(kestrane.Error):
        kestrane.band_simulate("NOPE", GRID)
    with pytest.raises(kestrane.Error):
        kestrane.band_fit(GRID[:10], np.ones(10), "N2CB", 320, 340)


@pytest.fixture
def band_files(folder):
    names = []
    for i in range(5):
        name = folder / f"b{i}.txt"
        if i == 2:
            name.write_text("330.0 1\n330.1 x\n")  # broken, in the middle
        else:
            y = noisy_band(800.0 + 100 * i, seed=i)
            name.write_text("".join(f"{x:.6f}\t{v:.6f}\r\n" for x, v in zip(GRID, y)))
        names.append(str(name))
    return names


def test_band_fit_table_is_the_batch_table(folder, band_files):
    from kestrane.distributed import band_fit_table

    good = [f for i, f in enumerate(band_files) if i != 2]
    table = band_fit_table(good, "N2CB", 320, 340)
    code, _, err = run_batch(folder, ["open", good[0], *sum([["add", f] for f in good[1:]], []),
                                      "band-fit", "N2CB", "320", "340", "band-results", "b.csv"])
    assert code == 0, err
    batch = pd.read_csv(folder / "b.csv")
    np.testing.assert_allclose(table["Trot_K"], batch["Trot_K"], rtol=1e-12)
    np.testing.assert_allclose(table["Trot_sigma_K"], batch["Trot_sigma_K"], rtol=1e-12)

    # the session's table without a file is the file band-results writes
    s = kestrane.Session(".")
    s.open(good[0])
    for f in good[1:]:
        s.add(f)
    s.band_fit("N2CB", 320, 340)
    pd.testing.assert_frame_equal(s.band_fits_dataframe(), batch)


def test_band_fit_map_equals_the_loop_with_an_error_row(client, band_files):
    from kestrane.distributed import band_fit_table, map_band_fit_files

    plain = band_fit_table(band_files, "N2CB", 320, 340)
    mapped = map_band_fit_files(client, band_files, "N2CB", 320, 340, chunk_size=2,
                                max_pending=2)
    pd.testing.assert_frame_equal(mapped, plain)
    errors = mapped["error"] != ""
    assert list(errors[errors].index) == [2]
    assert mapped["Trot_K"][~errors].between(700, 1300).all()
