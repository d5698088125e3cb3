"""scripts/dxf: DXF drawings in and out of the host's drawing files.

    dxf import IN.dxf... [-o DIR] [--scale A:B] [--units NAME] [--title-layer NAME...]
                         [--as-title] [--sheet SHEET.dxf]
    dxf export IN.pls OUT.dxf
"""

import argparse
import collections
import multiprocessing
import os
import signal
import sys
from concurrent.futures import ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool

from drawing_file import DrawingFileError, DrawingWriteError, save_drawing
from dxf_export import export_file
from dxf_import import UNIT_NAMES, UnknownUnitsError, import_document, unit_code
from dxf_limits import DxfLimitError
from dxf_open import DxfInputError, one_line, open_dxf
from output_files import OutputError, check_target, remove_stale
from run_guard import (Interrupted, check_interrupted, end_children, end_with_parent,
                       handle_signals)


def parse_scale(text):
    """"1:50" as 0.02 paper mm per figure mm, "2:1" as 2."""
    try:
        paper, real = (float(part) for part in text.split(":"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a scale like 1:50: {text}") from None
    if not (paper > 0 and real > 0) or paper == float("inf") or real == float("inf"):
        raise argparse.ArgumentTypeError(f"not a scale like 1:50: {text}")
    return paper / real


def output_path(source, folder):
    stem = os.path.splitext(os.path.basename(source))[0]
    return os.path.join(folder if folder is not None else os.path.dirname(source) or ".",
                        stem + ".pls")


def parse_units(text):
    """A units name of --units, refused with the list of the known ones."""
    try:
        unit_code(text)
    except UnknownUnitsError as e:
        raise argparse.ArgumentTypeError(str(e)) from None
    return text


def import_file(source, target, scale=None, title_layers=(), as_title=False, sheet=None,
                units=None):
    """Imports one DXF file into the drawing file target; returns the Imported counts and
    notes. units: a name of UNIT_NAMES that overrides the file's own units.
    Raises DxfInputError or DrawingFileError with a message naming the file."""
    notes = []
    document = open_dxf(source, notes)
    try:
        imported = import_document(document, scale, title_layers, as_title, sheet, units)
    except DxfLimitError as e:
        raise DxfInputError(f"{source}: refused, {e}") from e
    imported.notes[:0] = notes
    try:
        save_drawing(imported.drawing, target)
    except OutputError as e:
        raise DrawingWriteError(str(e)) from e
    except OSError as e:
        raise DrawingWriteError(f"{target}: cannot be written ({e.strerror or e})") from e
    except ValueError as e:
        raise DrawingFileError(f"{source}: a coordinate is not a finite number ({e})") from e
    return imported


def _counts(counter):
    return ", ".join(f"{kind} {n}" for kind, n in sorted(counter.items()))


# A call with at least this many files converts them in parallel, a process per usable core.
PARALLEL_FROM = 16
# The options of the import running in this process; worker processes inherit them.
_options = {}


def _usable_cores():
    """The cores this process may run on (taskset, cgroups), not the machine's count."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def _import_one(paths):
    """Imports one file with the call's options: (source, target, written and skipped counts
    and notes, or None and the message of the failure). Whatever goes wrong with one file
    is its failure: the other files of the call still convert."""
    source, target = paths
    try:
        imported = import_file(source, target, _options["scale"], _options["title_layers"],
                               _options["as_title"], _options["sheet"], _options["units"])
    except (DxfInputError, DrawingFileError) as e:
        return source, target, None, one_line(e)
    except MemoryError:
        return source, target, None, f"{source}: cannot be imported (out of memory)"
    except Exception as e:  # a fault of ezdxf or of the import on a damaged file
        return source, target, None, \
            f"{source}: cannot be imported ({type(e).__name__}: {one_line(e)})"
    return source, target, (imported.written, imported.skipped, imported.notes), None


def _import_alone(job):
    """_import_one in a process of its own, so that a process killed on one file (out of
    memory, a limit of processor time) costs that file only."""
    receiving, sending = multiprocessing.get_context("fork").Pipe(duplex=False)
    parent = os.getpid()

    def work():
        end_with_parent(parent)
        sending.send(_import_one(job))

    process = multiprocessing.get_context("fork").Process(target=work)
    process.start()
    sending.close()
    try:
        result = receiving.recv()
    except EOFError:
        result = None
    except BaseException:
        process.kill()
        raise
    finally:
        process.join()
    if result is not None:
        return result
    code = process.exitcode
    how = f"killed by {signal.Signals(-code).name}" if code is not None and code < 0 \
        else f"exit code {code}"
    return job[0], job[1], None, f"{job[0]}: cannot be imported (the import process ended, {how})"


def _results(jobs):
    """The result of _import_one for each job, in order: in parallel processes, a process
    per usable core, for PARALLEL_FROM jobs or more. Closing the generator ends the
    processes at once."""
    cores = _usable_cores()
    if len(jobs) < PARALLEL_FROM or cores == 1:
        yield from map(_import_one, jobs)
        return
    pool = ProcessPoolExecutor(min(cores, len(jobs)), mp_context=multiprocessing.get_context("fork"),
                               initializer=end_with_parent, initargs=(os.getpid(),))
    try:
        futures = [pool.submit(_import_one, job) for job in jobs]
        for job, future in zip(jobs, futures):
            try:
                yield future.result()
            except BrokenProcessPool:
                # A process of the pool was killed: the files not done yet are converted
                # each in a process of its own.
                yield _import_alone(job)
    except BaseException:
        workers = list((getattr(pool, "_processes", None) or {}).values())
        pool.shutdown(wait=False, cancel_futures=True)
        for worker in workers:
            worker.kill()
        for worker in workers:
            worker.join()
        raise
    finally:
        pool.shutdown(wait=True, cancel_futures=True)


def _refusal(jobs):
    """Why the call's jobs cannot run at all: two sources to one target, or a target that is
    a source of the call. None when they can."""
    sources = {}
    for source, _target in jobs:
        sources.setdefault(os.path.realpath(source), source)
    targets = {}
    for source, target in jobs:
        real = os.path.realpath(target)
        if real in sources:
            return f"{sources[real]}: an input would be written over by the output"
        if real in targets:
            return f"{targets[real]} and {source} would both be written to {target}: " \
                   "import them into different folders (-o)"
        targets[real] = source
    return None


def run_import(args):
    if args.output is not None and not os.path.isdir(args.output):
        print(f"dxf: {args.output}: no such folder", file=sys.stderr)
        return 1
    sheet = None
    if args.sheet is not None:
        try:
            sheet = open_dxf(args.sheet)
        except DxfInputError as e:
            print(f"dxf: {one_line(e)}", file=sys.stderr)
            return 1
    _options.update(scale=args.scale, title_layers=args.title_layer, as_title=args.as_title,
                    sheet=sheet, units=args.units)
    jobs = [(source, output_path(source, args.output)) for source in args.files]
    refusal = _refusal(jobs)
    if refusal:
        print(f"dxf: {refusal}", file=sys.stderr)
        return 1
    results = _results(jobs)
    try:
        return _report(args, results)
    except BaseException:
        results.close()
        # What the ended processes were writing.
        for _source, target in jobs:
            remove_stale(target)
        raise


def _report(args, results):
    """Prints each job's result as it comes; returns the exit code."""
    failed = 0
    skipped_total = collections.Counter()
    for source, target, counts, failure in results:
        check_interrupted()
        if counts is None:
            print(f"dxf: {failure}", file=sys.stderr)
            failed += 1
            continue
        written, skipped, notes = counts
        skipped_total.update(skipped)
        line = f"{source} -> {target}: {sum(written.values())} entities"
        if skipped:
            line += f", skipped {_counts(skipped)}"
        for note in notes:
            line += f"; {note}"
        print(line, flush=True)
    if skipped_total:
        print(f"skipped, not converted: {_counts(skipped_total)}")
    if failed:
        print(f"dxf: {failed} of {len(args.files)} files not imported", file=sys.stderr)
    return 1 if failed else 0


def run_export(args):
    try:
        if os.path.realpath(args.drawing) == os.path.realpath(args.output):
            raise DrawingFileError(f"{args.drawing}: an input would be written over by the output")
        check_target(args.output)
        count = export_file(args.drawing, args.output)
    except (DrawingFileError, OutputError) as e:
        print(f"dxf: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"dxf: {args.output}: cannot be written ({e.strerror or e})", file=sys.stderr)
        return 1
    print(f"{args.drawing} -> {args.output}: {count} entities")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(prog="dxf", description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("import", help="DXF files to drawing files (.pls)")
    p.add_argument("files", nargs="+", metavar="IN.dxf")
    p.add_argument("-o", dest="output", metavar="DIR",
                   help="folder of the drawing files (default: beside each DXF)")
    p.add_argument("--scale", type=parse_scale, metavar="A:B",
                   help="scale of the figure, e.g. 1:50 (default: the file's, else 1:1)")
    p.add_argument("--units", type=parse_units, metavar="NAME",
                   help="units of the files' coordinates, whatever they say: "
                        + ", ".join(UNIT_NAMES))
    p.add_argument("--title-layer", action="append", default=[], metavar="NAME",
                   help="a layer of model space that goes to the title frame (repeatable)")
    p.add_argument("--as-title", action="store_true",
                   help="import each whole file (a sheet border with title block) as the title frame")
    p.add_argument("--sheet", metavar="SHEET.dxf",
                   help="frame every drawing in this sheet: its model space becomes the title "
                        "frame, the figure centred on it")
    p.set_defaults(run=run_import)
    p = commands.add_parser("export", help="a drawing file to DXF (R2010, paper millimetres)")
    p.add_argument("drawing", metavar="IN.pls")
    p.add_argument("output", metavar="OUT.dxf")
    p.set_defaults(run=run_export)
    args = parser.parse_args(argv)
    # A file name that is not UTF-8 is shown with escapes, on any terminal.
    sys.stdout.reconfigure(errors="backslashreplace")
    handle_signals()
    try:
        code = args.run(args)
        check_interrupted()
        return code
    except Interrupted as e:
        end_children()
        print(f"dxf: {e}", file=sys.stderr)
        return e.exit_code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
