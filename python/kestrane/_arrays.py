"""Readers and array functions that need no session."""

import os

import numpy as np

from . import _core
from ._quantity import Quantity
from ._results import Temperature


def _read(path, command):
    runner = _core.Runner()
    runner.run(command, [os.fspath(path)])
    return runner.spectra()


def read_spectrum(path):
    """Read a text spectrum.

    Parameters
    ----------
    path : str or os.PathLike

    Returns
    -------
    dict
        ``title`` (the file name), ``wavelength`` and ``intensity`` (read-only
        float64 arrays, ascending wavelength) and ``date`` (None).

    Raises
    ------
    Error
        With the program's message when the file does not read.
    """
    return _read(path, "open-txt")[0]


def read_file(path, dataset=None):
    """Read any spectrum file the program opens, one dict per spectrum.

    Spectrometer files (Andor .sif, Princeton .spe, Avantes .raw8, HDF5, JCAMP-DX,
    Horiba, Ocean Optics and AvaSoft text) are known by their content, each frame
    a spectrum; ".spectrs" files are read as containers, anything else as a text
    spectrum (or, when that fails, as delimited text).

    Parameters
    ----------
    path : str or os.PathLike
    dataset : str or None
        HDF5 only: the intensity dataset's path in the file, when no NXdata
        group names it.

    Returns
    -------
    list of dict
        As :func:`read_spectrum`, with ``date`` the frame's time as ISO text
        where the file gives it.

    Raises
    ------
    Error
        With the reader's message (file, offset or line, cause) when the file
        does not read.
    """
    if dataset is not None:
        runner = _core.Runner()
        runner.run("open-h5", [os.fspath(path), dataset])
        return runner.spectra()
    return _read(path, "open")


def read_container(path):
    """Read a .spectrs container: one dict per intensity column of every curve.

    Returns
    -------
    list of dict
        As :func:`read_spectrum`, with ``date`` the recording time as ISO text
        when the container has one.
    """
    return _read(path, "open-spectrs")


def find_peaks(wavelength, intensity, lines, tolerance=0.075):
    """The peak of each spectral line in one spectrum, as "Поиск" finds it.

    Parameters
    ----------
    wavelength, intensity : array_like
        The spectrum's points, in any order.
    lines : array_like
        The lines' wavelengths, nm.
    tolerance : float
        Half the window searched around each line, nm.

    Returns
    -------
    numpy.ndarray of int64
        Per line, the index of its peak's point in the arrays as given; -1 where the
        window holds no point.
    """
    return _core.find_peaks(wavelength, intensity, np.atleast_1d(lines), float(tolerance))


def boltzmann_temperature(fk, lnz, confidence=0.95):
    """The rotational temperature of a Boltzmann plot, as the curves window fits a group.

    Parameters
    ----------
    fk : array_like
        F(K) of the points, cm^-1.
    lnz : array_like
        ln Z of the points.
    confidence : float
        Of the interval ``low`` … ``high``.

    Returns
    -------
    Temperature
        T in K with its standard uncertainty (NaN with two points) and interval;
        ``valid`` False with the ``problem`` when the points give no temperature
        (fewer than two, or a line that does not fall).
    """
    d = _core.boltzmann_temperature(fk, lnz, float(confidence))
    return Temperature(d["value"], d["sigma"], d["unit"], d["low"], d["high"],
                       d["confidence"], d["valid"], d["problem"], tuple(d["group"]),
                       list(d["left_out"]))


def savgol(x, y, window, order=3, derivative=0):
    """Savitzky-Golay smoothing or derivative of a sampled curve, as the I-V window's.

    Parameters
    ----------
    x, y : array_like
        The samples (rounded to single precision first, as the chart's points are).
    window : int
        Samples in the window; it spans ``2 * (window // 2) + 1``.
    order : int
        The polynomial order.
    derivative : int
        0 smooths, 1 and 2 give the derivatives in units of y per x.

    Returns
    -------
    numpy.ndarray
        One value per sample; all zeros when the curve is shorter than the window.
    """
    return np.asarray(_core.savgol(x, y, int(window), int(order), int(derivative)))


def band_simulate(band, wavelength, trot=1000.0, tvib=5000.0, *, gauss_fwhm=0.1,
                  lorentz_fwhm=0.0, shift=0.0, stretch=0.0, baseline=(0.0, 0.0),
                  intensity=None):
    """A molecular band spectrum on the wavelengths given, as the whole-band fit models it.

    Parameters
    ----------
    band : str
        The species and choices, as ``band-fit`` takes them: ``"N2CB"``,
        ``"N2CB(0-0)"``, ``"OHAX@vac"``; several joined by ``+``.
    wavelength : array_like
        Ascending wavelengths, nm.
    trot, tvib : float
        Rotational and vibrational temperatures, K.
    gauss_fwhm, lorentz_fwhm : float
        The instrument function's widths (pseudo-Voigt), nm.
    shift, stretch : float
        Wavelength shift (nm) and linear stretch about the range's middle.
    baseline : (float, float)
        Offset and slope (per nm, about the range's middle).
    intensity : sequence of float or None
        One scale per species; 1 each by default.

    Returns
    -------
    numpy.ndarray
        The spectrum at every wavelength.
    """
    b0, b1 = baseline
    return np.asarray(_core.band_simulate(
        band, np.asarray(wavelength, dtype=float), float(trot), float(tvib), float(gauss_fwhm),
        float(lorentz_fwhm), float(shift), float(stretch), float(b0), float(b1),
        None if intensity is None else [float(v) for v in intensity]))


def band_fit(wavelength, intensity, band, first_nm, last_nm, free_populations=False):
    """The whole-band fit of one spectrum, as ``band-fit`` does it.

    Parameters
    ----------
    wavelength, intensity : array_like
        The measured spectrum (ascending wavelength, nm).
    band : str
        The bands to simulate, as for :func:`band_simulate`.
    first_nm, last_nm : float
        The fit range, nm.
    free_populations : bool
        Each upper vibrational level with lines in the range gets a population of
        its own instead of a Boltzmann distribution at Tvib (``band-populations
        free``); Tvib is then not fitted.

    Returns
    -------
    dict
        ``Trot``, ``Tvib``, ``gauss_fwhm``, ``lorentz_fwhm``, ``shift``, ``stretch``,
        ``baseline0``, ``baseline1`` as :class:`Quantity` (σ from the covariance
        scaled by the reduced χ², NaN for a parameter not fitted), ``intensity``
        (one Quantity per species, or per level with free populations),
        ``populations`` (with free populations: ``(band, v', share, σ)`` per level,
        the share N(v')/ΣN of its species), ``reduced_chi_square``,
        ``trot_width_correlation``, ``iterations``, ``valid`` and ``problem``, and
        the arrays ``x``, ``measured``, ``fitted`` and ``residuals`` of the range.

    Raises
    ------
    Error
        When the range holds fewer than 20 samples or no line of the band.
    """
    d = _core.band_fit(np.asarray(wavelength, dtype=float), np.asarray(intensity, dtype=float),
                       band, float(first_nm), float(last_nm), bool(free_populations))
    out = dict(d)
    for name in ("Trot", "Tvib", "gauss_fwhm", "lorentz_fwhm", "shift", "stretch",
                 "baseline0", "baseline1"):
        value, sigma, unit, _ = d[name]
        out[name] = Quantity(value, sigma, unit)
    out["intensity"] = [Quantity(v, s, u) for v, s, u, _ in d["intensity"]]
    for name in ("x", "measured", "fitted", "residuals"):
        out[name] = np.asarray(d[name])
    return out


_PARAMETERS = ["Vf", "Vp", "Te", "Teff", "ne", "ni", "Iis", "Vknee", "Te_cold", "Te_hot"]


def analyse_probe_curve(
    voltage,
    current,
    *,
    title="curve",
    area=1.0e-6,
    gas="Ar",
    ion_mass=39.948,
    current_per_unit=1.0e-3,
    window=500,
    order=3,
    ion_model="line",
    te_range=None,
    systematics=True,
):
    """The Langmuir probe analysis of one I-V sweep.

    Parameters
    ----------
    voltage : array_like
        Probe voltage, V.
    current : array_like
        Probe current in units of ``current_per_unit`` A (the examples are in mA).
    area : float
        Collecting area, m^2.
    gas, ion_mass : str, float
        The ion's name and mass in u.
    window, order : int
        Savitzky-Golay window and order of the derivatives.
    ion_model : str
        "line", "oml-cyl", "oml-sphere", "sheath43" or "none".
    te_range : (float, float) or None
        The voltages of the Te fit; chosen automatically when None.
    systematics : bool
        Include the spread over windows and fit ranges in each sigma.

    Returns
    -------
    dict
        :class:`Quantity` values ``Vf``, ``Vp``, ``Te``, ``Teff``, ``ne``,
        ``ni``, ``Iis``, ``Vknee``, ``Te_cold``, ``Te_hot``; ``te_range``,
        ``current_noise`` (A), ``flags`` (list of str) and the arrays
        ``energy``, ``eedf``, ``eedf_sigma``.

    Raises
    ------
    Error
        When the curve is too short for the window or has no floating potential.
    """
    d = _core.analyse_probe_curve(
        voltage, current, title, float(area), float(ion_mass), gas,
        float(current_per_unit), int(window), int(order), ion_model,
        None if te_range is None else (float(te_range[0]), float(te_range[1])),
        bool(systematics),
    )
    for key in _PARAMETERS:
        d[key] = Quantity(*d[key])
    for key in ("energy", "eedf", "eedf_sigma"):
        d[key] = np.asarray(d[key])
    return d
