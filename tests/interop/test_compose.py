"""scripts/compose end to end: DXF files of LibreCAD's library and of other programs, drawing
files of the host and a broken file, composed by the plug-in in the host stand-in; what is on
disk afterwards (the composed DXF read back, the CSV, the picture) and the exit code."""

import csv
import hashlib
import os
import shutil
import subprocess

import ezdxf
import pytest
from ezdxf import bbox

from conftest import SOURCE_DIR
from other_writers import write_corpus

COMPOSE = os.path.join(SOURCE_DIR, "scripts", "compose")
LIBRARY = "/usr/share/librecad/library"
PARTS = ["misc/tux.dxf", "kinetics/kin1.dxf", "misc/screw.dxf", "plan/architect/Bed-double-E.dxf"]
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "drawings", "bracket-a4.pls")
TABLE_LAYER = "drawing list title"


def compose(*args, cwd=None):
    return subprocess.run([COMPOSE, *map(str, args)], capture_output=True, text=True, cwd=cwd,
                          timeout=600)


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def box_of(row):
    return tuple(float(row[k]) for k in ("left_mm", "bottom_mm", "right_mm", "top_mm"))


def layer_boxes(doc):
    """The extents of each layer's geometry on the sheet: {layer: (x0, y0, x1, y1)}. Texts are
    left out: their extents are the reader's estimate of the font."""
    by_layer = {}
    for entity in doc.modelspace().query("LINE LWPOLYLINE CIRCLE ARC POINT"):
        by_layer.setdefault(entity.dxf.layer, []).append(entity)
    result = {}
    for layer, entities in by_layer.items():
        found = bbox.extents(entities, fast=True)
        result[layer] = (found.extmin.x, found.extmin.y, found.extmax.x, found.extmax.y)
    return result


def texts_of(doc, layer):
    """The texts on a layer, one-line TEXT and MTEXT alike."""
    return [e.plain_text() for e in doc.modelspace().query("TEXT MTEXT") if e.dxf.layer == layer]


def inside(inner, outer, tolerance=0.01):
    return (inner[0] >= outer[0] - tolerance and inner[1] >= outer[1] - tolerance and
            inner[2] <= outer[2] + tolerance and inner[3] <= outer[3] + tolerance)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def digest(folder):
    """Every file below folder with its content's hash."""
    result = {}
    for base, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                result[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return result


def sheet_with_paper_space(path):
    """A DXF with a sheet of its own in paper space: a 297 x 210 border and a viewport showing
    the model's 400 x 200 plate at 1:2."""
    doc = ezdxf.new("R2010", units=4)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (400, 0), (400, 200), (0, 200)], close=True)
    msp.add_circle((200, 100), 50)
    layout = doc.layouts.get("Layout1")
    layout.add_lwpolyline([(10, 10), (287, 10), (287, 200), (10, 200)], close=True)
    layout.add_text("PLATE", dxfattribs={"insert": (200, 20), "height": 5})
    layout.add_viewport(center=(148.5, 105), size=(220, 110), view_center_point=(200, 100),
                        view_height=220)
    doc.saveas(path)


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """Library parts at the top, other programs' drawings and the host's example in a folder
    below, and a file cut short."""
    root = tmp_path_factory.mktemp("drawings")
    for part in PARTS:
        shutil.copy(os.path.join(LIBRARY, part), root)
    others = root / "others"
    others.mkdir()
    # Only the drawings: the writers leave their sources and caches beside them.
    written = tmp_path_factory.mktemp("written")
    for item in write_corpus(written):
        if item.units is None:
            shutil.copy(item.path, others)
    sheet_with_paper_space(others / "plate-sheet.dxf")
    shutil.copy(EXAMPLE, others)
    whole = open(os.path.join(LIBRARY, "misc", "tux.dxf"), "rb").read()
    (root / "cut-short.dxf").write_bytes(whole[:len(whole) // 2])
    return root


@pytest.fixture(scope="module")
def composed(folder, tmp_path_factory):
    out = tmp_path_factory.mktemp("out")
    before = digest(folder)
    run = compose(folder, "-o", out / "sheet.dxf")
    return folder, out, run, before


def expected_order(folder):
    """The inputs as the command takes a folder: sorted by name without regard to case,
    folders' files where the folder's name sorts."""
    names = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        names += [os.path.relpath(os.path.join(base, f), folder) for f in files
                  if f.endswith((".dxf", ".pls"))]
    return sorted(names, key=lambda p: [part.lower() for part in p.split(os.sep)])


def test_folder_composed_into_one_framed_sheet(composed):
    folder, out, run, before = composed
    assert run.returncode == 1, run.stderr
    assert "cut-short.dxf: truncated DXF file (no end-of-file marker); left out" in run.stderr
    assert digest(folder) == before, "an input file was changed or a file was added"
    assert sorted(os.listdir(out)) == ["sheet.csv", "sheet.dxf", "sheet.pdf", "sheet.png"]
    assert (out / "sheet.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    rows = read_csv(out / "sheet.csv")
    assert [os.path.relpath(r["source"], folder) for r in rows] == expected_order(folder)
    assert f"{len(rows) - 1} of {len(rows)} drawings composed into 1 sheet" in run.stdout
    broken = next(r for r in rows if r["name"] == "cut-short")
    assert broken["note"] == "truncated DXF file (no end-of-file marker)"
    assert broken["left_mm"] == "" and broken["sheet"] == ""
    placed = [r for r in rows if r is not broken]
    assert all(r["note"] == "" and r["sheet"] == "sheet.dxf" for r in placed), placed

    doc = ezdxf.readfile(out / "sheet.dxf")
    boxes = layer_boxes(doc)
    names = {r["name"] for r in placed}
    drawn = {layer.rsplit(" ", 1)[0] for layer in boxes if layer != TABLE_LAYER}
    assert drawn == names
    for row in placed:
        sheet = box_of(row)
        title = boxes[row["name"] + " title"]
        # Each drawing's figure lies in its own sheet, where the CSV says the sheet is.
        assert inside(title, sheet) and inside(sheet, title, 1.0), (row["name"], title, sheet)
        if row["name"] + " figure" in boxes:
            assert inside(boxes[row["name"] + " figure"], title, 1.0), row["name"]
        for other in placed:
            if other is not row:
                assert not overlap(sheet, box_of(other)), (row["name"], other["name"])
    # The drawing list in the sheet's corner, below the layout, a row per input.
    table_texts = texts_of(doc, TABLE_LAYER)
    for row in rows:
        assert row["name"][:40] in " ".join(table_texts)
    assert boxes[TABLE_LAYER][3] < min(box_of(r)[1] for r in placed)


def test_iso_sheets_and_own_sheets(composed):
    """DXF without a paper-space sheet get the smallest ISO sheet they fill half of at a usual
    scale; a DXF with one, and the host's drawing, keep theirs."""
    _folder, out, _run, _before = composed
    rows = {r["name"]: r for r in read_csv(out / "sheet.csv")}
    width = {name: box_of(r)[2] - box_of(r)[0] for name, r in rows.items() if r["left_mm"]}
    height = {name: box_of(r)[3] - box_of(r)[1] for name, r in rows.items() if r["left_mm"]}
    expected = {"tux": ("A4 upright", "5:1"), "Bed-double-E": ("A4 upright", "1:20"),
                "plate-sheet": ("A4 lying", "1:2"), "bracket-a4": ("A4 upright", "1:1")}
    for name, (paper, scale) in expected.items():
        assert (rows[name]["paper"], rows[name]["scale"]) == (paper, scale), rows[name]
    assert (round(width["tux"], 6), round(height["tux"], 6)) == (210.0, 297.0)
    assert (round(width["Bed-double-E"], 6), round(height["Bed-double-E"], 6)) == (210.0, 297.0)
    doc = ezdxf.readfile(out / "sheet.dxf")
    title_texts = set(texts_of(doc, "tux title"))
    assert {"tux", "5:1", "A4"} <= title_texts


def test_other_writers_convert(composed):
    _folder, out, _run, _before = composed
    rows = read_csv(out / "sheet.csv")
    others = [r for r in rows if os.sep + "others" + os.sep in r["source"]]
    assert len(others) >= 4
    for row in others:
        assert int(row["converted"]) > 0, row


@pytest.mark.parametrize("layout, policy, frame", [
    ("vertical", 1, "iso"),
    ("row", 0, "none"),
    ("row", 2, "iso"),
    ("horizontal", 2, "sheet"),
    ("vertical", 2, "none"),
])
def test_layouts_and_policies(tmp_path, layout, policy, frame):
    """Three drawings placed by each layout and policy: where each landed on the sheet."""
    inputs = tmp_path / "in"
    inputs.mkdir()
    for part in ("misc/tux.dxf", "kinetics/kin1.dxf", "misc/screw.dxf"):
        shutil.copy(os.path.join(LIBRARY, part), inputs)
    frame_arg = os.path.join(LIBRARY, "sheets", "A4_1_draw.dxf") if frame == "sheet" else frame
    run = compose(inputs, "-o", tmp_path / "out.dxf", "--layout", layout, "--policy", policy,
                  "--frame", frame_arg)
    assert run.returncode == 0, run.stderr
    rows = read_csv(tmp_path / "out.csv")
    assert [r["name"] for r in rows] == ["kin1", "screw", "tux"]
    boxes = [box_of(r) for r in rows]
    for a, b in zip(boxes, boxes[1:]):
        assert not overlap(a, b)
    if policy == 2 and layout != "row":
        # A continuous line from the start point, the spacing 20 between drawings.
        if layout == "horizontal":
            assert all(abs(b[1]) < 1e-6 for b in boxes)
            assert abs(boxes[0][0] - 20) < 1e-6
            assert all(abs(b[0] - a[2] - 20) < 1e-6 for a, b in zip(boxes, boxes[1:]))
        else:
            assert all(abs(b[0]) < 1e-6 for b in boxes)
            assert abs(boxes[0][3] + 20) < 1e-6
            assert all(abs(a[1] - b[3] - 20) < 1e-6 for a, b in zip(boxes, boxes[1:]))
    elif layout == "row":
        # Side by side, bottoms on one line, 20 apart.
        assert all(abs(b[1] - boxes[0][1]) < 1e-6 for b in boxes)
        assert all(abs(b[0] - a[2] - 20) < 1e-6 for a, b in zip(boxes, boxes[1:]))
    else:
        # The plug-in's column of A4 upright sheets: 297 high, 150 apart.
        assert all((round(b[0], 6), round(b[2], 6)) == (0.0, 210.0) for b in boxes)
        assert [round(b[3], 6) for b in boxes] == [0.0, -447.0, -894.0]
    doc = ezdxf.readfile(tmp_path / "out.dxf")
    assert {r["name"] + " figure" for r in rows} <= {layer.dxf.name for layer in doc.layers}


def test_a_thousand_drawings_make_two_sheets(tmp_path):
    inputs = tmp_path / "in"
    inputs.mkdir()
    for i in range(1000):
        doc = ezdxf.new("R2010", units=4)
        doc.modelspace().add_circle((0, 0), 5 + i % 7)
        doc.saveas(inputs / f"p{i:04d}.dxf")
    run = compose(inputs, "-o", tmp_path / "big.dxf", "--frame", "none")
    assert run.returncode == 0, run.stderr
    assert sorted(os.listdir(tmp_path)) == ["big-1.csv", "big-1.dxf", "big-1.pdf", "big-1.png",
                                            "big-2.csv", "big-2.dxf", "big-2.pdf", "big-2.png",
                                            "in"]
    first, second = read_csv(tmp_path / "big-1.csv"), read_csv(tmp_path / "big-2.csv")
    assert [r["name"] for r in first + second] == [f"p{i:04d}" for i in range(1000)]
    assert {r["sheet"] for r in first} == {"big-1.dxf"} and second[0]["sheet"] == "big-2.dxf"
    layers = {layer.dxf.name for layer in ezdxf.readfile(tmp_path / "big-2.dxf").layers}
    assert "p0999 figure" in layers and "p0998 figure" not in layers


def test_drawing_the_host_refuses_is_left_out(tmp_path):
    """A drawing file that reads as JSON but that the host will not open (a segment of type 7)."""
    inputs = tmp_path / "in"
    inputs.mkdir()
    shutil.copy(EXAMPLE, inputs / "a-good.pls")
    text = open(EXAMPLE, encoding="utf-8").read().replace('"type":0', '"type":7', 1) \
        .replace('"type": 0', '"type": 7', 1)
    (inputs / "b-bad.pls").write_text(text, encoding="utf-8")
    run = compose(inputs, "-o", tmp_path / "out.dxf")
    assert run.returncode == 1, run.stderr
    assert "b-bad.pls: not a drawing file of the host: frame 1, segment 1" in run.stderr
    rows = read_csv(tmp_path / "out.csv")
    assert rows[0]["note"] == "" and rows[0]["left_mm"] != ""
    assert rows[1]["note"].startswith("not a drawing file of the host") and rows[1]["left_mm"] == ""


def test_drawings_the_plug_in_did_not_place_or_the_host_cannot_open_are_left_out(
        tmp_path, monkeypatch, capsys):
    """What compose makes of the host's answers, with the session standing in: the host refuses
    to open the second drawing, so the session runs again without it; then the plug-in places
    only the first of the other two. Both are counted and noted as left out. (Every drawing
    file the bridge's reader takes, the host opens, so only a stand-in shows these answers.)"""
    import argparse

    import compose_cli
    from compose_session import BadDrawing
    from drawing_file import read_drawing, save_drawing

    inputs = tmp_path / "in"
    inputs.mkdir()
    for name in ("a-good", "b-refused", "c-unplaced"):
        shutil.copy(EXAMPLE, inputs / f"{name}.pls")
    sessions = []

    def session(work, sheets, layout, policy, opened=(), progress=None, drawn=None,
                early=None):
        sessions.append([os.path.basename(path) for path in sheets[0]])
        if len(sessions) == 1:
            raise BadDrawing(1, "line 2 (open drawings/b-refused.pls): cannot open it")
        dump = read_drawing(EXAMPLE)
        for frame in dump["frames"]:
            for segment in frame["segments"]:
                segment["source"] = sheets[0][0]
        path = os.path.join(work, "sheet-1.json")
        save_drawing(dump, path)
        return [path]

    monkeypatch.setattr(compose_cli, "run_session", session)
    args = argparse.Namespace(inputs=[str(inputs)], output=str(tmp_path / "out.dxf"),
                              layout="horizontal", policy=0, frame="iso", units=None,
                              force_units=None, scale=None, paper=None, keep=False, no_pdf=True)
    assert compose_cli.run(args) == 1
    assert sessions == [["a-good.pls", "b-refused.pls", "c-unplaced.pls"],
                        ["a-good.pls", "c-unplaced.pls"]]
    assert "1 of 3 drawings composed into 1 sheet" in capsys.readouterr().out
    good, refused, unplaced = read_csv(tmp_path / "out.csv")
    assert good["name"] == "a-good" and good["note"] == "" and good["left_mm"] != ""
    assert refused["note"].startswith("the host cannot open it") and refused["left_mm"] == ""
    assert unplaced["note"] == "not placed by the plug-in" and unplaced["left_mm"] == ""


def test_sheet_written_into_the_input_folder_is_not_composed_again(tmp_path):
    inputs = tmp_path / "in"
    inputs.mkdir()
    for part in ("misc/tux.dxf", "misc/screw.dxf"):
        shutil.copy(os.path.join(LIBRARY, part), inputs)
    for _run in range(2):
        run = compose(inputs, "-o", inputs / "sheet.dxf")
        assert run.returncode == 0, run.stderr
        assert [r["name"] for r in read_csv(inputs / "sheet.csv")] == ["screw", "tux"]


@pytest.mark.parametrize("setup, message", [
    ("nothing-composable", "nothing could be composed"),
    ("no-output-folder", "its folder does not exist"),
    ("missing-input", "no such file or folder"),
])
def test_nothing_composed_writes_nothing(tmp_path, setup, message):
    inputs = tmp_path / "in"
    inputs.mkdir()
    (inputs / "empty.dxf").write_bytes(b"")
    (inputs / "text.dxf").write_text("not a drawing\n")
    out = tmp_path / "out"
    out.mkdir()
    target = out / "sheet.dxf"
    args = [inputs]
    if setup == "no-output-folder":
        target = tmp_path / "nowhere" / "sheet.dxf"
    elif setup == "missing-input":
        args = [tmp_path / "absent.dxf"]
    run = compose(*args, "-o", target)
    assert run.returncode == 2
    assert message in run.stderr
    assert os.listdir(out) == []


def test_csv_cells_a_spreadsheet_would_run_are_texts(tmp_path):
    """Names that start a formula are written behind an apostrophe in the CSV, and as they are in
    the sheet's table."""
    inputs = tmp_path / "in"
    inputs.mkdir()
    shutil.copy(os.path.join(LIBRARY, "misc", "screw.dxf"), inputs / "=1+2.dxf")
    shutil.copy(os.path.join(LIBRARY, "misc", "tux.dxf"), inputs / "-2+3.dxf")
    (inputs / "@SUM(A1).dxf").write_bytes(b"")
    run = compose(inputs, "-o", tmp_path / "out.dxf")
    assert run.returncode == 1, run.stderr
    rows = read_csv(tmp_path / "out.csv")
    assert [r["name"] for r in rows] == ["'-2+3", "'=1+2", "'@SUM(A1)"]
    assert rows[0]["left_mm"] != "" and rows[2]["note"] == "empty file"
    table = texts_of(ezdxf.readfile(tmp_path / "out.dxf"), TABLE_LAYER)
    assert {"-2+3", "=1+2", "@SUM(A1)"} <= set(table)
