"""A drawing of the host as a DXF file (R2010) in paper millimetres, written as it is read.

The entities are streamed: each batch of segments is made into ezdxf entities and written by
ezdxf's tag writer, in worker processes for a big drawing, and the batches are put in the file
in drawing order; a drawing file's own entities are written by the native tool instead where it
is built and takes the drawing (native_entities): the same text, in one pass. Layers, line
types, text and dimension styles and the dimensions' blocks go in an ezdxf document that is
written around them when the drawing has been read: its header, tables and blocks before the
entities, its objects after them.

Every text is ASCII: characters beyond it are written as \\U+XXXX escapes, and a comment with any
at its natural width is an MTEXT, the one entity whose escapes every reader here decodes
(docs/dxf.md)."""

import contextlib
import functools
import io
import json
import math
import multiprocessing
import os
import re
from collections import deque

import ezdxf
from ezdxf import units

from dxf_entities import (TEXT_STYLE, CheckedTagWriter, Refused as _Refused, common_tags,
                          element_text, finite, number)
from drawing_file import DrawingFileError, read_file
from drawing_reader import DrawingRefusal, element as check_element, read_drawing_file, segment_of
from gc_paused import gc_paused
from line_styles import dashed_styles
from native_entities import write_entities
from output_files import create_temporary, open_temporary, remove, write_atomically
from run_guard import end_with_parent

DXF_VERSION = "R2010"
# Windows CAD programs show Hangul with this font; the style carries it for every text.
TEXT_FONT = "malgun.ttf"
DIMENSION_STYLE = "TILOMER"
# The host's line styles drawn dashed: style -> (linetype name, description, the DXF pattern:
# its total length first, then dashes positive and gaps negative, in paper mm).
LINETYPES = {style: (name, description, [sum(lengths)] +
                     [v * (-1 if i % 2 else 1) for i, v in enumerate(lengths)])
             for style, (name, description, lengths) in dashed_styles().items()}
FRAME_NAMES = {1: "figure", 2: "title"}
# Handles of the streamed entities start here, far above those of the document around them.
FIRST_HANDLE = 0x10000000
# Elements per batch of work, and the size of a drawing worth worker processes.
BATCH = 5_000
MAX_WORKERS = 16


def escaped(text):
    """text in ASCII: other characters as \\U+XXXX (beyond U+FFFF as their UTF-16 pair), control
    characters as spaces (a DXF text is one line)."""
    if text.isascii() and text.isprintable():
        return text
    out = []
    for c in text:
        code = ord(c)
        if 32 <= code < 127:
            out.append(c)
        elif code < 32 or code == 127:
            out.append(" ")
        elif code > 0xFFFF:
            code -= 0x10000
            out.append("\\U+%04X\\U+%04X" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
        else:
            out.append("\\U+%04X" % code)
    return "".join(out)


def _stem(source):
    name = re.split(r"[\\/]", source)[-1]
    return name.rsplit(".", 1)[0] if "." in name else name


def _layer_name(text):
    # Characters a layer name cannot hold.
    return escaped(re.sub(r'[<>/\\":;?*|=`]', "_", text).strip()) or "0"


class _Layers:
    """A layer per source drawing and frame: "bracket-a4 figure", "bracket-a4 title"; segments
    that came from no file go to "figure" and "title"."""

    def __init__(self):
        self.by_key = {}
        self.stems = {}

    def name(self, source, frame):
        key = (source or "", frame)
        name = self.by_key.get(key)
        if name is None:
            base = FRAME_NAMES[frame]
            if source:
                stem = _stem(source)
                paths = self.stems.setdefault(stem.upper(), [])
                if source not in paths:
                    paths.append(source)
                number = paths.index(source) + 1
                base = f"{stem} {base}" if number == 1 else f"{stem} ({number}) {base}"
            name = self.by_key[key] = _layer_name(base)
        return name

    def add_to(self, doc):
        added = set()
        for (_source, frame), name in self.by_key.items():
            if name.upper() in added:
                continue
            added.add(name.upper())
            layer = doc.layers.add(f"TILOMER-{len(added)}", color=7 if frame == 1 else 8)
            # The name with its escapes, the DXF form of a name beyond ASCII, which ezdxf
            # takes from a file but does not let a program give.
            layer.dxf.unprotected_set("name", name)


def _new_document():
    # Only the table entries the export uses.
    doc = ezdxf.new(DXF_VERSION, units=units.MM)
    doc.header["$MEASUREMENT"] = 1
    for name, description, pattern in LINETYPES.values():
        doc.linetypes.add(name, pattern, description=description)
    doc.styles.add(TEXT_STYLE, font=TEXT_FONT)
    doc.dimstyles.new(DIMENSION_STYLE, dxfattribs={
        "dimtxsty": TEXT_STYLE, "dimtxt": 2.5, "dimasz": 2.5, "dimexe": 1.25, "dimexo": 0.625,
        "dimgap": 0.625, "dimtad": 1, "dimtih": 0, "dimtoh": 0, "dimdec": 1, "dimzin": 0,
        "dimdsep": ord(".")})
    return doc


def shown_value(measure):
    """A dimension's value as the host's view shows it."""
    return "%.1f" % measure


class _Place:
    """Where one frame's coordinates go on paper."""

    def __init__(self, head, frame, origin):
        self.k = float(head["scale"] if frame == 1 else head["frameScale"])
        ox, oy = origin
        k = self.k

        def at(x, y):
            return ((ox + x) * k, (oy + y) * k)

        self.at = at


def _write_elements(batch, first_handle, owner):
    """Writes a batch of segments' elements: [(head, frame, origin, position, layer, content,
    count)...], content the segment's JSON text or a list of its items, each (number in the
    segment, element) or the DXF text of a dimension; count the elements among them. Returns
    (DXF text, entity count, None) or (None, 0, (exception type, message of the first
    refusal))."""
    parts = []
    handle = first_handle
    for head, frame, origin, position, layer, content, _count in batch:
        place = _Place(head, frame, origin)
        at, k = place.at, place.k
        common = {style: common_tags(owner, layer, name)
                  for style, (name, _d, _p) in LINETYPES.items()}
        plain = common_tags(owner, layer, None)
        if type(content) is str:
            try:
                content = enumerate(segment_of(content)["elements"], 1)
            except DrawingRefusal as error:
                return None, 0, (DrawingRefusal, f"frame {frame}, segment {position}: {error}")
        for item in content:
            if type(item) is str:
                parts.append(item)
                continue
            i, e = item
            try:
                check_element(e)
                parts.append(element_text(e, at, k, handle, common.get(e.get("style"), plain),
                                          escaped))
            except (DrawingRefusal, _Refused) as error:
                return None, 0, (type(error), f"frame {frame}, segment {position}, "
                                              f"element {i}: {error}")
            handle += 1
    return "".join(parts), handle - first_handle, None


class _Stream:
    """The entities of a drawing in drawing order, written to a text file as they come."""

    def __init__(self, out, workers):
        self.out = out
        self.doc = _new_document()
        self.msp = self.doc.modelspace()
        self.owner = self.msp.layout_key
        self.layers = _Layers()
        self.handle = FIRST_HANDLE
        self.figure_scale = 1.0
        self.count = 0
        self.batch, self.batch_size = [], 0
        self.batches = 0  # batches of this stream's own reading, written or under way
        self.pending = deque()
        self.inserted = []
        self.workers = workers
        self.pool = None

    def segment(self, head, frame, origin, position, segment, text):
        self.figure_scale = float(head["scale"])
        source = segment.get("source")
        layer = self.layers.name(source if type(source) is str else None, frame)
        if '"dimension"' not in text:
            # Read again, checked and written by a worker.
            self._add((head, frame, origin, position, layer, text, len(segment["elements"])))
            return
        try:
            segment = segment_of(text)
        except DrawingRefusal as error:
            raise DrawingRefusal(f"frame {frame}, segment {position}: {error}") from None
        items = []
        for i, e in enumerate(segment["elements"], 1):
            if type(e) is dict and "dimension" in e:
                # A dimension's block goes in the document: it is made here and its entity
                # goes with the batch as text, in its place.
                try:
                    check_element(e)
                    items.append(self._dimension_text(head, frame, origin, e["dimension"], layer))
                except (DrawingRefusal, _Refused) as error:
                    self._add_items(head, frame, origin, position, layer, items)
                    raise type(error)(
                        f"frame {frame}, segment {position}, element {i}: {error}") from None
            else:
                items.append((i, e))
            if len(items) >= BATCH:
                self._add_items(head, frame, origin, position, layer, items)
                items = []
        self._add_items(head, frame, origin, position, layer, items)

    def resume(self, written):
        """Goes on after the entities the native tool wrote (native_entities.Written), making
        the dimensions it left (self.inserted: (where in its text, DXF text) each). False when
        a layer of the tool is not named as here or a dimension is refused: the stream is then
        not to be used."""
        if written.owner != self.owner:
            return False
        for source, frame, name in written.layers:
            if self.layers.name(source or None, frame) != name:
                return False
        self.handle = written.handle
        if written.figure_scale is not None:
            self.figure_scale = float(written.figure_scale)
        head = {"scale": written.scales[0], "frameScale": written.scales[1]}
        for at, frame, _segment, _element, origin, layer, text in written.dimensions:
            try:
                e = segment_of(text)
                check_element(e)
                self.inserted.append((at, self._dimension_text(head, frame, origin,
                                                               e["dimension"], layer)))
            except (DrawingRefusal, _Refused):
                return False
        self.count += written.handle - FIRST_HANDLE
        # What is left is small: no worker processes for it.
        self.workers = 1
        return True

    def _add_items(self, head, frame, origin, position, layer, items):
        if items:
            count = sum(1 for item in items if type(item) is not str)
            self._add((head, frame, origin, position, layer, items, count))

    def _add(self, entry):
        self.batch.append(entry)
        self.batch_size += entry[6]
        if self.batch_size >= BATCH:
            self._flush()

    def _dimension_text(self, head, frame, origin, d, layer):
        stream = io.StringIO()
        entity = self._dimension(head, d, _Place(head, frame, origin), layer)
        entity.export_dxf(CheckedTagWriter(stream, dxfversion=ezdxf.const.DXF2010))
        # Its block is written with the document; its numbers are checked now, for the element.
        check = CheckedTagWriter(io.StringIO(), dxfversion=ezdxf.const.DXF2010)
        for part in self.doc.blocks.get(entity.dxf.geometry):
            part.export_dxf(check)
        self.count += 1
        return stream.getvalue()

    def _dimension(self, head, d, place, layer):
        points = [place.at(*p) for p in d["points"]]
        p1, p2 = points[0], points[1]
        p3 = points[2] if len(points) > 2 else p1
        size = d.get("charSize", [2.5, 2.5, 1])[0]
        arrow = d.get("arrows", [[3, 1], [3, 1]])[0][0]
        finite(*p1, *p2, *p3, size, arrow)
        angle = math.degrees(math.atan2(p2[1] - p1[1], p2[0] - p1[0]))
        # Measured on paper, shown in the frame's own units by the length factor: the style's
        # override for readers that draw the block or honour it, the header's for those that
        # take the header's (LibreCAD). The header has the figure frame's; a live dimension of
        # a frame at another scale has its value written out.
        override = {"dimtxt": size, "dimasz": arrow,
                    "dimlfac": number(1.0 / place.k, "the length factor of its scale is beyond double")}
        if d.get("text"):
            # The text the drawing's source showed, value included: written as it is.
            text = escaped(d["text"].replace("\\", "\\\\"))
        elif d.get("mode", 1) == 2:
            text = shown_value(d.get("measure", 0.0))
        elif place.k == self.figure_scale:
            text = "<>"
        else:
            (x1, y1), (x2, y2) = d["points"][:2]
            text = shown_value(number(math.hypot(x2 - x1, y2 - y1)))
        dim = self.msp.add_linear_dim(base=p3, p1=p1, p2=p2, angle=angle, text=text,
                                      dimstyle=DIMENSION_STYLE, override=override)
        entity = dim.dimension
        dim.render()
        # Set as the streamed entities' layers are (ezdxf's check of names takes no escapes);
        # the block's entities are on layer 0, which draws them on the dimension's layer.
        entity.dxf.unprotected_set("layer", layer)
        # Written in its place among the streamed entities, not again with the document.
        self.msp.unlink_entity(entity)
        return entity

    def _flush(self):
        if not self.batch:
            return
        batch, size, self.batch, self.batch_size = self.batch, self.batch_size, [], 0
        first, self.handle = self.handle, self.handle + size
        # Workers from the second batch on: a drawing of one batch (or the few segments left
        # after the native tool's entities) is written here at once.
        self.batches += 1
        if self.pool is None and self.workers > 1 and self.batches > 1:
            self.pool = multiprocessing.get_context("fork").Pool(self.workers, end_with_parent,
                                                                (os.getpid(),))
        if self.pool is None:
            self.pending.append(_write_elements(batch, first, self.owner))
            self._drain(True)
        else:
            self.pending.append(self.pool.apply_async(_write_elements,
                                                      (batch, first, self.owner)))
            self._drain(False)

    def _drain(self, everything):
        """Writes finished work in order; waits for the oldest while too much is under way."""
        while self.pending:
            item = self.pending[0]
            if hasattr(item, "ready"):
                if not (everything or len(self.pending) > 2 * self.workers or item.ready()):
                    return
                item = item.get()
            self.pending.popleft()
            if isinstance(item, tuple):
                text, count, refusal = item
                if refusal:
                    kind, message = refusal
                    raise kind(message)
                self.count += count
                item = text
            self.out.write(item)

    def finish(self):
        self._flush()
        self._drain(True)

    def close(self):
        if self.pool is not None:
            self.pool.terminate()
            self.pool.join()
            self.pool = None

    def document_text(self, properties=()):
        """The document around the entities (it has none of its own): (text before them, text
        after them). properties: (tag, value) pairs for the header's custom properties."""
        self.layers.add_to(self.doc)
        for tag, value in properties:
            self.doc.header.custom_vars.append(tag, value)
        # The host's view shows a dimension's value with one decimal and a point: "60.0".
        factor = number(1.0 / self.figure_scale,
                        "frame 1: the length factor of its scale is beyond double")
        for name, value in (("$DIMDEC", 1), ("$DIMZIN", 0), ("$DIMDSEP", ord(".")),
                            ("$DIMLFAC", factor)):
            self.doc.header[name] = value
        # The next handle is above every streamed one.
        self.doc.entitydb.handles.reset("%X" % self.handle)
        buffer = io.StringIO()
        self.doc.write(buffer)
        text = buffer.getvalue()
        start = text.index("  0\nSECTION\n  2\nENTITIES\n") + len("  0\nSECTION\n  2\nENTITIES\n")
        return text[:start], text[start:]


def _worker_count():
    return max(1, min(MAX_WORKERS, len(os.sched_getaffinity(0)) - 1))


@contextlib.contextmanager
def native_written(source, target, spill=None):
    """What the native tool writes and reads of the drawing file source for an export to
    target (native_entities.Written, for export_file), or None when it does not take it (not
    built, declined); its files beside target are removed on leaving. spill: (text path, index
    path) for the segments the plot reads (plot_sheets.spill_written)."""
    entities = create_temporary(target, "entities")
    dimensions = create_temporary(target, "dimensions")
    try:
        yield write_entities(source, entities, dimensions, _owner(), FIRST_HANDLE, TEXT_STYLE,
                             {style: name for style, (name, _d, _p) in LINETYPES.items()}, spill)
    finally:
        remove(entities)
        remove(dimensions)


@functools.lru_cache(maxsize=1)
def _owner():
    """The handle of the model space the streamed entities are in, the same in every export."""
    return _new_document().modelspace().layout_key


def _export(read, target, workers, name, properties=(), written=None):
    """Streams the segments read calls back with into the DXF target; returns the number of
    entities. name is the drawing's in messages; properties go in the header. written: what
    the native tool wrote of the drawing (native_entities.Written), which comes first; read is
    called with the callback and written, None when the drawing is to be read in full."""
    body_path = create_temporary(target, "entities")
    native_path = None
    try:
        with open_temporary(body_path, "w", encoding="ascii", newline="\n") as body, gc_paused():
            stream = _Stream(body, workers)
            try:
                if written is not None:
                    if stream.resume(written):
                        native_path = written.entities
                    else:
                        written, stream = None, _Stream(body, workers)
                try:
                    read(stream.segment, written)
                except (DrawingRefusal, _Refused, DrawingFileError):
                    # A fault found by a worker in an earlier segment comes first.
                    stream.finish()
                    raise
                stream.finish()
                before, after = stream.document_text(properties)
            finally:
                stream.close()

        def write(temporary):
            with open_temporary(temporary, "wb") as out:
                out.write(before.encode("ascii"))
                if native_path is not None:
                    _copy_inserting(native_path, out, stream.inserted)
                with open(body_path, "rb", buffering=0) as f:
                    _copy_bytes(f, out)
                out.write(after.encode("ascii"))

        write_atomically(target, write)
    except DrawingRefusal as e:
        raise DrawingFileError(f"{name}: not a drawing file of the host: {e}") from None
    except _Refused as e:
        raise DrawingFileError(f"{name}: cannot be exported: {e}") from None
    finally:
        remove(body_path)
    return stream.count


def _copy_inserting(path, out, inserted):
    """Copies the (ASCII) text file at path to the binary file out with texts inserted: (where,
    text) each, in order."""
    with open(path, "rb", buffering=0) as f:
        done = 0
        for at, text in inserted:
            if done < at:
                done += _copy_bytes(f, out, at - done)
            out.write(text.encode("ascii"))
        _copy_bytes(f, out)


def _copy_bytes(source, out, count=None):
    """Copies count bytes (all that are left: None) from the unbuffered file source, from where
    it is, to the end of the binary file out, by the kernel where it can (a sheet's entities
    are hundreds of MB); returns the bytes copied, fewer at the end of source."""
    out.flush()
    copied = 0
    try:
        while count is None or copied < count:
            step = os.copy_file_range(source.fileno(), out.fileno(),
                                      1 << 30 if count is None else min(1 << 30, count - copied))
            if step == 0:
                return copied
            copied += step
        return copied
    except OSError:
        # Not between these files (another file system, an old kernel): through memory.
        pass
    while count is None or copied < count:
        piece = source.read(1 << 20 if count is None else min(1 << 20, count - copied))
        if not piece:
            break
        out.write(piece)
        copied += len(piece)
    return copied


# export_file's written when its caller has not run the native tool.
_TOOL_NOT_RUN = object()


def export_file(source, target, workers=None, added=(), properties=(), written=_TOOL_NOT_RUN):
    """Writes the drawing file source (a drawing file or a dump of one) as the DXF file target,
    in worker processes for a big drawing; returns the number of entities written. added: more
    segments, (frame number, segment) each, in that frame's coordinates, written after the
    file's own. Raises DrawingFileError for a file the host would not open or an element that
    cannot be placed on paper (the message names the file and the element), OSError for a
    target that cannot be written. target is whole or as it was: never half written.
    properties: (tag, value) pairs written as the header's custom properties. written: what
    native_written() gave for source and target (None: the tool did not take it); the tool is
    run here when it is not given."""
    def read(on_segment, written):
        if written is None:
            origins, last = {}, {}

            def own(head, frame, origin, position, segment, text):
                origins[frame], last["head"] = origin, head
                on_segment(head, frame, origin, position, segment, text)

            head = last.get("head", read_file(source, own))
        else:
            # The file's own segments were written by the native tool.
            origins = written.origins
            head = {"scale": written.scales[0], "frameScale": written.scales[1]}
        for position, (frame, segment) in enumerate(added, 1):
            on_segment(head, frame, origins.get(frame, [0.0, 0.0]), f"added {position}",
                       segment, json.dumps(segment, ensure_ascii=False))

    workers = _worker_count() if workers is None else workers
    if written is not _TOOL_NOT_RUN:
        return _export(read, target, workers, source, properties, written)
    with native_written(source, target) as written:
        return _export(read, target, workers, source, properties, written)


def export_drawing(drawing, target, workers=1):
    """export_file for a drawing in memory, a dict as in a drawing file. It is read as its file
    would be, a segment at a time, with no whole copy of it made."""
    text = _Pieces(_drawing_text(drawing))
    return _export(lambda on_segment, _written: read_drawing_file(text, on_segment), target,
                   workers, "the drawing")


def _json(value, without=None):
    """value as JSON; an object without the member without and its closing brace, so that
    that member can follow."""
    if without is None:
        return json.dumps(value, ensure_ascii=False)
    rest = {k: v for k, v in value.items() if k != without}
    return json.dumps(rest, ensure_ascii=False)[:-1] + (", " if rest else "") + f'"{without}": '


def _drawing_text(drawing):
    """The JSON of a drawing in pieces: its frames last, each frame's segments last, a segment
    a piece."""
    if type(drawing) is not dict or type(drawing.get("frames")) is not list:
        yield _json(drawing)
        return
    yield _json(drawing, "frames") + "["
    for i, frame in enumerate(drawing["frames"]):
        yield "," if i else ""
        if type(frame) is not dict or type(frame.get("segments")) is not list:
            yield _json(frame)
            continue
        yield _json(frame, "segments") + "["
        for j, segment in enumerate(frame["segments"]):
            yield ("," if j else "") + _json(segment)
        yield "]}"
    yield "]}"


class _Pieces:
    """A text stream over pieces of text."""

    def __init__(self, pieces):
        self.pieces = pieces
        self.rest = ""

    def read(self, size):
        parts, length = [self.rest], len(self.rest)
        for piece in self.pieces:
            parts.append(piece)
            length += len(piece)
            if length >= size:
                break
        text = "".join(parts)
        self.rest = text[size:]
        return text[:size]
