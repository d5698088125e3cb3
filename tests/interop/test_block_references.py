"""Block references land where ezdxf's own explode puts the block's entities: turned, moved,
scaled alike or not, mirrored, each place of a multiple insert, for each kind a block holds,
texts too (within 1e-9)."""

import itertools
import math

import ezdxf
import pytest
from ezdxf.enums import TextEntityAlignment

from dxf_import import import_document

# x and y scales: alike, mirrored in x or y, and not alike; each at these rotations.
SCALES = [(1.0, 1.0), (-1.0, 1.0), (1.0, -1.0), (2.5, 2.5), (-0.5, 0.5), (2.5, -2.5), (1.0, 2.0),
          (-1.0, 0.5)]
PLACES = list(itertools.product(SCALES, (0.0, 33.0, 180.0, 271.0)))


def _drawing(explode):
    doc = ezdxf.new("R2010")
    block = doc.blocks.new("PART", base_point=(0.5, -0.25))
    block.add_line((0, 0), (3, 1), dxfattribs={"linetype": "DASHED"})
    block.add_arc((1, 1), 2, 30, 250)
    block.add_circle((2, -1), 0.7)
    block.add_point((0.3, 0.4))
    block.add_lwpolyline([(0, 0, 0.5), (4, 0, -0.3), (4, 3, 0), (0, 3, 0)], format="xyb",
                         close=True)
    # Drawn from below the block's plane.
    block.add_arc((0, 0), 1, 10, 100, dxfattribs={"extrusion": (0, 0, -1)})
    block.add_lwpolyline([(0, 0, 0.5), (2, 1, 0)], format="xyb",
                         dxfattribs={"extrusion": (0, 0, -1), "elevation": 2.0})
    block.add_text("M8", dxfattribs={"insert": (1, 2), "height": 0.5, "rotation": 20,
                                     "width": 0.8})
    block.add_text("Ø12", dxfattribs={"height": 0.4}).set_placement(
        (3, 0.5), align=TextEntityAlignment.MIDDLE_CENTER)
    msp = doc.modelspace()
    for i, ((sx, sy), rotation) in enumerate(PLACES):
        reference = msp.add_blockref("PART", (i * 7.0, i * 0.3), dxfattribs={
            "xscale": sx, "yscale": sy, "rotation": rotation, "zscale": -1.0 if i % 2 else 1.0})
        if explode:
            reference.explode()
    # Multiple inserts: a turned grid, a mirrored one, and one whose rows lie on one another.
    for i, (sx, sy, rotation, spacing) in enumerate([(2.0, 2.0, 33.0, (10.0, 8.0)),
                                                     (-1.0, 1.0, 200.0, (6.0, -5.0)),
                                                     (1.0, 1.0, 0.0, (7.0, 0.0))]):
        grid = msp.add_blockref("PART", (i * 40.0, -60.0), dxfattribs={
            "xscale": sx, "yscale": sy, "rotation": rotation})
        grid.grid(size=(3, 4), spacing=spacing)
        if explode:
            grid.explode()
    return import_document(doc).drawing


def _numbers(value):
    if isinstance(value, dict):
        # A text's direction is the same a turn further.
        return [n for key in sorted(value) for n in
                (_numbers(value[key]) if key != "angle" else
                 [math.remainder(value[key], 2 * math.pi)])]
    if isinstance(value, list):
        return [n for item in value for n in _numbers(item)]
    return [value]


def test_block_references_land_where_ezdxf_explodes_them():
    placed, exploded = _drawing(explode=False), _drawing(explode=True)
    assert [(s["type"], len(s["elements"])) for f in placed["frames"] for s in f["segments"]] == \
        [(s["type"], len(s["elements"])) for f in exploded["frames"] for s in f["segments"]]
    ours, theirs = _numbers(placed), _numbers(exploded)
    assert len(ours) == len(theirs)
    for a, b in zip(ours, theirs):
        if isinstance(a, float) or isinstance(b, float):
            assert a == pytest.approx(b, rel=1e-9, abs=1e-9)
        else:
            assert a == b
