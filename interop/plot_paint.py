"""The elements of a drawing painted with cairo as the host draws its sheet (its SVG picture and
drawing window): figure lines 0.35 mm wide and the others 0.18 mm, dimensions in blue, style 2
dashed and style 5 dash-dotted, texts in NanumGothic (Hangul, Latin, Greek, Cyrillic; DejaVu Sans
for the characters it lacks) with their character height as the cap height, everything in paper
millimetres. The context's user space is paper millimetres, y up."""

import math

import cairo

from line_styles import dashed_styles

FONT, FALLBACK_FONT = "NanumGothic", "DejaVu Sans"
CAP_HEIGHT = 0.72
FIGURE_LINE, THIN_LINE = 0.35, 0.18
INK = (0.0, 0.0, 0.0)
DIMENSION_INK = (0x1F / 255, 0x3A / 255, 0x93 / 255)
DASHES = {style: lengths for style, (_name, _description, lengths) in dashed_styles().items()}
POINT_RADIUS = 0.4
FIGURE_SEGMENT = 0
DEFAULT_COMMENT_SIZE = [2.5, 2.5, 0.0, 5.0]
DEFAULT_DIMENSION_SIZE = [2.5, 2.5, 1.0]
DEFAULT_ARROWS = [[3.0, 1.0], [3.0, 1.0]]


def _upright(angle):
    """A reading direction that is never upside down."""
    a = angle % (2 * math.pi)
    return a - math.pi if math.pi / 2 + 1e-9 < a <= 3 * math.pi / 2 + 1e-9 else a


class Painter:
    """Paints segments on a cairo context, stroking runs of lines of one pen as one path.

    line: every line this wide (mm) in place of the host's widths; batch: the most shapes
    stroked as one path (None: a pen's whole run). A picture strokes each shape alone, as an
    SVG renderer strokes each element, so that where lines cross the ink is as dark as there;
    cairo also rasterises many small paths much faster than one long one of round joins."""

    def __init__(self, ctx, line=None, batch=None):
        self.ctx = ctx
        self.pen = None
        self.line = line
        self.batch = batch
        self.shapes = 0
        # Where the path's last line ended, while a line that starts there may go on from it.
        self.at = None
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        self.face = cairo.ToyFontFace(FONT)
        self.fallback = cairo.ToyFontFace(FALLBACK_FONT)
        self.lacking = {}
        ctx.set_font_face(self.face)

    def _use(self, colour, width, style):
        self.at = None
        pen = (colour, self.line or width, DASHES.get(style))
        if pen != self.pen:
            self.flush()
            ctx = self.ctx
            ctx.set_source_rgb(*colour)
            ctx.set_line_width(pen[1])
            ctx.set_dash(pen[2] or [])
            self.pen = pen
        elif self.shapes == self.batch:
            self.ctx.stroke()
            self.shapes = 0
        self.shapes += 1

    def flush(self):
        """Strokes the path gathered so far."""
        if self.pen is not None:
            self.ctx.stroke()
            self.pen = None
            self.shapes = 0
        self.at = None

    def segment(self, segment, origin, k):
        """Paints a segment's elements; a point c of its frame lies at (origin + c) * k."""
        ox, oy = origin
        width = FIGURE_LINE if segment.get("type") == FIGURE_SEGMENT else THIN_LINE
        solid = (INK, self.line or width, None)
        ctx = self.ctx
        for e in segment["elements"]:
            if "line" in e:
                x1, y1, x2, y2 = e["line"]
                start, end = ((ox + x1) * k, (oy + y1) * k), ((ox + x2) * k, (oy + y2) * k)
                style = e.get("style")
                # A solid line that starts where the last one ended goes on as one polyline:
                # with round caps and joins it looks the same, and the PDF holds half the
                # points (a dashed line starts its dashes again, as the host draws it).
                if start == self.at and self.pen == solid and style not in DASHES:
                    ctx.line_to(*end)
                else:
                    self._use(INK, width, style)
                    ctx.move_to(*start)
                    ctx.line_to(*end)
                self.at = end
            elif "polyline" in e or "rectangle" in e:
                closed = "rectangle" in e
                points = e["rectangle"] if closed else e["polyline"]
                if closed and not isinstance(points[0], list):
                    x1, y1, x2, y2 = points
                    points = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
                self._use(INK, width, e.get("style"))
                (x, y), rest = points[0], points[1:]
                ctx.move_to((ox + x) * k, (oy + y) * k)
                for x, y in rest:
                    ctx.line_to((ox + x) * k, (oy + y) * k)
                if closed:
                    ctx.close_path()
            elif "circle" in e:
                cx, cy, r = e["circle"]
                self._use(INK, width, e.get("style"))
                ctx.new_sub_path()
                ctx.arc((ox + cx) * k, (oy + cy) * k, r * k, 0.0, 2 * math.pi)
            elif "arc" in e:
                self._arc(e, ox, oy, k, width)
            elif "point" in e:
                x, y = e["point"]
                self.flush()
                ctx.set_source_rgb(*INK)
                ctx.arc((ox + x) * k, (oy + y) * k, POINT_RADIUS, 0.0, 2 * math.pi)
                ctx.fill()
            elif "comment" in e:
                c = e["comment"]
                x, y = c["at"]
                size = c.get("charSize", DEFAULT_COMMENT_SIZE)
                self.text(((ox + x) * k, (oy + y) * k), c.get("angle", 0.0), size[0], False,
                          INK, c["text"])
            elif "dimension" in e:
                self._dimension(e["dimension"], ox, oy, k)

    def _arc(self, e, ox, oy, k, width):
        """Counter-clockwise on paper from the first end to the second; a whole circle when
        they meet."""
        cx, cy, x1, y1, x2, y2, r = e["arc"]
        a0 = math.atan2(y1 - cy, x1 - cx)
        sweep = math.fmod(math.atan2(y2 - cy, x2 - cx) - a0, 2 * math.pi)
        if sweep < 0:
            sweep += 2 * math.pi
        if sweep == 0:
            sweep = 2 * math.pi
        self._use(INK, width, e.get("style"))
        self.ctx.new_sub_path()
        self.ctx.arc((ox + cx) * k, (oy + cy) * k, r * k, a0, a0 + sweep)

    def _dimension(self, d, ox, oy, k):
        points = [((ox + x) * k, (oy + y) * k) for x, y in d["points"]]
        if d.get("mode", 1) == 1:
            (x1, y1), (x2, y2) = d["points"][:2]
            measure = math.hypot(x2 - x1, y2 - y1)
        else:
            measure = d.get("measure", 0.0)
        value = "%.1f" % measure
        height = d.get("charSize", DEFAULT_DIMENSION_SIZE)[0]
        (ax, ay), (bx, by) = points[:2]
        length = math.hypot(bx - ax, by - ay)
        if length == 0:
            self.text((ax, ay), 0.0, height, False, DIMENSION_INK, value)
            return
        ux, uy = (bx - ax) / length, (by - ay) / length
        nx, ny = -uy, ux
        offset = (points[2][0] - ax) * nx + (points[2][1] - ay) * ny if len(points) > 2 else 0.0
        side = -1.0 if offset < 0 else 1.0
        a = (ax + nx * offset, ay + ny * offset)
        b = (bx + nx * offset, by + ny * offset)
        ctx = self.ctx
        self._use(DIMENSION_INK, THIN_LINE, 0)
        if abs(offset) > 1.0:
            for (px, py), (qx, qy) in (((ax, ay), a), ((bx, by), b)):
                ctx.move_to(px + nx * side, py + ny * side)
                ctx.line_to(qx + nx * side * 1.5, qy + ny * side * 1.5)
        ctx.move_to(*a)
        ctx.line_to(*b)
        self.flush()
        ctx.set_source_rgb(*DIMENSION_INK)
        for (tx, ty), direction, (arrow_length, arrow_width) in (
                (a, 1.0, d.get("arrows", DEFAULT_ARROWS)[0]),
                (b, -1.0, d.get("arrows", DEFAULT_ARROWS)[1])):
            if arrow_length > 0 and arrow_width > 0:
                base_x = tx + ux * direction * arrow_length
                base_y = ty + uy * direction * arrow_length
                ctx.move_to(tx, ty)
                ctx.line_to(base_x + nx * arrow_width / 2, base_y + ny * arrow_width / 2)
                ctx.line_to(base_x - nx * arrow_width / 2, base_y - ny * arrow_width / 2)
                ctx.close_path()
        ctx.fill()
        reading = _upright(math.atan2(uy, ux))
        up_x, up_y = -math.sin(reading), math.cos(reading)
        at = ((a[0] + b[0]) / 2 + up_x * 0.8, (a[1] + b[1]) / 2 + up_y * 0.8)
        self.text(at, reading, height, True, DIMENSION_INK, value)

    def text(self, at, angle, height, centred, colour, text):
        """A line of text, its base line from at (its middle at at when centred) in the
        direction angle (radians, counter-clockwise), height its cap height in mm."""
        if not text or not height > 0:
            return
        self.flush()
        ctx = self.ctx
        size = height / CAP_HEIGHT
        ctx.save()
        ctx.translate(*at)
        ctx.rotate(angle)
        # User space has y up; the glyphs are drawn with it flipped, so they stand upright.
        ctx.set_font_matrix(cairo.Matrix(size, 0.0, 0.0, -size, 0.0, 0.0))
        ctx.set_source_rgb(*colour)
        runs = self._runs(text)
        ctx.move_to(-self._advance(runs) / 2 if centred else 0.0, 0.0)
        for face, piece in runs:
            ctx.set_font_face(face)
            ctx.show_text(piece)
        ctx.set_font_face(self.face)
        ctx.restore()

    def _runs(self, text):
        """text cut into runs of one font: (face, piece)."""
        if text.isascii():
            return [(self.face, text)]
        runs = []
        for c in text:
            face = self.fallback if self._lacks(c) else self.face
            if runs and runs[-1][0] is face:
                runs[-1][1].append(c)
            else:
                runs.append((face, [c]))
        return [(face, "".join(piece)) for face, piece in runs]

    def _lacks(self, c):
        """True when the main font has no glyph for the character."""
        lacks = self.lacking.get(c)
        if lacks is None:
            glyphs = self.ctx.get_scaled_font().text_to_glyphs(0.0, 0.0, c, False)
            lacks = self.lacking[c] = bool(glyphs) and glyphs[0].index == 0
        return lacks

    def _advance(self, runs):
        width = 0.0
        for face, piece in runs:
            self.ctx.set_font_face(face)
            width += self.ctx.text_extents(piece).x_advance
        self.ctx.set_font_face(self.face)
        return width

    def text_width(self, text, height):
        """The advance of a line of text of cap height height, in mm."""
        ctx = self.ctx
        ctx.save()
        size = height / CAP_HEIGHT
        ctx.set_font_matrix(cairo.Matrix(size, 0.0, 0.0, -size, 0.0, 0.0))
        width = self._advance(self._runs(text))
        ctx.restore()
        return width
