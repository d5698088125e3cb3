"""DXF written by other programs comes in at the size its writer meant, with its texts, and the
kinds not converted named; units the file does not state count as millimetres, and --units
says what they are."""

import math

import ezdxf
import pytest

from conftest import run_dxf
from drawing_file import read_drawing
from drawing_geometry import segments_box
from other_writers import WRITERS, missing_program, write_corpus


def imported(path, out, *options):
    result = run_dxf("import", str(path), "-o", str(out), *options)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    line, = [line for line in result.stdout.splitlines() if line.startswith(str(path))]
    return read_drawing(out / (path.stem + ".pls")), line


def figure_size(drawing):
    """Width and height of the figure in its own millimetres."""
    figure = next(f for f in drawing["frames"] if f["frame"] == 1)
    x1, y1, x2, y2 = segments_box(figure["segments"])
    return x2 - x1, y2 - y1


def texts(drawing):
    return [e["comment"]["text"] for f in drawing["frames"] for s in f["segments"]
            for e in s["elements"] if "comment" in e]


def skipped_kinds(line):
    if ", skipped " not in line:
        return set()
    listed = line.split(", skipped ", 1)[1].split(";")[0]
    return {item.rsplit(" ", 1)[0] for item in listed.split(", ")}


@pytest.mark.parametrize("writer", sorted(WRITERS))
def test_files_of_other_writers_come_in_at_their_size(tmp_path, writer):
    program = missing_program(writer)
    if program is not None:
        pytest.skip(f"{program} is not installed (scripts/setup installs it)")
    out = tmp_path / "out"
    out.mkdir()
    corpus = write_corpus(tmp_path, [writer])
    assert corpus
    for item in corpus:
        drawing, line = imported(tmp_path / item.path, out,
                                 *item.unit_options())
        width, height = figure_size(drawing)
        assert math.isclose(width, item.size[0], rel_tol=1e-4), (item.writer, width, height)
        assert math.isclose(height, item.size[1], rel_tol=1e-4), (item.writer, width, height)
        assert set(item.texts) <= set(texts(drawing)), (item.writer, texts(drawing))
        assert skipped_kinds(line) == item.skipped, (item.writer, line)


def headerless_circle(path):
    """A circle of radius 10 in a file of nothing but its ENTITIES, as OpenSCAD writes."""
    path.write_text("0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n10\n"
                    "0\nENDSEC\n0\nEOF\n")


@pytest.mark.parametrize("units, radius_mm", [
    (None, 10.0), ("unitless", 10.0), ("mm", 10.0), ("cm", 100.0), ("m", 10_000.0),
    ("km", 10_000_000.0), ("in", 254.0), ("ft", 3048.0), ("yd", 9144.0), ("mi", 16_093_440.0)])
@pytest.mark.parametrize("option", ["--units", "--force-units"])
def test_units_not_stated_are_millimetres_and_units_options(tmp_path, units, radius_mm, option):
    """--units gives the units of a file that states none, --force-units those of every file."""
    headerless_circle(tmp_path / "circle.dxf")
    inches = ezdxf.new("R2010", units=1)
    inches.modelspace().add_circle((0, 0), 10)
    inches.saveas(tmp_path / "inches.dxf")
    options = [option, units] if units else []
    for name, stated_mm in (("circle", 10.0), ("inches", 254.0)):
        drawing, _line = imported(tmp_path / f"{name}.dxf", tmp_path, *options)
        circle, = [e["circle"] for s in drawing["frames"][0]["segments"] for e in s["elements"]]
        given = units and (option == "--force-units" or name == "circle")
        expected = radius_mm if given else stated_mm
        assert math.isclose(circle[2], expected, rel_tol=1e-12), (name, option, units, circle)


def test_unknown_units_are_refused_with_the_known_ones(tmp_path):
    headerless_circle(tmp_path / "circle.dxf")
    result = run_dxf("import", str(tmp_path / "circle.dxf"), "--units", "furlong")
    assert result.returncode != 0
    assert "furlong" in result.stderr
    assert "known: unitless, in, ft, mi, mm, cm, m, km, yd" in result.stderr
    assert not (tmp_path / "circle.pls").exists()


def test_mtext_codes_become_plain_text(tmp_path):
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_mtext(r"{\fArial|b1;Bolt}\~M8\P%%c25\S+0.1^-0.2;\PA\S1/2;\P\S3#4; in")
    doc.saveas(tmp_path / "notes.dxf")
    drawing, _line = imported(tmp_path / "notes.dxf", tmp_path)
    assert texts(drawing) == ["Bolt M8", "Ø25 +0.1/-0.2", "A 1/2", "3/4 in"]
