"""The host's line styles that are drawn dashed, from the one table the window and the host's
SVG picture are built with (emulator/model/line_styles.csv): the DXF export and the plot read it
here."""

import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "emulator", "model",
                     "line_styles.csv")


def dashed_styles():
    """{style: (DXF linetype name, its description, [dash, gap, ...] in paper mm)}."""
    with open(TABLE, encoding="utf-8") as f:
        rows = [line.strip().split(",") for line in f if line[:1].isdigit()]
    return {int(r[0]): (r[1], r[2], [float(v) for v in r[3:]]) for r in rows}
