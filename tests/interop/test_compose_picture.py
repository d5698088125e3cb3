"""The picture of a big sheet is drawn in pieces at once and laid together: it must be the
picture of drawing the sheet whole, also with the list table's style sheet and close-up."""

import os
import subprocess

import cairo
import numpy
import pytest

import compose_picture
from compose_picture import Picture, PictureError


def grey(path):
    """The picture's pixels, the darkest channel of each (rows x columns)."""
    surface = cairo.ImageSurface.create_from_png(path)
    pixels = numpy.frombuffer(surface.get_data(), numpy.uint8).reshape(
        surface.get_height(), surface.get_stride() // 4, 4)[:, :surface.get_width(), :3]
    return pixels.min(axis=2).astype(int)


def sheet_svg(path):
    """A sheet as the host draws it (a flat list of shapes) with the table added as compose
    adds it: a style sheet before the shapes, the close-up group after them."""
    shapes = [f'<line x1="{x}" y1="{y}" x2="{x + 37}" y2="{y + 11}" stroke="#000000"/>'
              for x in range(0, 2000, 40) for y in range(0, 2000, 25)]
    shapes += [f'<circle cx="{x}" cy="{x}" r="30" fill="none" stroke="#1e88e5"/>'
               for x in range(0, 2000, 90)]
    closeup = ['<g class="closeup" transform="translate(1500 1500) scale(4)">',
               '<rect x="0" y="0" width="100" height="40" fill="#ffffff"/>',
               '<line x1="0" y1="20" x2="100" y2="20" stroke="#000000"/>',
               '<text x="5" y="15" font-size="8" fill="#000000">d0099-mg3</text>', '</g>']
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="2000mm" height="2000mm" '
                'viewBox="0 0 2000 2000">\n'
                '<style>line, circle, rect { stroke-width: 3px; } '
                '.closeup line { stroke-width: 0.5px; }</style>\n'
                '<rect x="0" y="0" width="2000" height="2000" fill="#ffffff"/>\n'
                + "\n".join(shapes + closeup) + "\n</svg>\n")


@pytest.mark.parametrize("processes,read_ahead", [(4, 4), (7, 1)])
def test_a_sheet_with_the_tables_close_up_is_drawn_in_pieces_as_it_is_whole(
        tmp_path, monkeypatch, processes, read_ahead):
    svg = str(tmp_path / "sheet.svg")
    sheet_svg(svg)
    monkeypatch.setattr(compose_picture, "PIECE_BYTES", os.path.getsize(svg) // 8)
    monkeypatch.setattr(compose_picture, "READ_AHEAD", read_ahead)
    pieces = str(tmp_path / "pieces.png")
    open(pieces, "wb").close()
    picture = Picture(svg, pieces, processes)
    assert len(picture.parts) == processes
    picture.wait()
    whole = str(tmp_path / "whole.png")
    with open(whole, "wb") as png:
        subprocess.run(["rsvg-convert", "-a", "-w", "2400", "-h", "2400", "-b", "white", svg],
                       stdout=png, check=True)
    drawn, expected = grey(pieces), grey(whole)
    assert drawn.shape == expected.shape
    # Antialiased edges where two pieces meet may differ a little; nothing else may.
    assert (abs(drawn - expected) > 48).sum() < drawn.size / 10_000
    # The close-up's thin lines are drawn: its style sheet reached the last piece.
    assert drawn[int(drawn.shape[0] * (1500 + 80) / 2000)].min() < 128


def test_a_piece_the_renderer_refuses_fails_the_picture_with_its_message(tmp_path, monkeypatch):
    svg = str(tmp_path / "sheet.svg")
    sheet_svg(svg)
    with open(svg, encoding="utf-8") as f:
        text = f.read()
    # A shape cut short in the middle of the sheet: its piece is not XML.
    middle = text.index("\n<line", len(text) // 2)
    with open(svg, "w", encoding="utf-8") as f:
        f.write(text[:middle] + '\n<line x1="1" y1="2"' + text[middle:])
    monkeypatch.setattr(compose_picture, "PIECE_BYTES", os.path.getsize(svg) // 8)
    monkeypatch.setattr(compose_picture, "READ_AHEAD", 1)
    pieces = str(tmp_path / "pieces.png")
    open(pieces, "wb").close()
    picture = Picture(svg, pieces, 6)
    with pytest.raises(PictureError) as error:
        picture.wait()
    assert str(error.value)
    assert all(process.poll() is not None for _png, process in picture.parts)
    assert os.path.getsize(pieces) == 0
