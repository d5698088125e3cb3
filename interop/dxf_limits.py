"""What one imported DXF file may expand to, checked before the work is done.

A small file can describe an enormous drawing: blocks nested eight deep each inserting the one
below ten times, a multiple insert of 10,000 x 10,000, a spline of 200,000 control points, a
text of ten million characters. The limits lie far above any real drawing (the largest file of
LibreCAD's library makes 4,078 elements and 4,111 polyline points) and keep the drawing file
well within what the host reads (files under 2 GB), the import of a file within about ten
seconds and 1 GB. What a file holds itself costs time in proportion to its size; what its block
references and curves expand to is limited apart.
"""

# Elements of the drawing (lines, arcs, polylines, text lines, ...).
MAX_ELEMENTS = 1_000_000
# Entities that block references add, block contents counted once for each place they are
# inserted. The import places lines, points, circles, arcs, polylines and texts of a block
# itself (about 20 microseconds each); every other entity ezdxf copies and transforms, five
# times the work, so it counts five times.
MAX_EXPANDED = 100_000
TRANSFORMED_WEIGHT = 5
# Points of all polylines together, and of those that curves are flattened to (ezdxf takes
# about 25 microseconds a point to flatten a curve).
MAX_POINTS = 4_000_000
MAX_CURVE_POINTS = 200_000
# Control points of one spline (ezdxf's conversion to curves grows faster than their number).
# Above degree 3 each point costs (degree + 1)^2 / 16 as much: ezdxf evaluates the spline's
# basis functions, as many as its degree, at each of its points' many stations.
MAX_SPLINE_POINTS = 20_000
CUBIC = 3
# Fit points of a spline given by them alone: ezdxf solves for its control points in a dense
# system of their number squared (3,000 take about 70 MB).
MAX_FIT_POINTS = 3_000
# What an entity of a block makes beyond itself, counted for each place as the entities are:
# a polyline one entity for each arc of a bulged segment and for each POLYLINE_POINTS of its
# vertices (a vertex of a POLYLINE, which ezdxf copies as an entity of its own, one), an MTEXT
# one for each line after its first, a spline its share of the limit of one spline times
# MAX_EXPANDED, so that block references expand to no more than one spline at the limit.
POLYLINE_POINTS = 5
# Characters of one text, and of all texts of the drawing together.
MAX_TEXT = 100_000
MAX_TEXT_TOTAL = 10_000_000


class DxfLimitError(Exception):
    """A file that would expand beyond a limit; the message names the limit."""


def _block_entities(document, name, expansion, active, placed_kinds):
    """The entities the block expands to, each nested block counted for each place it is
    inserted; memoised in expansion. A block that inserts itself is refused."""
    known = expansion.get(name)
    if known is not None:
        return known
    if name in active:
        raise DxfLimitError(f"block {name!r} inserts itself")
    block = document.blocks.get(name)
    if block is None:
        expansion[name] = 0
        return 0
    active.add(name)
    total = _layout_entities(document, block, expansion, active, placed_kinds)
    active.discard(name)
    expansion[name] = total
    return total


def _degree_weight(spline):
    """How many times a point of the spline counts: (degree + 1)^2 / 16 above degree 3."""
    degree = spline.dxf.get("degree", CUBIC)
    return (degree + 1) ** 2 / (CUBIC + 1) ** 2 if isinstance(degree, int) and degree > CUBIC \
        else 1


def spline_share(spline):
    """What the spline costs as a part of the limit of one spline: its control points, each
    weighted by its degree above cubic, or the square of its fit points where it has only
    them."""
    if len(spline.control_points):
        return len(spline.control_points) * _degree_weight(spline) / MAX_SPLINE_POINTS
    return (len(spline.fit_points) / MAX_FIT_POINTS) ** 2


def _made_of(entity, kind):
    """The entities an entity of a block counts beyond itself for what it makes."""
    if kind == "LWPOLYLINE":
        arcs = sum(1 for (bulge,) in entity.get_points("b") if bulge)
        return arcs + len(entity) // POLYLINE_POINTS
    if kind == "POLYLINE":
        return sum(1 + (1 if vertex.dxf.get("bulge", 0) else 0) for vertex in entity.vertices)
    if kind == "MTEXT":
        return entity.text.count("\\P")
    if kind == "SPLINE":
        return int(spline_share(entity) * MAX_EXPANDED)
    return 0


def _layout_entities(document, entities, expansion, active, placed_kinds, own=True):
    """The weighted entities the block references among entities expand to, and the entities
    themselves where own."""
    total = 0
    for entity in entities:
        kind = entity.dxftype()
        if own:
            total += 1 if kind in placed_kinds else TRANSFORMED_WEIGHT
            total += _made_of(entity, kind)
        if kind == "INSERT":
            places = max(1, _places(entity))
            inner = _block_entities(document, entity.dxf.name, expansion, active, placed_kinds)
            total += places * (inner + len(entity.attribs))
        if total > MAX_EXPANDED:
            break
    return total


def _places(insert):
    """The places of a multiple insert, all of its grid: ezdxf walks the whole grid even where
    a spacing of 0 puts places on one another."""
    rows = insert.dxf.get("row_count", 1)
    columns = insert.dxf.get("column_count", 1)
    if not isinstance(rows, int) or not isinstance(columns, int):
        return 1
    return max(rows, 1) * max(columns, 1)


def check_expansion(document, layouts, placed_kinds):
    """Refuses a document whose block references in the layouts would add more than
    MAX_EXPANDED entities (those not of placed_kinds weighted), or which holds a block that
    inserts itself."""
    expansion, total = {}, 0
    for layout in layouts:
        total += _layout_entities(document, layout, expansion, set(), placed_kinds, own=False)
        if total > MAX_EXPANDED:
            raise DxfLimitError(f"its block references expand to more than {MAX_EXPANDED:,} "
                                "entities (the limit of one drawing)")


class Budget:
    """What the drawing made so far holds, against the limits."""

    def __init__(self):
        self.elements = 0
        self.points = 0
        self.text = 0
        self.curve_points = 0

    def add_elements(self, n):
        self.elements += n
        if self.elements > MAX_ELEMENTS:
            raise DxfLimitError(f"more than {MAX_ELEMENTS:,} elements (the limit of one drawing)")

    def add_points(self, n):
        self.points += n
        if self.points > MAX_POINTS:
            raise DxfLimitError(f"more than {MAX_POINTS:,} polyline points (the limit of one "
                                "drawing)")

    def check_text(self, length):
        if length > MAX_TEXT:
            raise DxfLimitError(f"a text of {length:,} characters (the limit is {MAX_TEXT:,})")
        self.text += length
        if self.text > MAX_TEXT_TOTAL:
            raise DxfLimitError(f"more than {MAX_TEXT_TOTAL:,} characters of text (the limit of "
                                "one drawing)")

    def check_spline(self, spline):
        if spline_share(spline) <= 1:
            return
        n = len(spline.control_points)
        if not n:
            raise DxfLimitError(f"a spline of {len(spline.fit_points):,} fit points (the limit "
                                f"is {MAX_FIT_POINTS:,})")
        weight = _degree_weight(spline)
        if weight == 1:
            raise DxfLimitError(f"a spline of {n:,} points (the limit is {MAX_SPLINE_POINTS:,})")
        raise DxfLimitError(f"a spline of {n:,} points at degree {spline.dxf.degree:,} (the "
                            f"limit is {int(MAX_SPLINE_POINTS / weight):,} at that degree, "
                            f"{MAX_SPLINE_POINTS:,} up to degree {CUBIC})")

    def add_curve_points(self, n):
        """Counts n points of flattened curves, or n control points of a curve about to be
        flattened (each gives at least one), against the limit."""
        self.curve_points += n
        if self.curve_points > MAX_CURVE_POINTS:
            raise DxfLimitError(f"curves flattened to more than {MAX_CURVE_POINTS:,} points "
                                "(the limit of one drawing)")
