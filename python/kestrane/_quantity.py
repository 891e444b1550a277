"""A value with its standard deviation and unit."""

from typing import NamedTuple


class Quantity(NamedTuple):
    """A measured value with one standard deviation and its unit.

    Attributes
    ----------
    value : float
        The value; NaN when it was not estimated.
    sigma : float
        One standard deviation, the whole uncertainty; NaN when not estimated.
    unit : str
        "eV", "V", "A", "m^-3" or "" for a plain number.
    systematic : float
        The part of ``sigma`` from the spread over smoothing windows and fit
        ranges; NaN when not estimated.
    """

    value: float
    sigma: float
    unit: str
    systematic: float = float("nan")

    def __str__(self):
        unit = " " + self.unit if self.unit else ""
        return f"{self.value:.6g} ± {self.sigma:.2g}{unit}"
