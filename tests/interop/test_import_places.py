"""The import puts what a DXF holds where a CAD program shows it: block transforms, units,
arcs seen from below, bulges, text lines, the layers chosen for the title frame."""

import math

import ezdxf
import pytest

from dxf_import import import_document


def elements(drawing, frame=1):
    return [e for s in drawing["frames"][frame - 1]["segments"] for e in s["elements"]]


def near(a, b):
    return all(abs(x - y) <= 1e-9 * max(1.0, abs(x), abs(y)) for x, y in zip(a, b)) and \
        len(a) == len(b)


def nested_block():
    doc = ezdxf.new("R2010", units=4)
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 2.0)
    plate = doc.blocks.new("PLATE")
    plate.add_blockref("BOLT", (5, 5), dxfattribs={"rotation": 30, "xscale": 1.5, "yscale": 1.5})
    doc.modelspace().add_blockref("PLATE", (100, 50), dxfattribs={"rotation": 15, "xscale": 2,
                                                                  "yscale": 2})
    a = math.radians(15)
    centre = [100 + 2 * (5 * math.cos(a) - 5 * math.sin(a)), 50 + 2 * (5 * math.sin(a) + 5 * math.cos(a))]
    return doc, lambda d: near(elements(d)[0]["circle"], centre + [6.0])


def inches():
    doc = ezdxf.new("R2010", units=4)
    doc.header["$INSUNITS"] = 1
    doc.modelspace().add_line((0, 0), (2, 1))
    return doc, lambda d: near(elements(d)[0]["line"], [0, 0, 50.8, 25.4])


def arc_from_below():
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_arc((60, 20), 8, 10, 100, dxfattribs={"extrusion": (0, 0, -1)})
    start = [-60 - 8 * math.cos(math.radians(10)), 20 + 8 * math.sin(math.radians(10))]
    end = [-60 - 8 * math.cos(math.radians(100)), 20 + 8 * math.sin(math.radians(100))]
    # Clockwise on the sheet from start to end: counter-clockwise from end to start.
    return doc, lambda d: near(elements(d)[0]["arc"], [-60, 20] + end + start + [8])


def bulge():
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_lwpolyline([(0, 0, 0.5), (50, 0, 0), (50, 20, 0)], format="xyb")
    return doc, lambda d: near(elements(d)[0]["arc"], [25, 18.75, 0, 0, 50, 0, 31.25]) and \
        elements(d)[1]["polyline"] == [[50, 0], [50, 20]]


def hangul_mtext():
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_mtext("주기:\\P1. 모서리는 R2로 다듬을 것.\\P2. 도장 없음",
                               dxfattribs={"insert": (5, 60), "char_height": 4.0})
    lines = ["주기:", "1. 모서리는 R2로 다듬을 것.", "2. 도장 없음"]

    def check(d):
        comments = [e["comment"] for e in elements(d)]
        return [c["text"] for c in comments] == lines and \
            all(near(c["at"], [5, 60 - 4 - i * 4 * 5 / 3]) for i, c in enumerate(comments)) and \
            all(c["charSize"][0] == 4.0 for c in comments)
    return doc, check


def title_layer():
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "BORDER"})
    doc.modelspace().add_line((0, 0), (0, 10), dxfattribs={"layer": "PART"})
    return doc, lambda d: [list(e) for e in elements(d, 2)] == [["line"]] and \
        elements(d, 1)[0]["line"] == [0, 0, 0, 10]


CASES = [nested_block, inches, arc_from_below, bulge, hangul_mtext, title_layer]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c.__name__)
def test_import_places_entities(case):
    doc, check = case()
    drawing = import_document(doc, title_layers=["border"]).drawing
    assert check(drawing), drawing["frames"]


def test_paper_layout_gives_title_frame_and_figure_scale():
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_circle((1000, 500), 100)
    layout = doc.layouts.get("Layout1")
    layout.add_line((0, 0), (420, 0))
    # A viewport 200 mm high on paper showing 4000 mm of model space: 1:20, model (1000, 500)
    # at paper (210, 150).
    layout.add_viewport(center=(210, 150), size=(300, 200), view_center_point=(1000, 500),
                        view_height=4000)
    drawing = import_document(doc).drawing
    assert drawing["scale"] == pytest.approx(1 / 20)
    ox, oy = drawing["frames"][0]["origin"]
    tx, ty = drawing["frames"][1]["origin"]
    centre = elements(drawing, 1)[0]["circle"]
    # The circle's centre lies 210 mm right of the paper's line start, 150 mm up.
    assert ((ox + centre[0]) * drawing["scale"] - tx) == pytest.approx(210 - 0)
    assert ((oy + centre[1]) * drawing["scale"] - ty) == pytest.approx(150)


def test_whole_file_as_title_and_figure_centred_in_a_sheet():
    sheet = ezdxf.new("R2010", units=4)
    sheet.modelspace().add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    as_title = import_document(sheet, as_title=True).drawing
    assert elements(as_title, 1) == []
    assert elements(as_title, 2)[0]["polyline"][2] == [420, 297]
    assert as_title["paper"] == [420, 297]
    assert as_title["frames"][1]["origin"] == [-210, -148.5]  # the sheet centred on the origin

    part = ezdxf.new("R2010", units=4)
    part.modelspace().add_circle((1000, 2000), 500)
    framed = import_document(part, scale=1 / 10, sheet=sheet).drawing
    ox, oy = framed["frames"][0]["origin"]
    cx, cy, r = elements(framed, 1)[0]["circle"]
    # On paper the circle's centre is the drawing's origin, where the sheet's centre lies.
    assert ((ox + cx) / 10, (oy + cy) / 10, r / 10) == pytest.approx((0, 0, 50))
    assert framed["frames"][1]["origin"] == [-210, -148.5]


def test_title_layers_of_a_scaled_drawing_are_paper_size():
    doc = ezdxf.new("R2010", units=4)
    doc.modelspace().add_line((0, 0), (21000, 0), dxfattribs={"layer": "Border"})
    doc.modelspace().add_text("표제 TITLE", dxfattribs={"layer": "Border", "height": 250,
                                                      "insert": (1000, 500)})
    drawing = import_document(doc, scale=1 / 50, title_layers=["BORDER"]).drawing
    line, text = elements(drawing, 2)
    assert line["line"] == pytest.approx([0, 0, 420, 0])
    assert text["comment"]["at"] == pytest.approx([20, 10])
    assert text["comment"]["charSize"][0] == pytest.approx(5)
