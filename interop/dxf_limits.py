"""What one imported DXF file may expand to, checked before the work is done.

A small file can describe an enormous drawing: blocks nested eight deep each inserting the one
below ten times, a multiple insert of 10,000 x 10,000, a curve of radius 1e9 flattened to a
hundredth of a millimetre. The limits lie far above any real drawing (LibreCAD's largest library
file expands to about 30,000 elements) and keep a drawing file well within what the host reads
(files under 2 GB) and an import within a few seconds and about 1 GB.
"""

import math

# Elements of the drawing (lines, arcs, polylines, text lines, ...), block contents counted
# once for each place they are inserted.
MAX_ELEMENTS = 1_000_000
# Points of the polylines that curves are flattened to, and of all polylines together.
MAX_POINTS = 4_000_000
# Characters of one text, and of all texts of the drawing together.
MAX_TEXT = 100_000
MAX_TEXT_TOTAL = 10_000_000


class DxfLimitError(Exception):
    """A file that would expand beyond a limit; the message names the limit."""


def _block_entities(document, name, expansion, active):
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
    total = _layout_entities(document, block, expansion, active)
    active.discard(name)
    expansion[name] = total
    return total


def _layout_entities(document, entities, expansion, active):
    total = 0
    for entity in entities:
        total += 1
        if entity.dxftype() == "INSERT":
            places = max(1, _places(entity))
            inner = _block_entities(document, entity.dxf.name, expansion, active)
            total += places * (inner + len(entity.attribs))
        if total > MAX_ELEMENTS:
            break
    return total


def _places(insert):
    rows = insert.dxf.get("row_count", 1)
    columns = insert.dxf.get("column_count", 1)
    if not isinstance(rows, int) or not isinstance(columns, int):
        return 1
    return max(rows, 1) * max(columns, 1)


def check_expansion(document, layouts):
    """Refuses a document whose layouts would expand to more than MAX_ELEMENTS entities once
    every block reference is expanded, or which holds a block that inserts itself."""
    expansion, total = {}, 0
    for layout in layouts:
        total += _layout_entities(document, layout, expansion, set())
        if total > MAX_ELEMENTS:
            raise DxfLimitError(f"expands to more than {MAX_ELEMENTS:,} entities once its "
                                "block references are expanded (the limit of one drawing)")


class Budget:
    """What the drawing made so far holds, against the limits."""

    def __init__(self):
        self.elements = 0
        self.points = 0
        self.text = 0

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

    def check_points_left(self, n):
        """Refuses n more points, before they are made, where they do not fit."""
        if self.points + n > MAX_POINTS:
            raise DxfLimitError(f"more than {MAX_POINTS:,} polyline points (the limit of one "
                                "drawing)")

    def check_curve(self, extent, tolerance):
        """Refuses a curve of this extent (its largest coordinate span) that flattened to the
        tolerance would need more points than are left, before it is flattened."""
        if not (math.isfinite(extent) and math.isfinite(tolerance)) or tolerance <= 0:
            raise ValueError("a curve of no finite size")
        # A circle of radius r flattened to tolerance t has about pi * sqrt(r / 2t) points.
        needed = math.pi * math.sqrt(max(extent, 0.0) / (2.0 * tolerance))
        if self.points + needed > MAX_POINTS:
            raise DxfLimitError(f"a curve {extent:.6g} units across would be flattened to more "
                                f"than {MAX_POINTS:,} polyline points (the limit of one drawing)")
