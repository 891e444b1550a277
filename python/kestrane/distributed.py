"""The probe, temperature and whole-band fit pipelines over many files, or over the spectra
of one large container, on a Dask distributed cluster.

Each task runs a fresh :class:`kestrane.Session` (the setup steps first, e.g.
``[("iv-window", 301, 3), ("probe-area", 2e-6)]``) over a chunk of files, as
``kestrane-batch ... iv-params-files`` (or ``open``, ``search``, ``curves``,
``fit-standard``, ``results`` per spectrum file) would; the chunks' tables come back as
pandas DataFrames and are joined in the files' order. A file that fails gives a
row with its ``error``, never a lost run. At most ``max_pending`` chunks are in
flight, so memory stays bounded however many files there are.

Examples
--------
>>> from dask.distributed import Client, LocalCluster
>>> from kestrane.distributed import map_probe_files
>>> client = Client(LocalCluster(n_workers=2, threads_per_worker=1))
>>> df = map_probe_files(client, sorted(glob.glob("sweeps/*.csv")),
...                      setup=[("iv-window", 301, 3)])
"""

import os

import pandas as pd

from ._session import Session


def _run_setup(session, setup):
    for step in setup:
        session.run(step[0], *step[1:])


def probe_files_table(files, setup=(), folder=None):
    """The probe table of ``files`` in one process, one row per file, as a DataFrame.

    Parameters
    ----------
    files : list of str or os.PathLike
        Raw oscilloscope CSVs.
    setup : sequence of tuples
        Commands run first on the session: ``(id, arg, ...)``.
    folder : str or None
        The working folder whose TableValues.txt and Coeffs.txt are read; None for none.

    Returns
    -------
    pandas.DataFrame
        ``file``, then ``curve``, each parameter and its ``_sigma``, ``flags``,
        ``error``; a file that fails has NaN values and its error.
    """
    session = Session(folder)
    _run_setup(session, setup)
    frames = []
    for f in files:
        name = os.fspath(f)
        try:
            df = session.probe_files(name).to_dataframe()
        except Exception as e:  # a missing file or folder: its row, not the run
            df = pd.DataFrame({"curve": [os.path.basename(name)], "error": [str(e)]})
        df.insert(0, "file", name)
        frames.append(df)
    return _concat(frames)


TEMPERATURE_STEPS = (("search",), ("curves",), ("fit-standard",))


def temperature_files_table(files, setup=(), folder=".", steps=TEMPERATURE_STEPS):
    """The temperatures of every spectrum of ``files`` in one process, as a DataFrame.

    Each file is opened (a text spectrum or a container, whose spectra give a row
    each), then ``steps`` run, by default search, curves and fit-standard.

    Parameters
    ----------
    files : list of str or os.PathLike
    setup : sequence of tuples
        Commands run once first, e.g. ``[("tolerance", 0.02), ("exclude", 4)]``.
    folder : str or None
        The working folder whose TableValues.txt and Coeffs.txt are read.
    steps : sequence of tuples
        The commands run after each file is opened.

    Returns
    -------
    pandas.DataFrame
        ``file``, ``title``, ``index`` and per group (``cold``, ``hot``) T, its
        ``_sigma``, the interval ``_low`` … ``_high`` and ``_problem``; then
        ``error``, the file's error, with NaN temperatures.
    """
    return _files_table(files, setup, folder, steps, _temperature_rows)


def temperature_slice_table(slices, container, setup=(), folder=".", steps=TEMPERATURE_STEPS):
    """The temperatures of slices of one container in one process, as a DataFrame.

    Each slice ``(first, last)`` (spectra from 1, both kept) is opened alone:
    ``open`` then ``keep-spectra first last``, then ``steps``; its ``index`` is
    the spectrum's position in the container. A slice that fails gives one row
    with its error.
    """
    return _slices_table(slices, container, setup, folder, steps, _temperature_rows)


def band_fit_table(files, band, first_nm, last_nm, setup=(), folder=None):
    """Whole-band fits of every spectrum of ``files`` in one process, as a DataFrame.

    Each file is opened and ``band-fit band first_nm last_nm`` run on it; the rows
    are what ``band-results`` writes (every parameter with its σ, χ²ᵣ, the
    Trot–width correlation), with ``file`` first and ``error`` last.

    Parameters
    ----------
    files : list of str or os.PathLike
    band : str
        The bands to simulate, e.g. ``"N2CB"``; several joined by ``+``.
    first_nm, last_nm : float
        The fit range, nm.
    setup : sequence of tuples
        Commands run once first.
    folder : str or None
        The working folder read at start; None for none.
    """
    return _files_table(files, setup, folder, _band_steps(band, first_nm, last_nm), _band_rows)


def band_fit_slice_table(slices, container, band, first_nm, last_nm, setup=(), folder=None):
    """Whole-band fits of slices ``(first, last)`` of one container, as a DataFrame."""
    return _slices_table(slices, container, setup, folder,
                         _band_steps(band, first_nm, last_nm), _band_rows)


def map_temperature_container(client, container, setup=(), folder=".",
                              steps=TEMPERATURE_STEPS, slice_size=500, max_pending=None):
    """The temperatures of every spectrum of one large container on a Dask ``Client``.

    The container's spectra are cut into slices of ``slice_size``; each task opens
    the container and keeps its slice (``keep-spectra``), so no worker holds the
    whole file's results at once.

    Parameters
    ----------
    client : dask.distributed.Client
    container : str or os.PathLike
        A ".spectrs" container, at a path the workers see.
    setup, folder, steps
        As for :func:`map_temperature_files`.
    slice_size : int
        Spectra per slice; one task runs one slice.
    max_pending : int or None
        Slices in flight at once; twice the workers' threads by default.

    Returns
    -------
    pandas.DataFrame
        As :func:`temperature_files_table` on the container, one row per spectrum
        in the container's order; ``index`` counts through the whole container.
    """
    return _map_slices(client, temperature_slice_table, container, slice_size,
                       (_tuples(setup), _absolute(folder), steps), max_pending)


def map_band_fit_files(client, files, band, first_nm, last_nm, setup=(), folder=None,
                       chunk_size=16, max_pending=None):
    """Whole-band fits of every spectrum of every file on a Dask distributed ``Client``.

    As :func:`map_probe_files`, with :func:`band_fit_table` run on each chunk.
    """
    return _map_chunks(client, band_fit_table, files,
                       (band, first_nm, last_nm, _tuples(setup), _absolute(folder)),
                       chunk_size, max_pending, "title")


def map_band_fit_container(client, container, band, first_nm, last_nm, setup=(), folder=None,
                           slice_size=500, max_pending=None):
    """Whole-band fits of every spectrum of one large container on a Dask ``Client``,
    in slices as :func:`map_temperature_container`."""
    return _map_slices(client, band_fit_slice_table, container, slice_size,
                       (band, first_nm, last_nm, _tuples(setup), _absolute(folder)),
                       max_pending)


def _band_steps(band, first_nm, last_nm):
    return (("band-fit", band, first_nm, last_nm),)


def _temperature_rows(session):
    return session.temperatures_dataframe()


def _band_rows(session):
    return session.band_fits_dataframe()


def _files_table(files, setup, folder, steps, rows):
    session = Session(folder)
    _run_setup(session, setup)
    frames = []
    for f in files:
        name = os.fspath(f)
        try:
            session.open(name)
            for step in steps:
                session.run(step[0], *step[1:])
            df = rows(session)
            df["error"] = ""
        except Exception as e:  # the file's row, not the run
            df = pd.DataFrame({"title": [os.path.basename(name)], "error": [str(e)]})
        df.insert(0, "file", name)
        frames.append(df)
    return _concat(frames)


def _slices_table(slices, container, setup, folder, steps, rows):
    session = Session(folder)
    _run_setup(session, setup)
    frames = []
    for first, last in slices:
        try:
            session.open(container)
            session.keep_spectra(first, last)
            for step in steps:
                session.run(step[0], *step[1:])
            df = rows(session)
            if "index" in df.columns:
                df["index"] += first - 1
            df["error"] = ""
        except Exception as e:  # the slice's row, not the run
            df = pd.DataFrame({"title": [f"{os.path.basename(container)} {first}-{last}"],
                               "error": [str(e)]})
        df.insert(0, "file", container)
        frames.append(df)
    return _concat(frames)


def _tuples(setup):
    return tuple(tuple(s) for s in setup)


def _absolute(folder):
    return None if folder is None else os.path.abspath(folder)


def _concat(frames):
    frames = [f for f in frames if len(f)]
    if not frames:
        return pd.DataFrame(columns=["file", "curve", "error"])
    df = pd.concat(frames, ignore_index=True)
    # a chunk of errors only has no value columns: the joined table keeps one order
    return df.reindex(columns=_column_order(df.columns))


def _column_order(columns):
    head = [c for c in ("file", "curve", "title", "index") if c in columns]
    tail = [c for c in ("flags", "error") if c in columns]
    return head + [c for c in columns if c not in head and c not in tail] + tail


def map_probe_files(client, files, setup=(), folder=None, chunk_size=16, max_pending=None):
    """The probe analysis of every file on a Dask distributed ``Client``.

    Parameters
    ----------
    client : dask.distributed.Client
        A client of any scheduler: a ``LocalCluster``, an address, or workers a
        cluster's batch system started (dask-jobqueue).
    files : list of str or os.PathLike
        Raw oscilloscope CSVs, as the workers see them (a shared file system).
    setup : sequence of tuples
        Commands run first on each task's session, e.g. ``[("iv-window", 301, 3)]``.
    folder : str or None
        The working folder whose files each session reads at start.
    chunk_size : int
        Files per task.
    max_pending : int or None
        Chunks in flight at once; twice the workers' threads by default.

    Returns
    -------
    pandas.DataFrame
        As :func:`probe_files_table` over all files, in their order.
    """
    return _map_chunks(client, probe_files_table, files, (_tuples(setup), folder), chunk_size,
                       max_pending, "curve")


def map_temperature_files(client, files, setup=(), folder=".", steps=TEMPERATURE_STEPS,
                          chunk_size=16, max_pending=None):
    """The temperatures of every spectrum of every file on a Dask distributed ``Client``.

    As :func:`map_probe_files`, with :func:`temperature_files_table` run on each
    chunk; ``folder`` (the working folder with the line table and coefficients)
    must be readable by the workers at that path.
    """
    return _map_chunks(client, temperature_files_table, files,
                       (_tuples(setup), _absolute(folder), steps), chunk_size, max_pending,
                       "title")


def _map_chunks(client, table, files, args, chunk_size, max_pending, name_column):
    files = [os.fspath(f) for f in files]
    chunks = [files[i:i + chunk_size] for i in range(0, len(files), chunk_size)]
    return _map_tasks(client, table, chunks, args, max_pending,
                      lambda chunk, e: pd.DataFrame({
                          "file": chunk, name_column: [os.path.basename(f) for f in chunk],
                          "error": str(e)}))


def _map_slices(client, table, container, slice_size, args, max_pending):
    container = os.path.abspath(os.fspath(container))
    counter = Session(None)
    counter.run("open-spectrs", container)
    count = len(counter.spectra())
    del counter
    slices = [(a + 1, min(a + slice_size, count)) for a in range(0, count, slice_size)]
    return _map_tasks(client, table, [[s] for s in slices], (container, *args), max_pending,
                      lambda chunk, e: pd.DataFrame({
                          "file": [container],
                          "title": [f"{os.path.basename(container)} {chunk[0][0]}-{chunk[0][1]}"],
                          "error": [str(e)]}))


def _map_tasks(client, table, chunks, args, max_pending, error_rows):
    """``table(chunk, *args)`` for every chunk on the client, at most ``max_pending`` in
    flight, joined in the chunks' order; a lost task gives ``error_rows(chunk, error)``."""
    from dask.distributed import as_completed

    if max_pending is None:
        max_pending = max(2, 2 * sum(client.nthreads().values()))
    results = {}
    pending = as_completed()
    index_of = {}
    next_chunk = 0

    def submit(i):
        future = client.submit(table, chunks[i], *args, pure=False)
        index_of[future.key] = i
        pending.add(future)

    while next_chunk < len(chunks) and next_chunk < max_pending:
        submit(next_chunk)
        next_chunk += 1
    for future in pending:
        i = index_of.pop(future.key)
        try:
            results[i] = future.result()
        except Exception as e:  # a worker lost with its chunk: every item gets the error
            results[i] = error_rows(chunks[i], e)
        future.release()
        if next_chunk < len(chunks):
            submit(next_chunk)
            next_chunk += 1
    return _concat([results[i] for i in range(len(chunks))])
