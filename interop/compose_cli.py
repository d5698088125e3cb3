"""scripts/compose: DXF drawings and drawing files of the host composed into framed sheets by
the plug-in, running in the host stand-in, and written as DXF with a picture and a drawing list.

    compose IN... -o OUT.dxf [--layout horizontal|vertical|row] [--policy 0|1|2]
                  [--frame iso|none|SHEET.dxf] [--units NAME] [--force-units NAME]
                  [--scale A:B] [--paper A4|A3|A2|A1|A0] [--keep] [--no-pdf]

Exit code 0 when every drawing was composed, 1 when any was left out, 2 when nothing could be
composed (then no output is written).
"""

import argparse
import csv
import functools
import os
import re
import sys
import time

from compose_frame import SHEETS
from compose_import import (SHEET_MARK, ComposeInputError, assign_targets, gather, open_sheet,
                            prepare_all)
from compose_list import Sheet, placed_boxes, rows, table_box, table_segments, write_csv
from compose_picture import Picture, PictureError
from compose_session import DRAWINGS, BadDrawing, EarlySession, SessionError, run_session
from drawing_file import DrawingFileError
from dxf_export import export_file, native_written
from dxf_options import OneLineParser, add_units_options, parse_scale
from output_files import OutputError, Outputs, check_target
from plot_sheets import PlotRun, plot_composed, spill_file, spill_written
from run_guard import (Interrupted, WorkFolder, check_interrupted, end_children,
                       handle_signals)

# The plug-in composes at most this many drawings into one sheet.
SHEET_LIMIT = 999
# A sheet of more elements is pictured as the outlines of its drawings: in a picture of 2400
# pixels their lines would be a blur.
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


# The files of a composed sheet, by suffix: the DXF, its drawing list, its picture, its drawing
# set. Each is written to a temporary file and all of a run are put in place together.
OUTPUT_SUFFIXES = (".dxf", ".csv", ".png", ".pdf")


class RunOutputs:
    """The outputs of a run to OUT.dxf: OUT.dxf for one sheet, OUT-1.dxf, OUT-2.dxf, ... for
    several, each with the other OUTPUT_SUFFIXES."""

    def __init__(self, output, suffixes=OUTPUT_SUFFIXES):
        self.suffixes = suffixes
        self.base = output[:-4] if output.lower().endswith(".dxf") else output
        folder, stem = os.path.split(os.path.realpath(self.base))
        self.folder = folder
        suffixes = "|".join(re.escape(suffix) for suffix in OUTPUT_SUFFIXES)
        self.pattern = re.compile(re.escape(stem) + r"(-\d+)?(" + suffixes + ")")
        # Outputs of one sheet that are links: what they lead to is written too.
        self.linked = {os.path.realpath(path) for path in self.names(1)[0].values()}

    def names(self, count):
        """For each sheet of count, its outputs: {suffix: path}."""
        stems = [self.base] if count == 1 else [f"{self.base}-{n}" for n in range(1, count + 1)]
        return [{suffix: stem + suffix for suffix in self.suffixes} for stem in stems]

    def written(self, path):
        """True when path (through links) is a file a run to OUT.dxf may write."""
        real = os.path.realpath(path)
        folder, name = os.path.split(real)
        return real in self.linked or \
            (folder == self.folder and self.pattern.fullmatch(name) is not None)

    def earlier_output(self, path):
        """True when the DXF at path is a sheet a run of compose wrote: its drawing list beside
        it lists drawings placed on it."""
        stem = os.path.splitext(path)[0]
        try:
            with open(stem + ".csv", encoding="utf-8", newline="") as f:
                listed = list(csv.DictReader(f))
        except (OSError, UnicodeDecodeError, csv.Error):
            return False
        return any(row.get("sheet") == os.path.basename(path) for row in listed)


def _sheets_of(items):
    """The composable items cut into sheets of at most SHEET_LIMIT, in order."""
    composable = [item for item in items if item.composable]
    return [composable[i:i + SHEET_LIMIT] for i in range(0, len(composable), SHEET_LIMIT)]


def _compose(work, items, layout, policy, progress, early):
    """Runs the host session until it composes, the first time in the session started early
    (EarlySession); a drawing the host will not open is left out and the session run again
    without it. Returns the sheets (lists of items) and their dumps."""
    while True:
        sheets = _sheets_of(items)
        if not sheets:
            return [], []
        relative = [[os.path.relpath(item.target, work) for item in sheet] for sheet in sheets]
        opened_items = [item for sheet in sheets for item in sheet if item.kind == "drawing"]
        opened = [os.path.relpath(item.target, work) for item in opened_items]
        total = sum(len(sheet) for sheet in sheets)
        progress.start("compose", total)
        try:
            # The picture is drawn from the dump, so the host draws none.
            dumps = run_session(work, relative, layout, policy, opened,
                                lambda prepared, placed:
                                progress.update((prepared + placed) // 2),
                                set(), early)
        except BadDrawing as e:
            item = opened_items[e.index]
            item.reason = f"the host cannot open it ({e})"
            print(f"compose: {item.source}: {item.reason}; left out", file=sys.stderr)
            continue
        finally:
            early = None
        return sheets, dumps


def run(args, out=sys.stdout, err=sys.stderr):
    times = {}
    output = os.path.abspath(args.output)
    if not os.path.isdir(os.path.dirname(output)):
        raise ComposeError(f"{args.output}: its folder does not exist")
    outputs = RunOutputs(output, OUTPUT_SUFFIXES[:3] if args.no_pdf else OUTPUT_SUFFIXES)
    for path in outputs.names(1)[0].values():
        check_target(path)
    sheet = open_sheet(args.frame) if args.frame not in ("iso", "none") else None
    frame = args.frame if args.frame in ("iso", "none") else "sheet"
    items = gather(args.inputs, outputs)
    if not items:
        raise ComposeError("no DXF or drawing files in " + " ".join(args.inputs))
    work_folder = WorkFolder("compose-")
    work = work_folder.path
    progress = Progress(err)
    pictures, plot_runs = [], []
    early = None
    try:
        assign_targets(items, os.path.join(work, DRAWINGS))
        t0 = time.perf_counter()
        # The host session starts while the drawings are imported.
        if any(item.composable for item in items):
            early = EarlySession(work, any(item.kind == "drawing" for item in items))
        progress.start("import", len(items))
        count = [0]

        def imported(item):
            check_interrupted()
            count[0] += 1
            progress.update(count[0])
            if item.reason and not item.write_failure:
                print(f"compose: {item.source}: {item.reason}; left out", file=err, flush=True)
            elif item.warning:
                print(f"compose: {item.source}: {item.warning}", file=err, flush=True)

        prepare_all(items, frame, args.scale, args.units, sheet, imported, args.force_units,
                    args.paper, args.layout, args.policy)
        failures = [item.write_failure for item in items if item.write_failure]
        if failures:
            raise ComposeError(failures[0])
        times["import"] = time.perf_counter() - t0
        progress.finish(times["import"])

        t0 = time.perf_counter()
        sheets, dumps = _compose(work, items, args.layout, args.policy, progress, early)
        if not sheets:
            raise ComposeError("nothing could be composed")
        times["compose"] = time.perf_counter() - t0
        progress.finish(times["compose"])

        t0 = time.perf_counter()
        names = outputs.names(len(sheets))
        sheet_of = _sheet_numbers(items, len(sheets))
        progress.start("export", sum(len(s) for s in sheets))
        plots, done, not_placed, placed_any = [], 0, 0, False
        with Outputs() as written:
            for number, (members, dump_path, paths) in enumerate(zip(sheets, dumps, names)):
                listed = [item for item in items if sheet_of[id(item)] == number]
                temporaries = {suffix: written.add(path) for suffix, path in paths.items()}
                boxes, plot = _write_sheet(work, number + 1, dump_path, listed, paths,
                                           temporaries, pictures, plot_runs)
                plots.append(plot)
                not_placed += sum(1 for i, item in enumerate(listed)
                                  if item.composable and i not in boxes)
                placed_any = placed_any or bool(boxes)
                done += len(members)
                progress.update(done)
            if not placed_any:
                raise ComposeError("nothing could be composed: the plug-in placed no drawing")
            times["export"] = time.perf_counter() - t0
            progress.finish(times["export"])
            if not args.no_pdf:
                t0 = time.perf_counter()
                progress.start("plot", sum(len(s) for s in sheets))
                done = 0
                for plot in plots:
                    done += plot(lambda page, before=done: progress.update(before + page))
                times["plot"] = time.perf_counter() - t0
                progress.finish(times["plot"])
            # The pictures are drawn meanwhile: what is left of them is waited for last.
            t0 = time.perf_counter()
            for picture in pictures:
                try:
                    picture.wait()
                except PictureError as e:
                    raise ComposeError(f"the picture could not be made ({e})") from None
            times["picture"] = time.perf_counter() - t0
            written.commit()
    except BaseException:
        if early:
            early.stop()
        # A pool whose workers were killed under it cannot be ended: its plot goes first.
        for plot_run in plot_runs:
            plot_run.stop()
        end_children(but=(work_folder.watcher.process.pid,))
        raise
    finally:
        if early:
            early.stop()
        for picture in pictures:
            picture.stop()
        for plot_run in plot_runs:
            plot_run.stop()
        if args.keep:
            print(f"work folder kept: {work}", file=err)
        work_folder.close(args.keep)
    for paths in names:
        print(paths[".dxf"], file=out)
    missing = sum(1 for item in items if not item.composable) + not_placed
    print(f"{len(items) - missing} of {len(items)} drawings composed into {len(names)} "
          f"sheet{'s' if len(names) > 1 else ''}; "
          + ", ".join(f"{step} {seconds:.1f} s" for step, seconds in times.items())
          + f", total {sum(times.values()):.1f} s", file=out)
    return 1 if missing else 0


def _write_sheet(work, number, dump_path, listed, paths, temporaries, pictures, plot_runs):
    """Writes one composed sheet to the temporary files of its outputs (by suffix): the DXF
    with the drawing list's table, the CSV, and starts its picture (added to pictures) and,
    when a PDF is asked for, its plot (a PlotRun, added to plot_runs: its pages are painted while
    the DXF is written; the first sheet's only, so that one plot's workers run at a time; the
    other sheets' plots start when they are finished). Returns the boxes of the placed drawings
    (by index into listed), and the finish of its PDF, to be run (given a callback of pages
    done; it returns its sheets) when a PDF is asked for, else None. The dump is read once, by
    the native tool where it takes it (dxf_export's native_written): for the list, the DXF and
    the plot."""
    spill = None
    whole = sum(item.elements for item in listed if item.composable) <= PICTURE_ELEMENTS
    if ".pdf" in temporaries or whole:
        spill = (os.path.join(work, f"sheet-{number}.segments"),
                 os.path.join(work, f"sheet-{number}.index"))
    title = os.path.basename(paths[".dxf"])[:-4]

    def start_plot(sheet, boxes, table_rows, written):
        spilt = None if written is None else spill_written(written, *spill)
        plot_runs.append(plot_composed(dump_path, sheet, listed, boxes, table_rows,
                                       temporaries[".pdf"], title, spilt))
        return plot_runs[-1]

    early = start_plot if ".pdf" in temporaries and not plot_runs else None
    with native_written(dump_path, temporaries[".dxf"], spill) as written:
        boxes, table_rows, sheet, plotting = _list_and_dxf(
            dump_path, listed, paths, temporaries, pictures, written, spill if whole else None,
            early)
        if ".pdf" in temporaries and plotting is None:
            plotting = functools.partial(start_plot, sheet, boxes, table_rows, written)
    if ".pdf" not in temporaries:
        return boxes, None

    def plot(on_page):
        started = plotting if isinstance(plotting, PlotRun) else plotting()
        started.finish(on_page)
        return len(boxes)

    return boxes, plot


def _list_and_dxf(dump_path, listed, paths, temporaries, pictures, written, spill, start_plot):
    """The drawing list (CSV, picture) and the DXF of a sheet; returns the placed boxes, the
    list's rows, the sheet and the plot start_plot(sheet, boxes, rows, written) started before
    the DXF is written (None without start_plot). spill: the files the native tool spilt the
    segments to, for a picture of the whole sheet; None for the outlines of its drawings."""
    sheet = Sheet(dump_path, written)
    boxes = placed_boxes(sheet, listed)
    table_rows = rows(listed, boxes, os.path.basename(paths[".dxf"]))
    box = table_box(sheet, table_rows)
    if spill is None:
        pictures.append(Picture.overview(temporaries[".png"], [
            (b, listed[index].name) for index, b in boxes.items()], box, table_rows))
    else:
        spilt = spill_written(written, *spill) if written is not None else \
            spill_file(dump_path, check=False)
        try:
            pictures.append(Picture.sheet(spilt, temporaries[".png"], box, table_rows,
                                          len(os.sched_getaffinity(0))))
        finally:
            spilt.close()
    write_csv(temporaries[".csv"], table_rows)
    plotting = start_plot(sheet, boxes, table_rows, written) if start_plot else None
    export_file(dump_path, temporaries[".dxf"],
                added=[(2, segment) for segment in table_segments(sheet, box, table_rows)],
                properties=[SHEET_MARK], written=written)
    return boxes, table_rows, sheet, plotting


def _sheet_numbers(items, count):
    """The sheet each item is listed on: a composed one on its own, one left out on the sheet of
    the drawings around it."""
    numbers, composed = {}, 0
    for item in items:
        numbers[id(item)] = min(composed // SHEET_LIMIT, count - 1)
        if item.composable:
            composed += 1
    return numbers


EXIT_CODES = """exit codes:
  0  every drawing was composed
  1  the sheets were written, and at least one drawing was left out (listed in OUT.csv)
  2  nothing could be composed, or the command line, the output folder, the sheet of --frame
     or the host session was wrong: no output file is written"""


def main(argv):
    parser = OneLineParser(
        prog="compose", epilog=EXIT_CODES, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="DXF drawings and drawing files of the host composed into framed sheets by\n"
                    "the plug-in, running in the host stand-in, and written as DXF with a\n"
                    "picture (OUT.png) and a drawing list (OUT.csv) beside it (docs/compose.md).")
    parser.add_argument("inputs", nargs="+", metavar="IN",
                        help="DXF files, drawing files (.pls, .ulcad) and folders of them")
    parser.add_argument("-o", dest="output", required=True, metavar="OUT.dxf",
                        help="the composed sheet (required); its folder must exist")
    parser.add_argument("--layout", choices=["horizontal", "vertical", "row"],
                        default="horizontal",
                        help="the plug-in's automatic layout in bands (horizontal, the default) "
                             "or columns (vertical), or a row left to right (row)")
    parser.add_argument("--policy", type=int, choices=[0, 1, 2], default=0,
                        help="the plug-in's scale policy: 0 the figure fitted to its title frame "
                             "(the default), 1 the figure at its own size, 2 everything at "
                             "scale 1")
    parser.add_argument("--frame", default="iso", metavar="iso|none|SHEET.dxf",
                        help="an ISO sheet for each DXF without a paper-space sheet (iso, the "
                             "default), none, or this sheet for every DXF")
    add_units_options(parser)
    parser.add_argument("--scale", type=parse_scale, metavar="A:B",
                        help="scale of every DXF's figure, e.g. 1:50 (default: the file's own, "
                             "or the ISO sheet's)")
    parser.add_argument("--paper", type=str.upper, choices=[s[0] for s in SHEETS],
                        help="the ISO sheet of every framed DXF, at the largest usual scale it "
                             "holds the figure at (default: the smallest sheet the figure "
                             "fills half of)")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work folder for a look (default: removed)")
    parser.add_argument("--no-pdf", action="store_true",
                        help="no OUT.pdf, the drawing set plotted a page per sheet (default: "
                             "written)")
    args = parser.parse_args(argv)
    # A file name that is not UTF-8 is shown with escapes, on any terminal.
    sys.stdout.reconfigure(errors="backslashreplace")
    handle_signals()
    try:
        code = run(args)
        check_interrupted()
        return code
    except Interrupted as e:
        print(f"compose: {e}", file=sys.stderr)
        return e.exit_code
    except (ComposeError, ComposeInputError, SessionError, DrawingFileError, OutputError) as e:
        print(f"compose: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"compose: {e.filename or args.output}: cannot be written ({e.strerror or e})",
              file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
