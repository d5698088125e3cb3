"""The picture of a composed sheet: its SVG rendered to PNG by rsvg-convert, a big one in pieces
at once, one process per core.

rsvg-convert holds the whole document while it draws, about 2 KB and 40 us of one core for each
of the sheet's elements (100 drawings: 900 MB, 17 s). The host's SVG is a flat list of shapes,
so it is cut into runs of them, each drawn on the same view (the first on white, the others on
nothing), and the pieces are laid over each other in order: the picture of painting them all in
one go, drawn by the same renderer."""

import math
import os
import re
import subprocess
import threading

import cairo

from compose_list import PICTURE_PIXELS
from output_files import open_temporary

# A piece of the SVG below this size is not worth a process of its own.
PIECE_BYTES = 2 << 20
# Pieces read back at a time ahead of the one laid on the picture (each 23 MB in memory).
READ_AHEAD = 4
# What a run of flat shapes may not hold: elements that others refer to or that group them.
_STRUCTURE = re.compile(rb"<(g|defs|style|use|symbol|clipPath|mask|pattern|marker|"
                        rb"linearGradient|radialGradient|filter|a|switch|svg)[\s>/]")
_LEADING_STYLE = re.compile(rb"\s*<style[\s>].*?</style>", re.S)


class PictureError(Exception):
    """The picture could not be made; the message says why."""


def _render(svg_path, png, background):
    """Starts rsvg-convert drawing svg_path into the open file png."""
    return subprocess.Popen(["rsvg-convert", "-a", "-w", str(PICTURE_PIXELS),
                             "-h", str(PICTURE_PIXELS)]
                            + (["-b", "white"] if background else []) + [svg_path],
                            stdout=png, stderr=subprocess.PIPE)


def _pieces(data, count):
    """The SVG cut into at most count documents of whole shapes, in order: (head, bodies, tail),
    or None when it is not a flat list of shapes. Style sheets before the shapes go with every
    piece; whatever follows the flat shapes (a group such as the table's close-up) is drawn
    last, with the last piece."""
    start = data.find(b"<svg")
    head_end = data.find(b">", start) + 1
    end = data.rfind(b"</svg>")
    if start < 0 or head_end <= 0 or end < head_end:
        return None
    while True:
        styled = _LEADING_STYLE.match(data, head_end, end)
        if not styled:
            break
        head_end = styled.end()
    structure = _STRUCTURE.search(data, head_end, end)
    flat_end = structure.start() if structure else end
    if data.find(b"<style", flat_end, end) >= 0:
        return None
    body = data[head_end:flat_end]
    bodies, at = [], 0
    size = math.ceil(len(body) / count)
    while at < len(body):
        cut = body.find(b"\n<", at + size) + 1 if at + size < len(body) else 0
        cut = cut or len(body)
        bodies.append(body[at:cut])
        at = cut
    if not bodies:
        return None
    bodies[-1] += data[flat_end:end]
    return data[:head_end], bodies, data[end:]


class Picture:
    """The rendering of one SVG to PNG, started at once; wait() for it."""

    def __init__(self, svg_path, png_path, processes):
        """png_path: a temporary file of output_files, written through open_temporary."""
        self.png_path = png_path
        self.parts = []
        count = min(processes, os.path.getsize(svg_path) // PIECE_BYTES)
        pieces = None
        if count > 1:
            with open(svg_path, "rb") as f:
                pieces = _pieces(f.read(), count)
        if not pieces:
            with open_temporary(png_path, "wb") as png:
                self.parts = [(None, _render(svg_path, png, True))]
            return
        head, bodies, tail = pieces
        stem = svg_path[:-4] if svg_path.endswith(".svg") else svg_path
        for number, body in enumerate(bodies):
            piece_svg, piece_png = f"{stem}-{number}.svg", f"{stem}-{number}.png"
            with open(piece_svg, "wb") as f:
                f.write(head + body + tail)
            with open(piece_png, "wb") as png:
                self.parts.append((piece_png, _render(piece_svg, png, number == 0)))

    def wait(self):
        """Waits for the rendering and lays the pieces over each other; PictureError when a
        piece could not be made. Pieces are read back in threads as their processes end (cairo
        reads a PNG without holding Python's lock), at most READ_AHEAD of them ahead of the
        one laid."""
        if self.parts[0][0] is None:
            problem = self.parts[0][1].communicate()[1]
            if self.parts[0][1].returncode != 0:
                raise PictureError(problem.decode(errors="replace").strip())
            return
        done = [None] * len(self.parts)
        self._laid = 0
        self._turn = threading.Condition()
        readers = [threading.Thread(target=self._read_back, args=(number, done), daemon=True)
                   for number in range(len(self.parts))]
        for reader in readers:
            reader.start()
        problems, errors, painter = [], [], None
        for number, reader in enumerate(readers):
            reader.join()
            problem, surface, error = done[number]
            done[number] = None
            if problem is not None:
                problems.append(problem)
            elif error is not None:
                errors.append(error)
            elif not (problems or errors):
                if painter is None:
                    picture, painter = surface, cairo.Context(surface)
                else:
                    painter.set_source_surface(surface)
                    painter.paint()
            with self._turn:
                self._laid += 1
                self._turn.notify_all()
        if problems:
            raise PictureError(problems[0])
        if errors:
            raise errors[0]
        picture.flush()
        with open_temporary(self.png_path, "wb") as png:
            picture.write_to_png(png)

    def _read_back(self, number, done):
        """Waits for piece number and reads its PNG once its turn is near; done[number]
        becomes (its renderer's problem or None, its picture, an error met reading it)."""
        png, process = self.parts[number]
        try:
            _, problem = process.communicate()
            if process.returncode != 0:
                done[number] = (problem.decode(errors="replace").strip(), None, None)
                return
            with self._turn:
                self._turn.wait_for(lambda: number < self._laid + READ_AHEAD)
            done[number] = (None, cairo.ImageSurface.create_from_png(png), None)
        except Exception as e:  # handed to wait(), which raises it
            done[number] = (None, None, e)

    def stop(self):
        """Ends the rendering where it still runs (a run that ends early)."""
        for _png, process in self.parts:
            if process.poll() is None:
                process.kill()
                process.wait()
