"""The picture of a composed sheet, OUT.png: drawn with cairo from the sheet's segments as the host
draws its sheet (plot_paint), PICTURE_PIXELS on the longer side, as a print shows it: every line
at least a pixel and a half wide, and the drawing list's table again as a close-up. A sheet too
big to draw whole is pictured by the outline and name of each drawing.

The segments are painted in parts at once, a worker process each, every part on a layer of its
own; a part's drawings lie together on the sheet, so each sends back only the box of its layer
that it inked. The layers are laid over each other in order on white, which is the picture of
painting them all in one go."""

import math
import multiprocessing
import os

import cairo

from compose_list import TEXT_HEIGHT, table_shapes
from plot_paint import CAP_HEIGHT, INK, Painter
from output_files import open_temporary
from run_guard import end_with_parent

# The longer side of the picture, in pixels.
PICTURE_PIXELS = 2400
# White around the content (paper mm).
MARGIN = 10.0
# The height of the close-up's text, in pixels, and the thinnest line of the host's drawing (mm).
CLOSEUP_PIXELS = 16
THINNEST_LINE = 0.18
# The table's lines (mm), and its texts' font size by their height.
TABLE_LINE = 0.25
TABLE_FONT_SIZE = 1 / 0.7
# A part of the segments below this size (bytes of their text) is not worth a process.
PART_BYTES = 2 << 20


class PictureError(Exception):
    """The picture could not be made; the message says why."""


class _View:
    """Where the picture looks: its extent on paper (mm), its size in pixels, the close-up's
    place, and the width of every line when the host's are too thin to show (else None)."""

    def __init__(self, extent, box):
        x0, y0, x1, y1 = extent
        longest = max(x1 - x0, y1 - y0)
        table_width, table_height = box[2] - box[0], box[3] - box[1]
        # The close-up's scale: its text CLOSEUP_PIXELS high, no larger than the sheet.
        factor = min(CLOSEUP_PIXELS * longest / PICTURE_PIXELS / TEXT_HEIGHT,
                     longest / table_width, longest / table_height)
        if x1 - x0 >= y1 - y0:
            left, bottom = x0, y0 - MARGIN - table_height * factor
            extent = (x0, bottom - MARGIN, max(x1, x0 + table_width * factor), y1)
        else:
            left, bottom = x1 + MARGIN, y1 - table_height * factor
            extent = (x0, min(y0, bottom - MARGIN), left + table_width * factor + MARGIN, y1)
        self.extent, self.table = extent, box
        # The close-up: the table's lower left corner at (left, bottom), enlarged by factor.
        self.closeup = (left, bottom, factor)
        x0, y0, x1, y1 = extent
        self.k = PICTURE_PIXELS / max(x1 - x0, y1 - y0)
        self.width = max(1, math.ceil((x1 - x0) * self.k - 1e-6))
        self.height = max(1, math.ceil((y1 - y0) * self.k - 1e-6))
        line = 1.5 / self.k
        self.line = line if line > THINNEST_LINE else None

    def context(self, surface):
        """A context on surface whose user space is paper mm, y up."""
        ctx = cairo.Context(surface)
        x0, _y0, _x1, y1 = self.extent
        ctx.set_matrix(cairo.Matrix(self.k, 0.0, 0.0, -self.k, -x0 * self.k, y1 * self.k))
        options = cairo.FontOptions()
        options.set_hint_metrics(cairo.HINT_METRICS_OFF)
        options.set_hint_style(cairo.HINT_STYLE_NONE)
        ctx.set_font_options(options)
        return ctx


def _extent(boxes, box):
    """The content's boxes (paper mm) and the table's, with MARGIN around."""
    boxes = list(boxes) + [box]
    return (min(b[0] for b in boxes) - MARGIN, min(b[1] for b in boxes) - MARGIN,
            max(b[2] for b in boxes) + MARGIN, max(b[3] for b in boxes) + MARGIN)


class Picture:
    """A picture being drawn in a process of its own, started by sheet() or overview(), which
    paints the parts in processes of its own and writes the PNG; wait() for it."""

    def __init__(self, png_path, view, table_rows, outlines=(), spill=None, parts=()):
        """png_path: a temporary file of output_files, written through open_temporary."""
        self.png_path, self.view, self.table_rows = png_path, view, table_rows
        self.outlines = outlines
        self.parts = list(parts)  # (first, end) segments of each part, in painting order
        self.receive, send = multiprocessing.Pipe(duplex=False)
        self.process = multiprocessing.get_context("fork").Process(
            target=self._draw, args=(os.getpid(), send, spill))
        self.process.start()
        send.close()

    @classmethod
    def sheet(cls, spill, png_path, box, table_rows, processes):
        """The sheet's segments (plot_sheets' spill; it may be closed once this returns) drawn
        whole, and the table at box (paper mm) with its close-up, in up to processes parts."""
        boxes = zip(*spill.boxes) if len(spill) else [(0.0, 0.0, 100.0, 100.0)]
        total = spill.offsets[-1] if len(spill) else 0
        count = max(1, min(processes, total // PART_BYTES))
        parts, start = [], 0
        for part in range(count):
            end = start
            while end < len(spill) and spill.offsets[end] < total * (part + 1) / count:
                end += 1
            if part == count - 1:
                end = len(spill)
            parts.append((start, end))
            start = end
        return cls(png_path, _View(_extent(boxes, box), box), table_rows, spill=spill,
                   parts=parts)

    @classmethod
    def overview(cls, png_path, outlines, box, table_rows):
        """Each drawing's outline and name, outlines [(box, name)], and the table at box."""
        return cls(png_path, _View(_extent((b for b, _n in outlines), box), box), table_rows,
                   outlines=outlines)

    def wait(self):
        """Waits for the picture to be written; PictureError when it could not be made,
        OSError when the PNG could not be written."""
        try:
            outcome = self.receive.recv()
        except EOFError:
            self.process.join()
            outcome = ("picture", f"its process ended early (exit code {self.process.exitcode})")
        finally:
            self.stop()
        if outcome is not None:
            kind, *details = outcome
            if kind == "write":
                raise OSError(*details)
            raise PictureError(details[0])

    def stop(self):
        """Ends the drawing where it still runs (a run that ends early); its parts end with
        it."""
        if self.process.is_alive():
            self.process.kill()
        self.process.join()
        self.receive.close()

    def _draw(self, parent, send, spill):
        """In the picture's process: draws it and sends None, or what went wrong."""
        end_with_parent(parent)
        try:
            self._write(self._painted(spill))
            send.send(None)
        except PictureError as e:
            send.send(("picture", str(e)))
        except cairo.Error as e:
            send.send(("picture", str(e) or type(e).__name__))
        except OSError as e:
            send.send(("write", e.errno, e.strerror, e.filename or self.png_path))

    def _painted(self, spill):
        """The picture: the parts painted at once and laid over each other in order on white,
        the outlines and the table over them."""
        view = self.view
        started = [_start_part(view, spill, first, end) for first, end in self.parts]
        picture = cairo.ImageSurface(cairo.FORMAT_RGB24, view.width, view.height)
        ctx = view.context(picture)
        ctx.set_source_rgb(1.0, 1.0, 1.0)
        ctx.paint()
        for process, receive in started:
            try:
                inked = receive.recv()
                if isinstance(inked, tuple):
                    data = bytearray(receive.recv_bytes())
            except EOFError:
                process.join()
                inked = f"a part's process ended early (exit code {process.exitcode})"
            if isinstance(inked, str):
                raise PictureError(inked)
            if inked is None:
                continue
            left, top, right, bottom = inked
            layer = cairo.ImageSurface.create_for_data(
                data, cairo.FORMAT_ARGB32, right - left, bottom - top, (right - left) * 4)
            ctx.save()
            ctx.identity_matrix()
            ctx.set_source_surface(layer, left, top)
            ctx.paint()
            ctx.restore()
            layer.finish()
        painter = Painter(ctx)
        for (x0, y0, x1, y1), name in self.outlines:
            size = max(1.0, min(x1 - x0, y1 - y0) / 12)
            ctx.set_source_rgb(*INK)
            ctx.set_line_width(view.line or max(size / 20, 1 / view.k))
            ctx.rectangle(x0, y0, x1 - x0, y1 - y0)
            ctx.stroke()
            painter.text(((x0 + x1) / 2, (y0 + y1) / 2), 0.0, size * CAP_HEIGHT, True, INK, name)
        self._table(ctx, painter)
        picture.flush()
        return picture

    def _write(self, picture):
        with open_temporary(self.png_path, "wb") as png:
            picture.write_to_png(png)

    def _table(self, ctx, painter):
        """The table on the sheet, and its close-up."""
        view = self.view
        lines, texts = table_shapes(view.table, self.table_rows)
        left, bottom, factor = view.closeup
        bx, by = view.table[0], view.table[1]
        for scale, dx, dy, width in ((1.0, 0.0, 0.0, TABLE_LINE),
                                     (factor, left - bx * factor, bottom - by * factor,
                                      TABLE_LINE * factor)):
            ctx.set_source_rgb(*INK)
            ctx.set_line_width(view.line or width)
            for a, b, c, d in lines:
                ctx.move_to(dx + a * scale, dy + b * scale)
                ctx.line_to(dx + c * scale, dy + d * scale)
                ctx.stroke()
            for x, y, text, height in texts:
                painter.text((dx + x * scale, dy + y * scale), 0.0,
                             height * scale * TABLE_FONT_SIZE * CAP_HEIGHT, False, INK, text)


def _start_part(view, spill, first, end):
    """Starts painting segments first to end - 1 of the spill in a worker process; returns it
    and the end of the pipe it sends its layer through."""
    receive, send = multiprocessing.Pipe(duplex=False)
    process = multiprocessing.get_context("fork").Process(
        target=_paint_part, args=(os.getpid(), view, spill, first, end, send), daemon=True)
    process.start()
    send.close()
    return process, receive


def _paint_part(parent, view, spill, start, end, send):
    """In a worker process: paints segments start to end - 1 of the spill on a layer, and
    sends the box it inked (left, top, right, bottom in pixels) and then its pixels, None when
    it inked none, or why it could not."""
    end_with_parent(parent)
    try:
        layer = cairo.ImageSurface(cairo.FORMAT_ARGB32, view.width, view.height)
        painter = Painter(view.context(layer), view.line, 1)
        for i in range(start, end):
            origin, k = spill.places[spill.frames[i]]
            painter.segment(spill.segment(i), origin, k)
        painter.flush()
        layer.flush()
        stride = layer.get_stride()
        data = bytes(layer.get_data())
        inked = _inked(data, stride, view.width, view.height)
        send.send(inked)
        if inked is not None:
            left, top, right, bottom = inked
            send.send_bytes(b"".join(data[y * stride + left * 4:y * stride + right * 4]
                                     for y in range(top, bottom)))
    except Exception as e:  # sent to the picture's process, which stops at it
        send.send(str(e) or type(e).__name__)


def _inked(data, stride, width, height):
    """The box (left, top, right, bottom) of the pixels of an ARGB layer that are not clear,
    or None."""
    clear = bytes(stride)
    rows = [y for y in range(height) if data[y * stride:(y + 1) * stride] != clear]
    if not rows:
        return None
    left, right = width, 0
    for y in rows:
        row = data[y * stride:y * stride + width * 4]
        left = min(left, (len(row) - len(row.lstrip(b"\0"))) // 4)
        right = max(right, (len(row.rstrip(b"\0")) + 3) // 4)
    return left, rows[0], right, rows[-1] + 1
