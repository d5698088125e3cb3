"""Small broken and hostile DXF files, made at test time: damaged groups, truncated files,
degenerate viewports, curves too large to flatten, blocks that expand without end, texts
beyond reason. Each maker writes its file at the path given."""

import math

import ezdxf


def _good(version="R2010"):
    doc = ezdxf.new(version, units=4)
    doc.modelspace().add_line((0, 0), (100, 50))
    return doc


def _text_of(doc, path):
    doc.saveas(path)
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def _with_color(path, value):
    """A LINE whose colour (an integer group) reads as value."""
    text = _text_of(_good(), path)
    text = text.replace("AcDbLine\n 10\n", f"AcDbLine\n 62\n{value}\n 10\n", 1)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def huge_integer(path):
    _with_color(path, "1e999")


def infinite_integer(path):
    _with_color(path, "inf")


def bad_group_code(path):
    text = _text_of(_good(), path).replace("AcDbLine\n 10\n", "AcDbLine\nU40\nx\n 10\n", 1)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def dangling_owner(path):
    """Model space's layout names a block record handle that is not there."""
    doc = _good()
    doc.layouts.get("Model").dxf_layout.dxf.block_record_handle = "FFFFE"
    doc.saveas(path)


def truncated_binary(path):
    _good().saveas(path, fmt="bin")
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[: len(data) // 2])


def truncated_with_eof(path):
    """Cut in the middle of the entities, a group boundary, and an end-of-file marker added."""
    doc = ezdxf.new("R2010", units=4)
    for i in range(40):
        doc.modelspace().add_line((0, i), (100, i))
    lines = _text_of(doc, path).split("\n")
    start = lines.index("ENTITIES")
    end = lines.index("ENDSEC", start)
    cut = start + 1 + (end - start) // 4 * 2
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\n".join(lines[:cut]) + "\n  0\nEOF\n")


def _viewport(path, height):
    doc = _good()
    layout = doc.layouts.get("Layout1")
    layout.add_line((0, 0), (10, 10))
    layout.add_viewport(center=(100, 100), size=(80, 40), view_center_point=(50, 25),
                        view_height=10).dxf.height = height
    doc.saveas(path)


def viewport_of_height_zero(path):
    _viewport(path, 0.0)


def viewport_of_negative_height(path):
    _viewport(path, -40.0)


def _ellipse(path, axis):
    doc = _good()
    doc.modelspace().add_ellipse((0, 0), major_axis=(1, 0), ratio=0.5).dxf.major_axis = (axis, 0, 0)
    doc.saveas(path)
    text = open(path, encoding="utf-8").read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(f"\n 11\n{axis!r}\n", f"\n 11\n{axis}\n"))


def ellipse_nan(path):
    _ellipse(path, float("nan"))


def ellipse_inf(path):
    _ellipse(path, float("inf"))


def ellipse_huge(path):
    _ellipse(path, 1e20)


def ellipse_1e308(path):
    _ellipse(path, 1e308)


def _tilted_circle(path, radius):
    doc = _good()
    doc.modelspace().add_circle((0, 0), radius, dxfattribs={"extrusion": (0, 1, 1)})
    doc.saveas(path)


def tilted_circle_1e9(path):
    _tilted_circle(path, 1e9)


def tilted_circle_1e15(path):
    _tilted_circle(path, 1e15)


def nested_blocks(path):
    """Eight levels of blocks, each inserting the one below ten times: 10^8 lines."""
    doc = _good()
    doc.blocks.new("L0").add_line((0, 0), (1, 0))
    for level in range(1, 9):
        block = doc.blocks.new(f"L{level}")
        for i in range(10):
            block.add_blockref(f"L{level - 1}", (0, i))
    doc.modelspace().add_blockref("L8", (0, 0))
    doc.saveas(path)


def minsert(path):
    doc = _good()
    doc.blocks.new("DOT").add_circle((0, 0), 1)
    doc.modelspace().add_blockref("DOT", (0, 0)).grid(size=(10000, 10000), spacing=(3, 3))
    doc.saveas(path)


def block_inserting_itself(path):
    doc = _good()
    block = doc.blocks.new("LOOP")
    block.add_line((0, 0), (1, 1))
    block.add_blockref("LOOP", (1, 0))
    block.add_blockref("LOOP", (0, 1))
    doc.modelspace().add_blockref("LOOP", (0, 0))
    doc.saveas(path)


def long_spline(path):
    doc = _good()
    doc.modelspace().add_open_spline([(i, (i % 7) * 3.0) for i in range(200_000)])
    doc.saveas(path)


def long_text(path):
    doc = _good()
    doc.modelspace().add_text("x" * 10_000_000)
    doc.saveas(path)


def text_not_in_encoding(path):
    """A UTF-8 file whose text holds a Hangul character's bytes cut short."""
    doc = _good()
    doc.modelspace().add_text("MARK", dxfattribs={"insert": (5, 5)})
    doc.saveas(path)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data.replace(b"\nMARK\n", b"\nBolt \xed\x95 M8\n"))


def stacked_mtext(path):
    """One MTEXT of 100,000 characters of stacks never ended."""
    doc = _good()
    doc.modelspace().add_mtext("\\S^" * 33_333 + "x")
    doc.saveas(path)


def stacked_mtext_in_block(path):
    """A 10,000-character MTEXT of stacks in a block inserted 1,000 times: ten million
    characters, the limit of one drawing."""
    doc = _good()
    doc.blocks.new("NOTE").add_mtext("\\S^" * 3_333 + "x")
    for i in range(1_000):
        doc.modelspace().add_blockref("NOTE", (i * 10, 0))
    doc.saveas(path)


def minsert_of_bulged_polyline(path):
    """A file of 17 KB: a multiple insert of 90,000 places of a polyline of 60 arcs."""
    doc = _good()
    doc.blocks.new("WAVE").add_lwpolyline([(i, 0, 0, 0, 0.5) for i in range(61)],
                                          format="xyseb")
    doc.modelspace().add_blockref("WAVE", (0, 0)).grid(size=(300, 300), spacing=(3, 3))
    doc.saveas(path)


def spline_of_high_degree(path):
    """A spline of 2,000 control points at degree 1,999."""
    doc = _good()
    doc.modelspace().add_open_spline([(i, (i % 7) * 3.0) for i in range(2_000)], degree=1_999)
    doc.saveas(path)


def _second_line_start(path, value):
    """A file of two LINEs, the second starting at x = value (inf, nan)."""
    doc = _good()
    doc.modelspace().add_line((5, 5), (10, 10))
    text = _text_of(doc, path)
    at = text.rindex("AcDbLine\n 10\n")
    text = text[:at] + text[at:].replace("AcDbLine\n 10\n5.0\n", f"AcDbLine\n 10\n{value}\n", 1)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def line_at_infinity(path):
    _second_line_start(path, "inf")


def line_at_nan(path):
    _second_line_start(path, "nan")


def dos_end_of_file(path):
    """A complete file ending in the DOS end-of-file byte, as old DOS and Windows programs
    wrote it."""
    _good().saveas(path)
    with open(path, "ab") as f:
        f.write(b"\x1a")


def spline_of_many_fit_points(path):
    """A spline given by 16,000 fit points alone, whose control points ezdxf would solve for in
    a system of 16,000 x 16,000 numbers."""
    doc = _good()
    doc.modelspace().add_spline([(i, math.sin(i * 0.37) * 3.0) for i in range(16_000)])
    doc.saveas(path)
