"""A DXF document, or a DXF file, as a drawing of the host.

Model space goes to the figure frame in real-world millimetres, a paper-space layout with content
(or a whole sheet file, or chosen layers) to the title frame in paper millimetres. Every entity the
import meets, block contents included, is counted by type as written or skipped.
"""

import collections
import itertools
import json
import math
import re

from ezdxf import path as ezpath
from ezdxf import units
from ezdxf.lldxf.const import DXFAttributeError
from ezdxf.lldxf.encoding import decode_dxf_unicode
from ezdxf.math import Z_AXIS, Vec3, bulge_to_arc
from ezdxf.tools.text import MTextParser, TokenType

from drawing_file import (DrawingFileError, DrawingWriteError, new_drawing, save_drawing,
                          save_drawing_text)
from drawing_geometry import on_paper, segments_box
from drawing_outline import Outline
from dxf_limits import Budget, DxfLimitError, check_expansion
from dxf_open import DxfInputError, open_dxf
from gc_paused import gc_paused
from native_import import native_imports
from output_files import OutputError

FIGURE, TITLE = 1, 2
FIGURE_SEGMENT, DIMENSION_SEGMENT, COMMENT_SEGMENT = 0, 1, 2
# Curves (ellipses, splines, hatch boundaries) become polylines that stray at most this far, in
# paper millimetres, from the curve, or this part of the curve's size where that is more (a
# curve of more than 100 m on paper): a circle is then a polyline of at most 7,000 points.
CURVE_TOLERANCE_MM = 0.01
CURVE_TOLERANCE_OF_SIZE = 1e-7
# A figure or dimension segment holds at most this many elements.
SEGMENT_ELEMENTS = 500
# Nested blocks deeper than this are taken for a block that contains itself.
MAX_BLOCK_DEPTH = 32
# MTEXT lines step by this much of the character height at line spacing factor 1.
MTEXT_LINE_STEP = 5.0 / 3.0
# Width of a character, in character heights, where a text's width has to be estimated.
CHARACTER_WIDTH = 0.6
PLAIN_COMMENT, LINEAR_DIMENSION = 33, 16
DASHED, DASH_DOTTED = 2, 5
UNICODE_ESCAPE = re.compile(r"\\U\+([0-9a-fA-F]{4})")
SURROGATE = re.compile("[\ud800-\udfff]")
# The units --units takes, as ezdxf's unit codes ($INSUNITS).
UNIT_NAMES = {"unitless": 0, "in": 1, "ft": 2, "mi": 3, "mm": 4, "cm": 5, "m": 6, "km": 7,
              "yd": 10}
# Millimetres per unit, exact, for the common units (ezdxf's own factors of the imperial ones
# are off in the tenth digit); ezdxf's for the others.
MM_PER_UNIT = {1: 25.4, 2: 304.8, 3: 1_609_344.0, 4: 1.0, 5: 10.0, 6: 1000.0, 7: 1e6, 10: 914.4}
# Flattened curves are counted against the limit of points every this many points.
POINT_CHECK = 1_000


# How the host shows a dimension's value (in its frame's millimetres) when it has no text.
HOST_VALUE = "%.1f"
# Special characters of DXF texts: %%c diameter, %%d degree, %%p plus-minus, %%% a percent sign.
PERCENT_CODES = re.compile(r"%%([cdp%])", re.IGNORECASE)
PERCENT_CHARACTERS = {"c": "\u00f8", "d": "\u00b0", "p": "\u00b1", "%": "%"}
# AutoCAD's precision where neither the dimension's style nor the header gives one.
DEFAULT_DIMDEC = 4


def dimension_text(written, measurement, style, header):
    """The text a dimension shows: written is its override ("" or "<>" for the value, a
    single blank for none), measurement its length in drawing units, style its DimStyleOverride.
    "<>" stands for the measurement times the style's length factor (DIMLFAC) with its
    decimals (DIMDEC), decimal separator and DIMPOST around it; %% codes become their
    characters, MTEXT formatting is dropped."""
    factor = style.get("dimlfac", None)
    decimals = style.get("dimdec", None)
    if decimals is None:
        decimals = header.get("$DIMDEC", DEFAULT_DIMDEC)
    value = "%.*f" % (max(0, min(int(decimals), 8)),
                      measurement * (1.0 if factor is None else factor))
    separator = style.get("dimdsep", None)
    if separator and chr(separator) != ".":
        value = value.replace(".", chr(separator))
    post = style.get("dimpost", None) or ""
    value = post.replace("<>", value, 1) if "<>" in post else value + post
    if written == " ":
        return ""
    text = value if written in ("", "<>") else written.replace("<>", value)
    if "\\" in text or "{" in text:
        text = " ".join(_plain_mtext(text))
    return PERCENT_CODES.sub(lambda m: PERCENT_CHARACTERS[m.group(1).lower()], _decoded(text))


class UnknownUnitsError(ValueError):
    """A units name that is not one of UNIT_NAMES; the message lists the known ones."""


def unit_code(name):
    """The $INSUNITS code of a units name of UNIT_NAMES."""
    try:
        return UNIT_NAMES[name]
    except KeyError:
        raise UnknownUnitsError(f"unknown units {name!r} (known: {', '.join(UNIT_NAMES)})") \
            from None


def _decoded(text):
    """Text with its \\U+xxxx escapes decoded. ezdxf's decoder takes upper-case digits only and
    raises on the lower-case ones LibreCAD writes, so the digits are made upper-case first."""
    return decode_dxf_unicode(UNICODE_ESCAPE.sub(lambda m: "\\U+" + m.group(1).upper(), text))


def _stacks_as_fractions(text):
    r"""Stacked MTEXT, \Supper^lower; (tolerance), \Supper/lower; and \Supper#lower; (fractions),
    as \Supper/lower; with its parts stripped: ezdxf's parser reads ^ and the character after it
    as a control character. Each search goes on from where the one before it stopped, so that a
    text of many stacks without their ends takes time in proportion to its length."""
    found = {}

    def next_of(char, start):
        at = found.get(char, -1)
        if at < start:
            at = text.find(char, start)
            found[char] = at = len(text) if at < 0 else at
        return at

    pieces, done = [], 0
    stack = text.find("\\S")
    while stack >= 0:
        start = stack + 2
        end = next_of(";", start)
        if end == len(text):
            break
        divider = min(next_of("^", start), next_of("/", start), next_of("#", start))
        if divider < end:
            pieces += [text[done:stack], "\\S", text[start:divider].strip(), "/",
                       text[divider + 1:end].strip(), ";"]
            done = end + 1
            stack = text.find("\\S", done)
        else:
            stack = text.find("\\S", stack + 1)
    pieces.append(text[done:])
    return "".join(pieces)


def _plain_mtext(text):
    """The lines of an MTEXT's text without its formatting codes (ezdxf's accurate parser),
    a non-breaking space as a space, stacked text as "upper/lower" set off by a space."""
    text = _stacks_as_fractions(text)
    lines, line = [], []
    for token in MTextParser(text):
        kind = token.type
        if kind is TokenType.WORD:
            line.append(token.data)
        elif kind is TokenType.SPACE or kind is TokenType.NBSP:
            line.append(" ")
        elif kind is TokenType.TABULATOR:
            line.append("    ")
        elif kind is TokenType.NEW_PARAGRAPH or kind is TokenType.NEW_COLUMN:
            lines.append("".join(line))
            line = []
        elif kind is TokenType.STACK:
            upper, lower, _divider = token.data
            if line and not line[-1].endswith(" "):
                line.append(" ")
            line.append(upper + "/" + lower)
    if line:
        lines.append("".join(line))
    return lines


class Imported:
    """What the import of one file gave: the drawing, the entity counts by DXF type, and notes
    the user should know of (texts with bytes not of the file's encoding, ...)."""

    def __init__(self, drawing, written, skipped, notes=(), drawing_text=None, outline=None):
        self._drawing = drawing
        self._drawing_text = drawing_text  # the drawing as its file's text, read when asked
        self._outline = outline
        self.written = written
        self.skipped = skipped
        self.notes = list(notes)

    @property
    def drawing(self):
        if self._drawing is None:
            self._drawing = json.loads(self._drawing_text)
        return self._drawing

    @property
    def outline(self):
        """The drawing's Outline (drawing_outline), without reading its text where the native
        import gave it."""
        if self._outline is None:
            self._outline = Outline.of_drawing(self.drawing)
        return self._outline


class _Frame:
    """Elements of one frame collected into segments, in the order they came."""

    def __init__(self, factor, budget):
        self.factor = factor  # drawing units to the frame's millimetres
        self.budget = budget
        self.segments = []
        self._open = {}

    def add(self, kind, key, elements):
        self.budget.add_elements(len(elements))
        self.budget.add_points(sum(len(e["polyline"]) for e in elements if "polyline" in e))
        if kind == COMMENT_SEGMENT:
            self.segments.append({"type": kind, "elements": elements})
            return
        segment = self._open.get((kind, key))
        if segment is None or len(segment["elements"]) >= SEGMENT_ELEMENTS:
            segment = {"type": kind, "elements": []}
            self.segments.append(segment)
            self._open[(kind, key)] = segment
        segment["elements"].extend(elements)


def _linetype_style(name):
    name = name.upper().replace("-", "").replace("_", "")
    if "DASHDOT" in name or "CENTER" in name or "DOTDASH" in name or "PHANTOM" in name:
        return DASH_DOTTED
    if "DASH" in name or "HIDDEN" in name or "DOT" in name:
        return DASHED
    return 0


class _Importer:
    def __init__(self, document, title_layers, paper_scale, unstated_units=None,
                 force_units=None):
        self.doc = document
        self.title_layers = {name.upper() for name in title_layers}
        self.paper_scale = paper_scale  # paper mm per figure mm
        insunits = document.header.get("$INSUNITS", 0) or 0
        if force_units is not None:
            insunits = force_units
        elif insunits == 0 and unstated_units is not None:
            insunits = unstated_units
        try:
            self.unit = MM_PER_UNIT.get(insunits) or \
                (units.conversion_factor(insunits, units.MM) if insunits else 1.0)
        except (KeyError, ValueError, IndexError, TypeError):
            self.unit = 1.0
        self.budget = Budget()
        self.replaced_text = False
        self.written = collections.Counter()
        self.skipped = collections.Counter()
        self.attribute_definitions = {}
        self.linetype_styles = {}
        self.block_elements = {}
        # The lines of each MTEXT's text: the copies ezdxf makes of a block's MTEXT for each
        # place of its references have the same text, which is parsed once.
        self.mtext_lines = {}
        self.layer_linetypes = {layer.dxf.name.upper(): layer.dxf.get("linetype", "CONTINUOUS")
                                for layer in document.layers}
        self.figure = _Frame(self.unit, self.budget)
        self.title = _Frame(self.unit, self.budget)
        # Title layers of model space are drawn at the figure's scale: on paper in the title
        # frame they are that much smaller.
        self.model_title = _Frame(self.unit * paper_scale, self.budget)

    # --- entity walk ---------------------------------------------------------------------

    def walk(self, entities, frame, default_frame_of_layers, parent=None, depth=0):
        """Converts entities into frame (or the title frame for title layers). parent is the
        layer and linetype an INSERT hands to the entities of its block on layer 0 / BYBLOCK."""
        for entity in entities:
            kind = entity.dxftype()
            try:
                layer = entity.dxf.get("layer", "0")
            except DXFAttributeError:  # a damaged entity ezdxf took for a kind without layers
                self.skipped[kind] += 1
                continue
            if parent is not None and layer == "0":
                layer = parent[0]
            target = frame
            if default_frame_of_layers and layer.upper() in self.title_layers:
                target = self.model_title
            if kind == "INSERT":
                self._insert(entity, target, default_frame_of_layers, layer, parent, depth)
                continue
            try:
                made = self._convert(entity, kind, target, layer, parent)
            except (ValueError, ArithmeticError, TypeError, AttributeError, RecursionError):
                made = False
            (self.written if made else self.skipped)[kind] += 1

    def _insert(self, insert, frame, by_layer, layer, parent, depth):
        """Expands a block reference where it is placed, each place of a multiple insert."""
        skipped = collections.Counter()

        def skip(entity, _reason):
            skipped[entity.dxftype()] += 1

        inherited = (layer, self._linetype_name(insert, parent))
        try:
            if depth >= MAX_BLOCK_DEPTH or insert.block() is None:
                raise ValueError("no block to expand")
            places = []
            placed = self._placed_block(insert, frame, by_layer, inherited)
            if placed is not None and (insert.mcount == 1 or not insert.attribs):
                attributes = list(insert.attribs)
                places = [(placed.moved(offset), attributes) for offset in _grid_offsets(insert)]
            else:
                for single in insert.multi_insert() if insert.mcount > 1 else [insert]:
                    placed = self._placed_block(single, frame, by_layer, inherited)
                    if placed is None:
                        placed = list(single.virtual_entities(skipped_entity_callback=skip))
                    places.append((placed, list(single.attribs)))
        except (ValueError, ZeroDivisionError, ArithmeticError, TypeError, AttributeError,
                KeyError):
            self.skipped["INSERT"] += 1
            return
        self.written["INSERT"] += 1
        self.skipped.update(skipped)
        # ezdxf passes over attribute definitions: the block reference's attributes carry them.
        name = insert.dxf.name
        definitions = self.attribute_definitions.get(name)
        if definitions is None:
            definitions = sum(1 for entity in insert.block() if entity.dxftype() == "ATTDEF")
            self.attribute_definitions[name] = definitions
        for placed, attributes in places:
            if definitions:
                self.skipped["ATTDEF"] += definitions
            if isinstance(placed, _PlacedBlock):
                placed.add_to(self)
            else:
                self.walk(placed, frame, by_layer, inherited, depth + 1)
            self.walk(attributes, frame, by_layer, inherited, depth + 1)

    def _placed_block(self, insert, frame, by_layer, inherited):
        """The block's elements where the reference puts them, made from the block's own
        elements converted once, for a reference that only turns, moves, scales alike in x and
        y, or mirrors its block in the sheet's plane, and a block of lines, points, circles,
        arcs, polylines and texts in that plane (texts not mirrored); None for any other, which
        ezdxf then expands."""
        sx, sy = insert.dxf.get("xscale", 1.0), insert.dxf.get("yscale", 1.0)
        extrusion = insert.dxf.get("extrusion", None)
        if abs(sx) != abs(sy) or sx == 0 or not (extrusion is None or Vec3(extrusion) == Z_AXIS):
            return None
        key = (insert.dxf.name, frame, by_layer, inherited)
        block = self.block_elements.get(key)
        if block is None:
            block = self._block_elements(insert.block(), frame, by_layer, inherited)
            self.block_elements[key] = block
        # A mirrored text would read backwards: ezdxf turns it round.
        if not block or (sx * sy < 0 and any(entry[2] == COMMENT_SEGMENT for entry in block)):
            return None
        # The reference's transform (ezdxf's matrix44 in the sheet's plane): scaled, then
        # turned, the block's base point on the insertion point.
        angle = math.radians(insert.dxf.get("rotation", 0.0))
        cos, sin = math.cos(angle), math.sin(angle)
        a, b, c, d = sx * cos, sx * sin, -sy * sin, sy * cos
        bx, by, _bz = insert.block().block.dxf.get("base_point", (0.0, 0.0, 0.0))
        ix, iy, _iz = insert.dxf.get("insert", (0.0, 0.0, 0.0))
        return _PlacedBlock(block, (a, b, c, d), (ix - (bx * a + by * c), iy - (bx * b + by * d)),
                            sx * sy < 0)

    def _block_elements(self, block, frame, by_layer, inherited):
        """The elements of a block in its own coordinates as walk would make them, one entry
        per entity: (its DXF type, target frame, segment kind, layer, elements) or (its DXF
        type, None, ...) for one not converted; False for a block that holds anything else.
        Its texts count against the limits where they are placed, not here."""
        entries, counted_text = [], self.budget.text
        for entity in block:
            kind = entity.dxftype()
            if kind == "ATTDEF":
                continue
            if kind not in _PLACEABLE or (kind != "LINE" and kind != "POINT"
                                          and not self._flat_z(entity)[0]):
                return False
            layer = entity.dxf.get("layer", "0")
            if layer == "0":
                layer = inherited[0]
            target = frame
            if by_layer and layer.upper() in self.title_layers:
                target = self.model_title
            try:
                made = self._made(entity, kind, target, layer, inherited)
            except (ValueError, ArithmeticError, TypeError, AttributeError, RecursionError):
                made = None
            if made:
                entries.append((kind, target) + made)
            else:
                entries.append((kind, None, None, layer, None))
        self.budget.text = counted_text
        return entries

    def _linetype_name(self, entity, parent):
        name = entity.dxf.get("linetype", "BYLAYER")
        if name.upper() == "BYBLOCK":
            return parent[1] if parent is not None else "CONTINUOUS"
        if name.upper() == "BYLAYER":
            layer = entity.dxf.get("layer", "0")
            if parent is not None and layer == "0":
                layer = parent[0]
            return self.layer_linetypes.get(layer.upper(), "CONTINUOUS")
        return name

    # --- one entity ----------------------------------------------------------------------

    def _convert(self, entity, kind, frame, layer, parent):
        made = self._made(entity, kind, frame, layer, parent)
        if not made:
            return False
        frame.add(*made)
        return True

    def _made(self, entity, kind, frame, layer, parent):
        """The entity's (segment kind, layer, elements) in frame, or None."""
        convert = _CONVERTERS.get(kind)
        if convert is None:
            return None
        made = convert(self, entity, frame)
        if not made:
            return None
        segment_kind, elements = made
        if not _finite(elements):
            return None
        key = (entity.dxf.get("linetype", "BYLAYER"), layer, parent)
        style = self.linetype_styles.get(key)
        if style is None:
            style = _linetype_style(self._linetype_name(entity, parent))
            self.linetype_styles[key] = style
        if style and segment_kind == FIGURE_SEGMENT:
            for element in elements:
                element["style"] = style
        return segment_kind, layer, elements

    def _xy(self, point, frame):
        return [point[0] * frame.factor, point[1] * frame.factor]

    def _flat_z(self, entity):
        """Whether the entity is drawn in the sheet's plane, and whether it is seen from below
        (extrusion -z: x of its own coordinates runs the other way)."""
        extrusion = entity.dxf.get("extrusion", None)
        if extrusion is None:
            return True, False
        x, y, z = extrusion
        return abs(x) < 1e-12 and abs(y) < 1e-12, z < 0

    def line(self, e, frame):
        start, end, f = e.dxf.start, e.dxf.end, frame.factor
        return FIGURE_SEGMENT, [{"line": [start.x * f, start.y * f, end.x * f, end.y * f]}]

    def point(self, e, frame):
        return FIGURE_SEGMENT, [{"point": self._xy(e.dxf.location, frame)}]

    def circle(self, e, frame):
        flat, mirrored = self._flat_z(e)
        if not flat:
            return self.curve(e, frame)
        cx, cy, _z = e.dxf.center
        f = frame.factor
        return FIGURE_SEGMENT, [{"circle": [(-cx if mirrored else cx) * f, cy * f,
                                            abs(e.dxf.radius) * f]}]

    def arc(self, e, frame):
        flat, mirrored = self._flat_z(e)
        if not flat:
            return self.curve(e, frame)
        cx, cy, _z = e.dxf.center
        r = e.dxf.radius
        a1, a2 = math.radians(e.dxf.start_angle), math.radians(e.dxf.end_angle)
        start = [cx + r * math.cos(a1), cy + r * math.sin(a1)]
        end = [cx + r * math.cos(a2), cy + r * math.sin(a2)]
        centre = [cx, cy]
        if mirrored:  # counter-clockwise seen from below is clockwise on the sheet
            centre[0], start[0], end[0] = -cx, -start[0], -end[0]
            start, end = end, start
        f = frame.factor
        return FIGURE_SEGMENT, [{"arc": [centre[0] * f, centre[1] * f, start[0] * f, start[1] * f,
                                         end[0] * f, end[1] * f, abs(r) * f]}]

    def polyline(self, e, frame):
        if e.dxftype() == "POLYLINE" and (e.is_polygon_mesh or e.is_poly_face_mesh):
            return None
        flat, mirrored = self._flat_z(e)
        if not flat:
            return self.curve(e, frame)
        if e.dxftype() == "LWPOLYLINE":
            vertices = [(x, y, bulge) for x, y, _sw, _ew, bulge in e.get_points("xyseb")]
            closed = e.closed
        else:
            vertices = [(v.dxf.location.x, v.dxf.location.y, v.dxf.get("bulge", 0.0))
                        for v in e.vertices]
            closed = e.is_closed
        # Without an extrusion the entity's own coordinates are the sheet's.
        ocs = e.ocs() if (e.dxftype() == "LWPOLYLINE" or e.is_2d_polyline) \
            and e.dxf.hasattr("extrusion") else None
        elevation = e.dxf.get("elevation", 0.0)
        if not isinstance(elevation, (int, float)):
            elevation = Vec3(elevation).z

        def wcs(x, y):
            if ocs is None:
                return self._xy((x, y), frame)
            return self._xy(ocs.to_wcs((x, y, elevation)), frame)

        if closed and len(vertices) > 1:
            vertices = vertices + [vertices[0]]
        elements, run = [], []
        for (x1, y1, bulge), (x2, y2, _b) in zip(vertices, vertices[1:]):
            if abs(bulge) > 1e-12 and (x1, y1) != (x2, y2):
                if len(run) > 1:
                    elements.append({"polyline": run})
                run = []
                centre, _a1, _a2, radius = bulge_to_arc((x1, y1), (x2, y2), bulge)
                start, end = wcs(x1, y1), wcs(x2, y2)
                if (bulge < 0) != mirrored:
                    start, end = end, start
                elements.append({"arc": wcs(centre.x, centre.y) + start + end
                                 + [radius * frame.factor]})
            else:
                if not run:
                    run = [wcs(x1, y1)]
                run.append(wcs(x2, y2))
        if len(run) > 1:
            elements.append({"polyline": run})
        if not elements:
            return None
        return FIGURE_SEGMENT, elements

    def curve(self, e, frame):
        """Ellipses, splines and curves off the drawing plane as polylines."""
        tolerance = CURVE_TOLERANCE_MM / self._paper_size(1.0, frame)
        kind = e.dxftype()
        if kind == "ELLIPSE" and abs(e.dxf.end_param - e.dxf.start_param) < 1e-9:
            # LibreCAD writes a whole ellipse as one from 0 to almost 0.
            e = e.copy()
            e.dxf.start_param, e.dxf.end_param = 0.0, 2 * math.pi
        if kind == "SPLINE":
            self.budget.check_spline(e)
            defining = list(e.control_points) + list(e.fit_points)
        elif kind == "ELLIPSE":
            centre, axis = Vec3(e.dxf.center), Vec3(e.dxf.major_axis)
            defining = [centre + axis, centre - axis]
        elif kind in ("CIRCLE", "ARC"):
            centre, r = Vec3(e.dxf.center), abs(e.dxf.radius)
            defining = [centre + (r, r, r), centre - (r, r, r)]
        else:
            defining = []
        # A curve of sizes not finite is not converted: ezdxf would subdivide it without end.
        _curve_tolerance(_extent(defining), tolerance)
        if kind == "SPLINE":
            spline = e.construction_tool()
            if spline.degree != 3 or spline.is_rational or not spline.is_clamped:
                # ezdxf's path of such a spline is cubic curves through many points of it, each
                # found at a cost that grows with the degree: flattened straight, the spline
                # takes a third of the time and memory.
                points = self._flattened(spline.flattening(
                    _curve_tolerance(_extent(spline.control_points), tolerance)), frame)
                return (FIGURE_SEGMENT, [{"polyline": points}]) if len(points) > 1 else None
            path = ezpath.Path()
            ezpath.add_spline(path, spline)
        else:
            path = ezpath.make_path(e)
        points = self._flattened(path.flattening(
            _curve_tolerance(_extent(path.control_vertices()), tolerance)), frame)
        if len(points) < 2:
            return None
        return FIGURE_SEGMENT, [{"polyline": points}]

    def hatch(self, e, frame):
        tolerance = CURVE_TOLERANCE_MM / self._paper_size(1.0, frame)
        elements = []
        for boundary in ezpath.from_hatch(e):
            points = self._flattened(boundary.flattening(
                _curve_tolerance(_extent(boundary.control_vertices()), tolerance)), frame)
            if len(points) > 1:
                elements.append({"polyline": points})
        if not elements:
            return None
        return FIGURE_SEGMENT, elements

    def _flattened(self, flattening, frame):
        """The points of a curve's flattening in frame, stopped once they outgrow the points
        left."""
        points = []
        for i, p in enumerate(flattening, 1):
            points.append(self._xy(p, frame))
            if i % POINT_CHECK == 0:
                self.budget.add_curve_points(POINT_CHECK)
        self.budget.add_curve_points(len(points) % POINT_CHECK)
        return points

    def _paper_size(self, size, frame):
        """A size in drawing units as paper millimetres in frame."""
        return size * frame.factor * (self.paper_scale if frame is self.figure else 1.0)

    def _comment(self, text, at, angle, height, width_factor, step, frame):
        h = self._paper_size(height, frame)
        return {"comment": {"kind": PLAIN_COMMENT, "text": text, "at": at, "angle": angle,
                            "placement": 0,
                            "charSize": [h, h * width_factor, 0.0,
                                         self._paper_size(step, frame)],
                            "fields": {}}}

    def _clean(self, text):
        """Text with what was not valid in the file's encoding (read as surrogates) replaced
        by U+FFFD, which the file's line then mentions."""
        if SURROGATE.search(text):
            self.replaced_text = True
            return SURROGATE.sub("\ufffd", text)
        return text

    def text(self, e, frame):
        self.budget.check_text(len(e.dxf.get("text", "")))
        content = self._clean(_decoded(e.plain_text()))
        if not content.strip() or (e.dxftype() == "ATTRIB" and e.is_invisible):
            return None
        height = e.dxf.get("height", 2.5)
        width_factor = e.dxf.get("width", 1.0)
        ocs = e.ocs() if e.dxf.hasattr("extrusion") else None
        _flat, mirrored = self._flat_z(e)
        angle = math.radians(e.dxf.get("rotation", 0.0))
        if mirrored:
            angle = math.pi - angle
        halign, valign = e.dxf.get("halign", 0), e.dxf.get("valign", 0)
        base = e.dxf.insert
        if (halign or valign) and halign not in (3, 5) and e.dxf.hasattr("align_point"):
            # Aligned at its middle or end: the start of the base line estimated from the
            # text's width.
            width = CHARACTER_WIDTH * height * width_factor * len(content)
            dx = {0: 0.0, 1: 0.5, 2: 1.0, 4: 0.5}.get(halign, 0.0) * width
            dy = {0: 0.0, 1: 0.0, 2: 0.5, 3: 1.0}.get(valign, 0.0) * height
            if halign == 4:
                dy = 0.5 * height
            ap = e.dxf.align_point
            local = math.radians(e.dxf.get("rotation", 0.0))
            base = (ap[0] - dx * math.cos(local) + dy * math.sin(local),
                    ap[1] - dx * math.sin(local) - dy * math.cos(local), ap[2])
        at = self._xy(ocs.to_wcs(base) if ocs is not None else base, frame)
        return COMMENT_SEGMENT, [self._comment(content, at, angle, height, width_factor,
                                               1.6 * height, frame)]

    def mtext(self, e, frame):
        text = e.text
        self.budget.check_text(len(text))
        lines = self.mtext_lines.get(text)
        if lines is None:
            lines = [self._clean(_decoded(line)) for line in _plain_mtext(text)]
            while lines and not lines[-1].strip():
                lines.pop()
            self.mtext_lines[text] = lines
        if not lines:
            return None
        height = e.dxf.get("char_height", 2.5)
        step = height * MTEXT_LINE_STEP * e.dxf.get("line_spacing_factor", 1.0)
        angle = math.radians(e.get_rotation())
        attachment = e.dxf.get("attachment_point", 1)
        column, row = (attachment - 1) % 3, (attachment - 1) // 3
        block_height = height + (len(lines) - 1) * step
        # Each line's base line below the top of the text block, set left, centred or right
        # by the estimated width of the line itself.
        top = 0.5 * row * block_height
        cos, sin = math.cos(angle), math.sin(angle)
        insert = e.dxf.insert
        elements = []
        for i, line in enumerate(lines):
            if not line.strip():
                continue
            left = -0.5 * column * CHARACTER_WIDTH * height * len(line)
            y = top - height - i * step
            at = (insert[0] + left * cos - y * sin, insert[1] + left * sin + y * cos)
            elements.append(self._comment(line, self._xy(at, frame), angle, height, 1.0, step,
                                          frame))
        return COMMENT_SEGMENT, elements

    def dimension(self, e, frame):
        dimtype = e.dimtype
        if dimtype in (0, 1):
            points = [e.dxf.defpoint2, e.dxf.defpoint3, e.dxf.defpoint]
        elif dimtype in (3, 4):
            points = [e.dxf.defpoint, e.dxf.defpoint4, e.dxf.get("text_midpoint", e.dxf.defpoint4)]
        else:
            return None
        points = [self._xy(p, frame) for p in points]
        measure = float(e.get_measurement()) * frame.factor
        if dimtype == 4:  # a radius: centre and a point of the circle
            points[0] = self._xy(e.dxf.defpoint4, frame)
            points[1] = self._xy(e.dxf.defpoint, frame)
        distance = math.dist(points[0], points[1])
        override = e.override()
        size = self._paper_size(override.get("dimtxt", 2.5) * override.get("dimscale", 1.0) or 2.5,
                                frame)
        arrow = self._paper_size(override.get("dimasz", 2.5) * override.get("dimscale", 1.0) or 2.5,
                                 frame)
        live = abs(measure - distance) <= 1e-9 * max(1.0, distance)
        dimension = {"kind": LINEAR_DIMENSION, "measure": measure, "mode": 1 if live else 2,
                     "charSize": [size, size, 1.0], "arrows": [[arrow, arrow / 3.0]] * 2,
                     "points": points}
        shown = self._clean(dimension_text(e.dxf.get("text", ""), float(e.get_measurement()),
                                           override, self.doc.header))
        if shown != HOST_VALUE % measure:
            # Shown as the file shows it, which the geometry no longer changes: frozen.
            dimension["text"] = shown
            dimension["mode"] = 2
        return DIMENSION_SEGMENT, [{"dimension": dimension}]


def _finite(elements):
    """Whether every number of the elements is finite: a number of a damaged entity may not be
    (inf, nan), or a place once converted to millimetres may overflow."""
    for element in elements:
        for key, value in element.items():
            if key == "polyline":
                numbers = itertools.chain.from_iterable(value)
            elif key == "comment":
                numbers = itertools.chain(value["at"], (value["angle"],), value["charSize"])
            elif key == "dimension":
                numbers = itertools.chain(itertools.chain.from_iterable(value["points"]),
                                          (value["measure"],), value["charSize"],
                                          itertools.chain.from_iterable(value["arrows"]))
            elif key == "style":
                continue
            else:
                numbers = value
            if not all(map(math.isfinite, numbers)):
                return False
    return True


def _extent(points):
    """The largest span of the points in x, y or z; nan where one is not finite."""
    xs, ys, zs = [], [], []
    for p in points:
        x, y, z = Vec3(p)
        xs.append(x)
        ys.append(y)
        zs.append(z)
    if not xs:
        return 0.0
    spans = [max(c) - min(c) for c in (xs, ys, zs)]
    return max(spans) if all(math.isfinite(v) for v in xs + ys + zs) else math.nan


def _curve_tolerance(extent, tolerance):
    """The tolerance a curve of this extent is flattened to; a curve of no finite size is
    not converted."""
    if not (math.isfinite(extent) and math.isfinite(tolerance)) or tolerance <= 0:
        raise ValueError("a curve of no finite size")
    return max(tolerance, extent * CURVE_TOLERANCE_OF_SIZE)


_CONVERTERS = {
    "LINE": _Importer.line, "POINT": _Importer.point, "CIRCLE": _Importer.circle,
    "ARC": _Importer.arc, "LWPOLYLINE": _Importer.polyline, "POLYLINE": _Importer.polyline,
    "ELLIPSE": _Importer.curve, "SPLINE": _Importer.curve, "HATCH": _Importer.hatch,
    "TEXT": _Importer.text, "ATTRIB": _Importer.text, "MTEXT": _Importer.mtext,
    "DIMENSION": _Importer.dimension,
}


# Entities of a block that _PlacedBlock places without ezdxf's expansion.
_PLACEABLE = {"LINE", "POINT", "CIRCLE", "ARC", "LWPOLYLINE", "TEXT", "MTEXT"}
# Entities of a block that its references do not make ezdxf copy: those placed, and the
# attribute definitions, which the reference's attributes stand for.
_PLACED_KINDS = _PLACEABLE | {"ATTDEF"}


def _grid_offsets(insert):
    """Where each place of a multiple insert lies from its insertion point, as ezdxf's
    multi_insert puts them: the grid turned with the reference, each place once."""
    if insert.mcount == 1:
        return [(0.0, 0.0)]
    rows, columns = insert.dxf.row_count, insert.dxf.column_count
    dy, dx = insert.dxf.row_spacing, insert.dxf.column_spacing
    angle = math.radians(insert.dxf.get("rotation", 0.0))
    cos, sin = math.cos(angle), math.sin(angle)
    grid = dict.fromkeys((column * dx, row * dy) for row in range(rows if dy else 1)
                         for column in range(columns if dx else 1))
    if not angle:
        return list(grid)
    return [(x * cos - y * sin, x * sin + y * cos) for x, y in grid]


class _PlacedBlock:
    """A block's elements (_Importer._block_elements) placed by a reference's transform
    (p -> (x a + y c, x b + y d) + translation): a turn, a move, a scale alike in x and y, and
    maybe a mirror, which reverses the arcs."""

    def __init__(self, entries, abcd, translation, mirrored):
        self.entries = entries
        self.abcd = abcd
        self.translation = translation
        self.scale = math.hypot(abcd[0], abcd[1])
        self.turn = math.atan2(abcd[1], abcd[0])
        self.mirrored = mirrored

    def moved(self, offset):
        """The same placed a further offset away (another place of a multiple insert)."""
        if offset == (0.0, 0.0):
            return self
        tx, ty = self.translation
        return _PlacedBlock(self.entries, self.abcd, (tx + offset[0], ty + offset[1]),
                            self.mirrored)

    def add_to(self, importer):
        a, b, c, d = self.abcd
        scale, mirrored = self.scale, self.mirrored
        written, skipped = importer.written, importer.skipped
        for kind, frame, segment_kind, layer, elements in self.entries:
            if frame is None:
                skipped[kind] += 1
                continue
            f = frame.factor
            tx, ty = self.translation[0] * f, self.translation[1] * f

            def at(x, y):
                return [x * a + y * c + tx, x * b + y * d + ty]

            placed = []
            for element in elements:
                (key, value), = ((k, v) for k, v in element.items() if k != "style")
                if key == "line":
                    new = {"line": at(value[0], value[1]) + at(value[2], value[3])}
                elif key == "polyline":
                    new = {"polyline": [at(x, y) for x, y in value]}
                elif key == "arc":
                    start, end = at(value[2], value[3]), at(value[4], value[5])
                    if mirrored:
                        start, end = end, start
                    new = {"arc": at(value[0], value[1]) + start + end + [value[6] * scale]}
                elif key == "circle":
                    new = {"circle": at(value[0], value[1]) + [value[2] * scale]}
                elif key == "comment":
                    importer.budget.check_text(len(value["text"]))
                    h, w, spacing, step = value["charSize"]
                    new = {"comment": dict(value, at=at(*value["at"]),
                                           angle=value["angle"] + self.turn,
                                           charSize=[h * scale, w * scale, spacing,
                                                     step * scale])}
                else:
                    new = {"point": at(value[0], value[1])}
                if "style" in element:
                    new["style"] = element["style"]
                placed.append(new)
            if not _finite(placed):
                skipped[kind] += 1
                continue
            written[kind] += 1
            frame.add(segment_kind, layer, placed)


def _paper_layouts(document):
    """Paper-space layouts in tab order."""
    layouts = [layout for layout in document.layouts if layout.name != "Model"]
    layouts.sort(key=lambda layout: layout.dxf_layout.dxf.get("taborder", 0))
    return layouts


def _has_content(layout):
    return any(entity.dxftype() != "VIEWPORT" for entity in layout)


def _sized(viewport):
    """Whether the viewport has a size on paper and shows a part of model space: one of no
    size, of a negative one or of sizes not finite gives no scale."""
    sizes = [viewport.dxf.get(name, 0) for name in ("width", "height", "view_height")]
    centres = [*viewport.dxf.get("center", (0, 0, 0)),
               *viewport.dxf.get("view_center_point", (0, 0))]
    return all(isinstance(v, (int, float)) and 0 < v < math.inf for v in sizes) and \
        all(math.isfinite(v) for v in centres) and \
        0 < sizes[1] / sizes[2] < math.inf


def _main_viewport(layout):
    """The largest viewport of the layout other than the layout's own (id 1)."""
    viewports = [v for v in layout.query("VIEWPORT") if v.dxf.get("id", 0) != 1 and _sized(v)]
    return max(viewports, key=lambda v: v.dxf.width * v.dxf.height, default=None)


def import_document(document, scale=None, title_layers=(), as_title=False, sheet=None,
                    units=None, force_units=None):
    """The drawing of an ezdxf document and the entity counts.

    scale: paper mm per figure mm, or None for the file's own (its main viewport's, else 1).
    as_title: the whole model space goes to the title frame. sheet: another document whose
    model space becomes the title frame, the figure centred on it. units: a name of
    UNIT_NAMES, the units of the document's coordinates where it states none (or "unitless");
    force_units: the units of its coordinates whatever it states.
    Raises DxfLimitError for a document beyond the limits of one drawing (dxf_limits)."""
    codes = [unit_code(name) if name is not None else None for name in (units, force_units)]
    with gc_paused():
        return _imported(document, scale, title_layers, as_title, sheet, codes)


def native_batch(sources, scale=None, title_layers=(), as_title=False, sheet=None, units=None,
                 force_units=None):
    """The native import's results of the DXF files for import_file's native, in one run of the
    native tool: {source: result}, {} for options it does not take."""
    if sheet is None and all(name is None or name in UNIT_NAMES for name in (units, force_units)):
        return native_imports(sources, scale, title_layers, as_title,
                              [UNIT_NAMES.get(name) for name in (units, force_units)])
    return {}


def import_file(source, target, scale=None, title_layers=(), as_title=False, sheet=None,
                units=None, force_units=None, native=None):
    """Imports one DXF file into the drawing file target; returns the Imported counts and
    notes. The options are import_document's; native: the native_batch of files with source,
    made with the same options (None: it is made for source alone).
    A file the native tool takes whole (native_import) it imports; ezdxf every other.
    Raises DxfInputError or DrawingFileError with a message naming the file."""
    if native is None:
        native = native_batch([source], scale, title_layers, as_title, sheet, units, force_units)
    found = native.get(source)
    if found is not None:
        text, written, skipped, outline = found
        _saved(lambda: save_drawing_text(text, target), source, target)
        return Imported(None, collections.Counter(written), collections.Counter(skipped),
                        drawing_text=text, outline=Outline.of_json(outline))
    notes = []
    document = open_dxf(source, notes)
    try:
        imported = import_document(document, scale, title_layers, as_title, sheet, units,
                                   force_units)
    except DxfLimitError as e:
        raise DxfInputError(f"{source}: refused, {e}") from e
    imported.notes[:0] = notes
    _saved(lambda: save_drawing(imported.drawing, target), source, target)
    return imported


def _saved(save, source, target):
    """Calls save(), which writes the drawing file target of source, with its failures as
    DrawingFileError."""
    try:
        save()
    except OutputError as e:
        raise DrawingWriteError(str(e)) from e
    except OSError as e:
        raise DrawingWriteError(f"{target}: cannot be written ({e.strerror or e})") from e
    except ValueError as e:
        raise DrawingFileError(f"{source}: a coordinate is not a finite number ({e})") from e


def _imported(document, scale, title_layers, as_title, sheet, unit_codes):
    paper_layouts = [layout for layout in _paper_layouts(document) if _has_content(layout)]
    check_expansion(document, [document.modelspace()] + paper_layouts[:1], _PLACED_KINDS)
    viewport = _main_viewport(paper_layouts[0]) if paper_layouts and not as_title else None
    if scale is None:
        scale = viewport.dxf.height / viewport.dxf.view_height if viewport is not None else 1.0
    importer = _Importer(document, title_layers, scale, *unit_codes)
    msp = document.modelspace()
    if as_title:
        importer.walk(msp, importer.title, False)
    else:
        importer.walk(msp, importer.figure, True)
    for i, layout in enumerate(paper_layouts):
        if i == 0 and not as_title:
            importer.walk(layout, importer.title, False)
        else:
            for entity in layout:
                importer.skipped[entity.dxftype()] += 1
    importer.title.segments += importer.model_title.segments
    if sheet is not None:
        try:
            check_expansion(sheet, [sheet.modelspace()], _PLACED_KINDS)
        except DxfLimitError as e:
            raise DxfLimitError(f"the sheet: {e}") from e
        sheet_importer = _Importer(sheet, (), 1.0)
        sheet_importer.walk(sheet.modelspace(), sheet_importer.title, False)
        importer.title.segments = sheet_importer.title.segments + importer.title.segments

    figure_origin = [0.0, 0.0]
    if viewport is not None:
        f = importer.unit
        centre, view = viewport.dxf.center, viewport.dxf.view_center_point
        figure_origin = [f * centre[0] / scale - f * view[0], f * centre[1] / scale - f * view[1]]

    # The paper centred on the drawing's origin, as the host's layouts put a drawing's origin
    # on the centre of its place: the sheet (title frame) where there is one, else the figure.
    title_box = segments_box(importer.title.segments)
    figure_box = segments_box(importer.figure.segments)
    if figure_box is not None:
        figure_box = on_paper(figure_box, figure_origin, scale)
    paper_box = title_box or figure_box or (0.0, 0.0, 0.0, 0.0)
    middle = [(paper_box[0] + paper_box[2]) / 2, (paper_box[1] + paper_box[3]) / 2]
    if sheet is not None and figure_box is not None:
        # Figure centre on the sheet's centre.
        figure_middle = [(figure_box[0] + figure_box[2]) / 2, (figure_box[1] + figure_box[3]) / 2]
        figure_origin = [figure_origin[i] + (middle[i] - figure_middle[i]) / scale
                         for i in range(2)]
    figure_origin = [figure_origin[i] - middle[i] / scale for i in range(2)]
    width, height = paper_box[2] - paper_box[0], paper_box[3] - paper_box[1]
    paper = [width, height] if width > 0 and height > 0 else [420.0, 297.0]

    drawing = new_drawing(scale, 1.0, paper)
    drawing["frames"][0]["origin"] = figure_origin
    drawing["frames"][0]["segments"] = importer.figure.segments
    drawing["frames"][1]["origin"] = [-middle[0], -middle[1]]
    drawing["frames"][1]["segments"] = importer.title.segments
    notes = []
    if importer.replaced_text:
        notes.append("bytes not valid in the file's encoding read as replacement characters "
                     "(U+FFFD)")
    if viewport is None and paper_layouts and not as_title and any(
            v.dxf.get("id", 0) != 1 for v in paper_layouts[0].query("VIEWPORT")):
        notes.append("its viewport has no usable size, so it gives no scale")
    return Imported(drawing, importer.written, importer.skipped, notes)
