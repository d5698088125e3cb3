"""scripts/dxf: DXF drawings in and out of the host's drawing files.

    dxf import IN.dxf... [-o DIR] [--scale A:B] [--title-layer NAME...] [--as-title]
                         [--sheet SHEET.dxf]
    dxf export IN.pls OUT.dxf
"""

import argparse
import collections
import multiprocessing
import os
import sys

from drawing_file import DrawingFileError, save_drawing
from dxf_export import export_file
from dxf_import import import_document
from dxf_open import DxfInputError, open_dxf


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


def import_file(source, target, scale=None, title_layers=(), as_title=False, sheet=None):
    """Imports one DXF file into the drawing file target; returns the Imported counts.
    Raises DxfInputError or DrawingFileError with a message naming the file."""
    document = open_dxf(source)
    imported = import_document(document, scale, title_layers, as_title, sheet)
    try:
        save_drawing(imported.drawing, target)
    except OSError as e:
        raise DrawingFileError(f"{target}: cannot be written ({e.strerror or e})") from e
    except ValueError as e:
        raise DrawingFileError(f"{source}: a coordinate is not a finite number ({e})") from e
    return imported


def _counts(counter):
    return ", ".join(f"{kind} {n}" for kind, n in sorted(counter.items()))


# A call with at least this many files converts them in parallel, a process per core.
PARALLEL_FROM = 16
# The options of the import running in this process; worker processes inherit them.
_options = {}


def _import_one(paths):
    """Imports one file with the call's options: (source, target, written and skipped counts,
    or None and the message of the failure)."""
    source, target = paths
    try:
        imported = import_file(source, target, _options["scale"], _options["title_layers"],
                               _options["as_title"], _options["sheet"])
    except (DxfInputError, DrawingFileError) as e:
        return source, target, None, str(e)
    return source, target, (imported.written, imported.skipped), None


def run_import(args):
    if args.output is not None and not os.path.isdir(args.output):
        print(f"dxf: {args.output}: no such folder", file=sys.stderr)
        return 1
    sheet = None
    if args.sheet is not None:
        try:
            sheet = open_dxf(args.sheet)
        except DxfInputError as e:
            print(f"dxf: {e}", file=sys.stderr)
            return 1
    _options.update(scale=args.scale, title_layers=args.title_layer, as_title=args.as_title,
                    sheet=sheet)
    jobs = [(source, output_path(source, args.output)) for source in args.files]
    failed = 0
    skipped_total = collections.Counter()
    pool = None
    if len(jobs) >= PARALLEL_FROM and (os.cpu_count() or 1) > 1:
        pool = multiprocessing.get_context("fork").Pool(min(os.cpu_count(), len(jobs)))
    try:
        results = pool.imap(_import_one, jobs, chunksize=4) if pool else map(_import_one, jobs)
        for source, target, counts, failure in results:
            if counts is None:
                print(f"dxf: {failure}", file=sys.stderr)
                failed += 1
                continue
            written, skipped = counts
            skipped_total.update(skipped)
            line = f"{source} -> {target}: {sum(written.values())} entities"
            if skipped:
                line += f", skipped {_counts(skipped)}"
            print(line)
    finally:
        if pool:
            pool.close()
            pool.join()
    if skipped_total:
        print(f"skipped, not converted: {_counts(skipped_total)}")
    if failed:
        print(f"dxf: {failed} of {len(args.files)} files not imported", file=sys.stderr)
    return 1 if failed else 0


def run_export(args):
    try:
        count = export_file(args.drawing, args.output)
    except DrawingFileError as e:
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
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
