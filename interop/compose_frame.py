"""An ISO 5457 sheet with an ISO 7200 title block around an imported drawing.

The sheet is drawn in the title frame in paper millimetres (frame scale 1), the figure stays in
the figure frame in real-world millimetres at the chosen scale. The smallest sheet that holds the
figure at a usual scale and that it fills at least half of is taken (compose.md); the paper is
centred on the drawing's origin, as the import does.
"""

import datetime

from drawing_geometry import segments_box
from text_fit import fitted

# (name, width, height, paper class of the plug-in) from the smallest up: A4 upright, the others
# lying, as ISO 5457 has them.
SHEETS = [("A4", 210.0, 297.0, 6), ("A3", 420.0, 297.0, 4), ("A2", 594.0, 420.0, 3),
          ("A1", 841.0, 594.0, 2), ("A0", 1189.0, 841.0, 1)]
# Drawing frame: 20 mm from the trimmed edge on the left (for filing), 10 mm on the others.
LEFT_MARGIN, MARGIN = 20.0, 10.0
# Centring marks run from the trimmed edge 5 mm into the frame.
CENTRING_MARK = 5.0
# Title block in the frame's lower right corner: 180 mm wide, two rows.
BLOCK_WIDTH, TITLE_ROW, FIELD_ROW = 180.0, 14.0, 10.0
# The figure keeps this far from the frame and the title block.
FIGURE_CLEARANCE = 5.0
# Usual scales (ISO 5455), paper:real, largest first.
ENLARGEMENTS = [50.0, 20.0, 10.0, 5.0, 2.0]
REDUCTIONS = [1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0,
              10000.0]
LABEL_HEIGHT, VALUE_HEIGHT, TITLE_HEIGHT = 1.8, 3.5, 5.0


class FramingError(Exception):
    """A drawing that no ISO sheet holds at the scale asked for."""


def scale_text(scale):
    """2 as "2:1", 0.02 as "1:50"."""
    if scale >= 1:
        return f"{scale:g}:1"
    return f"1:{1 / scale:.10g}"


def _drawing_area(width, height):
    """The part of the sheet the figure may take: inside the frame, above the title block."""
    bottom = MARGIN + TITLE_ROW + FIELD_ROW + FIGURE_CLEARANCE
    return (LEFT_MARGIN + FIGURE_CLEARANCE, bottom,
            width - MARGIN - FIGURE_CLEARANCE, height - MARGIN - FIGURE_CLEARANCE)


def _fits(size, sheet, scale):
    _name, width, height, _class = sheet
    x0, y0, x1, y1 = _drawing_area(width, height)
    return size[0] * scale <= x1 - x0 and size[1] * scale <= y1 - y0


def _usual_scales():
    """The usual scales, paper mm per real mm, largest first: the enlargements, 1:1, then the
    reductions and on past them in steps of 1, 2, 5."""
    yield from ENLARGEMENTS
    for real in REDUCTIONS:
        yield 1.0 / real
    step = REDUCTIONS[-1]
    while step < 1e12:  # a figure this large has no usable sheet
        for factor in (2.0, 5.0, 10.0):
            yield 1.0 / (step * factor)
        step *= 10.0


def _largest_scale(size, sheet):
    """The largest usual scale at which the sheet holds the figure."""
    return next((scale for scale in _usual_scales() if _fits(size, sheet, scale)), None)


def _fill(size, sheet, scale):
    """The largest part of the drawing area's width or height the figure takes at scale."""
    _name, width, height, _class = sheet
    x0, y0, x1, y1 = _drawing_area(width, height)
    return max(size[0] * scale / (x1 - x0), size[1] * scale / (y1 - y0))


def sheet_named(name):
    """The SHEETS entry of a paper name (A4 to A0, any case); ValueError for another."""
    for sheet in SHEETS:
        if sheet[0] == name.upper():
            return sheet
    raise ValueError(f"unknown paper {name!r} (known: {', '.join(s[0] for s in SHEETS)})")


def choose_sheet(size, scale=None, paper=None):
    """The sheet (SHEETS entry) and scale (paper mm per real mm) for a figure of size (w, h) in
    real mm, as a drafter picks them: the smallest sheet on which the figure, at the largest
    usual scale that sheet holds it at, fills at least half of the drawing area's width or
    height (else the largest scale on A4, for a part too small to fill any sheet). paper (a
    SHEETS name): that sheet, at the largest usual scale it holds the figure at. scale: the
    smallest sheet (or paper) that holds the figure at that scale. FramingError when none
    does."""
    sheets = [sheet_named(paper)] if paper is not None else SHEETS
    if scale is not None:
        for sheet in sheets:
            if _fits(size, sheet, scale):
                return sheet, scale
        if paper is not None:
            raise FramingError(f"{sheets[0][0]} does not hold the figure at {scale_text(scale)}")
        raise FramingError(f"no ISO sheet up to A0 holds the figure at {scale_text(scale)}")
    choices = [(sheet, _largest_scale(size, sheet)) for sheet in sheets]
    choices = [(sheet, s) for sheet, s in choices if s is not None]
    if not choices:
        raise FramingError("the figure is too large for any sheet")
    for sheet, s in choices:
        if _fill(size, sheet, s) >= 0.5:
            return sheet, s
    return max(choices, key=lambda choice: (choice[1], -choice[0][1] * choice[0][2]))


def _rectangle(x0, y0, x1, y1):
    return {"rectangle": [x0, y0, x1, y1]}


def _line(x0, y0, x1, y1):
    return {"line": [x0, y0, x1, y1]}


def _text(text, x, y, height):
    return {"type": 2, "elements": [{"comment": {
        "kind": 33, "text": text, "at": [x, y], "angle": 0.0, "placement": 0,
        "charSize": [height, height, 0.0, height * 5.0 / 3.0], "fields": {}}}]}


def sheet_segments(sheet, fields):
    """The segments of the sheet in paper mm, lower left corner at (0, 0): trimmed edge, frame,
    centring marks and the title block with fields (title, number, scale, size, date)."""
    _name, width, height, _class = sheet
    left, right, bottom, top = LEFT_MARGIN, width - MARGIN, MARGIN, height - MARGIN
    lines = [_rectangle(0.0, 0.0, width, height), _rectangle(left, bottom, right, top)]
    middle_x, middle_y = width / 2, height / 2
    lines += [_line(middle_x, 0.0, middle_x, bottom + CENTRING_MARK),
              _line(middle_x, height, middle_x, top - CENTRING_MARK),
              _line(0.0, middle_y, left + CENTRING_MARK, middle_y),
              _line(width, middle_y, right - CENTRING_MARK, middle_y)]
    x0 = right - BLOCK_WIDTH
    field_top = bottom + FIELD_ROW
    block_top = field_top + TITLE_ROW
    lines.append(_rectangle(x0, bottom, right, block_top))
    lines.append(_line(x0, field_top, right, field_top))
    # Field row: drawing number, scale, sheet size, date of issue.
    columns = [("Drawing number", fields["number"], 70.0), ("Scale", fields["scale"], 30.0),
               ("Size", fields["size"], 25.0), ("Date", fields["date"], 55.0)]
    # Each text fitted to its field as LibreCAD prints it (the list has the whole name).
    title, height = fitted(fields["title"], TITLE_HEIGHT, BLOCK_WIDTH - 6.0)
    texts = [_text("Title", x0 + 1.5, block_top - 1.5 - LABEL_HEIGHT, LABEL_HEIGHT),
             _text(title, x0 + 3.0, field_top + 3.0, height)]
    x = x0
    for i, (label, value, column) in enumerate(columns):
        if i:
            lines.append(_line(x, bottom, x, field_top))
        texts.append(_text(label, x + 1.5, field_top - 1.5 - LABEL_HEIGHT, LABEL_HEIGHT))
        value, height = fitted(value, VALUE_HEIGHT, column - 3.0)
        texts.append(_text(value, x + 1.5, bottom + 1.5, height))
        x += column
    return [{"type": 0, "elements": lines}] + texts


def set_scale(drawing, scale):
    """Gives the drawing's figure this scale: annotation sizes, which are paper mm, follow it;
    coordinates stay real mm."""
    factor = scale / drawing["scale"]
    drawing["scale"] = scale
    figure = drawing["frames"][0]
    for segment in figure["segments"]:
        if segment["type"] == 0:
            continue
        for element in segment["elements"]:
            if "comment" in element:
                comment = element["comment"]
                comment["charSize"] = [v * factor for v in comment["charSize"]]
                comment["fields"] = {k: v * factor for k, v in comment.get("fields", {}).items()}
            elif "dimension" in element:
                dimension = element["dimension"]
                dimension["charSize"] = [v * factor for v in dimension["charSize"]]
                dimension["arrows"] = [[v * factor for v in arrow] for arrow in dimension["arrows"]]


def has_sheet(drawing):
    """True when the drawing has a title frame of its own (a paper-space sheet)."""
    return bool(drawing["frames"][1]["segments"])


def frame_iso(drawing, name, scale=None, today=None, paper=None):
    """Puts the drawing (imported at scale 1 or at scale) into an ISO sheet (of the paper named,
    else as choose_sheet picks it); returns the sheet's name and the scale. The figure is
    centred on the sheet's drawing area."""
    figure = drawing["frames"][0]
    box = segments_box(figure["segments"]) or (0.0, 0.0, 0.0, 0.0)
    sheet, scale = choose_sheet((box[2] - box[0], box[3] - box[1]), scale, paper)
    set_scale(drawing, scale)
    sheet_name, width, height, _class = sheet
    today = today or datetime.date.today()
    fields = {"title": name.replace("_", " "), "number": name, "scale": scale_text(scale),
              "size": sheet_name, "date": today.isoformat()}
    drawing["frames"][1]["segments"] = sheet_segments(sheet, fields)
    drawing["frames"][1]["origin"] = [-width / 2, -height / 2]
    # The figure's centre on the drawing area's centre, the paper centred on the origin.
    x0, y0, x1, y1 = _drawing_area(width, height)
    centre = ((x0 + x1) / 2 - width / 2, (y0 + y1) / 2 - height / 2)
    figure["origin"] = [centre[0] / scale - (box[0] + box[2]) / 2,
                        centre[1] / scale - (box[1] + box[3]) / 2]
    drawing["paper"] = [width, height]
    return sheet_name, scale
