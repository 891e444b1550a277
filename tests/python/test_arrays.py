"""The array functions: exact on polynomials, the probe analysis as the I-V window's and
on sweeps with a known temperature."""

import pathlib

import numpy as np
import pytest

import kestrane
from conftest import run_batch


@pytest.mark.parametrize(
    "derivative,expected",
    [(0, lambda x: 0.25 * x**2 + x), (1, lambda x: 0.5 * x + 1), (2, lambda x: 0.5 + 0 * x)],
)
def test_savgol_exact_on_a_quadratic(derivative, expected):
    x = np.arange(60) * 0.5  # exact in single precision, as the chart rounds
    y = 0.25 * x**2 + x
    window = 11
    out = kestrane.savgol(x, y, window, order=3, derivative=derivative)
    half = window // 2
    np.testing.assert_allclose(out[half:-half], expected(x)[half:-half], rtol=1e-9, atol=1e-9)
    # the ends repeat the nearest full window's value
    assert np.all(out[:half] == out[half])
    assert np.all(out[-half:] == out[-half - 1])


def test_savgol_rejects_unequal_lengths():
    with pytest.raises(kestrane.Error):
        kestrane.savgol([1.0, 2.0], [1.0], 3)


def test_probe_analysis_matches_the_iv_window(folder):
    code, out, err = run_batch(folder, ["iv-window", "301", "3", "iv-process", "probe_1.csv",
                                        "iv-params", "p.csv"])
    assert code == 0, err
    header, row = out.splitlines()[:2]
    batch = dict(zip(header.split("\t"), row.split("\t")))
    curve = np.loadtxt(folder / "probe_1 - filtered.csv", delimiter=",", skiprows=1)
    p = kestrane.analyse_probe_curve(curve[:, 0], curve[:, 1], title="probe_1", window=301)
    for name, key in [("Vf", "Vf (В)"), ("Vp", "Vp (В)"), ("Te", "Te (эВ)"),
                      ("Teff", "Teff (эВ)"), ("ne", "ne (м^-3)"), ("ni", "ni (м^-3)")]:
        assert p[name].value == pytest.approx(float(batch[key]), rel=2e-6), name
        assert p[name].sigma == pytest.approx(float(batch["σ " + key]), rel=2e-6), name
    assert p["Te"].unit == "eV" and p["ne"].unit == "m^-3"


def sweep(te, seed, noise=2e-3):
    """Probe current (mA) of a Maxwellian plasma: Vp = 5 V, ion line below, sqrt growth
    above Vp."""
    v = np.arange(-20.0, 15.0, 0.01)
    vp, ie0 = 5.0, 1.0
    ion = -0.01 * (1 - 0.003 * v)
    electron = np.where(v < vp, ie0 * np.exp((v - vp) / te),
                        ie0 * np.sqrt(1 + np.maximum(v - vp, 0) / te))
    rng = np.random.default_rng(seed)
    return v, ion + electron + rng.normal(0, noise, v.size)


def test_probe_temperature_and_its_sigma_over_noise_seeds():
    te = 2.0
    results = [kestrane.analyse_probe_curve(*sweep(te, seed), window=101, systematics=False)
               for seed in range(12)]
    values = np.array([r["Te"].value for r in results])
    sigmas = np.array([r["Te"].sigma for r in results])
    assert abs(values.mean() - te) < 0.03 * te
    scatter = values.std(ddof=1)
    assert 0.5 < sigmas.mean() / scatter < 2.0
    vp = np.array([r["Vp"].value for r in results])
    # the derivative's peak is pulled below the knee by the window's 1 V width
    assert abs(vp.mean() - 5.0) < 0.25


def test_probe_errors_carry_the_message():
    with pytest.raises(kestrane.Error, match="."):
        kestrane.analyse_probe_curve(np.arange(10.0), np.ones(10), window=301)
    with pytest.raises(kestrane.Error, match="ion model"):
        kestrane.analyse_probe_curve(*sweep(2.0, 0), ion_model="bogus")


@pytest.mark.parametrize("tolerance", [0.02, 0.075, 0.3])
@pytest.mark.parametrize("shuffle", [False, True])
def test_find_peaks_is_the_search(folder, tolerance, shuffle):
    s = kestrane.Session(".")
    s.tolerance(tolerance)
    s.open("band_1.txt")
    s.search()
    table = s.line_table()
    (found,) = s.peak_table()
    sp = kestrane.read_spectrum("band_1.txt")
    x, y = np.array(sp["wavelength"]), np.array(sp["intensity"])
    if shuffle:  # the arrays may come in any order; indices are into them as given
        order = np.random.default_rng(1).permutation(x.size)
        x, y = x[order], y[order]
    rows = found["line_row"]
    at = kestrane.find_peaks(x, y, table["wavelength"][rows - 1], tolerance)
    assert np.all(at >= 0)
    np.testing.assert_array_equal(x[at], found["wavelength"])
    np.testing.assert_array_equal(y[at], found["intensity"])


def test_find_peaks_outside_the_spectrum():
    x = np.linspace(400, 410, 101)
    y = np.exp(-((x - 405) ** 2))
    at = kestrane.find_peaks(x, y, [405.0, 300.0], 0.5)
    assert at[0] == 50 and at[1] == -1


C2 = 1.438776877  # cm K, hc/k


def test_boltzmann_temperature_and_its_sigma_over_noise_seeds():
    t_true = 1500.0
    fk = np.linspace(200.0, 1100.0, 14)
    rng = np.random.default_rng(7)
    results = [kestrane.boltzmann_temperature(fk, 6.0 - fk * C2 / t_true
                                              + rng.normal(0, 0.01, fk.size))
               for _ in range(200)]
    values = np.array([r.value for r in results])
    sigmas = np.array([r.sigma for r in results])
    assert all(r.valid and r.unit == "K" for r in results)
    assert abs(values.mean() - t_true) < 3 * values.std() / np.sqrt(len(values)) + 1.0
    assert sigmas.mean() / values.std(ddof=1) == pytest.approx(1.0, abs=0.15)
    covered = np.mean([(r.low <= t_true <= r.high) for r in results])
    assert 0.9 < covered <= 1.0


@pytest.mark.parametrize("fk,lnz,problem", [([100.0], [1.0], "меньше двух точек"),
                                            ([100.0, 200.0], [1.0, 2.0], "наклон не отрицателен")])
def test_boltzmann_temperature_without_one(fk, lnz, problem):
    r = kestrane.boltzmann_temperature(fk, lnz)
    assert not r.valid and r.problem == problem


def test_boltzmann_temperature_is_the_curves_window(folder):
    s = kestrane.Session(".")
    for step in (["open", "band_1.txt"], ["search"], ["curves"], ["fit-standard"]):
        s.run(*step)
    (row,) = s.temperatures()
    (curve,) = [c for c in s.chart("curves") if c["kind"] != "fit"]
    # groups are point numbers of the chart's curve, cold 1-9 and hot 10-23
    for group, (a, b) in ((row.cold, (0, 9)), (row.hot, (9, 23))):
        t = kestrane.boltzmann_temperature(curve["x"][a:b], curve["y"][a:b])
        assert (t.value, t.sigma, t.low, t.high) == (group.value, group.sigma, group.low,
                                                     group.high)


SPECTROMETER = pathlib.Path(__file__).resolve().parents[1] / "data" / "spectrometer"


@pytest.mark.parametrize("name,frames,pixels,dated", [
    ("Andor_kinetic.sif", 100, 1024, True),
    ("Horiba.txt", 300, 2048, True),
    ("avasoft8_demo.RAW8", 1, None, True),
])
def test_read_file_reads_real_spectrometer_files_as_the_batch_tool(folder, name, frames, pixels,
                                                                   dated):
    spectra = kestrane.read_file(SPECTROMETER / name)
    assert len(spectra) == frames
    if pixels:
        assert {len(s["wavelength"]) for s in spectra} == {pixels}
    assert all(np.all(np.diff(s["wavelength"]) > 0) for s in spectra)
    assert (spectra[0]["date"] is not None) == dated
    # the batch tool reads the same numbers: its HDF5 export of the file gives them back
    code, _, err = run_batch(folder, ["open", str(SPECTROMETER / name), "export-h5", "x.h5"])
    assert code == 0, err
    for k in (0, frames - 1):
        batch = kestrane.read_file(folder / "x.h5",
                                   dataset=f"/entry/spectrum_{k + 1:03d}/intensity")[0]
        np.testing.assert_array_equal(batch["intensity"], spectra[k]["intensity"])
        np.testing.assert_array_equal(batch["wavelength"], spectra[k]["wavelength"])


def test_read_file_takes_a_named_hdf5_dataset_and_refuses_what_is_not_there(folder):
    code, _, err = run_batch(folder, ["open", "band_1.txt", "add", "band_2.txt",
                                      "export-h5", "both.h5"])
    assert code == 0, err
    second = kestrane.read_file(folder / "both.h5", dataset="/entry/spectrum_002/intensity")
    text = kestrane.read_spectrum(folder / "band_2.txt")
    np.testing.assert_array_equal(second[0]["intensity"], text["intensity"])
    np.testing.assert_array_equal(second[0]["wavelength"], text["wavelength"])
    with pytest.raises(kestrane.Error, match="no such dataset"):
        kestrane.read_file(folder / "both.h5", dataset="/entry/none")
