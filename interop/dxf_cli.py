"""scripts/dxf: DXF drawings in and out of the host's drawing files.

    dxf import IN.dxf... [-o DIR] [--scale A:B] [--units NAME] [--force-units NAME]
                         [--title-layer NAME...] [--as-title] [--sheet SHEET.dxf]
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

from drawing_file import DrawingFileError
from dxf_export import export_file
from dxf_import import import_file
from dxf_open import DxfInputError, one_line, open_dxf
from dxf_options import OneLineParser, add_units_options, batch, parse_scale, worker_count
from output_files import OutputError, check_target, remove_stale
from run_guard import (Interrupted, check_interrupted, end_children, end_with_parent,
                       handle_signals)


def output_path(source, folder):
    stem = os.path.splitext(os.path.basename(source))[0]
    return os.path.join(folder if folder is not None else os.path.dirname(source) or ".",
                        stem + ".pls")


def _counts(counter):
    return ", ".join(f"{kind} {n}" for kind, n in sorted(counter.items()))


EXIT_CODES = """exit codes:
  0  every file was converted
  1  a file could not be converted (the others were), or the output folder is missing
  2  the command line is wrong"""


def _import_one(paths):
    """Imports one file with the call's options: (source, target, written and skipped counts
    and notes, or None and the message of the failure). Whatever goes wrong with one file
    is its failure: the other files of the call still convert."""
    source, target = paths
    try:
        imported = import_file(source, target, **batch)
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
    per usable core, for a batch of dxf_options.PARALLEL_FROM jobs or more. Closing the
    generator ends the processes at once."""
    workers = worker_count(len(jobs), len(jobs))
    if not workers:
        yield from map(_import_one, jobs)
        return
    pool = ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("fork"),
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
    batch.update(scale=args.scale, title_layers=args.title_layer, as_title=args.as_title,
                 sheet=sheet, units=args.units, force_units=args.force_units)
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
    parser = OneLineParser(prog="dxf", description="DXF drawings in and out of the host's "
                           "drawing files.", epilog=EXIT_CODES,
                           formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True, parser_class=OneLineParser)
    p = commands.add_parser("import", help="DXF files to drawing files (.pls)", epilog=EXIT_CODES,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("files", nargs="+", metavar="IN.dxf")
    p.add_argument("-o", dest="output", metavar="DIR",
                   help="folder of the drawing files (default: beside each DXF)")
    p.add_argument("--scale", type=parse_scale, metavar="A:B",
                   help="scale of the figure, e.g. 1:50 (default: the file's, else 1:1)")
    add_units_options(p)
    p.add_argument("--title-layer", action="append", default=[], metavar="NAME",
                   help="a layer of model space that goes to the title frame (repeatable; "
                        "default: none)")
    p.add_argument("--as-title", action="store_true",
                   help="import each whole file (a sheet border with title block) as the title "
                        "frame (default: model space is the figure)")
    p.add_argument("--sheet", metavar="SHEET.dxf",
                   help="frame every drawing in this sheet: its model space becomes the title "
                        "frame, the figure centred on it (default: none)")
    p.set_defaults(run=run_import)
    p = commands.add_parser("export", help="a drawing file to DXF (R2010, paper millimetres)",
                            epilog=EXIT_CODES, formatter_class=argparse.RawDescriptionHelpFormatter)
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
