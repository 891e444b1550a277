"""The Session class, its command methods made from the command table."""

import inspect
import keyword
import os
import numpy as np

from . import _core
from ._results import ResultList, probe_result, temperature_row


def commands():
    """The command table: one dict per command (id, window, caption, help, args)."""
    return _core.commands()


def _word(value):
    """One argument as the batch tool's word."""
    if isinstance(value, bool):
        raise TypeError("a command argument cannot be a bool")
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        return repr(float(value))
    return str(value)  # str, os.PathLike via str()


def _words(args):
    words = []
    for a in args:
        if isinstance(a, (list, tuple)):
            words.extend(_word(x) for x in a)
        else:
            words.append(_word(a))
    return words


def _method_name(command_id):
    name = command_id.replace("-", "_")
    return name + "_" if keyword.iskeyword(name) else name


def _make_method(row):
    command_id = row["id"]
    names = [a[1] for a in row["args"]]

    def method(self, *args):
        return self.run(command_id, *args)

    method.__name__ = _method_name(command_id)
    method.__qualname__ = "Session." + method.__name__
    lines = [row["help"].strip() or row["caption"], ""]
    if names:
        lines += ["Parameters", "----------"]
        for kind, name, asks in row["args"]:
            repeated = " (one or more, or a list)" if name.endswith("...") else ""
            lines.append(f"{name.rstrip('.')} : {kind}{repeated}")
            if asks:
                lines.append(f"    {asks}")
        lines.append("")
    lines += [
        "Returns",
        "-------",
        "list of str",
        "    The result lines the command prints; its notes are in ``session.notes``.",
        "",
        "Notes",
        "-----",
        f"The batch tool's ``{command_id}``"
        + (f"; e.g. ``{row['example']}``." if row["example"] else "."),
    ]
    method.__doc__ = "\n".join(lines)
    params = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_ONLY)]
    for n in names:
        kind = (inspect.Parameter.VAR_POSITIONAL if n.endswith("...")
                else inspect.Parameter.POSITIONAL_ONLY)
        params.append(inspect.Parameter(n.rstrip(".").lower().replace("-", "_"), kind))
    method.__signature__ = inspect.Signature(params)
    return method


class Session:
    """One session of every window's state, as the program and ``kestrane-batch`` keep it.

    Parameters
    ----------
    folder : str or os.PathLike or None, optional
        The working folder whose TableValues.txt and Coeffs.txt are read at
        start, as the program reads them (default: the current folder).
        None starts without them.

    Notes
    -----
    Every command of the command table is a method named after its id with
    '-' made '_' (``open``, ``stats_pick``, ``iv_params_files``, ...): its
    arguments are converted to the batch tool's words, the command runs with
    undo steps and the script recorded, and the result lines are returned.
    File names are taken from the current folder, as the batch tool does.
    """

    def __init__(self, folder="."):
        self._runner = _core.Runner()
        #: Notes of the last command run (files written, information boxes).
        self.notes = []
        #: Status texts of the last command run.
        self.statuses = []
        #: Problems with the working files met at start.
        self.start_problems = []
        if folder is not None:
            self.start_problems = self._runner.load_working_files(os.fspath(folder))

    def _take(self, output):
        self.notes = list(output["notes"])
        self.statuses = list(output["statuses"])
        return list(output["results"])

    def run(self, command_id, *args):
        """Run one command of the table by its id.

        Parameters
        ----------
        command_id : str
            The batch tool's name, e.g. ``"tolerance"``.
        *args
            Its arguments: numbers, strings or paths; a list for a repeated one.

        Returns
        -------
        list of str
            The result lines.

        Raises
        ------
        Error
            With the program's message when the command fails or the call is malformed.
        """
        self.notes, self.statuses = [], []
        return self._take(self._runner.run(command_id, _words(args)))

    def run_script(self, text):
        """Run the steps of a session script (its text), as ``kestrane-batch --script``.

        Returns the result lines of all steps; raises :class:`Error` at the first
        failing step, its message naming the line.
        """
        self.notes, self.statuses = [], []
        return self._take(self._runner.run_script(text))

    def undo(self):
        """Undo the last command that changed the session; False when there was none."""
        done, output = self._runner.undo()
        self._take(output)
        return done

    def redo(self):
        """Redo the last undone command; False when there was none."""
        done, output = self._runner.redo()
        self._take(output)
        return done

    def script(self):
        """The recorded script text, with its header, as "Сохранить сценарий" writes it."""
        return self._runner.script_text()

    def save_script(self, file):
        """Write the recorded script to ``file`` atomically."""
        self._runner.save_script(str(file))

    def spectra(self):
        """The loaded spectra, in order.

        Returns
        -------
        list of dict
            ``id``, ``title``, ``shown``, ``date`` (ISO text or None) and the
            read-only arrays ``wavelength`` (nm) and ``intensity``, which share
            the session's points without a copy.
        """
        return self._runner.spectra()

    def peak_table(self):
        """The peak table: per spectrum ``title``, ``wavelength``, ``intensity``, ``line_row``."""
        return self._runner.peak_table()

    def chart(self, name):
        """The series of a window's chart: ``"curves"`` or ``"iv"``.

        Returns
        -------
        list of dict
            ``title``, ``tag``, ``kind`` ("line", "points" or "fit"), ``visible``
            and the arrays ``x`` and ``y`` (for "curves": F(K) in cm^-1 and ln Z).
        """
        return self._runner.chart(name)

    def line_table(self):
        """The line table and the rows searched.

        Returns
        -------
        dict
            ``number`` and ``text`` (the line number and wavelength texts of rows
            1 …), ``wavelength`` (float64, NaN where the text is no number),
            ``first`` and ``last`` (the active rows) and ``tolerance``.
        """
        rows, first, last, tolerance = self._runner.line_table()

        def number(text):
            try:
                return float(text.replace(",", "."))
            except ValueError:
                return float("nan")

        return {
            "number": [r[0] for r in rows],
            "text": [r[1] for r in rows],
            "wavelength": np.array([number(r[1]) for r in rows]),
            "first": first,
            "last": last,
            "tolerance": tolerance,
        }

    def probe_parameters(self):
        """The probe parameters of every curve of the I-V chart, as ``iv-params`` gives them.

        Returns
        -------
        ResultList of ProbeResult
            With ``to_dataframe()``.
        """
        return ResultList(probe_result(r) for r in self._runner.probe_rows())

    def probe_files(self, *sources):
        """The probe parameters of raw sweep files or folders, as ``iv-params-files``.

        The session's probe settings (window, area, gas, ion model) apply; a sweep
        that fails gives a row with its ``error``. Nothing is written.
        """
        return ResultList(probe_result(r)
                          for r in self._runner.probe_files([os.fspath(x) for x in sources]))

    def temperatures(self):
        """The curves window's temperatures, one TemperatureRow per spectrum; empty
        without curves. ``to_dataframe()`` gives them as a table."""
        return ResultList(temperature_row(r) for r in self._runner.temperatures())

    def temperatures_dataframe(self):
        """The curves window's temperatures as one pandas DataFrame, built from columns.

        The same table as ``temperatures().to_dataframe()`` (``title``, ``index``, and per
        group ``cold``/``hot`` with ``_sigma``, ``_low``, ``_high`` and ``_problem``; NaN where
        a group has no temperature), without making an object per spectrum: the way to read
        the results of many thousands of spectra. The units are in ``attrs["units"]``.
        """
        import pandas as pd

        columns = self._runner.temperature_columns()
        df = pd.DataFrame(columns) if len(columns["index"]) else pd.DataFrame()
        df.attrs["units"] = {"cold": "K", "hot": "K"} if len(df) else {}
        return df

    def band_fits_dataframe(self):
        """The last ``band_fit`` of every spectrum as one pandas DataFrame.

        The table ``band_results`` writes, read without a file: one row per spectrum with
        each parameter's value and σ, the reduced χ², the Trot–width correlation and the
        spectrum's problem where its fit failed.
        """
        import io

        import pandas as pd

        return pd.read_csv(io.StringIO(self._runner.band_fit_table()))

    def peaks_dataframe(self):
        """The peak table as one pandas DataFrame (title, line_row, wavelength, intensity)."""
        import pandas as pd

        frames = [
            pd.DataFrame(
                {
                    "title": p["title"],
                    "line_row": p["line_row"],
                    "wavelength": p["wavelength"],
                    "intensity": p["intensity"],
                }
            )
            for p in self.peak_table()
        ]
        if not frames:
            return pd.DataFrame(columns=["title", "line_row", "wavelength", "intensity"])
        return pd.concat(frames, ignore_index=True)


for _row in _core.commands():
    _name = _method_name(_row["id"])
    if not hasattr(Session, _name):
        setattr(Session, _name, _make_method(_row))
del _row, _name
