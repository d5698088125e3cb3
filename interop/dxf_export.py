"""A drawing of the host as a DXF document (R2010) in paper millimetres."""

import math
import re

import ezdxf
from ezdxf import units
from ezdxf.entities import Arc, Circle, Line, LWPolyline, Point, Text
from ezdxf.math import Vec3
from ezdxf.tools import standards

from drawing_file import frame_of
from gc_paused import gc_paused

# Windows CAD programs show Hangul with this font; the style carries it for every text.
TEXT_STYLE, TEXT_FONT = "HANGUL", "malgun.ttf"
DIMENSION_STYLE = "TILOMER"
LINETYPES = {2: "DASHED", 5: "DASHDOT"}
FRAME_NAMES = {1: "figure", 2: "title"}


def _stem(source):
    name = re.split(r"[\\/]", source)[-1]
    return name.rsplit(".", 1)[0] if "." in name else name


def _layer_name(text):
    # Characters a layer name cannot hold.
    return re.sub(r'[<>/\\":;?*|=`]', "_", text).strip() or "0"


class _Layers:
    """A layer per source drawing and frame: "bracket-a4 figure", "bracket-a4 title"; segments
    that came from no file go to "figure" and "title"."""

    def __init__(self, doc):
        self.doc = doc
        self.by_key = {}
        self.stems = {}

    def name(self, source, frame):
        key = (source or "", frame)
        if key in self.by_key:
            return self.by_key[key]
        base = FRAME_NAMES[frame]
        if source:
            stem = _stem(source)
            paths = self.stems.setdefault(stem.upper(), [])
            if source not in paths:
                paths.append(source)
            number = paths.index(source) + 1
            base = f"{stem} {base}" if number == 1 else f"{stem} ({number}) {base}"
        name = _layer_name(base)
        if name not in self.doc.layers:
            self.doc.layers.add(name, color=7 if frame == 1 else 8)
        self.by_key[key] = name
        return name


def _new_document():
    # Only the table entries the export uses: a document with all of ezdxf's standard styles
    # costs more to write than most drawings' entities.
    doc = ezdxf.new("R2010", units=units.MM)
    doc.header["$MEASUREMENT"] = 1
    for name, description, pattern in standards.linetypes():
        if name in LINETYPES.values():
            doc.linetypes.add(name, pattern, description=description)
    doc.styles.add(TEXT_STYLE, font=TEXT_FONT)
    doc.dimstyles.new(DIMENSION_STYLE, dxfattribs={
        "dimtxsty": TEXT_STYLE, "dimtxt": 2.5, "dimasz": 2.5, "dimexe": 1.25, "dimexo": 0.625,
        "dimgap": 0.625, "dimtad": 1, "dimtih": 0, "dimtoh": 0, "dimdec": 2, "dimzin": 8})
    return doc


def _add(space, cls, attribs, values):
    """Adds an entity of cls with the segment's attribs and the element's values to space.
    All of them are valid by construction (floats, Vec3, names of defined layers and line
    types), so they are set without ezdxf's check of each attribute, which costs more than
    writing the entity does."""
    entity = cls()
    put = entity.dxf.unprotected_set
    for key, value in attribs.items():
        put(key, value)
    for key, value in values.items():
        put(key, value)
    space.add_entity(entity)
    return entity


def _write_element(msp, element, at, k, attribs):
    """Adds the entity of one element; at maps frame coordinates to paper mm, k is the
    frame's scale."""
    style = LINETYPES.get(element.get("style"))
    if style:
        attribs = dict(attribs, linetype=style)
    if "line" in element:
        x1, y1, x2, y2 = element["line"]
        _add(msp, Line, attribs, {"start": Vec3(at(x1, y1)), "end": Vec3(at(x2, y2))})
    elif "point" in element:
        _add(msp, Point, attribs, {"location": Vec3(at(*element["point"]))})
    elif "circle" in element:
        cx, cy, r = element["circle"]
        _add(msp, Circle, attribs, {"center": Vec3(at(cx, cy)), "radius": float(r * k)})
    elif "arc" in element:
        cx, cy, x1, y1, x2, y2, r = element["arc"]
        a1 = math.degrees(math.atan2(y1 - cy, x1 - cx))
        a2 = math.degrees(math.atan2(y2 - cy, x2 - cx))
        _add(msp, Arc, attribs, {"center": Vec3(at(cx, cy)), "radius": float(r * k),
                                 "start_angle": float(a1), "end_angle": float(a2)})
    elif "polyline" in element:
        polyline = _add(msp, LWPolyline, attribs, {})
        polyline.set_points([at(x, y) for x, y in element["polyline"]])
        polyline.closed = False
    elif "rectangle" in element:
        value = element["rectangle"]
        if isinstance(value[0], list):
            corners = value
        else:
            x1, y1, x2, y2 = value
            corners = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
        polyline = _add(msp, LWPolyline, attribs, {})
        polyline.set_points([at(x, y) for x, y in corners])
        polyline.closed = True
    elif "comment" in element:
        c = element["comment"]
        size = c.get("charSize", [2.5, 2.5, 0, 5])
        height = size[0] if size[0] > 0 else 2.5
        text = _add(msp, Text, attribs, {
            "style": TEXT_STYLE, "insert": Vec3(at(*c["at"])),
            "rotation": float(math.degrees(c.get("angle", 0.0)))})
        # Text, height and width factor have ezdxf's checks and fixes (line breaks, sizes
        # that are not above 0).
        text.dxf.text = str(c["text"])
        text.dxf.height = height
        text.dxf.width = size[1] / height if size[1] > 0 else 1.0
    elif "dimension" in element:
        d = element["dimension"]
        p1, p2, p3 = (at(*p) for p in d["points"][:3])
        size = d.get("charSize", [2.5, 2.5, 1])[0]
        arrow = d.get("arrows", [[3, 1], [3, 1]])[0][0]
        angle = math.degrees(math.atan2(p2[1] - p1[1], p2[0] - p1[0]))
        # A frozen value is written as the text shown; a live one is measured by the program.
        text = "<>" if d.get("mode", 1) != 2 else repr(float(d.get("measure", 0.0)))
        dim = msp.add_linear_dim(base=p3, p1=p1, p2=p2, angle=angle, text=text,
                                 dimstyle=DIMENSION_STYLE,
                                 override={"dimtxt": size, "dimasz": arrow},
                                 dxfattribs=attribs)
        dim.render()


def export_drawing(drawing, release=False):
    """The ezdxf document of a drawing: both frames placed on paper by origin and scale.
    release: each segment's elements are dropped once they are in the document, so that a big
    drawing and its document are not both whole in memory; the drawing is no use after."""
    with gc_paused():
        return _exported(drawing, release)


def _exported(drawing, release):
    doc = _new_document()
    msp = doc.modelspace()
    layers = _Layers(doc)
    scales = {1: float(drawing["scale"]), 2: float(drawing["frameScale"])}
    for number in (1, 2):
        frame = frame_of(drawing, number)
        ox, oy = frame.get("origin", [0.0, 0.0])
        k = scales[number]

        def at(x, y, ox=ox, oy=oy, k=k):
            return ((ox + x) * k, (oy + y) * k)

        for segment in frame.get("segments", []):
            if segment.get("transient"):
                continue
            attribs = {"layer": layers.name(segment.get("source"), number)}
            for element in segment.get("elements", []):
                _write_element(msp, element, at, k, attribs)
            if release:
                segment.clear()
    return doc
