#!/usr/bin/python3 -B
"""Prepares the DXF demo: about thirty parts of LibreCAD's library, each imported with
scripts/dxf into a sheet of the library's ISO sheets (A4 upright or A3 lying) at the largest
usual scale that fits, and a session script that composes them with the automatic layout.

    examples/dxf_library_demo.py DIR

writes DIR/parts/*.pls, DIR/empty-sheet.pls and DIR/dxf-library.vks.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "interop"))

from drawing_file import new_drawing, save_drawing  # noqa: E402
from drawing_geometry import segments_box  # noqa: E402
from dxf_import import import_document  # noqa: E402
from dxf_open import open_dxf  # noqa: E402

LIBRARY = "/usr/share/librecad/library"
# (folder, every n-th file of it, at most this many)
PICKS = [("misc", 1, 3), ("block", 4, 6), ("kinetics", 16, 10), ("plan/architect", 3, 9),
         ("algoritm", 12, 3)]
# Sheet file, paper size, and the part of it the figure may take.
SHEETS = {"A4": ("A4_1_draw.dxf", (210.0, 297.0), (0.7, 0.55)),
          "A3": ("A3_1_draw.dxf", (420.0, 297.0), (0.55, 0.6))}
# Usual scales, paper:real, largest first.
SCALES = [(10, 1), (5, 1), (2, 1), (1, 1), (1, 2), (1, 5), (1, 10), (1, 20), (1, 50), (1, 100),
          (1, 200), (1, 500), (1, 1000)]
FILES_PER_ADD = 10


def library_parts():
    parts = []
    for folder, step, most in PICKS:
        names = sorted(n for n in os.listdir(os.path.join(LIBRARY, folder)) if n.endswith(".dxf"))
        names = [n for n in names if n != "a3.dxf"]  # a sheet, not a part
        parts += [os.path.join(LIBRARY, folder, n) for n in names[::step][:most]]
    return parts


def sheet_and_scale(part):
    """The sheet and the scale (paper:real) a part is drawn at."""
    box = segments_box(import_document(open_dxf(part)).drawing["frames"][0]["segments"])
    if box is None:  # nothing that converts
        return "A4", "1:1"
    width, height = box[2] - box[0], box[3] - box[1]
    name = "A3" if width > 1.1 * height else "A4"
    _file, paper, share = SHEETS[name]
    room_w, room_h = paper[0] * share[0], paper[1] * share[1]
    for paper_units, real_units in SCALES:
        k = paper_units / real_units
        if width * k <= room_w and height * k <= room_h:
            return name, f"{paper_units}:{real_units}"
    return name, "1:%d" % SCALES[-1][1]


def main(folder):
    root = os.path.dirname(HERE)
    parts_folder = os.path.join(folder, "parts")
    os.makedirs(parts_folder, exist_ok=True)
    drawings = []
    for part in library_parts():
        sheet, scale = sheet_and_scale(part)
        stem = os.path.splitext(os.path.basename(part))[0]
        subprocess.run([os.path.join(root, "scripts", "dxf"), "import", part, "-o", parts_folder,
                        "--scale", scale, "--sheet",
                        os.path.join(LIBRARY, "sheets", SHEETS[sheet][0])],
                       check=True, stdout=subprocess.DEVNULL)
        drawings.append(f"parts/{stem}.pls")
    save_drawing(new_drawing(1.0, 1.0, (1189.0, 841.0)), os.path.join(folder, "empty-sheet.pls"))
    lines = ["# Automatic layout of LibreCAD library parts, each framed in an ISO sheet",
             "open empty-sheet.pls", "start", "end", "dialog delete-all"]
    for i in range(0, len(drawings), FILES_PER_ADD):
        lines.append("dialog add " + " ".join(drawings[i:i + FILES_PER_ADD]))
    lines += ["dialog arrange 1", "dialog dir 1", "dialog policy 0", "dialog ok", "point 0 0",
              "save dxf-library.pls", "dump dxf-library.json"]
    with open(os.path.join(folder, "dxf-library.vks"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(drawings)} library parts framed in {parts_folder}")


if __name__ == "__main__":
    main(sys.argv[1])
