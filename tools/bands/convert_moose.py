#!/usr/bin/python3
"""Converts the line databases of the Moose repository (SQLite) into the compact line lists
that kestrane reads (data/bands/*.lines).

Usage: /usr/bin/python3 tools/bands/convert_moose.py SOURCE_DIR OUT_DIR

Each output file is text: '#' comment lines, then one line per transition with the columns
  v_up v_low J_up J_low branch wavenumber A E_vib E_rot
separated by single blanks: vibrational quantum numbers, the true J of both levels, the
branch label as the database writes it, the vacuum wavenumber (cm^-1), the Einstein A
(s^-1, Hoenl-London and Franck-Condon factors folded in), the upper level's vibrational
term and rotational energy (cm^-1). Air wavelengths are not stored: the program computes them
from the vacuum wavenumber (Edlen), because the databases' own air column is wrong.
"""
import os
import sqlite3
import sys

SPECIES = [
    # file, id, name
    ("N2PlusBX.db", "N2PBX", "N2+ B2Su+ -> X2Sg+ (first negative)"),
    ("OHAX.db", "OHAX", "OH A2S+ -> X2Pi"),
    ("NHAX.db", "NHAX", "NH A3Pi -> X3S-"),
    ("NOBX.db", "NOBX", "NO B2Pi -> X2Pi"),
]


def n2plus_upper_energies(rows):
    """In some bands the J labels are J + 1 on both levels: those whose upper levels, seen
    through two lines from one lower level (R1 of label 3.5 and P1 of label 1.5), lie 6 B apart
    (N = 2 and 0) instead of 10 B (N = 3 and 1). And E_J is B J(J+1) of the label, not the
    rotational energy of the level: it is recomputed as B N(N+1) - D [N(N+1)]^2 of the true N
    (F1: N = J - 1/2, F2: N = J + 1/2), B of each v fitted to the database's E_J and D the
    B-state value of Huber & Herzberg (1979)."""
    bands = {}
    for r in rows:
        bands.setdefault((r[0], r[1]), {})[(r[4], r[2])] = r[5]
    shifted = set()
    for band, lines in bands.items():
        b = (lines[("R1", 5.5)] - lines[("P1", 3.5)] - lines[("R1", 3.5)] + lines[("P1", 1.5)]) / 8
        if lines[("R1", 3.5)] - lines[("P1", 1.5)] < 8 * b:
            shifted.add(band)
    b_of_v = {}
    for v in {r[0] for r in rows}:
        pts = [(r[2] * (r[2] + 1), r[8]) for r in rows if r[0] == v]
        b_of_v[v] = sum(x * e for x, e in pts) / sum(x * x for x, _ in pts)
    d = 6.17e-6
    out = []
    for r in rows:
        ju, jl = (r[2] - 1, r[3] - 1) if (r[0], r[1]) in shifted else (r[2], r[3])
        n = ju - 0.5 if int(r[9]) == 1 else ju + 0.5
        x = n * (n + 1)
        out.append((r[0], r[1], ju, jl) + r[4:8] + (b_of_v[r[0]] * x - d * x * x,) + r[9:])
    note = ("J labels corrected (database J - 1) in the bands " +
            ", ".join("(%d,%d)" % band for band in sorted(shifted)) +
            "; E_rot = B N(N+1) - D [N(N+1)]^2, D = 6.17e-6 cm-1, B per v: " +
            ", ".join("v=%d %.5f" % (v, b) for v, b in sorted(b_of_v.items())))
    return out, note


def convert(path, species_id, name, out_dir):
    db = sqlite3.connect(path)
    rows = db.execute(
        "select u.v, lo.v, u.J, lo.J, l.branch, l.wavenumber, l.A, u.E_v, u.E_J, u.component, "
        "lo.component "
        "from lines l join upper_states u on u.id = l.upper_state "
        "join lower_states lo on lo.id = l.lower_state").fetchall()
    notes = []
    if species_id == "N2PBX":
        rows, note = n2plus_upper_energies(rows)
        notes.append(note)
    rows.sort(key=lambda r: (r[5], r[0], r[1], r[4], r[2]))
    out = os.path.join(out_dir, species_id + ".lines")
    with open(out, "w", newline="\n") as f:
        f.write("# kestrane band lines 1\n")
        f.write("# species %s\n" % species_id)
        f.write("# name %s\n" % name)
        f.write("# source AntoineTUE/Moose d53f5c14, %s (MIT licence, see LICENSE)\n" %
                os.path.basename(path))
        for n in notes:
            f.write("# note %s\n" % n)
        f.write("# v_up v_low J_up J_low branch wavenumber_cm-1 A_s-1 E_vib_cm-1 E_rot_cm-1\n")
        for r in rows:
            f.write("%d %d %g %g %s %.4f %.5g %.3f %.4f\n" %
                    (r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]))
    return out, len(rows)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for file, species_id, name in SPECIES:
        out, count = convert(os.path.join(src, file), species_id, name, out_dir)
        print("%s: %d lines" % (out, count))


if __name__ == "__main__":
    main()
