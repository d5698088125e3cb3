"""A sheet composed by the plug-in from imported LibreCAD parts, exported to DXF: ezdxf's audit
finds no error, and LibreCAD prints it with ink where every drawing landed and none between the
bands of the layout."""

import os
import re
import shutil
import subprocess
import sys

import ezdxf

from conftest import SOURCE_DIR, run_dxf
from drawing_file import new_drawing, read_drawing, save_drawing
from drawing_geometry import on_paper, segments_box

sys.path.insert(0, os.path.join(SOURCE_DIR, "examples"))
from dxf_library_demo import LIBRARY, SHEETS, sheet_and_scale  # noqa: E402

PARTS = ["misc/tux.dxf", "kinetics/kin1.dxf", "plan/architect/Bed-double-E.dxf",
         "plan/architect/Kitchen-sink-E.dxf"]
DPI = 100


def compose(root):
    """Imports the parts into their sheets and lets the plug-in lay them out; returns the dump."""
    bin_dir = os.environ["TILOMER_BIN_DIR"]
    host = root / "host" / "bin"
    host.mkdir(parents=True)
    for name in ("vekhost.exe", "VekLib.dll", "Tilomer.dll"):
        shutil.copy(os.path.join(bin_dir, name), host)
    (root / "parts").mkdir()
    names = []
    for part in PARTS:
        sheet, scale = sheet_and_scale(os.path.join(LIBRARY, part))
        result = run_dxf("import", os.path.join(LIBRARY, part), "-o", str(root / "parts"),
                         "--scale", scale, "--sheet",
                         os.path.join(LIBRARY, "sheets", SHEETS[sheet][0]))
        assert result.returncode == 0, result.stderr
        names.append("parts/" + os.path.splitext(os.path.basename(part))[0] + ".pls")
    save_drawing(new_drawing(1.0, 1.0, (1189.0, 841.0)), root / "empty.pls")
    (root / "compose.vks").write_text("\n".join([
        "open empty.pls", "start", "end", "dialog delete-all", "dialog add " + " ".join(names),
        "dialog arrange 1", "dialog dir 1", "dialog policy 0", "dialog ok", "point 0 0",
        "dump composed.json", ""]), encoding="utf-8")
    env = dict(os.environ, WINEPREFIX=os.path.join(os.path.dirname(bin_dir), "wineprefix"))
    run = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "wine-run"), str(host / "vekhost.exe"),
                          str(root / "compose.vks"), "--log", str(root / "transcript.txt")],
                         capture_output=True, text=True, env=env, timeout=300)
    assert run.returncode == 0, run.stderr
    return read_drawing(root / "composed.json")


def boxes_by_drawing(drawing, frame):
    """The paper box of each source drawing's segments in a frame, by the drawing's name."""
    k = drawing["scale"] if frame == 1 else drawing["frameScale"]
    content = next(f for f in drawing["frames"] if f["frame"] == frame)
    by_name = {}
    for segment in content["segments"]:
        name = re.split(r"[\\/]", segment.get("source") or "")[-1]
        by_name.setdefault(name, []).append(segment)
    return {name: on_paper(segments_box(segs), content.get("origin", [0, 0]), k)
            for name, segs in by_name.items() if name}


def read_pgm(path):
    data = open(path, "rb").read()
    magic, width, height, _maxval, pixels = data.split(maxsplit=4)
    assert magic == b"P5"
    return int(width), int(height), pixels


def test_composed_sheet_passes_audit_and_prints_with_librecad(tmp_path):
    composed = compose(tmp_path)
    figures = boxes_by_drawing(composed, 1)
    sheets = boxes_by_drawing(composed, 2)
    assert sorted(sheets) == sorted(os.path.basename(p).replace(".dxf", ".pls") for p in PARTS)

    result = run_dxf("export", str(tmp_path / "composed.json"), str(tmp_path / "sheet.dxf"))
    assert result.returncode == 0, result.stderr
    doc = ezdxf.readfile(tmp_path / "sheet.dxf")
    assert doc.dxfversion >= "AC1024"
    auditor = doc.audit()
    assert not auditor.has_errors, [str(e.message) for e in auditor.errors]
    assert {f"{name[:-4]} {frame}" for name in sheets for frame in ("figure", "title")} <= \
        {layer.dxf.name for layer in doc.layers}

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["librecad", "dxf2pdf", "-a", "sheet.dxf"], cwd=tmp_path, env=env,
                   capture_output=True, timeout=120)
    assert (tmp_path / "sheet.pdf").is_file(), "LibreCAD printed nothing"
    subprocess.run(["pdftoppm", "-gray", "-r", str(DPI), "-singlefile", "sheet.pdf", "page"],
                   cwd=tmp_path, check=True)
    width, height, pixels = read_pgm(tmp_path / "page.pgm")

    def ink(x0, y0, x1, y1):
        """Pixels with ink (the sheets are grey, the figures black) in the pixel rectangle."""
        return sum(1 for y in range(max(0, y0), min(height, y1))
                   for v in pixels[y * width + max(0, x0): y * width + min(width, x1)] if v < 200)

    dark = [i for i, v in enumerate(pixels) if v < 200]
    assert dark, "the printed page is blank"
    rows = [i // width for i in dark]
    columns = [i % width for i in dark]
    # The sheets' outer borders are the drawing's extents: they map the sheet onto the page.
    xmin = min(b[0] for b in sheets.values())
    ymin = min(b[1] for b in sheets.values())
    xmax = max(b[2] for b in sheets.values())
    ymax = max(b[3] for b in sheets.values())
    sx = (max(columns) - min(columns)) / (xmax - xmin)
    sy = (max(rows) - min(rows)) / (ymax - ymin)
    assert abs(sx - sy) <= 0.02 * sx, "the print is distorted or cut"

    def pixel_box(box, inset=0.0):
        x0, y0, x1, y1 = box
        return (int(min(columns) + (x0 - xmin + inset) * sx), int(min(rows) + (ymax - y1 + inset) * sy),
                int(min(columns) + (x1 - xmin - inset) * sx), int(min(rows) + (ymax - y0 - inset) * sy))

    for name, box in figures.items():
        assert ink(*pixel_box(box)) > 0, f"no ink where {name}'s figure is"
    # Between the band of A4 sheets and the band of A3 sheets below it there is nothing.
    a4_bottom = min(b[1] for b in sheets.values() if b[2] - b[0] < 300)
    a3_top = max(b[3] for b in sheets.values() if b[2] - b[0] > 300)
    assert a4_bottom - a3_top > 100
    gap = pixel_box((xmin, a3_top, xmax, a4_bottom), inset=5.0)
    assert ink(gap[0], gap[1], gap[2], gap[3]) == 0
