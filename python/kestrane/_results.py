"""Typed results of a session: probe parameters and temperatures, and their DataFrames."""

from typing import NamedTuple, Optional

from ._quantity import Quantity

PROBE_PARAMETERS = ["Vf", "Vp", "Te", "Teff", "ne", "ni", "Iis", "Vknee", "Te_cold", "Te_hot"]


class ProbeResult(NamedTuple):
    """The probe parameters of one curve or sweep.

    Attributes
    ----------
    curve : str
        The curve's title or the sweep's file name.
    parameters : dict of str to Quantity, or None
        ``Vf``, ``Vp``, ``Te``, ``Teff``, ``ne``, ``ni``, ``Iis``, ``Vknee``,
        ``Te_cold``, ``Te_hot``; None when the analysis failed.
    flags : list of str
        What makes a value doubtful, one phrase each.
    error : str
        Why the analysis failed; empty when it did not.
    """

    curve: str
    parameters: Optional[dict]
    flags: list
    error: str

    def __getitem__(self, key):
        if isinstance(key, str):
            if self.parameters is None:
                raise KeyError(f"{self.curve}: {self.error}")
            return self.parameters[key]
        return tuple.__getitem__(self, key)


def probe_result(row):
    p = row["parameters"]
    if p is None:
        return ProbeResult(row["curve"], None, [], row["error"])
    params = {k: Quantity(*p[k]) for k in PROBE_PARAMETERS}
    return ProbeResult(row["curve"], params, list(p["flags"]), row["error"])


class Temperature(NamedTuple):
    """One group's temperature with its uncertainty and confidence interval.

    Attributes
    ----------
    value, sigma : float
        T and its standard uncertainty (NaN with two points), in ``unit``.
    unit : str
        "K".
    low, high : float
        The confidence interval at ``confidence``.
    valid : bool
        False when the group has no temperature; ``problem`` then says why.
    """

    value: float
    sigma: float
    unit: str
    low: float
    high: float
    confidence: float
    valid: bool
    problem: str
    group: tuple
    left_out: list

    @property
    def quantity(self):
        return Quantity(self.value, self.sigma, self.unit)


class TemperatureRow(NamedTuple):
    """The cold and hot group temperatures of one spectrum of the peak table."""

    title: str
    index: int
    cold: Temperature
    hot: Temperature


def temperature_row(row):
    def t(d):
        return Temperature(d["value"], d["sigma"], d["unit"], d["low"], d["high"],
                           d["confidence"], d["valid"], d["problem"], tuple(d["group"]),
                           list(d["left_out"]))

    return TemperatureRow(row["title"], row["index"], t(row["cold"]), t(row["hot"]))


class ResultList(list):
    """A list of typed results that also reads as a pandas DataFrame."""

    def to_dataframe(self):
        """One row per result; value and sigma in columns ``X`` and ``X_sigma``.

        The units are in ``DataFrame.attrs["units"]``.
        """
        import pandas as pd

        records, units = [], {}
        for r in self:
            if isinstance(r, ProbeResult):
                rec = {"curve": r.curve}
                for name in PROBE_PARAMETERS:
                    q = r.parameters[name] if r.parameters else None
                    rec[name] = q.value if q else float("nan")
                    rec[name + "_sigma"] = q.sigma if q else float("nan")
                    if q:
                        units[name] = q.unit
                rec["flags"] = "; ".join(r.flags)
                rec["error"] = r.error
            else:
                rec = {"title": r.title, "index": r.index}
                for name, t in (("cold", r.cold), ("hot", r.hot)):
                    rec[name] = t.value if t.valid else float("nan")
                    rec[name + "_sigma"] = t.sigma if t.valid else float("nan")
                    rec[name + "_low"] = t.low if t.valid else float("nan")
                    rec[name + "_high"] = t.high if t.valid else float("nan")
                    rec[name + "_problem"] = t.problem
                    units[name] = t.unit
            records.append(rec)
        df = pd.DataFrame.from_records(records)
        df.attrs["units"] = units
        return df
