"""The compose command's first step: the user's files gathered and turned into drawing files of
the host in the work folder, each framed as asked. The user's files are only read."""

import multiprocessing
import os
import re

from compose_frame import SHEETS, FramingError, frame_iso, has_sheet
from drawing_file import DrawingFileError, DrawingWriteError, read_drawing, save_drawing
from dxf_cli import import_file
from dxf_open import DxfInputError, open_dxf
from output_files import open_temporary, remove, write_atomically
from run_guard import end_with_parent

DXF_SUFFIXES = (".dxf",)
DRAWING_SUFFIXES = (".pls", ".ulcad")
# A batch of at least this many DXF files is imported in parallel, a process per core.
PARALLEL_FROM = 8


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


_options = {}


def _counted(drawing):
    return sum(len(s.get("elements", [])) for f in drawing.get("frames", [])
               for s in f.get("segments", []))


def _import_dxf(item):
    options = _options
    imported = import_file(item.path, item.target, scale=options["scale"],
                           sheet=options["sheet"], units=options["units"])
    drawing = imported.drawing
    item.converted = sum(imported.written.values())
    item.skipped = dict(imported.skipped)
    if options["frame"] == "iso" and not has_sheet(drawing):
        try:
            item.sheet, item.scale = frame_iso(drawing, item.name, options["scale"])
        except FramingError as e:
            item.note = f"not framed: {e}"
            item.scale = drawing["scale"]
            return item
        _written(item.target, lambda: save_drawing(drawing, item.target))
    else:
        item.scale = drawing["scale"]
        item.sheet = _sheet_name(drawing["paper"])
    item.elements = _counted(drawing)
    return item


def _copy_drawing(item):
    drawing = read_drawing(item.path)
    try:
        with open(item.path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise DrawingFileError(f"{item.path}: cannot be read ({e.strerror or e})") from e
    _written(item.target, lambda: write_atomically(
        item.target, lambda temporary: _write_bytes(temporary, data)))
    item.converted = item.elements = _counted(drawing)
    item.scale = drawing["scale"]
    item.sheet = _sheet_name(drawing.get("paper", [420.0, 297.0]))
    return item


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


def _prepare(item):
    """Imports or copies one item; on failure the item carries the reason."""
    if item.reason:
        return item
    try:
        return _import_dxf(item) if item.kind == "dxf" else _copy_drawing(item)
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


def prepare_all(items, frame, scale, units, sheet, progress):
    """Imports or copies every item into its target, in parallel for a big batch; progress(item)
    is called as each is done, in order."""
    _options.update(frame=frame, scale=scale, units=units, sheet=sheet)
    dxf_count = sum(1 for item in items if item.kind == "dxf")
    cores = len(os.sched_getaffinity(0))  # those this process may run on (taskset)
    pool = None
    if dxf_count >= PARALLEL_FROM and cores > 1:
        pool = multiprocessing.get_context("fork").Pool(min(cores, len(items)), end_with_parent,
                                                        (os.getpid(),))
    try:
        results = pool.imap(_prepare, items, chunksize=2) if pool else map(_prepare, items)
        done = []
        for item in results:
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

