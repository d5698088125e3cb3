"""The composed sheet as a drafter reads it: dimension texts as their source shows them, units
given for the files that state none or forced on every file, no two drawings on top of each
other under any layout, policy, frame and scale, drawings with nothing to draw and earlier
sheets left out, and the README's example."""

import os
import shutil
import subprocess

import ezdxf
import pytest
from ezdxf.lldxf.encoding import decode_dxf_unicode

from conftest import SOURCE_DIR
from png_gray import read_png_gray
from test_compose import LIBRARY, box_of, compose, layer_boxes, overlap, read_csv

# (style, text written over the measurement, measured length, what the sheet must show). The
# styles: ONE precision 1, TWICE length factor 2, WHOLE precision 0, FINE precision 3.
STYLES = {"ONE": {"dimdec": 1}, "TWICE": {"dimlfac": 2.0, "dimdec": 1},
          "WHOLE": {"dimdec": 0}, "FINE": {"dimdec": 3}}
DIMENSIONS = [
    ("ONE", "<> H7", 100, "100.0 H7"),
    ("ONE", "%%c50", 50, "\u00f850"),
    ("ONE", "approx. 100", 100, "approx. 100"),
    ("ONE", "%%p0.1 <>", 40, "\u00b10.1 40.0"),
    ("ONE", "45%%d", 30, "45\u00b0"),
    ("ONE", "", 60, "60.0"),
    ("TWICE", "", 100, "200.0"),
    ("TWICE", "<> max.", 25, "50.0 max."),
    ("WHOLE", "<>", 100, "100"),
    ("FINE", "", 100, "100.000"),
]


def dimensioned(path):
    doc = ezdxf.new("R2010", units=4)
    for name, attribs in STYLES.items():
        doc.dimstyles.new(name, dxfattribs=dict(attribs, dimdsep=ord(".")))
    msp = doc.modelspace()
    for i, (style, text, length, _shown) in enumerate(DIMENSIONS):
        y = -30.0 * i
        msp.add_line((0, y), (length, y))
        msp.add_linear_dim(base=(0, y + 10), p1=(0, y), p2=(length, y), text=text,
                           dimstyle=style).render()
    doc.saveas(path)


@pytest.mark.parametrize("policy", [0, 2])
def test_dimension_texts_read_back_as_the_source_shows_them(tmp_path, policy):
    dimensioned(tmp_path / "dims.dxf")
    run = compose(tmp_path / "dims.dxf", "-o", tmp_path / "sheet.dxf", "--policy", policy)
    assert run.returncode == 0, run.stderr
    doc = ezdxf.readfile(tmp_path / "sheet.dxf")
    dimensions = doc.modelspace().query("DIMENSION")
    # The dimension's own text and what its block draws, in the order they were drawn.
    shown = [decode_dxf_unicode(d.dxf.text) for d in dimensions]
    drawn = [[decode_dxf_unicode(e.plain_text()) for e in doc.blocks[d.dxf.geometry]
              if e.dxftype() in ("TEXT", "MTEXT")] for d in dimensions]
    expected = [row[3] for row in DIMENSIONS]
    # A dimension the host shows as it is ("60.0") stays live: its text is the measurement.
    assert [s if s != "<>" else "60.0" for s in shown] == expected
    assert drawn == [[text] for text in expected]


def line_file(path, length, insunits):
    """A line of length drawing units, the file stating insunits (None: nothing)."""
    doc = ezdxf.new("R2010")
    if insunits is None:
        del doc.header["$INSUNITS"]
    else:
        doc.header["$INSUNITS"] = insunits
    doc.modelspace().add_line((0, 0), (length, 0))
    doc.saveas(path)


@pytest.mark.parametrize("option, widths", [
    # A plan stating metres, a part stating nothing, a part stating inches.
    ([], {"plan": 12000.0, "bare": 40.0, "inch": 50.8}),
    (["--units", "in"], {"plan": 12000.0, "bare": 1016.0, "inch": 50.8}),
    (["--units", "unitless"], {"plan": 12000.0, "bare": 40.0, "inch": 50.8}),
    (["--force-units", "cm"], {"plan": 120.0, "bare": 400.0, "inch": 20.0}),
])
def test_mixed_units_folder(tmp_path, option, widths):
    inputs = tmp_path / "in"
    inputs.mkdir()
    line_file(inputs / "plan.dxf", 12, 6)
    line_file(inputs / "bare.dxf", 40, None)
    line_file(inputs / "inch.dxf", 2, 1)
    run = compose(inputs, "-o", tmp_path / "sheet.dxf", "--frame", "none", *option)
    assert run.returncode == 0, run.stderr
    boxes = layer_boxes(ezdxf.readfile(tmp_path / "sheet.dxf"))
    found = {name: boxes[name + " figure"][2] - boxes[name + " figure"][0] for name in widths}
    assert found == pytest.approx(widths, rel=1e-9)
    assert [row["name"] for row in read_csv(tmp_path / "sheet.csv")] == ["bare", "inch", "plan"]


def outline_file(path, width, height, insunits=4):
    """A rectangle of width x height drawing units with a circle in it."""
    doc = ezdxf.new("R2010", units=insunits)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (width, 0), (width, height), (0, height)], close=True)
    msp.add_circle((width / 2, height / 2), min(width, height) / 4)
    doc.saveas(path)


@pytest.fixture(scope="module")
def mixed_sizes(tmp_path_factory):
    """A part, a plate, a 12 x 8 m plan and a 30 m long wall: the last two fit no sheet at 1:10,
    the wall none at any scale at which it fills half of A4."""
    folder = tmp_path_factory.mktemp("sizes")
    for name, size in (("a-part", (100, 20)), ("b-plate", (300, 300)), ("c-plan", (12000, 8000)),
                       ("d-wall", (30000, 500))):
        outline_file(folder / f"{name}.dxf", *size)
    return folder


def overlapping(rows):
    boxes = [(row["name"], box_of(row)) for row in rows if row["left_mm"]]
    return [(a, b) for i, (a, box) in enumerate(boxes) for b, other in boxes[i + 1:]
            if overlap(box, other)]


@pytest.mark.parametrize("layout", ["horizontal", "vertical", "row"])
@pytest.mark.parametrize("policy", [0, 1, 2])
@pytest.mark.parametrize("frame, scale", [("iso", None), ("iso", "1:10"), ("none", "1:10"),
                                          ("sheet", None)])
def test_no_two_drawings_overlap(mixed_sizes, tmp_path, layout, policy, frame, scale):
    frame_arg = os.path.join(LIBRARY, "sheets", "A4_1_draw.dxf") if frame == "sheet" else frame
    run = compose(mixed_sizes, "-o", tmp_path / "sheet.dxf", "--layout", layout, "--policy",
                  policy, "--frame", frame_arg, *(["--scale", scale] if scale else []))
    assert run.returncode in (0, 1), run.stderr
    rows = read_csv(tmp_path / "sheet.csv")
    assert all(row["left_mm"] for row in rows), rows
    assert overlapping(rows) == []
    # The scale column is the figure's on the composed sheet: 1:1 under policies 1 and 2.
    if policy:
        assert {row["scale"] for row in rows} == {"1:1"}
    # Policy 1 keeps a figure at its real size: where that is beyond its title block, the user
    # is told once, on the standard error and in the list.
    beyond = [row["name"] for row in rows if "beyond its title block" in row["note"]]
    told = [line for line in run.stderr.splitlines() if "beyond its title block" in line]
    assert len(told) == len(beyond) and all(any(n in line for line in told) for n in beyond)
    if policy == 1 and frame == "iso" and scale:
        assert beyond == ["b-plate"]  # the part fits inside its sheet even at 1:1
    elif policy != 1 or frame != "sheet":
        assert beyond == []


def test_drawings_with_nothing_to_draw_and_an_earlier_sheet_are_left_out(tmp_path):
    inputs = tmp_path / "in"
    inputs.mkdir()
    outline_file(inputs / "a-part.dxf", 100, 20)
    ezdxf.new("R2010", units=4).saveas(inputs / "blank.dxf")
    faces = ezdxf.new("R2010", units=4)
    faces.modelspace().add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 5), (0, 10, 5)])
    faces.saveas(inputs / "faces.dxf")
    shutil.copy(os.path.join(LIBRARY, "templates", "empty.dxf"), inputs / "template.dxf")
    shutil.copy(os.path.join(LIBRARY, "misc", "a3.dxf"), inputs / "title-a3.dxf")
    first = compose(inputs / "a-part.dxf", "-o", tmp_path / "first.dxf")
    assert first.returncode == 0, first.stderr
    # The sheet of that run, under another name, among the drawings.
    shutil.copy(tmp_path / "first.dxf", inputs / "earlier.dxf")
    run = compose(inputs, "-o", tmp_path / "sheet.dxf")
    assert run.returncode == 1, run.stderr
    notes = {row["name"]: row["note"] for row in read_csv(tmp_path / "sheet.csv")}
    left_out = {"blank": "nothing to draw", "faces": "nothing to draw",
                "template": "nothing to draw", "earlier": "a sheet composed by an earlier run"}
    assert notes == dict(left_out, **{"a-part": "",
                                      "title-a3": "an A3 sheet of its own: not framed again"})
    for name, reason in left_out.items():
        assert f"{name}.dxf: {reason}; left out" in run.stderr
    rows = {row["name"]: row for row in read_csv(tmp_path / "sheet.csv")}
    assert rows["title-a3"]["scale"] == "1:1"
    assert (box_of(rows["title-a3"])[2] - box_of(rows["title-a3"])[0]) == pytest.approx(420, abs=1)
    # Given alone, a drawing with nothing to draw composes nothing.
    alone = compose(inputs / "blank.dxf", "-o", tmp_path / "alone.dxf")
    assert alone.returncode == 2 and "nothing could be composed" in alone.stderr
    assert not (tmp_path / "alone.dxf").exists()


def test_the_readmes_example_runs_as_written(tmp_path):
    """The README's command, run in an empty folder: every drawing composed."""
    readme = open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8").read()
    line, = [line.strip() for line in readme.splitlines() if line.strip().startswith("scripts/compose ")]
    words = line.split()
    run = subprocess.run([os.path.join(SOURCE_DIR, words[0]), *words[1:]], cwd=tmp_path,
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    assert sorted(os.listdir(tmp_path)) == ["sheet.csv", "sheet.dxf", "sheet.pdf", "sheet.png"]


def test_help_names_every_option_with_its_default_and_the_exit_codes():
    shown = compose("--help")
    assert shown.returncode == 0
    text = " ".join(shown.stdout.split())
    for option in ("-o OUT.dxf", "--layout", "--policy", "--frame", "--units", "--force-units",
                   "--scale", "--paper", "--keep"):
        assert option in text
    assert text.count("default") >= 8
    assert "exit codes: 0 every drawing was composed 1 the sheets were written" in text


@pytest.mark.parametrize("args, message", [
    (["in"], "compose: the following arguments are required: -o (see --help)"),
    (["in", "-o", "x.dxf", "--paper", "B5"], "compose: argument --paper: invalid choice: 'B5'"),
    (["in", "-o", "x.dxf", "--scale", "fifty"], "compose: argument --scale: not a scale like"),
    (["in", "-o", "x.dxf", "--force-units", "furlong"], "unknown units 'furlong'"),
])
def test_an_argument_error_is_one_line(args, message):
    run = compose(*args)
    assert run.returncode == 2
    assert len(run.stderr.splitlines()) == 1 and message in run.stderr, run.stderr


def read_pgm(path):
    data = open(path, "rb").read()
    magic, width, height, _maxval, pixels = data.split(maxsplit=4)
    assert magic == b"P5"
    return int(width), int(height), pixels


def _borders(doc, layers):
    """The vertical cell borders of the title blocks and the table: (x, y0, y1) each."""
    borders = []
    for e in doc.modelspace().query("LINE LWPOLYLINE"):
        if e.dxf.layer not in layers:
            continue
        points = [(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)] \
            if e.dxftype() == "LINE" else [p[:2] for p in e.get_points()]
        if e.dxftype() == "LWPOLYLINE" and e.closed:
            points.append(points[0])
        for (x1, y1), (x2, y2) in zip(points, points[1:]):
            if abs(x1 - x2) < 1e-9 and abs(y1 - y2) > 1e-9:
                borders.append((x1, min(y1, y2), max(y1, y2)))
    return borders


def test_title_block_and_table_texts_stay_in_their_cells_in_librecads_print(tmp_path):
    """Long names (Latin, Cyrillic, Hangul) and long notes, printed by LibreCAD with the lines
    taken out: no ink on either side of any cell border, where only a text running out of its
    cell could put it."""
    inputs = tmp_path / "in"
    inputs.mkdir()
    for name, size in (("Complete-drawing-number-of-the-north-wing-\u01411-rev-B", (40, 20)),
                       ("Кронштейн_левый_с_отверстиями_под_болты_M8", (300, 200)),
                       ("볼트_구멍_배치도_제3판_북쪽_날개_전체", (50, 50))):
        outline_file(inputs / f"{name}.dxf", *size)
    run = compose(inputs, "-o", tmp_path / "sheet.dxf", "--paper", "A4", "--scale", "2:1")
    assert run.returncode == 0, run.stderr
    rows = read_csv(tmp_path / "sheet.csv")
    assert [row["note"].startswith("not framed") for row in rows] == [False, True, False]
    doc = ezdxf.readfile(tmp_path / "sheet.dxf")
    layers = {layer.dxf.name for layer in doc.layers
              if layer.dxf.name.endswith(" title")}
    borders = _borders(doc, layers)
    assert len(borders) > 10
    extent = ezdxf.bbox.extents(doc.modelspace())
    # Only the texts are printed, with two marks at the corners of the sheet's extent.
    msp = doc.modelspace()
    for e in list(msp):
        if e.dxftype() not in ("TEXT", "MTEXT"):
            msp.delete_entity(e)
    (x0, y0), (x1, y1) = extent.extmin.vec2, extent.extmax.vec2
    for x, y in ((x0, y0), (x1, y1)):
        msp.add_line((x - 1, y), (x + 1, y))
        msp.add_line((x, y - 1), (x, y + 1))
    doc.saveas(tmp_path / "texts.dxf")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["librecad", "dxf2pdf", "-a", "texts.dxf"], cwd=tmp_path, env=env,
                   capture_output=True, timeout=120)
    assert (tmp_path / "texts.pdf").is_file(), "LibreCAD printed nothing"
    subprocess.run(["pdftoppm", "-gray", "-r", "600", "-singlefile", "texts.pdf", "page"],
                   cwd=tmp_path, check=True)
    width, height, pixels = read_pgm(tmp_path / "page.pgm")
    dark = [i for i, v in enumerate(pixels) if v < 160]
    columns, lines = [i % width for i in dark], [i // width for i in dark]
    # The marks' outer ends are a millimetre beyond the extent's corners.
    k = (max(columns) - min(columns)) / (x1 - x0 + 2)

    def ink(a, b, c, d):
        """Dark pixels in the sheet's box (a, b)-(c, d), mm."""
        px0, px1 = int(min(columns) + (a - x0 + 1) * k), int(min(columns) + (c - x0 + 1) * k)
        py0, py1 = int(min(lines) + (y1 + 1 - d) * k), int(min(lines) + (y1 + 1 - b) * k)
        return sum(1 for y in range(py0, py1 + 1)
                   for v in pixels[y * width + px0: y * width + px1 + 1] if v < 160)

    assert ink(x0, y0, x1, y1) > 1000, "no text printed"
    crossing = [(x, a, b) for x, a, b in borders if ink(x - 0.75, a + 0.3, x + 0.75, b - 0.3)]
    assert crossing == []


@pytest.mark.parametrize("policy", [0, 1])
def test_the_picture_shows_every_sheet_and_a_legible_table(mixed_sizes, tmp_path, policy):
    """OUT.png: in every drawing's box a dark pixel and ink (its frame, its title block, its
    lines at least a pixel wide), and below the sheet the table, large enough to read."""
    run = compose(mixed_sizes, "-o", tmp_path / "sheet.dxf", "--policy", policy)
    assert run.returncode == 0, run.stderr
    rows = read_csv(tmp_path / "sheet.csv")
    boxes = [box_of(row) for row in rows]
    width, height, pixels = read_png_gray(tmp_path / "sheet.png")
    # A wide sheet: the picture spans the layout, 10 mm of white around it, across its width.
    x0 = min(b[0] for b in boxes) - 10.0
    x1, y1 = max(b[2] for b in boxes) + 10.0, max(b[3] for b in boxes) + 10.0
    assert width == 2400 and height < width
    k = width / (x1 - x0)

    def pixels_in(box):
        left, bottom, right, top = (int(v) for v in ((box[0] - x0) * k, (y1 - box[1]) * k,
                                                     (box[2] - x0) * k, (y1 - box[3]) * k))
        return [v for line in pixels[max(0, top):min(height, bottom + 1)]
                for v in line[max(0, left):min(width, right + 1)]]

    for row, box in zip(rows, boxes):
        seen = pixels_in(box)
        assert min(seen) < 100, (row["name"], min(seen))
        assert sum(1 for v in seen if v < 160) > 20, row["name"]
    # The close-up of the table below the layout: ink across a third of the picture's width.
    below = pixels[int((y1 - min(b[1] for b in boxes)) * k) + 5:]
    inked = [x for line in below for x, v in enumerate(line) if v < 128]
    assert inked and max(inked) - min(inked) > width / 3
