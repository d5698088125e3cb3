"""The composed sheet as a drafter reads it: dimension texts as their source shows them, and
units given for the files that state none or forced on every file."""

import ezdxf
import pytest
from ezdxf.lldxf.encoding import decode_dxf_unicode

from test_compose import compose, layer_boxes, read_csv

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
