"""Kestrane from Python: spectra, peak search, temperatures and probe analysis.

The module runs the same commands as the windows and ``kestrane-batch``: a
:class:`Session` has one method per command of the program's command table,
and what it holds reads back as numpy arrays. Errors raise :class:`Error`
with the program's own message.

Examples
--------
>>> import kestrane
>>> s = kestrane.Session("examples")          # reads TableValues.txt, Coeffs.txt
>>> s.open("examples/band_1.txt")
>>> s.search()
>>> s.peak_table()[0]["wavelength"]
"""

from ._core import Error, __version__
from ._quantity import Quantity
from ._results import ProbeResult, ResultList, Temperature, TemperatureRow
from ._session import Session, commands
from ._arrays import (
    read_file,
    read_spectrum,
    read_container,
    find_peaks,
    boltzmann_temperature,
    savgol,
    analyse_probe_curve,
    band_simulate,
    band_fit,
)

__all__ = [
    "Error",
    "Session",
    "Quantity",
    "ProbeResult",
    "Temperature",
    "TemperatureRow",
    "ResultList",
    "commands",
    "read_file",
    "read_spectrum",
    "read_container",
    "find_peaks",
    "boltzmann_temperature",
    "savgol",
    "analyse_probe_curve",
    "band_simulate",
    "band_fit",
    "__version__",
]
