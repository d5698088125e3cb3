"""scripts/compose: DXF drawings and drawing files of the host composed into framed sheets by
the plug-in, running in the host stand-in, and written as DXF with a picture and a drawing list.

    compose IN... -o OUT.dxf [--layout horizontal|vertical|row] [--policy 0|1|2]
                  [--frame iso|none|SHEET.dxf] [--units NAME] [--scale A:B] [--keep]

Exit code 0 when every drawing was composed, 1 when any was left out, 2 when nothing could be
composed (then no output is written).
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

from compose_export import write_dxf
from compose_import import ComposeInputError, assign_targets, gather, open_sheet, prepare_all
from compose_list import (Sheet, add_table_to_svg, placed_boxes, rows, table_box,
                          table_segments, write_csv, write_overview_svg)
from compose_picture import Picture, PictureError
from compose_session import BadDrawing, EarlyHost, SessionError, run_session
from drawing_file import DrawingFileError, temporary_path
from dxf_cli import parse_scale, parse_units
from dxf_import import UNIT_NAMES

# The plug-in composes at most this many drawings into one sheet.
SHEET_LIMIT = 999
# A sheet of more elements is pictured as the outlines of its drawings: in a picture of 2400
# pixels their lines would be a blur, and drawing them costs the host and rsvg-convert minutes.
PICTURE_ELEMENTS = 500_000


class ComposeError(Exception):
    """The run cannot go on; the message says why."""


class Progress:
    """A progress bar on a terminal (tqdm), plain lines otherwise."""

    def __init__(self, stream):
        self.stream = stream
        self.bar = None
        self.tqdm = None
        if stream.isatty():
            try:
                from tqdm import tqdm
                self.tqdm = tqdm
            except ImportError:
                pass

    def start(self, step, total):
        self.step, self.total, self.done, self.shown = step, total, 0, -1
        if self.tqdm:
            self.bar = self.tqdm(total=total, desc=f"{step:<8}", unit=" drawings",
                                 file=self.stream, leave=True)
        else:
            print(f"{step}: {total} drawings", file=self.stream, flush=True)

    def update(self, done):
        done = min(done, self.total)
        if done <= self.done:
            return
        if self.bar:
            self.bar.update(done - self.done)
        else:
            tenth = done * 10 // max(1, self.total)
            if tenth > self.shown and done < self.total:
                print(f"{self.step}: {done} of {self.total}", file=self.stream, flush=True)
                self.shown = tenth
        self.done = done

    def finish(self, seconds):
        self.update(self.total)
        if self.bar:
            self.bar.close()
            self.bar = None
        print(f"{self.step}: done in {seconds:.1f} s", file=self.stream, flush=True)


def _output_names(output, count):
    """OUT.dxf for one sheet, OUT-1.dxf, OUT-2.dxf, ... for several; each with .csv and .png."""
    base = output[:-4] if output.lower().endswith(".dxf") else output
    stems = [base] if count == 1 else [f"{base}-{n}" for n in range(1, count + 1)]
    return [(stem + ".dxf", stem + ".csv", stem + ".png") for stem in stems]


def _sheets_of(items):
    """The composable items cut into sheets of at most SHEET_LIMIT, in order."""
    composable = [item for item in items if item.composable]
    return [composable[i:i + SHEET_LIMIT] for i in range(0, len(composable), SHEET_LIMIT)]


def _compose(work, items, layout, policy, progress, early):
    """Runs the host session until it composes, the first time in the host started early; a
    drawing the host will not open is left out and the session run again without it. Returns
    the sheets (lists of items) and their dumps."""
    while True:
        sheets = _sheets_of(items)
        if not sheets:
            return [], []
        relative = [[os.path.relpath(item.target, work) for item in sheet] for sheet in sheets]
        opened_items = [item for sheet in sheets for item in sheet if item.kind == "drawing"]
        opened = [os.path.relpath(item.target, work) for item in opened_items]
        total = sum(len(sheet) for sheet in sheets)
        drawn = {number for number, sheet in enumerate(sheets, 1)
                 if sum(item.elements for item in sheet) <= PICTURE_ELEMENTS}
        progress.start("compose", total)
        try:
            dumps = run_session(work, relative, layout, policy, opened,
                                lambda prepared, placed: progress.update(max(prepared, placed)),
                                drawn, early)
        except BadDrawing as e:
            item = opened_items[e.index]
            item.reason = f"the host cannot open it ({e})"
            print(f"compose: {item.source}: {item.reason}; left out", file=sys.stderr)
            continue
        finally:
            if early:
                early.close()
                early = None
        return sheets, dumps


def run(args, out=sys.stdout, err=sys.stderr):
    times = {}
    output = os.path.abspath(args.output)
    if not os.path.isdir(os.path.dirname(output)):
        raise ComposeError(f"{args.output}: its folder does not exist")
    sheet = open_sheet(args.frame) if args.frame not in ("iso", "none") else None
    frame = args.frame if args.frame in ("iso", "none") else "sheet"
    items = gather(args.inputs, output)
    if not items:
        raise ComposeError("no DXF or drawing files in " + " ".join(args.inputs))
    work = tempfile.mkdtemp(prefix="compose-")
    progress = Progress(err)
    temporaries = []
    early = None
    try:
        assign_targets(items, os.path.join(work, "drawings"))
        # Wine, the display and the host start while the drawings are imported.
        early = EarlyHost(work)
        t0 = time.perf_counter()
        progress.start("import", len(items))
        count = [0]

        def imported(item):
            count[0] += 1
            progress.update(count[0])
            if item.reason:
                print(f"compose: {item.source}: {item.reason}; left out", file=err, flush=True)

        prepare_all(items, frame, args.scale, args.units, sheet, imported)
        times["import"] = time.perf_counter() - t0
        progress.finish(times["import"])

        t0 = time.perf_counter()
        sheets, dumps = _compose(work, items, args.layout, args.policy, progress, early)
        if not sheets:
            raise ComposeError("nothing could be composed")
        times["compose"] = time.perf_counter() - t0
        progress.finish(times["compose"])

        t0 = time.perf_counter()
        names = _output_names(output, len(sheets))
        sheet_of = _sheet_numbers(items, len(sheets))
        progress.start("export", sum(len(s) for s in sheets))
        pictures, done, not_placed, placed_any = [], 0, 0, False
        for number, (members, dump_path, paths) in enumerate(zip(sheets, dumps, names)):
            listed = [item for item in items if sheet_of[id(item)] == number]
            temporaries += [temporary_path(path) for path in paths]
            boxes, picture = _write_sheet(work, number + 1, dump_path, listed, paths)
            pictures.append(picture)
            not_placed += sum(1 for i, item in enumerate(listed)
                              if item.composable and i not in boxes)
            placed_any = placed_any or bool(boxes)
            done += len(members)
            progress.update(done)
        for picture in pictures:
            try:
                picture.wait()
            except PictureError as e:
                raise ComposeError(f"the picture could not be made ({e})") from None
        if not placed_any:
            raise ComposeError("nothing could be composed: the plug-in placed no drawing")
        for dxf, csv_path, png in names:
            for path in (dxf, csv_path, png):
                os.replace(temporary_path(path), path)
        temporaries = []
        times["export"] = time.perf_counter() - t0
        progress.finish(times["export"])
    finally:
        if early:
            early.close()
        for path in temporaries:
            if os.path.exists(path):
                os.remove(path)
        if args.keep:
            print(f"work folder kept: {work}", file=err)
        else:
            shutil.rmtree(work, ignore_errors=True)
    for dxf, _csv, _png in names:
        print(dxf, file=out)
    missing = sum(1 for item in items if not item.composable) + not_placed
    print(f"{len(items) - missing} of {len(items)} drawings composed into {len(names)} "
          f"sheet{'s' if len(names) > 1 else ''}; "
          + ", ".join(f"{step} {seconds:.1f} s" for step, seconds in times.items())
          + f", total {sum(times.values()):.1f} s", file=out)
    return 1 if missing else 0


def _write_sheet(work, number, dump_path, listed, paths):
    """Writes one composed sheet beside its outputs (their temporary names): the DXF with the
    drawing list's table, the CSV, and starts its picture. Returns the boxes of the placed
    drawings (by index into listed) and the picture's process."""
    dxf, csv_path, png = paths
    sheet = Sheet(dump_path)
    boxes = placed_boxes(sheet, listed)
    table_rows = rows(listed, boxes, os.path.basename(dxf))
    box = table_box(sheet, table_rows)
    svg = os.path.join(work, f"sheet-{number}.svg")
    if os.path.exists(svg):
        add_table_to_svg(svg, box, table_rows)
    else:
        write_overview_svg(svg, boxes, listed, box, table_rows)
    picture = Picture(svg, temporary_path(png), len(os.sched_getaffinity(0)))
    write_csv(temporary_path(csv_path), table_rows)
    write_dxf(dump_path, [(2, segment) for segment in table_segments(sheet, box, table_rows)],
              temporary_path(dxf))
    return boxes, picture


def _sheet_numbers(items, count):
    """The sheet each item is listed on: a composed one on its own, one left out on the sheet of
    the drawings around it."""
    numbers, composed = {}, 0
    for item in items:
        numbers[id(item)] = min(composed // SHEET_LIMIT, count - 1)
        if item.composable:
            composed += 1
    return numbers


def main(argv):
    parser = argparse.ArgumentParser(prog="compose", description=__doc__.split("\n")[0])
    parser.add_argument("inputs", nargs="+", metavar="IN",
                        help="DXF files, drawing files (.pls, .ulcad) and folders of them")
    parser.add_argument("-o", dest="output", required=True, metavar="OUT.dxf")
    parser.add_argument("--layout", choices=["horizontal", "vertical", "row"],
                        default="horizontal")
    parser.add_argument("--policy", type=int, choices=[0, 1, 2], default=0,
                        help="the plug-in's scale policy (default 0: fitted to the title frame)")
    parser.add_argument("--frame", default="iso", metavar="iso|none|SHEET.dxf",
                        help="an ISO sheet for each DXF without a paper-space sheet (default), "
                             "none, or this sheet for every DXF")
    parser.add_argument("--units", type=parse_units, metavar="NAME",
                        help="units of the DXF files' coordinates, whatever they say: "
                             + ", ".join(UNIT_NAMES))
    parser.add_argument("--scale", type=parse_scale, metavar="A:B",
                        help="scale of every DXF's figure, e.g. 1:50")
    parser.add_argument("--keep", action="store_true", help="keep the work folder for a look")
    args = parser.parse_args(argv)
    try:
        return run(args)
    except (ComposeError, ComposeInputError, SessionError, DrawingFileError) as e:
        print(f"compose: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"compose: {e.filename or args.output}: cannot be written ({e.strerror or e})",
              file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
