"""Where the plug-in puts a drawing on the composed sheet (1:1, frame scale 1), as far as the
compose command prepares the drawings for it.

The automatic layout sets the drawings of each paper class in cells of that paper's size, with
the drawing's origin on the cell's centre, and a drawing of no standard size with its origin on
the corner of its slot (the band's top, after the drawings of no standard size before it). A
drawing of no standard size therefore gets its origin on its top left corner. Under policy 1
the plug-in keeps a figure at its real size whatever its scale, beyond a title block drawn for
another scale, and lays it out by its size on paper; under policy 2 it brings the whole
drawing to scale 1.
"""

from compose_frame import scale_text
from compose_list import paper_class
from drawing_geometry import on_paper
from drawing_outline import Outline


def placed_box(drawing, policy):
    """The drawing's extents around its origin in sheet mm as the plug-in places it: both
    frames on paper (policy 0), at the frames' own size (policy 1), or everything moved into the
    figure frame at scale 1 (policy 2: the title's c x frameScale / scale)."""
    return outline_box(Outline.of_drawing(drawing), policy)


def outline_box(outline, policy):
    """placed_box of the drawing of this outline (drawing_outline)."""
    scale, frame_scale = outline.scale, outline.frame_scale
    factors = {0: (scale, frame_scale), 1: (1.0, 1.0), 2: (1.0, frame_scale / scale)}[policy]
    boxes = [box for box in (_frame_box(outline, number, k) for number, k in zip((1, 2), factors))
             if box is not None]
    if not boxes:
        return (0.0, 0.0, 0.0, 0.0)
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def plug_in_class(outline):
    """The paper class the plug-in gives the drawing: by its frames on paper."""
    box = outline_box(outline, 0)
    return paper_class(box[2] - box[0], box[3] - box[1])[0]


def corner_on_origin(outline, policy):
    """Moves both frames' origins so that the drawing's top left corner, as the plug-in places
    it under policy (0 or 1), is on its origin; returns True when it moved."""
    x0, _y0, _x1, y1 = outline_box(outline, policy)
    if x0 == 0.0 and y1 == 0.0:
        return False
    factors = {0: (outline.scale, outline.frame_scale), 1: (1.0, 1.0)}[policy]
    for number, k in zip((1, 2), factors):
        frame = outline.frames[number]
        ox, oy = frame.origin
        frame.origin = [ox - x0 / k, oy - y1 / k]
    outline.moved = True
    return True


def _frame_box(outline, number, k):
    frame = outline.frames[number]
    if frame.box is None:
        return None
    return on_paper(frame.box, frame.origin, k)


def _beyond_title(outline):
    """True when the figure, at the drawing's scale, reaches out of its title frame's box."""
    figure = _frame_box(outline, 1, outline.scale)
    title = _frame_box(outline, 2, outline.frame_scale)
    return figure is not None and title is not None and not (
        figure[0] >= title[0] and figure[1] >= title[1] and
        figure[2] <= title[2] and figure[3] <= title[3])


def prepare_for_layout(outline, layout, policy):
    """Readies a drawing, by its outline, for the plug-in's layout (Outline.apply gives the
    drawing what changed). Returns whether the drawing was changed, the scale of its figure on
    the composed sheet, and what the user should know of its place there (or None). Under
    policy 1 the drawing's scale becomes 1:1, which is the size the plug-in draws its figure at
    anyway, so that the layout gives it a place of the size it takes. A drawing of no standard
    size under the automatic layout gets its corner on its origin."""
    scale = outline.scale
    changed = policy == 1 and scale != 1.0
    if changed:
        outline.scale = 1.0
    if layout != "row" and policy in (0, 1) and plug_in_class(outline) == 0:
        changed = corner_on_origin(outline, policy) or changed
    if policy == 0 or scale == 1.0:
        return changed, scale, None
    if policy == 1:
        if not _beyond_title(outline):
            return changed, 1.0, None
        return changed, 1.0, ("policy 1 keeps its figure at its real size, beyond its title "
                              f"block of {scale_text(scale)}")
    return changed, 1.0, f"brought from {scale_text(scale)} to 1:1 by policy 2"
