"""The compose command's first step: the user's files gathered and turned into drawing files of
the host in the work folder, each framed as asked. The user's files are only read."""

import multiprocessing
import os
import re
import stat

from compose_frame import SHEETS, FramingError, frame_iso, scale_text
from compose_layout import prepare_for_layout
from drawing_file import DrawingFileError, DrawingWriteError, read_drawing, save_drawing
from drawing_outline import Outline
from dxf_import import import_file, native_batch
from dxf_open import DxfInputError, open_dxf
from dxf_options import batch, worker_count
from output_files import open_temporary, remove, write_atomically
from run_guard import end_with_parent

DXF_SUFFIXES = (".dxf",)
DRAWING_SUFFIXES = (".pls", ".ulcad")
# Why a drawing without an element is left out.
NOTHING_TO_DRAW = "nothing to draw"
# The header's custom property that marks a sheet the command composed, so that a later run
# given it passes it over.
SHEET_MARK = ("Tilomer", "composed sheet")
# The most items of one task of the import: the native tool's run for a task's DXF files spares
# each its start and its memory's first use.
TASK_ITEMS = 8


class ComposeInputError(Exception):
    """An input named on the command line that is neither a file nor a folder."""


class Item:
    """One drawing of the run: where it came from, where its drawing file is, what became of it."""

    def __init__(self, path, kind, reason=None):
        self.path = path  # the user's file, as named
        self.source = printable(path)  # as listed and shown
        self.kind = kind  # "dxf" or "drawing"
        self.name = os.path.splitext(os.path.basename(self.source))[0]
        self.target = None
        self.reason = reason  # why it was left out
        self.write_failure = None  # the work copy could not be written: the run cannot go on
        self.sheet = None  # "A3", or None for no standard sheet
        self.scale = None
        self.converted = 0
        self.elements = 0  # elements of its drawing file, sheet included
        self.skipped = {}
        self.note = ""
        self.warning = None  # what the user is told on the standard error of its place
        self.sheet_scale = None  # the factor the plug-in drew its sheet at, where not 1

    @property
    def composable(self):
        return self.reason is None


def printable(text):
    """A file name as it can be shown and listed: bytes that are not UTF-8 as U+FFFD."""
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def gather(inputs, outputs):
    """The items of the inputs: files as given, folders' DXF and drawing files sorted by name,
    recursively. outputs: the run's outputs (compose_cli.RunOutputs). Other files named on the
    command line are items too, refused on import; a missing one is an item left out. Raises
    ComposeInputError for an input the run would write over, but for the run's own earlier
    outputs in an input folder, which are passed over."""
    items = []
    for path in inputs:
        if os.path.isdir(path):
            found = []
            for folder, folders, files in os.walk(path):
                folders.sort()
                for f in files:
                    file = os.path.join(folder, f)
                    if f.lower().endswith(DXF_SUFFIXES + DRAWING_SUFFIXES) and \
                            not _passed_over(file, outputs):
                        found.append(file)
            for f in sorted(found, key=lambda p: _name_order(os.path.relpath(p, path))):
                items.append(_item(f))
        elif os.path.lexists(path):
            if outputs.written(path):
                raise ComposeInputError(f"{path}: an input would be written over by the output")
            items.append(_item(path))
        else:
            items.append(_item(path, "no such file or folder"))
    return items


def _passed_over(path, outputs):
    """True for a file of an input folder that is the run's own earlier output; raises
    ComposeInputError for another file the run would write over."""
    if not outputs.written(path):
        return False
    if outputs.earlier_output(path):
        return True
    raise ComposeInputError(f"{path}: an input would be written over by the output "
                            "(not an earlier output of compose)")


def _name_order(relative):
    """Sorting key of a file below a folder: by name, without regard to case as file managers
    sort, a folder's files where the folder's name sorts."""
    parts = relative.split(os.sep)
    return [part.casefold() for part in parts], parts


def _item(path, reason=None):
    kind = "drawing" if path.lower().endswith(DRAWING_SUFFIXES) else "dxf"
    return Item(path, kind, reason)


# Characters a file name of the work folder cannot hold: Windows' own, and the session script's
# quote.
_UNSAFE = re.compile(r'[<>:"/\\|?*\x00-\x1f]')
# Names Windows takes for devices, whatever follows them after a dot.
_DEVICE = re.compile(r"(con|prn|aux|nul|com[0-9]|lpt[0-9]|conin\$|conout\$)", re.IGNORECASE)
# The longest name of a work copy: the host's paths of the copies the plug-in makes of it, and
# those its file dialog shows, stay well within Windows' limits.
NAME_LENGTH = 40


def work_name(name):
    """The name of a drawing's work copy: the drawing's own, short and safe for Windows."""
    stem = _UNSAFE.sub("_", name).strip(" .")[:NAME_LENGTH].rstrip(" .") or "drawing"
    if _DEVICE.fullmatch(stem.split(".")[0].rstrip(" ")):
        stem = "_" + stem
    return stem


def assign_targets(items, folder):
    """Gives every item a drawing file in folder: its work name, a second one of the same name
    in folder/2/NAME.pls, so that every drawing keeps its name on the sheet."""
    seen = {}
    for item in items:
        stem = work_name(item.name)
        suffix = os.path.splitext(item.path)[1].lower() if item.kind == "drawing" else ".pls"
        count = seen.get(stem.upper(), 0) + 1
        seen[stem.upper()] = count
        place = folder if count == 1 else os.path.join(folder, str(count))
        os.makedirs(place, exist_ok=True)
        item.target = os.path.join(place, stem + suffix)


def is_composed_sheet(path):
    """True when the DXF file's header bears the mark of a composed sheet. Only the header is
    read, a line at a time."""
    tag, value = SHEET_MARK
    wanted = ["$CUSTOMPROPERTYTAG", "1", tag, "9", "$CUSTOMPROPERTY", "1", value]
    recent = []
    try:
        # Opened without waiting: a FIFO is no sheet, and is refused later with its reason.
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            os.close(descriptor)
            return False
        with open(descriptor, encoding="utf-8", errors="replace") as f:
            for line in f:
                recent = (recent + [line.strip()])[-len(wanted):]
                if recent == wanted:
                    return True
                if recent[-1] == "ENDSEC":
                    return False
    except OSError:
        return False
    return False


def _import_dxf(item, native):
    options = batch
    imported = import_file(item.path, item.target, scale=options["scale"],
                           sheet=options["sheet"], units=options["units"],
                           force_units=options["force_units"], native=native)
    item.converted = sum(imported.written.values())
    item.skipped = dict(imported.skipped)
    if not item.converted:
        item.reason = NOTHING_TO_DRAW
        os.remove(item.target)
        return item
    # The drawing's text is read only where it changes; its outline answers the rest.
    outline = imported.outline
    framed = False
    template = _sheet_template(outline) if options["frame"] == "iso" else None
    if template:
        # A sheet drawn in model space (a template): it is its own sheet.
        item.sheet = template
        item.note = f"an {template} sheet of its own: not framed again"
    elif options["frame"] == "iso" and not outline.frames[2].segments:
        # Policy 1 keeps every figure at its real size: its sheet is at 1:1.
        scale = options["scale"] or (1.0 if options["policy"] == 1 else None)
        try:
            item.sheet, item.scale = frame_iso(imported.drawing, item.name, scale,
                                               paper=options["paper"])
            outline = Outline.of_drawing(imported.drawing)
            framed = True
        except FramingError as e:
            item.note = f"not framed: {e}"
    else:
        item.sheet = _sheet_name(outline.paper)
    if _laid_out(item, outline) or framed:
        drawing = imported.drawing
        outline.apply(drawing)
        _written(item.target, lambda: save_drawing(drawing, item.target))
    item.elements = outline.elements
    return item


def _laid_out(item, outline):
    """Readies the drawing of the outline for the plug-in's layout and notes what befalls it
    there; True when the drawing changed (Outline.apply gives it the changes)."""
    changed, item.scale, note = prepare_for_layout(outline, batch["layout"], batch["policy"])
    if note:
        item.note = "; ".join(n for n in (item.note, note) if n)
        if batch["policy"] == 1:
            item.warning = note
        elif item.sheet:
            item.sheet_scale = scale_text(outline.frame_scale / outline.scale)
    return changed


def _copy_drawing(item):
    drawing = read_drawing(item.path)
    outline = Outline.of_drawing(drawing)
    item.converted = item.elements = outline.elements
    if not item.converted:
        item.reason = NOTHING_TO_DRAW
        return item
    item.sheet = _sheet_name(outline.paper)
    if _laid_out(item, outline):
        outline.apply(drawing)
        _written(item.target, lambda: save_drawing(drawing, item.target))
    else:
        try:
            with open(item.path, "rb") as f:
                data = f.read()
        except OSError as e:
            raise DrawingFileError(f"{item.path}: cannot be read ({e.strerror or e})") from e
        _written(item.target, lambda: write_atomically(
            item.target, lambda temporary: _write_bytes(temporary, data)))
    return item


def _sheet_template(outline):
    """The ISO sheet (name) a drawing at 1:1 without a title frame is itself: its figure the
    size of one, upright or lying, to half a millimetre; else None."""
    if outline.scale != 1.0 or outline.frames[2].segments:
        return None
    box = outline.frames[1].box
    if box is None:
        return None
    size = sorted((box[2] - box[0], box[3] - box[1]))
    for name, width, height, _class in SHEETS:
        if abs(size[0] - min(width, height)) < 0.5 and abs(size[1] - max(width, height)) < 0.5:
            return name
    return None


def _write_bytes(path, data):
    with open_temporary(path, "wb") as f:
        f.write(data)


def _written(target, write):
    """Calls write() to write the work copy target; a failure (a full disk) is a
    DrawingWriteError naming it."""
    try:
        write()
    except OSError as e:
        raise DrawingWriteError(f"{target}: cannot be written ({e.strerror or e})") from e


def _sheet_name(paper):
    for name, width, height, _class in SHEETS:
        if abs(paper[0] - width) < 0.5 and abs(paper[1] - height) < 0.5:
            return name
    return None


def _prepare_task(items):
    """Imports or copies a few items (_prepare), the DXF files among them in one run of the
    native import."""
    sources = []
    for item in items:
        if item.kind == "dxf" and not item.reason:
            if is_composed_sheet(item.path):
                item.reason = "a sheet composed by an earlier run"
            else:
                sources.append(item.path)
    native = native_batch(sources, scale=batch["scale"], sheet=batch["sheet"],
                          units=batch["units"], force_units=batch["force_units"])
    return [_prepare(item, native) for item in items]


def _prepare(item, native):
    """Imports or copies one item, a DXF file with native, the native_batch holding it; on
    failure the item carries the reason."""
    if item.reason:
        return item
    try:
        return _import_dxf(item, native) if item.kind == "dxf" else _copy_drawing(item)
    except DrawingWriteError as e:
        item.write_failure = item.reason = str(e)
    except (DxfInputError, DrawingFileError) as e:
        item.reason = printable(_without_path(str(e), item.path))
    except OSError as e:
        item.reason = f"cannot be read ({e.strerror or e})"
    except Exception as e:  # a file that trips the DXF library: left out, the others go on
        item.reason = printable(f"cannot be imported ({type(e).__name__}: {e})")
    if item.target:
        remove(item.target)
    return item


def _without_path(message, path):
    prefix = f"{path}: "
    return message[len(prefix):] if message.startswith(prefix) else message


def open_sheet(path):
    """The user's sheet for --frame SHEET.dxf."""
    try:
        return open_dxf(path)
    except DxfInputError as e:
        raise ComposeInputError(str(e)) from e


def prepare_all(items, frame, scale, units, sheet, progress, force_units=None, paper=None,
                layout="horizontal", policy=0):
    """Imports or copies every item into its target, in parallel for a big batch; progress(item)
    is called as each is done, in order. units are those of files that state none, force_units
    those of every file; paper the ISO sheet of every framed drawing (None: each its own);
    layout and policy those of the composition, which the drawings are readied for."""
    batch.update(frame=frame, scale=scale, units=units, sheet=sheet, force_units=force_units,
                 paper=paper, layout=layout, policy=policy)
    workers = worker_count(sum(1 for item in items if item.kind == "dxf"), len(items))
    # Tasks of a few items, so that a run of the native tool converts several files, and each
    # worker still gets a few tasks for an even end.
    size = min(TASK_ITEMS, -(-len(items) // (3 * workers))) if workers else TASK_ITEMS
    tasks = [items[i:i + size] for i in range(0, len(items), size)]
    pool = multiprocessing.get_context("fork").Pool(workers, end_with_parent, (os.getpid(),)) \
        if workers else None
    try:
        results = pool.imap(_prepare_task, tasks) if pool else map(_prepare_task, tasks)
        done = []
        for task in results:
            for item in task:
                done.append(item)
                progress(item)
    except BaseException:
        if pool:
            pool.terminate()
        raise
    finally:
        if pool:
            pool.close()
            pool.join()
    items[:] = done
    return items

