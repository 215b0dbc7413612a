#!/usr/bin/env python3
"""Writes the setup program's gain-table files.

    tools/generate_gain_tables.py [output folder]

The default output folder is setup/resources/ of this tree. Each file is a gain table of 64
rows of 128 cells in the program's text format: 64 lines, each the row's 128 decimal values
joined by "," and ended by a line feed.

    Demo.csv         base table of newer models mounted on the ceiling
    agjgain-15.csv   base table of newer models in any other mounting
    Demo-12.csv      base table of older models
    agjgain-12.csv   adjustment table of older models (added to the base, scaled by 1.15)
    result-15.csv    the table last uploaded to a newer model
    result-12.csv    the table last uploaded to an older model

A gain of 32 leaves a pixel as it is; the base tables raise it towards the corners of the
image, where the lens gives less light. Newer models' cells are 8 x 8 sensor pixels and cover
the whole table; older models' cells are 10 x 8 pixels, and their 480 sensor rows end at row
59 (rows 60 to 63 carry no gain). The adjustment table starts at 0. The result tables start
as what an upload of the shipped base tables computes. Re-run this script after changing it
and commit its output together with it; a test compares the two.
"""
import os
import sys

ROWS = 64
COLUMNS = 128
UNITY = 32


def radial(row, column, rows, columns, rise):
    """UNITY at the centre, rising by `rise` x UNITY at the corners (quadratic in distance)."""
    dy = (row + 0.5 - rows / 2) / (rows / 2)
    dx = (column + 0.5 - columns / 2) / (columns / 2)
    distance2 = (dx * dx + dy * dy) / 2
    return int(round(UNITY * (1 + rise * distance2)))


def newer_ceiling():
    return [[radial(r, c, ROWS, COLUMNS, 0.5) for c in range(COLUMNS)] for r in range(ROWS)]


def newer_other():
    # Front mounting: the projector sits below the image, so the upper rows get a little more.
    return [[radial(r, c, ROWS, COLUMNS, 0.5) + round(6 * (ROWS - 1 - r) / (ROWS - 1)) for c in range(COLUMNS)]
            for r in range(ROWS)]


OLDER_ROWS = 60


def older_base():
    return [[radial(r, c, OLDER_ROWS, COLUMNS, 0.6) if r < OLDER_ROWS else 0 for c in range(COLUMNS)]
            for r in range(ROWS)]


def zeros():
    return [[0] * COLUMNS for _ in range(ROWS)]


def older_result(base, adjustment):
    """The older models' plain combination: 0 where the base is not above 0, else
    trunc(1.15 A + D) held to 15..230."""
    def cell(d, a):
        if d <= 0:
            return 0
        return min(int(max(a * 1.15 + d, 15)), 230)
    return [[cell(d, a) for d, a in zip(rd, ra)] for rd, ra in zip(base, adjustment)]


def newer_result(base):
    return [[min(max(v, 0), 240) for v in row] for row in base]


def text(table):
    assert len(table) == ROWS and all(len(row) == COLUMNS for row in table)
    return "".join(",".join(str(v) for v in row) + "\n" for row in table)


def tables():
    ceiling = newer_ceiling()
    older = older_base()
    adjustment = zeros()
    return {
        "Demo.csv": ceiling,
        "agjgain-15.csv": newer_other(),
        "Demo-12.csv": older,
        "agjgain-12.csv": adjustment,
        "result-15.csv": newer_result(ceiling),
        "result-12.csv": older_result(older, adjustment),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "setup", "resources")
    os.makedirs(out, exist_ok=True)
    for name, table in tables().items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text(table))


if __name__ == "__main__":
    main()
