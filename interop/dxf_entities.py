"""The DXF tags (R2010) of the entities the export streams, written straight from the element's
values: the same tags, in the same order, as ezdxf writes for the same entities, at a tenth of
the cost of making and writing ezdxf's entity objects.

Every number of the export is checked where it is written, here: finite() for the tags written
directly, CheckedTagWriter for the parts ezdxf writes (dimensions, their blocks, the header). A
number beyond double (inf, nan) refuses the element or the drawing, never reaches the file."""

import math

from ezdxf.lldxf.tagwriter import TagWriter
from ezdxf.tools.text import escape_dxf_line_endings, split_mtext_string

TEXT_STYLE = "HANGUL"


class Refused(Exception):
    """An element or drawing that cannot be written: its message, without where it is."""


BEYOND = "its place on paper is beyond double"


def finite(*values):
    """The values when every one is a finite number; Refused otherwise."""
    for v in values:
        # inf - inf and anything with nan are nan, which is unequal to everything.
        if v - v != 0.0:
            raise Refused(BEYOND)
    return values


def number(value, what=BEYOND):
    """A number for a tag written directly: value itself when it is finite."""
    if value - value != 0.0:
        raise Refused(what)
    return value


class CheckedTagWriter(TagWriter):
    """ezdxf's tag writer, refusing any float beyond double before it is written."""

    def write_tag(self, tag):
        value = tag.value
        if type(value) is float:
            number(value)
        elif type(value) is not str and hasattr(value, "__iter__"):
            for v in value:
                if type(v) is float:
                    number(v)
        super().write_tag(tag)

    def write_tag2(self, code, value):
        if type(value) is float:
            number(value)
        super().write_tag2(code, value)

    def write_vertex(self, code, vertex):
        vertex = tuple(vertex)
        for v in vertex:
            number(v)
        super().write_vertex(code, vertex)


def common_tags(owner, layer, linetype):
    """The tags every streamed entity has after its handle: owner, layer and line type."""
    tags = f"330\n{owner}\n100\nAcDbEntity\n  8\n{layer}\n"
    return tags + (f"  6\n{linetype}\n" if linetype else "")


_LINE = ("  0\nLINE\n  5\n%X\n%s100\nAcDbLine\n 10\n%r\n 20\n%r\n 30\n0.0\n"
         " 11\n%r\n 21\n%r\n 31\n0.0\n")
_POINT = "  0\nPOINT\n  5\n%X\n%s100\nAcDbPoint\n 10\n%r\n 20\n%r\n 30\n0.0\n"
_CIRCLE = "  0\nCIRCLE\n  5\n%X\n%s100\nAcDbCircle\n 10\n%r\n 20\n%r\n 30\n0.0\n 40\n%r\n"
_ARC = ("  0\nARC\n  5\n%X\n%s100\nAcDbCircle\n 10\n%r\n 20\n%r\n 30\n0.0\n 40\n%r\n"
        "100\nAcDbArc\n 50\n%r\n 51\n%r\n")
_POLYLINE = "  0\nLWPOLYLINE\n  5\n%X\n%s100\nAcDbPolyline\n 90\n%d\n 70\n%d\n"
_VERTEX = " 10\n%r\n 20\n%r\n"
_TEXT = "  0\nTEXT\n  5\n%X\n%s100\nAcDbText\n 10\n%r\n 20\n%r\n 30\n0.0\n 40\n%r\n  1\n%s\n"
_MTEXT = ("  0\nMTEXT\n  5\n%X\n%s100\nAcDbMText\n 10\n%r\n 20\n%r\n 30\n0.0\n 40\n%r\n"
          " 71\n7\n")


def element_text(element, at, k, handle, common, escaped):
    """The tags of one element but a dimension; at maps frame coordinates to paper mm, k is the
    frame's scale, handle the entity's (an int), common its common_tags(), escaped the text
    escaping of the export."""
    if "line" in element:
        x1, y1, x2, y2 = element["line"]
        return _LINE % ((handle, common) + finite(*at(x1, y1), *at(x2, y2)))
    if "point" in element:
        return _POINT % ((handle, common) + finite(*at(*element["point"])))
    if "circle" in element:
        cx, cy, r = element["circle"]
        return _CIRCLE % ((handle, common) + finite(*at(cx, cy), float(r * k)))
    if "arc" in element:
        cx, cy, x1, y1, x2, y2, r = element["arc"]
        values = finite(*at(cx, cy), float(r * k), math.degrees(math.atan2(y1 - cy, x1 - cx)),
                        math.degrees(math.atan2(y2 - cy, x2 - cx)))
        return _ARC % ((handle, common) + values)
    if "polyline" in element or "rectangle" in element:
        closed = "rectangle" in element
        value = element["rectangle"] if closed else element["polyline"]
        if closed and not isinstance(value[0], list):
            x1, y1, x2, y2 = value
            value = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
        corners = [finite(*at(x, y)) for x, y in value]
        return (_POLYLINE % (handle, common, len(corners), 1 if closed else 0)
                + "".join([_VERTEX % p for p in corners]))
    return _comment_text(element["comment"], at, handle, common, escaped)


def _comment_text(c, at, handle, common, escaped):
    size = c.get("charSize", [2.5, 2.5, 0, 5])
    height = float(size[0]) if size[0] > 0 else 2.5
    width = size[1] / height if size[1] > 0 else 1.0
    (x, y), rotation = at(*c["at"]), math.degrees(c.get("angle", 0.0))
    finite(x, y, height, width, rotation)
    content = escaped(str(c["text"]))
    angle = f" 50\n{rotation!r}\n" if rotation != 0 else ""
    if content == c["text"] or width != 1.0:
        # ASCII, or narrowed or widened: a TEXT, the entity with a width factor. A TEXT's
        # content has no trailing carets, its width factor is above 0.
        width = float(width) if width > 0 else 1.0
        return (_TEXT % (handle, common, x, y, height, content.rstrip("^")) + angle
                + f"  7\n{TEXT_STYLE}\n" + (f" 41\n{width!r}\n" if width != 1.0 else "")
                + "100\nAcDbText\n")
    # Its base line at the insertion point, as a TEXT's; the content in pieces of 250.
    chunks = split_mtext_string(escape_dxf_line_endings(content), size=250) or [""]
    return (_MTEXT % (handle, common, x, y, height)
            + "".join(f"  3\n{chunk}\n" for chunk in chunks[:-1]) + f"  1\n{chunks[-1]}\n"
            + f"  7\n{TEXT_STYLE}\n" + angle)
