"""The picture of a composed sheet: drawn in parts at once and laid together, it must be the
picture of drawing the sheet whole, with its lines wide enough to show and the list's table
again as a close-up; a big sheet is its drawings' outlines and names."""

import os

import cairo
import numpy
import pytest

import compose_picture
from compose_picture import Picture, PictureError
from plot_sheets import spill_drawing

TABLE = (1400.0, -200.0, 1656.0, -176.0)
ROWS = [{"number": n, "name": f"d{n:04d}-mg3", "left_mm": "0.00", "bottom_mm": "0.00",
         "paper": "A3", "scale": "1:1", "note": ""} for n in (1, 2, 3)]


def grey(path):
    """The picture's pixels, the darkest channel of each (rows x columns)."""
    surface = cairo.ImageSurface.create_from_png(str(path))
    pixels = numpy.frombuffer(surface.get_data(), numpy.uint8).reshape(
        surface.get_height(), surface.get_stride() // 4, 4)[:, :surface.get_width(), :3]
    return pixels.min(axis=2).astype(int)


def sheet_spill():
    """A wide sheet as the host dumps it: rows of crossing lines, circles, arcs, dashed lines,
    texts and a dimension, in frames of two scales, in many segments."""
    segments = []
    for row in range(8):
        elements = [{"line": [x, row * 20.0, x + 37.0, row * 20.0 + 11.0]}
                    for x in range(0, 1600, 4)]
        elements += [{"circle": [x, row * 20.0 + 5.0, 6.0]} for x in range(0, 1600, 90)]
        elements += [{"arc": [x, row * 20.0, x + 4.0, row * 20.0, x, row * 20.0 + 4.0, 4.0],
                      "style": 2} for x in range(5, 1600, 70)]
        segments.append({"type": 0, "elements": elements})
    title = [{"rectangle": [0.0, -10.0, 800.0, 90.0]},
             {"comment": {"text": "Bracket 3", "at": [10.0, -8.0], "charSize": [5.0, 5.0]}},
             {"dimension": {"points": [[0.0, 95.0], [400.0, 95.0], [0.0, 99.0]]}}]
    drawing = {"scale": 1.0, "frameScale": 2.0, "frames": [
        {"frame": 1, "origin": [0.0, 0.0], "segments": segments},
        {"frame": 2, "origin": [0.0, 0.0], "segments": [{"type": 2, "elements": title}]}]}
    return spill_drawing(drawing)


def drawn(tmp_path, name, processes):
    """The sheet's picture drawn in up to processes parts: (its pixels, its parts, its view)."""
    png = tmp_path / f"{name}.png"
    open(png, "wb").close()
    spill = sheet_spill()
    try:
        picture = Picture.sheet(spill, str(png), TABLE, ROWS, processes)
    finally:
        spill.close()
    parts, view = len(picture.parts), picture.view
    picture.wait()
    assert not picture.process.is_alive()
    return grey(png), parts, view


def test_a_sheet_drawn_in_parts_is_the_picture_of_it_drawn_whole(tmp_path, monkeypatch):
    monkeypatch.setattr(compose_picture, "PART_BYTES", 1)
    whole, parts, view = drawn(tmp_path, "whole", 1)
    assert parts == 1
    pieces, parts, _view = drawn(tmp_path, "pieces", 5)
    assert parts == 5
    assert pieces.shape == whole.shape and pieces.shape[1] == 2400
    # Antialiased edges may differ a little where layers meet; nothing else may.
    assert (abs(pieces - whole) > 48).sum() < pieces.size / 10_000
    x0, _y0, _x1, y1 = view.extent

    def pixel(x, y):
        return int((x - x0) * view.k), int((y1 - y) * view.k)

    # The title frame's top edge (180 mm up on paper), 0.18 mm wide, is a pixel and a half wide
    # on a sheet 1,600 mm long: dark all along.
    (left, top), right = pixel(100.0, 180.0), pixel(1500.0, 180.0)[0]
    assert whole[top - 2:top + 3, left:right].min(axis=0).max() < 100
    # The table's close-up below the sheet: ink across its width, enlarged.
    below = whole[pixel(0.0, -215.0)[1]:]
    inked = numpy.nonzero((below < 128).any(axis=0))[0]
    assert inked.size and inked.max() - inked.min() > 2400 / 2


def test_a_part_that_cannot_be_drawn_fails_the_picture_with_its_reason(tmp_path, monkeypatch):
    monkeypatch.setattr(compose_picture, "PART_BYTES", 1)
    spill = sheet_spill()
    # A segment's text cut short in the middle of the sheet.
    middle = len(spill) // 2
    os.pwrite(spill.file.fileno(), b"[" * 16, spill.offsets[middle])
    png = tmp_path / "sheet.png"
    open(png, "wb").close()
    try:
        picture = Picture.sheet(spill, str(png), TABLE, ROWS, 4)
    finally:
        spill.close()
    assert len(picture.parts) == 4
    with pytest.raises(PictureError) as error:
        picture.wait()
    assert str(error.value)
    assert not picture.process.is_alive()
    assert os.path.getsize(png) == 0


def test_a_big_sheet_is_its_drawings_outlines_and_names(tmp_path):
    outlines = [((x * 440.0, 0.0, x * 440.0 + 420.0, 297.0), f"d{x:04d}") for x in range(10)]
    png = tmp_path / "sheet.png"
    open(png, "wb").close()
    table = (4400.0 - 256.0, -74.0, 4400.0, -50.0)
    picture = Picture.overview(str(png), outlines, table, ROWS)
    view = picture.view
    picture.wait()
    pixels = grey(png)
    x0, _y0, _x1, y1 = view.extent
    for (a, b, c, d), name in outlines:
        left, right = int((a - x0) * view.k), int((c - x0) * view.k)
        top, bottom = int((y1 - d) * view.k), int((y1 - b) * view.k)
        # Its outline all round, and its name in its middle.
        assert pixels[top - 1:top + 2, left + 2:right - 2].min(axis=0).max() < 128, name
        assert pixels[top - 1:bottom + 2, left - 1:left + 2].min(axis=1)[2:-2].max() < 128
        middle = pixels[(top + bottom) // 2 - 12:(top + bottom) // 2 + 2, left + 4:right - 4]
        assert (middle < 128).sum() > 20, name
    below = pixels[int((y1 + 90.0) * view.k):]
    inked = numpy.nonzero((below < 128).any(axis=0))[0]
    assert inked.size and inked.max() - inked.min() > 2400 / 3
