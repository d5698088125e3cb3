"""Option values outside what a drawing could need are refused by the option check of
scripts/dxf and scripts/compose: exit 2, the option named in one line, nothing written."""

import os
import subprocess

import ezdxf
import pytest

from conftest import DXF_COMMAND, SOURCE_DIR
from drawing_file import read_drawing

COMPOSE = os.path.join(SOURCE_DIR, "scripts", "compose")
# Each value with what the line says of it.
SCALES = [
    ("1e-308:1e308", "not a scale from 1:1,000,000,000 to 1,000,000,000:1"),
    ("1e308:1e-308", "not a scale from 1:1,000,000,000 to 1,000,000,000:1"),
    ("1:1e10", "not a scale from 1:1,000,000,000 to 1,000,000,000:1"),
    ("0:1", "not a scale like 1:50"),
    ("1:inf", "not a scale like 1:50"),
    ("nan:1", "not a scale like 1:50"),
]


@pytest.fixture
def drawing(tmp_path):
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_line((0, 0), (100, 50))
    doc.saveas(tmp_path / "part.dxf")
    out = tmp_path / "out"
    out.mkdir()
    return tmp_path / "part.dxf", out


@pytest.mark.parametrize("command", ["dxf", "compose"])
@pytest.mark.parametrize("value, reason", SCALES)
def test_a_scale_no_drawing_could_have_is_refused(drawing, command, value, reason):
    source, out = drawing
    if command == "dxf":
        args = [DXF_COMMAND, "import", str(source), "-o", str(out), "--scale", value]
    else:
        args = [COMPOSE, str(source), "-o", str(out / "sheet.dxf"), "--scale", value]
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    assert result.returncode == 2, result.stdout + result.stderr
    assert "Traceback" not in result.stderr
    assert f"argument --scale: {reason}: {value}" in result.stderr.splitlines()[-1]
    assert os.listdir(out) == []


@pytest.mark.parametrize("value, figure_scale", [("1:1000000000", 1e-9),
                                                 ("1000000000:1", 1e9), ("1:50", 0.02)])
def test_scales_at_the_ends_of_the_range_are_taken(drawing, value, figure_scale):
    source, out = drawing
    result = subprocess.run([DXF_COMMAND, "import", str(source), "-o", str(out), "--scale", value],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert read_drawing(out / "part.pls")["scale"] == pytest.approx(figure_scale)
