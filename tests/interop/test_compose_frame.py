"""ISO sheets of the compose command: which sheet and scale a figure gets, and where the sheet,
the figure and the title block's fields land on paper."""

import datetime

import pytest

from compose_frame import FramingError, choose_sheet, frame_iso
from drawing_file import new_drawing


@pytest.mark.parametrize("size, scale, paper, expected", [
    # The smallest sheet the figure fills half of (width or height) at the largest usual scale
    # that sheet holds it at. A4's drawing area is 170 x 243, A3's 385 x 243, A2's 559 x 366.
    ((0.0, 0.0), None, None, ("A4", 50.0)),        # nothing fills a sheet: the largest on A4
    ((5.0, 3.0), None, None, ("A4", 20.0)),        # 250 mm wide at 50:1 is too wide for A4
    ((150.0, 100.0), None, None, ("A4", 1.0)),     # 2:1 is 300 mm: too wide; 1:1 fills 88 %
    ((170.0, 243.0), None, None, ("A4", 1.0)),     # exactly A4's drawing area
    ((171.0, 100.0), None, None, ("A4", 0.5)),     # a millimetre more: 1:2 still fills half
    ((400.0, 100.0), None, None, ("A3", 0.5)),     # A4 at 1:5 fills 47 %: A3 at 1:2, 52 %
    ((2.0, 6.0), None, None, ("A2", 50.0)),        # A4 and A3 at 20:1: 49 %; A2 at 50:1
    ((12000.0, 8000.0), None, None, ("A4", 0.01)),  # a 12 x 8 m plan: 1:100, 71 %
    ((100.0, 20.0), None, None, ("A4", 1.0)),      # a 100 x 20 mm part
    ((300.0, 300.0), None, None, ("A4", 0.5)),     # a 30 cm plate
    ((500000.0, 300000.0), None, None, ("A4", 1 / 5000)),  # a 500 m site
    ((2.0, 2.0), None, None, ("A4", 50.0)),        # a 2 mm spring
    ((5.0e7, 1.0e7), None, None, ("A4", 1 / 500000)),  # past 1:10000 in steps of 1, 2, 5
    # The paper asked for: the largest usual scale at which it holds the figure.
    ((12000.0, 8000.0), None, "A3", ("A3", 0.02)),
    ((12000.0, 8000.0), None, "a1", ("A1", 0.05)),
    ((100.0, 20.0), None, "A3", ("A3", 2.0)),
    ((2.0, 6.0), None, "A4", ("A4", 20.0)),
    # The user's scale: the smallest sheet for it, or the paper asked for.
    ((300.0, 200.0), 0.2, None, ("A4", 0.2)),
    ((300.0, 200.0), 2.0, None, ("A1", 2.0)),
    ((300.0, 200.0), 1.0, "A2", ("A2", 1.0)),
])
def test_sheet_and_scale(size, scale, paper, expected):
    sheet, chosen = choose_sheet(size, scale, paper)
    assert (sheet[0], chosen) == (expected[0], pytest.approx(expected[1]))


@pytest.mark.parametrize("scale, paper, message", [
    (1.0, None, "no ISO sheet up to A0 holds the figure at 1:1"),
    (0.1, "A4", "A4 does not hold the figure at 1:10"),
])
def test_no_sheet_holds_the_figure_at_the_users_scale(scale, paper, message):
    with pytest.raises(FramingError, match=message):
        choose_sheet((5000.0, 10.0), scale, paper)


def test_framed_drawing_on_paper():
    """A 1.5 m x 1 m figure with a 5 mm text, imported at 1:1, on A1: drawn at 1:2 lying, the
    sheet centred on the origin, the figure centred on the drawing area above the title block,
    the text 2.5 mm high on paper."""
    drawing = new_drawing(1.0, 1.0, (420.0, 297.0))
    drawing["frames"][0]["segments"] = [
        {"type": 0, "elements": [{"rectangle": [1000.0, 500.0, 2500.0, 1500.0]}]},
        {"type": 2, "elements": [{"comment": {"kind": 33, "text": "PLATE", "at": [1100.0, 600.0],
                                              "charSize": [5.0, 5.0, 0.0, 8.0], "fields": {}}}]}]
    sheet, scale = frame_iso(drawing, "base_plate", today=datetime.date(2026, 3, 4), paper="A1")
    assert (sheet, scale) == ("A1", 0.5)
    assert drawing["paper"] == [841.0, 594.0]
    sheet_frame, figure_frame = drawing["frames"][1], drawing["frames"][0]
    tx, ty = sheet_frame["origin"]
    edge = sheet_frame["segments"][0]["elements"][0]["rectangle"]
    assert [edge[0] + tx, edge[1] + ty, edge[2] + tx, edge[3] + ty] == [-420.5, -297.0, 420.5, 297.0]
    ox, oy = figure_frame["origin"]
    r = figure_frame["segments"][0]["elements"][0]["rectangle"]
    x0, y0, x1, y1 = ((r[0] + ox) * 0.5, (r[1] + oy) * 0.5, (r[2] + ox) * 0.5, (r[3] + oy) * 0.5)
    # Drawing area: x from 25 to 826, y from 39 to 579 on the sheet, whose corner is at
    # (-420.5, -297): its centre at (5, 12).
    assert (x1 - x0, y1 - y0) == (750.0, 500.0)
    assert ((x0 + x1) / 2, (y0 + y1) / 2) == pytest.approx((5.0, 12.0))
    text = figure_frame["segments"][1]["elements"][0]["comment"]
    assert text["charSize"] == [2.5, 2.5, 0.0, 4.0]
    texts = {s["elements"][0]["comment"]["text"] for s in sheet_frame["segments"] if s["type"] == 2}
    assert {"base plate", "base_plate", "1:2", "A1", "2026-03-04"} <= texts
