"""Boxes of a drawing's elements, as (xmin, ymin, xmax, ymax), or None for no element: in a
frame's own coordinates and on paper."""

import math


def segments_box(segments):
    """The extents of the elements' points, circles and arcs as (xmin, ymin, xmax, ymax)."""
    xs, ys = [], []
    add_x, add_y = xs.append, ys.append

    def add(x, y):
        add_x(x)
        add_y(y)

    for segment in segments:
        for element in segment["elements"]:
            # Its one key but "style"; a plain element (the most) is taken without a search.
            key = None
            if len(element) == 1:
                (key, value), = element.items()
            if key is None or key == "style":
                (key, value), = ((k, v) for k, v in element.items() if k != "style")
            if key in ("line", "rectangle") and not isinstance(value[0], list):
                xs.extend((value[0], value[2]))
                ys.extend((value[1], value[3]))
            elif key in ("polyline", "rectangle"):
                for x, y in value:
                    add_x(x)
                    add_y(y)
            elif key == "point":
                add(*value)
            elif key == "circle":
                cx, cy, r = value
                add(cx - r, cy - r)
                add(cx + r, cy + r)
            elif key == "arc":
                cx, cy, x1, y1, x2, y2, r = value
                add(x1, y1)
                add(x2, y2)
                start = math.atan2(y1 - cy, x1 - cx)
                sweep = (math.atan2(y2 - cy, x2 - cx) - start) % (2 * math.pi)
                for quarter in range(4):  # where the arc crosses the axes through its centre
                    a = quarter * math.pi / 2
                    if (a - start) % (2 * math.pi) <= sweep:
                        add(cx + r * math.cos(a), cy + r * math.sin(a))
            elif key == "dimension":
                for x, y in value["points"]:
                    add(x, y)
            elif key == "comment":
                add(*value["at"])
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def union(a, b):
    """The box around both; either may be None."""
    if a is None or b is None:
        return b if a is None else a
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def on_paper(box, origin, scale):
    """A box of a frame's coordinates on paper: moved by the frame's origin, then scaled."""
    return tuple((v + origin[i % 2]) * scale for i, v in enumerate(box))
