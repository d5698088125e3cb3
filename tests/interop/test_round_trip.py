"""Import, export and import again keeps every element where it was on paper (within 1e-9
relative), for a small DXF of each entity kind the import converts."""


import ezdxf
import pytest

from conftest import paper_elements, run_dxf
from drawing_file import read_drawing


def line(msp, doc):
    msp.add_line((1.5, 2.25), (101.125, -37.0), dxfattribs={"linetype": "DASHED"})


def point(msp, doc):
    msp.add_point((12.5, -7.75))
    msp.add_point((-3.0, 40.0))


def circle(msp, doc):
    msp.add_circle((25.0, 30.0), 12.345)


def arc(msp, doc):
    msp.add_arc((10.0, 20.0), 15.0, 30.0, 250.0)
    # Drawn from below the sheet: counter-clockwise there is clockwise on paper.
    msp.add_arc((60.0, 20.0), 8.0, 10.0, 100.0, dxfattribs={"extrusion": (0, 0, -1)})


def lwpolyline(msp, doc):
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (50, 0, 0, 0, 0), (50, 20, 0, 0, -0.3), (0, 20, 0, 0, 0)],
                       format="xyseb", close=True)


def polyline(msp, doc):
    msp.add_polyline2d([(0, 0, 0), (30, 5, 1.0), (60, 0, 0), (70, 40, 0)], format="xyb")


def ellipse(msp, doc):
    msp.add_ellipse((40, 25), major_axis=(30, 10), ratio=0.4, start_param=0.3, end_param=5.0)


def spline(msp, doc):
    msp.add_spline([(0, 0), (20, 30), (45, 10), (70, 35), (90, 0)])


def text(msp, doc):
    msp.add_text("볼트 M8 BOLT", dxfattribs={"insert": (10, 15), "height": 3.5, "rotation": 30,
                                           "width": 0.8})


def mtext(msp, doc):
    msp.add_mtext("주기:\\P1. 모서리는 R2로 다듬을 것.\\P2. 도장 없음 NO PAINT",
                  dxfattribs={"insert": (5, 60), "char_height": 4.0, "attachment_point": 1})
    msp.add_mtext("가운데 CENTRE\\P둘째 줄", dxfattribs={"insert": (80, 40), "char_height": 2.5,
                                                     "attachment_point": 5, "rotation": 90})


def dimension(msp, doc):
    msp.add_aligned_dim(p1=(0, 0), p2=(40, 10), distance=8).render()
    msp.add_linear_dim(base=(20, -15), p1=(0, -5), p2=(60, -5)).render()


def nested_block(msp, doc):
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 2.0)
    bolt.add_line((-3, 0), (3, 0))
    plate = doc.blocks.new("PLATE")
    plate.add_lwpolyline([(0, 0), (40, 0), (40, 25), (0, 25)], close=True)
    plate.add_blockref("BOLT", (5, 5), dxfattribs={"rotation": 30, "xscale": 1.5, "yscale": 1.5})
    plate.add_blockref("BOLT", (35, 20))
    msp.add_blockref("PLATE", (100, 50), dxfattribs={"rotation": 15, "xscale": 2, "yscale": 2})
    msp.add_blockref("PLATE", (0, 0))


def hatch(msp, doc):
    h = msp.add_hatch()
    h.paths.add_polyline_path([(0, 0), (30, 0), (30, 20), (0, 20)], is_closed=True)
    edges = h.paths.add_edge_path()
    edges.add_line((40, 0), (60, 0))
    edges.add_arc((60, 10), 10, -90, 90)
    edges.add_line((60, 20), (40, 20))
    edges.add_line((40, 20), (40, 0))


def inches(msp, doc):
    doc.header["$INSUNITS"] = 1
    msp.add_line((0, 0), (2, 1))
    msp.add_circle((1, 1), 0.5)


FIXTURES = [line, point, circle, arc, lwpolyline, polyline, ellipse, spline, text, mtext,
            dimension, nested_block, hatch, inches]


def close(a, b, size):
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b), size)


@pytest.mark.parametrize("build", FIXTURES, ids=lambda f: f.__name__)
def test_round_trip_keeps_coordinates(build, tmp_path):
    doc = ezdxf.new("R2010", setup=True, units=4)
    build(doc.modelspace(), doc)
    doc.saveas(tmp_path / "fixture.dxf")
    (tmp_path / "first").mkdir()
    (tmp_path / "second").mkdir()

    assert run_dxf("import", str(tmp_path / "fixture.dxf"), "-o", str(tmp_path / "first")).returncode == 0
    exported = run_dxf("export", str(tmp_path / "first" / "fixture.pls"), str(tmp_path / "fixture.dxf"))
    assert exported.returncode == 0, exported.stderr
    second = run_dxf("import", str(tmp_path / "fixture.dxf"), "-o", str(tmp_path / "second"))
    assert second.returncode == 0, second.stderr
    assert "skipped" not in second.stdout

    first = paper_elements(read_drawing(tmp_path / "first" / "fixture.pls"))
    again = paper_elements(read_drawing(tmp_path / "second" / "fixture.pls"))
    assert first, "the fixture imports to nothing"
    size = max(abs(n) for element in first for n in element[2])
    assert [(f, kind, len(numbers), text, style) for f, kind, numbers, text, style in again] == \
           [(f, kind, len(numbers), text, style) for f, kind, numbers, text, style in first]
    for (_f, kind, numbers, _t, _s), (_f2, _k, numbers2, _t2, _s2) in zip(first, again):
        assert all(close(a, b, size) for a, b in zip(numbers, numbers2)), (kind, numbers, numbers2)
