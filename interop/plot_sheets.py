"""A drawing plotted as a PDF drawing set with cairo: one page per sheet at its paper size, true
to scale and in vector, bookmarked with the sheet's drawing, and the drawing list as the last
page(s).

The drawing is read a segment at a time (drawing_reader) and each segment copied to a spill
file beside a small index; the pages are then painted from the spill, a part of the set by each
worker process, and the parts joined with PyMuPDF as they come, so a composed sheet of 999
drawings and millions of elements is never whole in memory."""

import array
import io
import json
import math
import multiprocessing
import os
import re
import sys
import tempfile

import cairo
import fitz

from compose_list import placed_boxes
from drawing_file import read_file
from drawing_geometry import segments_box
from drawing_reader import DrawingRefusal, element as check_element
from plot_paint import INK, Painter
from run_guard import end_with_parent

POINTS_PER_MM = 72 / 25.4
# ISO 216 sizes, upright, from the smallest up.
PAPERS = [("A4", 210.0, 297.0), ("A3", 297.0, 420.0), ("A2", 420.0, 594.0),
          ("A1", 594.0, 841.0), ("A0", 841.0, 1189.0)]
# A sheet this close to a paper size is plotted on that paper.
PAPER_TOLERANCE = 1.0
# The drawing list's pages: A4 upright, its columns (heading, width in mm), rows and texts.
LIST_PAPER = (210.0, 297.0)
LIST_COLUMNS = [("No.", 12.0), ("Drawing", 64.0), ("Paper", 26.0), ("Scale", 18.0),
                ("Sheet", 14.0), ("Note", 46.0)]
LIST_LEFT, LIST_TOP, LIST_BOTTOM = 20.0, 20.0, 15.0
LIST_ROW, LIST_TEXT, LIST_TITLE = 6.0, 2.5, 5.0
LIST_NAME = "Drawing list"
# The most pages painted at a time by a worker process (fewer where that keeps every worker
# busy), and the most workers.
PART_PAGES = 16
MAX_WORKERS = 16


class PlotError(Exception):
    """The drawing cannot be plotted; the message says why."""


class Page:
    """One sheet of the set: its bookmark's name and its box on the drawing's paper (mm)."""

    def __init__(self, name, box):
        self.name = name
        self.box = box


def paper_size(width, height):
    """The ISO paper (name, width, height) of a box of this size, turned as the box is, or None
    for a box of no standard size."""
    for name, w, h in PAPERS:
        for pw, ph in ((w, h), (h, w)):
            if abs(width - pw) <= PAPER_TOLERANCE and abs(height - ph) <= PAPER_TOLERANCE:
                return name, pw, ph
    return None


def paper_named(name):
    """The upright size of a paper by its name ("A3"); raises PlotError for another name."""
    for paper, w, h in PAPERS:
        if paper.lower() == name.lower():
            return w, h
    raise PlotError(f"{name}: not a paper size (" + ", ".join(p for p, _w, _h in PAPERS) + ")")


class _Spill:
    """The drawing's segments in a temporary file, and each one's frame and box on paper."""

    def __init__(self, check, file=None):
        self.file = file or tempfile.TemporaryFile(prefix="plot-")
        self.offsets = array.array("q")
        self.frames = array.array("b")
        self.boxes = [array.array("d") for _ in range(4)]
        self.places = {}
        self.sources = {}
        self.check = check

    def add(self, head, frame, origin, position, segment, text):
        k = float(head["scale"] if frame == 1 else head["frameScale"])
        self.places[frame] = (tuple(origin), k)
        if self.check:
            for i, e in enumerate(segment["elements"], 1):
                try:
                    check_element(e)
                except DrawingRefusal as error:
                    raise DrawingRefusal(f"frame {frame}, segment {position}, element {i}: "
                                         f"{error}") from None
        box = segments_box([segment])
        if box is None:
            return
        ox, oy = origin
        box = ((box[0] + ox) * k, (box[1] + oy) * k, (box[2] + ox) * k, (box[3] + oy) * k)
        self.offsets.append(self.file.tell())
        self.file.write(text.encode("utf-8", "surrogateescape"))
        self.frames.append(frame)
        for column, value in zip(self.boxes, box):
            column.append(value)
        source = segment.get("source")
        if source:
            self.sources[len(self.frames) - 1] = source

    def finish(self):
        self.offsets.append(self.file.tell())
        self.file.flush()

    def __len__(self):
        return len(self.frames)

    def box(self, i):
        return tuple(column[i] for column in self.boxes)

    def segment(self, i):
        # pread: worker processes share the file's offset.
        start = self.offsets[i]
        return json.loads(os.pread(self.file.fileno(), self.offsets[i + 1] - start, start))

    def close(self):
        self.file.close()


def _union(a, b):
    if a is None:
        return b
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def _sheets(spill):
    """The sheets of a drawing: the title frame's segments that overlap, gathered, in the order
    of their first segment. Returns [(box, first segment, [segment indices])]."""
    title = [i for i in range(len(spill)) if spill.frames[i] == 2]
    parent = {i: i for i in title}

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    boxes = {i: spill.box(i) for i in title}
    active = []  # (right edge, index) of the boxes swept so far that reach the sweep line
    for i in sorted(title, key=lambda i: boxes[i][0]):
        x0, y0, _x1, y1 = boxes[i]
        active = [(right, j) for right, j in active if right >= x0]
        for _right, j in active:
            if boxes[j][1] <= y1 and y0 <= boxes[j][3]:
                parent[root(j)] = root(i)
        active.append((boxes[i][2], i))
    groups = {}
    for i in title:
        groups.setdefault(root(i), []).append(i)
    sheets = []
    for members in groups.values():
        box = None
        for i in members:
            box = _union(box, boxes[i])
        sheets.append((box, min(members), members))
    sheets.sort(key=lambda s: s[1])
    return sheets


def _source_name(source):
    """The drawing's name from the file it was inserted from: its file name without its type."""
    name = re.split(r"[\\/]", source)[-1]
    return re.sub(r"\.(pls|ulcad)$", "", name, flags=re.IGNORECASE) or name


def found_pages(spill):
    """The pages of a drawing: one per inserted drawing in a dump of a composed sheet (its
    segments' source), else one per sheet of its title frame, numbered; the whole drawing on
    one page when it has neither. A page's box is its title frame's, else its segments'.
    Returns (pages, True for a composed set of several sheets)."""
    if spill.sources:
        return _pages_by_source(spill)
    sheets = _sheets(spill)
    if len(sheets) <= 1:
        box = None
        for i in range(len(spill)):
            box = _union(box, spill.box(i))
        if sheets:
            box = sheets[0][0]
        return ([Page("Drawing", box)] if box is not None else []), False
    return [Page(f"Sheet {n}", box) for n, (box, _first, _members) in enumerate(sheets, 1)], True


def _pages_by_source(spill):
    title, whole, order = {}, {}, []
    for i, source in spill.sources.items():
        if source not in whole:
            order.append(source)
        whole[source] = _union(whole.get(source), spill.box(i))
        if spill.frames[i] == 2:
            title[source] = _union(title.get(source), spill.box(i))
    return [Page(_source_name(source), title.get(source, whole[source])) for source in order], \
        len(order) > 1


class _Grid:
    """Finds the page whose box holds a point, among pages that do not overlap."""

    def __init__(self, pages):
        self.pages = pages
        sizes = sorted(max(p.box[2] - p.box[0], p.box[3] - p.box[1]) for p in pages)
        self.cell = max(sizes[len(sizes) // 2], 1e-6) if sizes else 1.0
        self.cells = {}
        for n, page in enumerate(pages):
            x0, y0, x1, y1 = self._cell(page.box[0], page.box[1]) + self._cell(page.box[2],
                                                                                page.box[3])
            if (x1 - x0 + 1) * (y1 - y0 + 1) > 4096:
                # Far larger than the others: tried for every point.
                self.cells.setdefault("large", []).append(n)
                continue
            for cx in range(x0, x1 + 1):
                for cy in range(y0, y1 + 1):
                    self.cells.setdefault((cx, cy), []).append(n)

    def _cell(self, x, y):
        return (math.floor(x / self.cell), math.floor(y / self.cell))

    def find(self, x, y):
        if not (math.isfinite(x) and math.isfinite(y)):
            return None
        for n in self.cells.get(self._cell(x, y), []) + self.cells.get("large", []):
            x0, y0, x1, y1 = self.pages[n].box
            if x0 <= x <= x1 and y0 <= y <= y1:
                return n
        return None


def _members(spill, pages):
    """The segments of each page: those whose box's middle lies on its sheet (all of them on
    a drawing of one page)."""
    members = [array.array("q") for _ in pages]
    if len(pages) == 1:
        members[0].extend(range(len(spill)))
        return members
    grid = _Grid(pages)
    for i in range(len(spill)):
        x0, y0, x1, y1 = spill.box(i)
        n = grid.find((x0 + x1) / 2, (y0 + y1) / 2)
        if n is not None:
            members[n].append(i)
    return members


def _page_layout(box, paper, fit):
    """The page's size (mm) and where the box goes on it: (width, height, scale, dx, dy) with
    page = (paper - (dx, dy)) * scale. The box on its own paper size, or its own box's size;
    on paper given (upright (w, h), turned as the box is), centred, and scaled to fill it when
    fit."""
    bw, bh = box[2] - box[0], box[3] - box[1]
    if paper is None:
        found = paper_size(bw, bh)
        width, height = (found[1], found[2]) if found else (bw, bh)
    else:
        width, height = (max(paper), min(paper)) if bw > bh else (min(paper), max(paper))
    scale = 1.0
    if fit and bw > 0 and bh > 0:
        scale = min(width / bw, height / bh)
    dx = (box[0] + box[2]) / 2 - width / 2 / scale
    dy = (box[1] + box[3]) / 2 - height / 2 / scale
    return max(width, 1.0), max(height, 1.0), scale, dx, dy


def _list_rows(rows, pages_per_list):
    for start in range(0, max(len(rows), 1), pages_per_list):
        yield rows[start:start + pages_per_list]


def list_rows_per_page():
    usable = LIST_PAPER[1] - LIST_TOP - LIST_BOTTOM - LIST_TITLE * 2
    return int(usable // LIST_ROW) - 1


def _fitted(painter, text, width):
    """text cut with an ellipsis to fit width (mm) at the list's text height."""
    if painter.text_width(text, LIST_TEXT) <= width:
        return text
    while text and painter.text_width(text + "…", LIST_TEXT) > width:
        text = text[:-1]
    return text + "…"


def _paint_list(ctx, title, rows, number, count):
    """One page of the drawing list: its title and a table of the rows (dicts of number, name,
    paper, scale, sheet and note)."""
    painter = Painter(ctx)
    width, height = LIST_PAPER
    x0 = LIST_LEFT
    top = height - LIST_TOP
    heading = f"{LIST_NAME}: {title}" + (f" ({number}/{count})" if count > 1 else "")
    painter.text((x0, top - LIST_TITLE), 0.0, LIST_TITLE * 0.7, False, INK, heading)
    table_top = top - LIST_TITLE * 2
    cells = [[h for h, _w in LIST_COLUMNS]] + [
        [str(r["number"]), r["name"], r["paper"], r["scale"], str(r["sheet"]), r["note"]]
        for r in rows]
    x1 = x0 + sum(w for _h, w in LIST_COLUMNS)
    bottom = table_top - LIST_ROW * len(cells)
    ctx.set_source_rgb(*INK)
    ctx.set_line_width(0.18)
    for r in range(len(cells) + 1):
        y = table_top - r * LIST_ROW
        ctx.move_to(x0, y)
        ctx.line_to(x1, y)
    x = x0
    for _heading, column_width in LIST_COLUMNS:
        ctx.move_to(x, table_top)
        ctx.line_to(x, bottom)
        x += column_width
    ctx.move_to(x1, table_top)
    ctx.line_to(x1, bottom)
    ctx.stroke()
    for r, row in enumerate(cells):
        y = table_top - (r + 1) * LIST_ROW + (LIST_ROW - LIST_TEXT) / 2
        x = x0
        for text, (_heading, column_width) in zip(row, LIST_COLUMNS):
            if text:
                painter.text((x + 1.5, y), 0.0, LIST_TEXT, False, INK,
                             _fitted(painter, text, column_width - 3.0))
            x += column_width


def plot_set(spill, pages, path, title, listing=None, paper=None, fit=False, on_page=None,
             workers=None):
    """Writes the pages of the spilt drawing to the PDF at path, bookmarked by their names, and
    the drawing list after them when listing (rows as _paint_list takes them) is given. paper:
    an upright (width, height) for every sheet, else each its own; fit: each sheet scaled to
    fill its page. on_page(done) is called as sheets' pages are done. Returns the page count."""
    return PlotRun(spill, pages, path, title, listing, paper, fit, workers=workers).finish(on_page)


class PlotRun:
    """A plot (as plot_set makes it) under way: the pages are painted in parts of up to
    PART_PAGES by worker processes (a core each but one, or workers) from the start, while the
    caller goes on with other work (with one worker, in the caller, by finish); finish joins the
    parts with PyMuPDF as they come and writes the PDF, stop ends it unwritten. closing: closed
    when it ends."""

    def __init__(self, spill, pages, path, title, listing=None, paper=None, fit=False,
                 closing=None, workers=None):
        global _job
        self.pages, self.path, self.title = pages, path, title
        self.pool, self.closing = None, closing
        members = _members(spill, pages)
        self.list_pages = list(_list_rows(listing, list_rows_per_page())) \
            if listing is not None else []
        workers = workers or _worker_count()
        size = max(1, min(PART_PAGES, math.ceil(len(pages) / workers)))
        chunks = [(start, min(start + size, len(pages))) for start in range(0, len(pages), size)]
        workers = min(workers, len(chunks))
        self.job, self.chunks = (spill, pages, members, paper, fit), chunks
        if workers > 1:
            # The workers take the job with them as they are forked.
            _job = self.job
            try:
                self.pool = multiprocessing.get_context("fork").Pool(
                    workers, end_with_parent, (os.getpid(),))
            finally:
                _job = None
            self.parts = self.pool.imap(_paint_part, chunks)

    def finish(self, on_page=None):
        """Writes the PDF; returns its page count."""
        global _job
        try:
            if self.pool is None:
                _job = self.job
                self.parts = map(_paint_part, self.chunks)
            with fitz.open() as doc:
                for part in self.parts:
                    _append(doc, part)
                    if on_page:
                        on_page(doc.page_count)
                if self.list_pages:
                    _append(doc, _paint_list_part(self.title, self.list_pages))
                toc = [[1, page.name, n] for n, page in enumerate(self.pages, 1)]
                if self.list_pages:
                    toc.append([1, LIST_NAME, len(self.pages) + 1])
                doc.set_toc(toc)
                doc.set_metadata({"title": self.title, "creator": "Tilomer plot"})
                doc.save(self.path)
                return doc.page_count
        finally:
            self.stop()

    def stop(self):
        global _job
        _job = None
        if self.pool:
            self.pool.terminate()
            self.pool.join()
            self.pool = None
        if self.closing is not None:
            self.closing.close()
            self.closing = None


# What the worker processes paint: (spill, pages, members, paper, fit), set before they start.
_job = None


def _worker_count():
    return max(1, min(MAX_WORKERS, len(os.sched_getaffinity(0)) - 1))


def _append(doc, data):
    with fitz.open("pdf", data) as part:
        doc.insert_pdf(part)


def _paint_part(chunk):
    """The sheets' pages start to end - 1 as a PDF (bytes)."""
    start, end = chunk
    spill, pages, members, paper, fit = _job
    data = io.BytesIO()
    surface = cairo.PDFSurface(data, LIST_PAPER[0] * POINTS_PER_MM, LIST_PAPER[1] * POINTS_PER_MM)
    for n in range(start, end):
        width, height, scale, dx, dy = _page_layout(pages[n].box, paper, fit)
        painter = Painter(_page(surface, width, height, scale, dx, dy))
        for i in members[n]:
            origin, k = spill.places[spill.frames[i]]
            painter.segment(spill.segment(i), origin, k)
        painter.flush()
        surface.show_page()
    surface.finish()
    return data.getvalue()


def _paint_list_part(title, list_pages):
    """The drawing list's pages as a PDF (bytes)."""
    data = io.BytesIO()
    surface = cairo.PDFSurface(data, LIST_PAPER[0] * POINTS_PER_MM, LIST_PAPER[1] * POINTS_PER_MM)
    for m, rows in enumerate(list_pages, 1):
        _paint_list(_page(surface, *LIST_PAPER, 1.0, 0.0, 0.0), title, rows, m, len(list_pages))
        surface.show_page()
    surface.finish()
    return data.getvalue()


def _page(surface, width, height, scale, dx, dy):
    """A new page of width x height mm, its user space paper mm (y up) of the drawing with
    (dx, dy) at its lower left corner, scaled by scale; clipped to the page."""
    surface.set_size(width * POINTS_PER_MM, height * POINTS_PER_MM)
    ctx = cairo.Context(surface)
    k = POINTS_PER_MM * scale
    ctx.set_matrix(cairo.Matrix(k, 0.0, 0.0, -k, -dx * k, height * POINTS_PER_MM + dy * k))
    ctx.rectangle(dx, dy, width / scale, height / scale)
    ctx.clip()
    return ctx


def spill_file(path, check=True):
    """The drawing file at path spilt a segment at a time (checked as the host reads it unless
    check is false: a dump the host just wrote). Raises DrawingFileError."""
    spill = _Spill(check)
    try:
        read_file(path, spill.add)
        spill.finish()
    except BaseException:
        spill.close()
        raise
    return spill


def spill_written(written, text_path, index_path):
    """The segments of a dump as the native tool spilt them (native_entities.Written, and the
    files it wrote them to)."""
    spill = _Spill(False, open(text_path, "rb"))
    try:
        with open(index_path, "rb") as f:
            index = f.read()
        count = int.from_bytes(index[:8], sys.byteorder, signed=True)
        at = 8
        spill.offsets.frombytes(index[at:at + 8 * (count + 1)])
        at += 8 * (count + 1)
        spill.frames.frombytes(index[at:at + count])
        at += count
        for column in spill.boxes:
            column.frombytes(index[at:at + 8 * count])
            at += 8 * count
        spill.sources = dict(written.spill_sources)
        for frame, origin in written.origins.items():
            spill.places[frame] = (tuple(origin), float(written.scales[frame - 1]))
    except BaseException:
        spill.close()
        raise
    return spill


def spill_drawing(drawing):
    """A drawing held in memory (an imported DXF) spilt as a file is."""
    spill = _Spill(False)
    head = {"scale": drawing["scale"], "frameScale": drawing["frameScale"]}
    for frame in drawing["frames"]:
        for position, segment in enumerate(frame["segments"], 1):
            spill.add(head, frame["frame"], frame.get("origin", [0.0, 0.0]), position, segment,
                      json.dumps(segment, ensure_ascii=False))
    spill.finish()
    return spill


def listing_of(pages):
    """The drawing list of a set found in a drawing: each sheet, its paper and page."""
    return [{"number": n, "name": page.name, "paper": _page_paper(page), "scale": "",
             "sheet": n, "note": ""} for n, page in enumerate(pages, 1)]


def _page_paper(page):
    return paper_name(page.box[2] - page.box[0], page.box[3] - page.box[1])


def paper_name(width, height):
    """A4 upright, A3, ..., A3 upright, or the size in mm."""
    found = paper_size(width, height)
    if found is None:
        return f"{width:.0f} x {height:.0f}"
    name, w, h = found
    if name == "A4":
        return "A4 upright" if h > w else "A4 lying"
    return name if w > h else f"{name} upright"


class _TitleFrames:
    """The title frames of a composed sheet alone, for placed_boxes."""

    def __init__(self, sheet):
        self.sources = {2: sheet.sources.get(2, {})}
        self.on_paper = sheet.on_paper


def plot_composed(dump_path, sheet, items, boxes, table_rows, path, title, spill=None):
    """Starts the plot of a sheet that compose made from the host's dump: a page for each
    placed item, its title frame's box (both frames' for a drawing without one), in the list's
    order, and the list with each drawing's page. sheet is the dump's compose_list.Sheet, boxes
    the items' placed boxes and table_rows the list's rows; spill the dump's segments when they
    have been spilt already (spill_written), which are closed when the plot ends. Returns the
    plot under way (PlotRun)."""
    title_boxes = placed_boxes(_TitleFrames(sheet), items)
    pages, numbers = [], {}
    for index, item in enumerate(items):
        box = title_boxes.get(index, boxes.get(index))
        if box is not None:
            numbers[index] = len(pages) + 1
            pages.append(Page(item.name, box))
    listing = [{"number": row["number"], "name": row["name"],
                "paper": _page_paper(pages[numbers[index] - 1]) if index in numbers else "",
                "scale": row["scale"], "sheet": numbers.get(index, ""), "note": row["note"]}
               for index, row in enumerate(table_rows)]
    if spill is None:
        spill = spill_file(dump_path, check=False)
    try:
        return PlotRun(spill, pages, path, title, listing, closing=spill)
    except BaseException:
        spill.close()
        raise
