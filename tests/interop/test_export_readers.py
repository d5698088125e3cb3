"""What other programs read from an export: a composed sheet of DXF drawings (Hangul and
Cyrillic texts, dashed and dash-dotted lines, dimensions) read by GDAL, printed by LibreCAD and
imported again; and the value each dimension shows at 1:1, 1:2 and 1:100, live and frozen.

The same readers are given a composed sheet of the DXF that other programs wrote
(other_writers.py): the survey in metres on a sheet of its own at 1:1000, the rest at 1:1."""

import json
import math
import os
import subprocess
from xml.etree import ElementTree

import ezdxf
import ezdxf.bbox
import pytest

from conftest import paper_elements, run_dxf
from drawing_file import new_drawing, read_drawing, save_drawing
from dxf_export import export_drawing
from other_writers import write_corpus
from test_composed_sheet import read_pgm

SCALE = "1:2"
TEXTS = ["볼트 M8 구멍 4개", "Кронштейн левый", "주기: 모서리 R2 — ГОСТ 2.307", "plain ASCII note"]


def source_files(folder):
    """Three small drawings as a CAD program writes them, in model mm."""
    paths = []
    for i, (name, text) in enumerate([("볼트-plate", TEXTS[0]), ("кронштейн", TEXTS[1]),
                                      ("mixed", TEXTS[2])]):
        doc = ezdxf.new("R2010", setup=True, units=4)
        # Dimensions in millimetres with one decimal, as the host shows them (ezdxf's own
        # style shows centimetres of metres).
        doc.dimstyles.new("MM", dxfattribs={"dimdec": 1, "dimdsep": ord(".")})
        msp = doc.modelspace()
        msp.add_lwpolyline([(0, 0), (300, 0), (300, 200), (0, 200)], close=True)
        msp.add_line((-20, 100), (320, 100), dxfattribs={"linetype": "DASHDOT"})
        msp.add_line((150, -20), (150, 220), dxfattribs={"linetype": "DASHED"})
        msp.add_circle((150, 100), 40 + 10 * i)
        msp.add_arc((60, 60), 30, 20, 250)
        msp.add_text(text, dxfattribs={"insert": (10, 210), "height": 7})
        msp.add_linear_dim(base=(150, 240), p1=(0, 200), p2=(300, 200), dimstyle="MM").render()
        msp.add_aligned_dim(p1=(300, 0), p2=(300, 200), distance=20, dimstyle="MM").render()
        if i == 2:
            msp.add_text(TEXTS[3], dxfattribs={"insert": (10, 10), "height": 5})
        path = os.path.join(folder, f"{name}.dxf")
        doc.saveas(path)
        paths.append(path)
    return paths


def _moved(element, dx, dy):
    """The element moved by (dx, dy) in its frame's coordinates."""
    kind = next(k for k in element if k != "style")
    value = element[kind]
    if kind in ("line", "point", "circle", "arc"):
        n = {"line": 4, "point": 2, "circle": 2, "arc": 6}[kind]
        value = [v + (dx, dy)[i % 2] if i < n else v for i, v in enumerate(value)]
    elif kind == "polyline" or (kind == "rectangle" and isinstance(value[0], list)):
        value = [[x + dx, y + dy] for x, y in value]
    elif kind == "rectangle":
        value = [value[0] + dx, value[1] + dy, value[2] + dx, value[3] + dy]
    elif kind == "dimension":
        value = dict(value, points=[[x + dx, y + dy] for x, y in value["points"]])
    else:
        value = dict(value, at=[value["at"][0] + dx, value["at"][1] + dy])
    return dict(element, **{kind: value})


def composed_sheet(sources, folder, scale=SCALE):
    """Imports the DXF files at scale and puts their figures side by side on one sheet, each
    segment with its source as the plug-in's dump has it; returns the sheet's drawing file and
    the paper box of each source. A source is a path, or (path, more arguments of its import)
    such as ("survey.dxf", ["--force-units", "m"])."""
    out = os.path.join(folder, "drawings")
    os.makedirs(out, exist_ok=True)
    paths = []
    for source in sources:
        path, arguments = (source, []) if isinstance(source, (str, os.PathLike)) else source
        result = run_dxf("import", str(path), "-o", out, "--scale", scale, *arguments)
        assert result.returncode == 0, result.stderr
        paths.append(str(path))
    a, b = (float(n) for n in scale.split(":"))
    sheet = new_drawing(a / b, 1.0, (1189.0, 841.0))
    boxes, x = {}, 0.0
    for path in paths:
        source = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pls")
        drawing = read_drawing(source)
        frame = drawing["frames"][0]
        ox, oy = frame["origin"]
        # Each figure's elements in the sheet's frame coordinates, side by side.
        k = drawing["scale"] / sheet["scale"]
        assert k == 1.0, "the figures are imported at the sheet's scale"
        # Its left end at x on paper; the drawing's origin goes into the coordinates.
        left = min(e[2][0] for e in paper_elements(dict(drawing, frames=[frame])))
        dx = (x - left) / sheet["scale"]
        segments = [dict(s, source=source, elements=[_moved(e, ox + dx, oy) for e in s["elements"]])
                    for s in frame["segments"]]
        sheet["frames"][0]["segments"].extend(segments)
        placed = paper_elements(dict(sheet, frames=[{"frame": 1, "origin": [0, 0],
                                                     "segments": segments}]))
        box_x = [e[2][0] for e in placed] + [e[2][2] for e in placed if e[1] == "line"]
        box_y = [e[2][1] for e in placed] + [e[2][3] for e in placed if e[1] == "line"]
        boxes[os.path.basename(source)] = (min(box_x), min(box_y), max(box_x), max(box_y))
        x = max(box_x) + 20.0
    path = os.path.join(folder, "composed.pls")
    save_drawing(sheet, path)
    return path, boxes


@pytest.fixture(scope="module")
def exported(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sheet")
    sheet, boxes = composed_sheet(source_files(str(folder)), str(folder))
    target = folder / "composed.dxf"
    result = run_dxf("export", sheet, str(target))
    assert result.returncode == 0, result.stderr
    return folder, sheet, boxes, target


def gdal_features(path):
    run = subprocess.run(["ogr2ogr", "-f", "GeoJSON", "/vsistdout/", str(path)],
                         capture_output=True, check=True)
    return json.loads(run.stdout.decode("utf-8"))["features"]


def coordinates(geometry):
    def walk(c):
        if isinstance(c[0], (int, float)):
            yield c[:2]
        else:
            for part in c:
                yield from walk(part)
    return list(walk(geometry["coordinates"])) if geometry else []


def check_gdal(target, boxes, texts):
    """GDAL finds every entity on its layer (a dimension's block's too), the geometry's extent,
    something in every drawing's box, and each of texts byte for byte; returns its features."""
    features = gdal_features(target)
    doc = ezdxf.readfile(target)
    # What GDAL should find on each layer: the entities, and each dimension's block's.
    expected = {}
    for e in doc.modelspace():
        blocks = [doc.blocks[e.dxf.geometry]] if e.dxftype() == "DIMENSION" else [[e]]
        for entity in blocks[0]:
            layer = entity.dxf.layer if entity.dxf.layer != "0" else e.dxf.layer
            expected[layer] = expected.get(layer, 0) + 1
    found = {}
    for f in features:
        found[f["properties"]["Layer"]] = found.get(f["properties"]["Layer"], 0) + 1
    assert found == expected
    assert {f"{os.path.splitext(name)[0]} figure" for name in boxes if name.isascii()} <= set(found)

    # The extent of the geometry (texts and dimensions are GDAL's own estimate).
    geometry = [e for e in doc.modelspace() if e.dxftype() in ("LINE", "LWPOLYLINE", "ARC",
                                                                "CIRCLE", "POINT")]
    handles = {e.dxf.handle for e in geometry}
    points = [p for f in features if f["properties"]["EntityHandle"] in handles
              for p in coordinates(f["geometry"])]
    extent = ezdxf.bbox.extents(geometry)
    assert [min(p[0] for p in points), min(p[1] for p in points)] == \
        pytest.approx([extent.extmin.x, extent.extmin.y], abs=1e-6)
    assert [max(p[0] for p in points), max(p[1] for p in points)] == \
        pytest.approx([extent.extmax.x, extent.extmax.y], abs=1e-6)
    for name, (x0, y0, x1, y1) in boxes.items():
        assert any(x0 - 1e-6 <= p[0] <= x1 + 1e-6 and y0 - 1e-6 <= p[1] <= y1 + 1e-6
                   for p in points), name

    shown = [f["properties"]["Text"] for f in features if f["properties"].get("Text")]
    for text in texts:
        # Byte for byte as the source has it, in GDAL's UTF-8.
        assert text.encode("utf-8") in [t.encode("utf-8") for t in shown], (text, shown)
    return features


def test_gdal_reads_layers_extents_and_texts(exported):
    _folder, _sheet, boxes, target = exported
    features = check_gdal(target, boxes, TEXTS)
    # The dimensions show their length in the figure's millimetres, 300 and 200 at 1:2.
    dimensions = {e.dxf.handle for e in ezdxf.readfile(target).modelspace().query("DIMENSION")}
    shown = sorted(f["properties"]["Text"] for f in features
                   if f["properties"]["EntityHandle"] in dimensions and f["properties"].get("Text"))
    assert shown == ["200.0"] * 3 + ["300.0"] * 3



def test_librecad_prints_ink_in_every_drawing(exported):
    folder, _sheet, boxes, target = exported
    check_librecad(folder, target, boxes)


def check_librecad(folder, target, boxes):
    """LibreCAD's print of the DXF has ink in every drawing's box."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["librecad", "dxf2pdf", "-a", target.name], cwd=folder, env=env,
                   capture_output=True, timeout=120)
    pdf = folder / "composed.pdf"
    assert pdf.is_file(), "LibreCAD printed nothing"
    subprocess.run(["pdftoppm", "-gray", "-r", "100", "-singlefile", pdf.name, "page"], cwd=folder,
                   check=True)
    width, height, pixels = read_pgm(folder / "page.pgm")
    dark = [i for i, v in enumerate(pixels) if v < 200]
    rows, columns = [i // width for i in dark], [i % width for i in dark]
    extent = ezdxf.bbox.extents(ezdxf.readfile(target).modelspace())
    sx = (max(columns) - min(columns)) / (extent.extmax.x - extent.extmin.x)
    for name, (x0, y0, x1, y1) in boxes.items():
        px0 = int(min(columns) + (x0 - extent.extmin.x) * sx)
        px1 = int(min(columns) + (x1 - extent.extmin.x) * sx)
        py0 = int(min(rows) + (extent.extmax.y - y1) * sx)
        py1 = int(min(rows) + (extent.extmax.y - y0) * sx)
        ink = sum(1 for y in range(max(0, py0), min(height, py1 + 1))
                  for v in pixels[y * width + max(0, px0): y * width + min(width, px1 + 1)] if v < 200)
        assert ink > 0, f"no ink where {name} is"


def _on_its_line(element):
    """A dimension's line is given by any point of it: the point is taken as its distance from
    the measured points' line, so that two points of the same dimension line compare equal."""
    frame, kind, numbers, text, style = element
    if kind != "dimension":
        return element
    x1, y1, x2, y2, x3, y3 = numbers[:6]
    length = math.hypot(x2 - x1, y2 - y1) or 1.0
    offset = ((x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1)) / length
    return frame, kind, [x1, y1, x2, y2, offset, *numbers[6:]], text, style


def _rounded(element):
    """A sort key that pairs each element with itself again; a dimension's measure is left out,
    as it is measured again on paper."""
    frame, kind, numbers, text, style = element
    kept = numbers[:-1] if kind == "dimension" else numbers
    return frame, kind, [round(n, 3) for n in kept], str(text), style


def test_import_of_the_export_gives_the_same_elements(exported):
    folder, sheet, _boxes, target = exported
    check_import_again(folder, sheet, target, ("dimension", "comment"))


def check_import_again(folder, sheet, target, kinds):
    """The export imported again gives the sheet's elements, in their places to 1e-9."""
    again = folder / "again"
    again.mkdir()
    # The export's model space is paper: imported at 1:1.
    result = run_dxf("import", str(target), "-o", str(again))
    assert result.returncode == 0, result.stderr
    assert "skipped" not in result.stdout
    composed = read_drawing(sheet)
    reimported = read_drawing(again / "composed.pls")
    # The import centres the paper on the drawing's origin by the frames' origins.
    for frame in reimported["frames"]:
        frame["origin"] = [0.0, 0.0]
    first = sorted(map(_on_its_line, paper_elements(composed)), key=_rounded)
    second = sorted(map(_on_its_line, paper_elements(reimported)), key=_rounded)
    # A dimension's mode is left out: one that shows another value than its length on paper
    # (a figure not at 1:1) comes back frozen with that value as its text.
    assert [(e[0], e[1], len(e[2]), e[3] if e[1] != "dimension" else None, e[4])
            for e in second] == \
        [(e[0], e[1], len(e[2]), e[3] if e[1] != "dimension" else None, e[4]) for e in first]
    assert sorted(_shown(d) for d in _dimensions(reimported)) == \
        sorted(_shown(d) for d in _dimensions(composed))
    assert {e[1] for e in first} >= set(kinds)
    size = max(abs(n) for e in first for n in e[2])
    k = composed["scale"]
    for a, b in zip(first, second):
        numbers, again_numbers = list(a[2]), list(b[2])
        if a[1] == "dimension":
            # A live dimension measured again at 1:1 measures its length on paper.
            numbers[-1] *= k
        assert all(abs(x - y) <= 1e-9 * max(abs(x), abs(y), size)
                   for x, y in zip(numbers, again_numbers)), (a, b)


def _dimensions(drawing):
    return [e["dimension"] for f in drawing["frames"] for s in f["segments"]
            for e in s["elements"] if "dimension" in e]


def _shown(dimension):
    """What an imported dimension shows: its text, else the host's view of it."""
    return dimension.get("text") or _host_shows(dimension)


def _host_shows(dimension):
    """The host's view: "%.1f" of the measure, the points' distance when live."""
    if dimension.get("mode", 1) == 2:
        return "%.1f" % dimension["measure"]
    (x1, y1), (x2, y2) = dimension["points"][:2]
    return "%.1f" % math.hypot(x2 - x1, y2 - y1)


@pytest.mark.parametrize("scale", [1.0, 0.5, 0.01], ids=["1:1", "1:2", "1:100"])
def test_dimensions_show_what_the_host_shows(tmp_path, scale):
    drawing = new_drawing(scale, 1.0, (420.0, 297.0))
    dims = [{"kind": 16, "mode": 1, "measure": 60.0, "points": [[0, 0], [60, 0], [30, 10]]},
            {"kind": 16, "mode": 1, "measure": 0.0, "points": [[0, 50], [33.54101966249684, 65], [0, 70]]},
            # Frozen: a value typed over the measurement, and one with every digit of a double.
            {"kind": 16, "mode": 2, "measure": 30.000000000000025, "points": [[0, 100], [60, 100], [30, 110]]},
            {"kind": 16, "mode": 2, "measure": 2.25, "points": [[0, 150], [60, 150], [30, 160]]}]
    drawing["frames"][0]["segments"] = [{"type": 1, "elements": [{"dimension": d} for d in dims]}]
    # A title frame at a scale of its own.
    title = {"kind": 16, "mode": 1, "measure": 0.0, "points": [[0, 0], [40, 0], [20, 5]]}
    drawing["frameScale"] = 0.25 if scale == 1.0 else 1.0
    drawing["frames"][1]["segments"] = [{"type": 1, "elements": [{"dimension": title}]}]
    export_drawing(drawing, tmp_path / "dims.dxf")

    doc = ezdxf.readfile(tmp_path / "dims.dxf")
    header_factor = doc.header["$DIMLFAC"]
    assert header_factor == pytest.approx(1 / scale) and doc.header["$DIMDEC"] == 1
    for d, entity in zip(dims + [title], doc.modelspace().query("DIMENSION")):
        shown = _host_shows(d)
        block = [t.plain_text() for t in doc.blocks[entity.dxf.geometry].query("MTEXT")]
        assert block == [shown]
        if entity.dxf.text == "<>":
            # Measured again: the measure on paper by the length factor of the style's
            # override, and by the header's for readers that take that one.
            factor = entity.override().get("dimlfac")
            assert "%.1f" % (entity.get_measurement() * factor) == shown
            assert "%.1f" % (entity.get_measurement() * header_factor) == shown
        else:
            assert entity.dxf.text == shown
        assert (entity.dxf.text == "<>") == (d["mode"] == 1 and d is not title), d


def test_inkscape_shows_the_texts_and_the_dashes_in_paper_mm(exported):
    folder, _sheet, _boxes, target = exported
    extension = "/usr/share/inkscape/extensions"
    run = subprocess.run(["/usr/bin/python3", os.path.join(extension, "dxf_input.py"), str(target)],
                         capture_output=True, cwd=extension, timeout=120)
    assert run.returncode == 0, run.stderr.decode()
    svg = ElementTree.fromstring(run.stdout)
    texts = ["".join(node.itertext()) for node in svg.iter("{http://www.w3.org/2000/svg}text")]
    for text in TEXTS:
        assert text in texts, (text, texts)
    dashes = set()
    for node in svg.iter():
        for part in node.get("style", "").split(";"):
            if part.strip().startswith("stroke-dasharray"):
                dashes.add(tuple(float(v) for v in part.split(":")[1].strip(" ,").split(",")))
    # The window's patterns in mm, whatever inkscape's px per mm.
    def proportions(pattern):
        return tuple(round(v / pattern[0], 3) for v in pattern)

    assert {proportions(d) for d in dashes} == {proportions([3, 1.5]),
                                                  proportions([6, 1.5, 1, 1.5])}
    assert max(d[0] for d in dashes) / min(d[0] for d in dashes) == pytest.approx(2, rel=1e-3)


@pytest.fixture(scope="module", params=["drawings", "survey"])
def corpus_exported(request, tmp_path_factory):
    """A composed sheet of the other writers' DXF, exported: the survey alone at 1:1000, the
    others together at 1:1."""
    folder = tmp_path_factory.mktemp("corpus")
    corpus = [item for item in write_corpus(folder)
              if (item.units == "m") == (request.param == "survey")]
    assert corpus
    sources = [(item.path, item.unit_options()) for item in corpus]
    scale = "1:1000" if request.param == "survey" else "1:1"
    sheet, boxes = composed_sheet(sources, str(folder), scale)
    target = folder / "composed.dxf"
    result = run_dxf("export", sheet, str(target))
    assert result.returncode == 0, result.stderr
    return folder, sheet, boxes, target, [t for item in corpus for t in item.texts]


def test_other_writers_drawings_read_by_gdal_librecad_and_the_import(corpus_exported):
    folder, sheet, boxes, target, texts = corpus_exported
    check_gdal(target, boxes, texts)
    check_librecad(folder, target, boxes)
    check_import_again(folder, sheet, target, ("comment",))
