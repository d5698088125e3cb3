"""scripts/plot: a drawing file of the host or a DXF plotted as a PDF drawing set, one page per
sheet at its paper size, true to scale (docs/compose.md).

    plot IN.pls|IN.dxf -o OUT.pdf [--paper A4|A3|A2|A1|A0] [--fit]

Exit code 0 when the PDF was written, 2 when it could not be (then no file is written).
"""

import os
import sys
import time

from compose_cli import Progress
from drawing_file import DrawingFileError, write_atomically
from dxf_import import import_document
from dxf_limits import DxfLimitError
from dxf_open import DxfInputError, open_dxf
from dxf_options import OneLineParser
from plot_sheets import (PlotError, found_pages, listing_of, paper_named, plot_set, spill_drawing,
                         spill_file)
from run_guard import Interrupted, check_interrupted, handle_signals

FIT_PAPER = "A4"


def _spill(source):
    if source.lower().endswith(".dxf"):
        try:
            drawing = import_document(open_dxf(source)).drawing
        except DxfLimitError as e:
            raise DxfInputError(f"{source}: refused, {e}") from e
        return spill_drawing(drawing)
    return spill_file(source)


def run(args, out=sys.stdout, err=sys.stderr):
    output = os.path.abspath(args.output)
    if not os.path.isdir(os.path.dirname(output)):
        raise PlotError(f"{args.output}: its folder does not exist")
    paper = paper_named(args.paper or FIT_PAPER) if args.paper or args.fit else None
    t0 = time.perf_counter()
    spill = _spill(args.input)
    try:
        pages, composed = found_pages(spill)
        if not pages:
            raise PlotError(f"{args.input}: nothing to plot, the drawing is empty")
        title = os.path.splitext(os.path.basename(args.input))[0]
        progress = Progress(err)
        progress.start("plot", len(pages))
        count = []

        def write(path):
            count.append(plot_set(spill, pages, path, title,
                                  listing_of(pages) if composed else None, paper, args.fit,
                                  progress.update))

        write_atomically(output, write)
        progress.finish(time.perf_counter() - t0)
    finally:
        spill.close()
    print(args.output, file=out)
    print(f"{count[0]} page{'s' if count[0] > 1 else ''}: {len(pages)} "
          f"sheet{'s' if len(pages) > 1 else ''}" + (" and the drawing list" if composed else ""),
          file=out)
    return 0


def main(argv):
    parser = OneLineParser(prog="plot", description=__doc__.split("\n")[0])
    parser.add_argument("input", metavar="IN", help="a drawing file of the host or a DXF file")
    parser.add_argument("-o", dest="output", required=True, metavar="OUT.pdf")
    parser.add_argument("--paper", metavar="A4|A3|A2|A1|A0",
                        help="every sheet on this paper, turned as the sheet is, centred")
    parser.add_argument("--fit", action="store_true",
                        help=f"each sheet scaled to fill its paper ({FIT_PAPER} without --paper)")
    args = parser.parse_args(argv)
    handle_signals()
    try:
        code = run(args)
        check_interrupted()
        return code
    except (PlotError, DrawingFileError, DxfInputError) as e:
        print(f"plot: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"plot: {e.filename or args.output}: cannot be written ({e.strerror or e})",
              file=sys.stderr)
        return 2
    except Interrupted as e:
        print(f"plot: {e}; {args.output} not written", file=sys.stderr)
        return e.exit_code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
