"""The drawing list of a composed sheet: where each drawing landed (read from the host's dump),
the list as CSV, and the same list as a table in the sheet's lower right corner and its picture."""

import csv
import re

from compose_frame import scale_text
from drawing_file import read_file
from drawing_geometry import on_paper, segments_box, union
from text_fit import fitted

# The plug-in's paper classes by the size of a drawing's box on the sheet (mm).
PAPER_CLASSES = [(6, "A4 upright", 210.0, 297.0), (5, "A4 lying", 297.0, 210.0),
                 (4, "A3", 420.0, 297.0), (3, "A2", 594.0, 420.0), (2, "A1", 841.0, 594.0),
                 (1, "A0", 1189.0, 841.0)]
COLUMNS = ["number", "name", "source", "sheet", "left_mm", "bottom_mm", "right_mm", "top_mm",
           "paper", "class", "scale", "converted", "skipped", "note"]
# The table: columns (heading, width in mm), row height, text height, gap below the layout.
TABLE_COLUMNS = [("No.", 12.0), ("Drawing", 70.0), ("Paper", 24.0), ("Scale", 20.0),
                 ("Position x, y (mm)", 50.0), ("Note", 80.0)]
ROW_HEIGHT, TEXT_HEIGHT, TABLE_GAP = 6.0, 2.5, 50.0
# A cell's text keeps this far from its left and right lines.
CELL_MARGIN = 1.5
TABLE_SOURCE = "drawing list"


def paper_class(width, height):
    """The plug-in's paper class (6 A4 upright ... 1 A0, 0 none) and its name for a box."""
    for number, name, w, h in PAPER_CLASSES:
        if width <= w + 1e-6 and height <= h + 1e-6:
            return number, name
    return 0, "no standard size"


def _name_key(path):
    return re.split(r"[\\/]", path)[-1].lower()


def _matches(source, item):
    """True when a dump's source is the item's drawing file or a copy the plug-in made of it in
    its workspace (NAME.pls, NAME1.pls, ...)."""
    name, target = _name_key(source), _name_key(item.target)
    if name == target:
        return True
    stem, dot, kind = target.rpartition(".")
    return bool(re.fullmatch(re.escape(stem) + r"\d+" + re.escape(dot + kind), name))


class Sheet:
    """What the drawing list needs of a composed sheet, read from the host's dump a segment at a
    time (a sheet of 999 drawings is never whole in memory): the scales, each frame's origin,
    and the box of each source's segments and of the whole frame, in frame coordinates.
    written: what the native tool read of the dump (native_entities.Written), taken in place
    of a read of it."""

    def __init__(self, dump_path, written=None):
        self.scales = {}
        self.origins = {1: (0.0, 0.0), 2: (0.0, 0.0)}
        self.sources = {1: {}, 2: {}}
        self.boxes = {}
        if written is None:
            read_file(dump_path, self._segment)
            return
        if written.figure_scale is not None:
            self.scales = {1: float(written.scales[0]), 2: float(written.scales[1])}
        self.origins.update({frame: tuple(xy) for frame, xy in written.origins.items()})
        self.sources.update(written.sources)
        self.boxes = dict(written.boxes)

    def _segment(self, head, frame, origin, _position, segment, _text):
        self.scales = {1: float(head["scale"]), 2: float(head["frameScale"])}
        self.origins[frame] = tuple(origin)
        box = segments_box([segment])
        if box is not None:
            self.boxes[frame] = union(self.boxes.get(frame), box)
        source = segment.get("source")
        if source and not segment.get("transient"):
            sources = self.sources.setdefault(frame, {})
            sources[source] = union(sources.get(source), box)

    def on_paper(self, frame, box):
        """A box of frame coordinates on paper (mm)."""
        return on_paper(box, self.origins[frame], self.scales[frame])


def placed_boxes(sheet, items):
    """The box on the sheet (paper mm) of each item the dump holds, by index into items.
    Drawings are inserted in batch order, so the sources of each frame are matched to the items
    in that order."""
    boxes = {}
    for number in (1, 2):
        next_item = 0
        for source, box in sheet.sources.get(number, {}).items():
            for index in range(next_item, len(items)):
                if _matches(source, items[index]):
                    if box is not None:
                        boxes[index] = union(boxes.get(index), sheet.on_paper(number, box))
                    next_item = index + 1
                    break
    return boxes


def rows(items, boxes, sheet_name):
    """The list's rows, one per item: boxes by index of the composed ones."""
    result = []
    for index, item in enumerate(items):
        box = boxes.get(index)
        note = item.reason or item.note
        if item.reason is None and box is None:
            note = "not placed by the plug-in"
        klass, paper = paper_class(box[2] - box[0], box[3] - box[1]) if box else ("", "")
        if box and item.sheet and item.sheet_scale:
            paper = f"{paper} ({item.sheet} sheet at {item.sheet_scale})"
        elif box and item.sheet and item.sheet not in paper:
            paper = f"{paper} ({item.sheet} sheet)"
        skipped = "; ".join(f"{kind} {n}" for kind, n in sorted(item.skipped.items()))
        result.append({
            "number": index + 1, "name": item.name, "source": item.source,
            "sheet": sheet_name if box else "",
            "left_mm": _mm(box[0]) if box else "", "bottom_mm": _mm(box[1]) if box else "",
            "right_mm": _mm(box[2]) if box else "", "top_mm": _mm(box[3]) if box else "",
            "paper": paper, "class": klass,
            "scale": scale_text(item.scale) if item.scale else "",
            "converted": item.converted if item.reason is None else "",
            "skipped": skipped, "note": note or ""})
    return result


def _mm(value):
    return f"{value:.2f}"


# A cell a spreadsheet would run as a formula (or read as one after a tab or a carriage
# return); a number, such as a coordinate below 0, is only a number.
_FORMULA = re.compile(r"[=+\-@\t\r]")
_NUMBER = re.compile(r"-?\d+(\.\d+)?")


def _safe_cell(value):
    """A cell as a spreadsheet shows it without running it: a text that would start a formula
    behind an apostrophe, which spreadsheets take as the mark of a text and do not show."""
    if isinstance(value, str) and _FORMULA.match(value) and not _NUMBER.fullmatch(value):
        return "'" + value
    return value


def write_csv(path, table_rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.DictWriter(f, COLUMNS)
        writer.writeheader()
        writer.writerows({key: _safe_cell(value) for key, value in row.items()}
                         for row in table_rows)


def _table_cells(row):
    position = f"{row['left_mm']}, {row['bottom_mm']}" if row["left_mm"] != "" else ""
    paper = str(row["paper"]).split(" (")[0]
    return [str(row["number"]), row["name"], paper, row["scale"], position, row["note"]]


def table_box(sheet, table_rows):
    """Where the table goes on the sheet (paper mm): its right edge under the layout's right
    edge, TABLE_GAP below its lowest point."""
    boxes = [sheet.on_paper(number, box) for number, box in sheet.boxes.items()]
    right = max((b[2] for b in boxes), default=0.0)
    bottom = min((b[1] for b in boxes), default=0.0)
    width = sum(w for _h, w in TABLE_COLUMNS)
    height = ROW_HEIGHT * (len(table_rows) + 1)
    top = bottom - TABLE_GAP
    return (right - width, top - height, right, top)


def table_shapes(box, table_rows):
    """The table as lines and texts on paper: (lines [(x1, y1, x2, y2)], texts [(x, y, text,
    height)]), each text fitted to its cell as LibreCAD prints it (the CSV has it whole)."""
    x0, y0, x1, y1 = box
    lines = [(x0, y0, x1, y0), (x0, y1, x1, y1)]
    x = x0
    for _heading, width in TABLE_COLUMNS:
        lines.append((x, y0, x, y1))
        x += width
    lines.append((x1, y0, x1, y1))
    texts = []
    cells = [[h for h, _w in TABLE_COLUMNS]] + [_table_cells(row) for row in table_rows]
    for r, row in enumerate(cells):
        top = y1 - r * ROW_HEIGHT
        if r:
            lines.append((x0, top, x1, top))
        x = x0
        for text, (_heading, width) in zip(row, TABLE_COLUMNS):
            if text:
                shown, height = fitted(text, TEXT_HEIGHT, width - 2 * CELL_MARGIN)
                texts.append((x + CELL_MARGIN, top - ROW_HEIGHT + (ROW_HEIGHT - TEXT_HEIGHT) / 2,
                               shown, height))
            x += width
    return lines, texts


def table_segments(sheet, box, table_rows):
    """The table as segments of the title frame, of their own source (layer "drawing list
    title" in the DXF)."""
    k = sheet.scales.get(2, 1.0)
    ox, oy = sheet.origins[2]

    def at(x, y):
        return [x / k - ox, y / k - oy]

    lines, texts = table_shapes(box, table_rows)
    segments = [{"type": 0, "source": TABLE_SOURCE,
                 "elements": [{"line": at(a, b) + at(c, d)} for a, b, c, d in lines]}]
    for x, y, text, height in texts:
        segments.append({"type": 2, "source": TABLE_SOURCE, "elements": [{"comment": {
            "kind": 33, "text": text, "at": at(x, y), "angle": 0.0, "placement": 0,
            "charSize": [height, height, 0.0, height * 5.0 / 3.0],
            "fields": {}}}]})
    return segments
