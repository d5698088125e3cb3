"""The composed sheets plotted as a PDF drawing set: scripts/compose's OUT.pdf and scripts/plot
of a DXF and of host drawings. Read back as a user's tools see it: the page sizes (pdfinfo), a
known length on each page (its vector paths read with PyMuPDF), the texts (pdftotext), the
bookmarks (pdftohtml) and the drawing list's pages."""

import html
import os
import re
import shutil
import subprocess

import ezdxf
import fitz
import pytest

from conftest import SOURCE_DIR
from drawing_file import new_drawing, save_drawing

COMPOSE = os.path.join(SOURCE_DIR, "scripts", "compose")
PLOT = os.path.join(SOURCE_DIR, "scripts", "plot")
BRACKET = os.path.join(SOURCE_DIR, "examples", "drawings", "bracket-a4.pls")
MM = 25.4 / 72
HANGUL = "브래킷 도면 가공"
CYRILLIC = "Кронштейн сварной"
# Its accented letters are not in NanumGothic: they come from DejaVu Sans.
GREEK = "ΑΞΟΝΑΣ άξονας"
# name, figure (width, height in mm), a line of known length, its text, the paper (mm) and the
# line's expected length on it: 1:1 and 2:1 on A4 upright (the sheets compose picks for them),
# 1:50 on an A1 sheet of the file's own, and no standard size.
DRAWINGS = [("part-1to1", (150, 100), 123.4, HANGUL, (210, 297), 123.4),
            ("pin-2to1", (60, 40), 37.3, CYRILLIC, (210, 297), 74.6),
            ("hall-1to50", (32000, 12000), 31234.0, GREEK, (841, 594), 624.68),
            ("strip", None, 2345.0, "STRIP 1:20", (500, 200), 117.25)]


def run(command, *args):
    return subprocess.run([command, *map(str, args)], capture_output=True, text=True,
                          timeout=600)


def write_dxf(path, size, length, text, sheet=None):
    """A figure: its outline, a line of the known length along its middle and a text; with
    sheet, (paper width, height, scale), on a sheet of its own in paper space whose viewport
    shows the figure at that scale."""
    w, h = size
    doc = ezdxf.new("R2010", units=4)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (w, 0), (w, h), (0, h)], close=True)
    msp.add_line(((w - length) / 2, h / 2), ((w + length) / 2, h / 2))
    msp.add_text(text, dxfattribs={"insert": (w * 0.1, h * 0.2), "height": h * 0.08})
    if sheet is not None:
        paper_w, paper_h, scale = sheet
        layout = doc.layouts.get("Layout1")
        layout.page_setup(size=(paper_w, paper_h), margins=(0, 0, 0, 0), units="mm")
        layout.add_lwpolyline([(0, 0), (paper_w, 0), (paper_w, paper_h), (0, paper_h)],
                              close=True)
        view = (paper_w - 40, paper_h - 40)
        layout.add_viewport(center=(paper_w / 2, paper_h / 2), size=view,
                            view_center_point=(w / 2, h / 2), view_height=view[1] / scale)
    doc.saveas(path)


def write_strip(path, length, text):
    """A host drawing on a 500 x 200 sheet, no standard size, its figure at 1:20."""
    drawing = new_drawing(0.05, 1.0, [500.0, 200.0])
    drawing["frames"][1]["origin"] = [-250.0, -100.0]
    drawing["frames"][1]["segments"] = [
        {"type": 0, "attributes": [5], "elements": [{"rectangle": [0, 0, 500, 200]}]},
        {"type": 0, "elements": [{"rectangle": [20, 10, 490, 190]}]}]
    drawing["frames"][0]["segments"] = [
        {"type": 0, "elements": [{"line": [-length / 2, 0, length / 2, 0]}]},
        {"type": 2, "elements": [{"comment": {"kind": 33, "text": text, "at": [-1000, -800],
                                              "angle": 0, "placement": 0,
                                              "charSize": [5, 5, 0, 8], "fields": {}}}]}]
    save_drawing(drawing, path)


def page_sizes(pdf):
    """The size of every page in mm, by pdfinfo."""
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "9999", pdf], capture_output=True,
                          text=True, check=True).stdout
    return [(round(float(w) * MM, 1), round(float(h) * MM, 1))
            for w, h in re.findall(r"Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info)]


def line_lengths(page):
    """The lengths (mm) of the straight pieces of the page's vector paths: its lines, and the
    sides of the rectangles and quadrilaterals PyMuPDF sees in its closed polylines."""
    lengths = []
    for path in page.get_drawings():
        for item in path["items"]:
            if item[0] == "l":
                lengths.append(abs(item[1] - item[2]))
            elif item[0] == "re":
                lengths += [item[1].width, item[1].height]
            elif item[0] == "qu":
                q = item[1]
                lengths += [abs(q.ul - q.ur), abs(q.ur - q.lr), abs(q.lr - q.ll), abs(q.ll - q.ul)]
    return [length * MM for length in lengths]


def has_length(page, length):
    return any(abs(found - length) <= 0.1 for found in line_lengths(page))


def bookmarks(pdf):
    """The PDF's outline as poppler reads it: [(title, page)]."""
    xml = subprocess.run(["pdftohtml", "-xml", "-i", "-q", "-stdout", pdf], capture_output=True,
                         check=True).stdout.decode("utf-8")
    outline = xml[xml.index("<outline>"):xml.index("</outline>")]
    return [(html.unescape(title), int(page))
            for page, title in re.findall(r'<item page="(\d+)">([^<]*)</item>', outline)]


def page_text(pdf, number, layout=False):
    return subprocess.run(["pdftotext", "-f", str(number), "-l", str(number)] +
                          (["-layout"] if layout else []) + [pdf, "-"],
                          capture_output=True, check=True).stdout.decode("utf-8")


@pytest.fixture(scope="module")
def drawings(tmp_path_factory):
    folder = tmp_path_factory.mktemp("drawings")
    paths = []
    for name, size, length, text, _paper, _on_paper in DRAWINGS:
        if size is None:
            paths.append(folder / f"{name}.pls")
            write_strip(paths[-1], length, text)
        else:
            paths.append(folder / f"{name}.dxf")
            write_dxf(paths[-1], size, length, text,
                      (841.0, 594.0, 0.02) if name == "hall-1to50" else None)
    return paths


@pytest.fixture(scope="module")
def composed(drawings, tmp_path_factory):
    """The drawings composed, and the host's dump of the composed sheet from the work folder
    (kept, and removed afterwards)."""
    out = tmp_path_factory.mktemp("out")
    done = run(COMPOSE, *drawings, "-o", out / "set.dxf", "--keep")
    assert done.returncode == 0, done.stderr
    work = re.search(r"work folder kept: (\S+)", done.stderr).group(1)
    dump = out.parent / "set-dump.json"
    shutil.copy(os.path.join(work, "sheet-1.json"), dump)
    shutil.rmtree(work)
    return out, done, dump


def test_compose_plots_each_sheet_on_its_paper_true_to_scale(composed):
    out, done, _dump = composed
    assert sorted(os.listdir(out)) == ["set.csv", "set.dxf", "set.pdf", "set.png"]
    assert "plot: done in" in done.stderr
    pdf = str(out / "set.pdf")
    # The sheets in the list's order, each on its paper; the list on A4 after them.
    assert page_sizes(pdf) == [paper for *_, paper, _l in DRAWINGS] + [(210.0, 297.0)]
    with fitz.open(pdf) as doc:
        for page, (name, _s, _l, _t, _p, length) in zip(doc, DRAWINGS):
            assert has_length(page, length), (name, sorted(line_lengths(page))[-12:])
        fonts = {font[3].split("+")[-1] for n in range(len(doc))
                 for font in doc.get_page_fonts(n)}
        assert fonts == {"NanumGothic", "DejaVuSans"}, fonts
        assert all(doc.extract_font(font[0])[3] for n in range(len(doc))
                   for font in doc.get_page_fonts(n)), "a font is not embedded"
    assert bookmarks(pdf) == [(name, n) for n, (name, *_) in enumerate(DRAWINGS, 1)] + \
        [("Drawing list", 5)]
    for number, (_n, _s, _l, text, _p, _o) in enumerate(DRAWINGS, 1):
        assert text in page_text(pdf, number)
    listing = page_text(pdf, 5, layout=True)
    assert "Drawing list: set" in listing
    for number, (name, *_rest) in enumerate(DRAWINGS, 1):
        # No., drawing, paper, scale, the page it is on.
        row = re.search(rf"^\s*{number}\s+{name}\s+(.*?)\s+(\d+)\s*$", listing, re.MULTILINE)
        assert row and row.group(2) == str(number), listing
    assert re.search(r"hall-1to50\s+A1\s+1:50", listing) and \
        re.search(r"pin-2to1\s+A4 upright\s+2:1", listing), listing


def test_plot_of_the_composed_drawing_is_the_same_set(composed, tmp_path):
    out, _done, dump = composed
    pdf = str(tmp_path / "again.pdf")
    done = run(PLOT, dump, "-o", pdf)
    assert done.returncode == 0, done.stderr
    assert page_sizes(pdf) == page_sizes(str(out / "set.pdf"))
    assert [title for title, _page in bookmarks(pdf)] == \
        [name for name, *_ in DRAWINGS] + ["Drawing list"]
    with fitz.open(pdf) as doc:
        assert all(has_length(page, length) for page, (*_, length) in zip(doc, DRAWINGS))


def test_compose_without_pdf(drawings, tmp_path):
    done = run(COMPOSE, drawings[0], "-o", tmp_path / "one.dxf", "--no-pdf")
    assert done.returncode == 0, done.stderr
    assert sorted(os.listdir(tmp_path)) == ["one.csv", "one.dxf", "one.png"]


@pytest.mark.parametrize("options, size, length", [
    ([], (150.0, 100.0), 123.4),
    # Wider than high: A4 lying, scaled to fill it.
    (["--fit"], (297.0, 210.0), 123.4 * min(297 / 150, 210 / 100)),
])
def test_plot_of_a_dxf_is_one_page_of_its_own_box(options, size, length, drawings, tmp_path):
    pdf = tmp_path / "part.pdf"
    done = run(PLOT, drawings[0], "-o", pdf, *options)
    assert done.returncode == 0, done.stderr
    assert page_sizes(str(pdf)) == [size]
    with fitz.open(pdf) as doc:
        assert has_length(doc[0], length)
    assert HANGUL in page_text(str(pdf), 1)


@pytest.mark.parametrize("options, size, edge", [
    ([], (210.0, 297.0), 210.0),
    (["--paper", "A3"], (297.0, 420.0), 210.0),
    (["--paper", "A3", "--fit"], (297.0, 420.0), 210.0 * min(297 / 210, 420 / 297)),
    (["--paper", "a2", "--fit"], (420.0, 594.0), 210.0 * min(420 / 210, 594 / 297)),
])
def test_plot_of_a_host_drawing_on_paper(options, size, edge, tmp_path):
    pdf = tmp_path / "bracket.pdf"
    done = run(PLOT, BRACKET, "-o", pdf, *options)
    assert done.returncode == 0, done.stderr
    assert page_sizes(str(pdf)) == [size]
    with fitz.open(pdf) as doc:
        # The sheet's trimmed edge, 210 mm wide on its own paper.
        assert has_length(doc[0], edge), sorted(line_lengths(doc[0]))[-6:]
    assert bookmarks(str(pdf)) == [("Drawing", 1)]
    assert "BRACKET PLATE" in page_text(str(pdf), 1)


def test_plot_of_a_composed_host_drawing_is_the_set(tmp_path):
    """A composed drawing saved by the host (no sources): each sheet found by its title frame,
    a line of its own length on each, more sheets than one worker process paints."""
    drawing = new_drawing(1.0, 1.0, [420.0, 297.0])
    sizes = [(210.0, 297.0), (420.0, 297.0), (1400.0, 297.0)]
    sheets, x = [], 0.0
    for n in range(40):
        w, h = sizes[n % 3]
        sheets.append((x, w, h, 20.0 + n))
        x += w + 40.0
    for x, w, h, length in sheets:
        drawing["frames"][1]["segments"] += [
            {"type": 0, "elements": [{"rectangle": [x, 0, x + w, h]}]},
            {"type": 0, "elements": [{"rectangle": [x + w - 180, 10, x + w - 10, 40]}]}]
        drawing["frames"][0]["segments"].append(
            {"type": 0, "elements": [{"line": [x + 30, 100, x + 30 + length, 100]}]})
    save_drawing(drawing, tmp_path / "composed.pls")
    pdf = tmp_path / "composed.pdf"
    done = run(PLOT, tmp_path / "composed.pls", "-o", pdf)
    assert done.returncode == 0, done.stderr
    assert page_sizes(str(pdf)) == [(w, h) for _x, w, h, _l in sheets] + [(210.0, 297.0)]
    with fitz.open(pdf) as doc:
        for page, (_x, _w, _h, length) in zip(doc, sheets):
            assert has_length(page, length)
    assert bookmarks(str(pdf)) == [(f"Sheet {n}", n) for n in range(1, 41)] + \
        [("Drawing list", 41)]
    listing = page_text(str(pdf), 41, layout=True)
    assert re.search(r"39\s+Sheet 39\s+1400 x 297\s+39", listing), listing


@pytest.mark.parametrize("args, message", [
    (["missing.pls"], "missing.pls: cannot be read"),
    ([BRACKET, "--paper", "B5"], "B5: not a paper size"),
    (["not-a-drawing.pls"], "not a drawing file of the host"),
])
def test_plot_refuses_and_writes_nothing(args, message, tmp_path):
    (tmp_path / "not-a-drawing.pls").write_text('{"format": "other"}')
    done = subprocess.run([PLOT, *map(str, args), "-o", "out.pdf"], capture_output=True,
                          text=True, cwd=tmp_path, timeout=60)
    assert done.returncode == 2
    assert message in done.stderr
    assert not (tmp_path / "out.pdf").exists() and not (tmp_path / "out.pdf.tmp").exists()
