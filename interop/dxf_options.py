"""What the DXF import's callers share: the options both command lines take (--scale, --units),
the options of the batch of imports running in this process, and when a batch runs in
parallel."""

import argparse
import os

from dxf_import import UNIT_NAMES, UnknownUnitsError, unit_code

# A batch of at least this many DXF files is imported in parallel, a process per usable core.
PARALLEL_FROM = 8
# The options of the batch running in this process; the worker processes forked for it inherit
# them.
batch = {}


# The scales --scale takes, paper mm per figure mm: far beyond any drawing's (a map of the
# whole earth on A4 is 1:60,000,000), and far from where a place on paper could overflow or
# vanish (1e-308:1e308 is 0).
MIN_SCALE, MAX_SCALE = 1e-9, 1e9


def parse_scale(text):
    """"1:50" as 0.02 paper mm per figure mm, "2:1" as 2; one from 1:1,000,000,000 to
    1,000,000,000:1."""
    try:
        paper, real = (float(part) for part in text.split(":"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a scale like 1:50: {text}") from None
    if not (paper > 0 and real > 0) or paper == float("inf") or real == float("inf"):
        raise argparse.ArgumentTypeError(f"not a scale like 1:50: {text}")
    scale = paper / real
    if not MIN_SCALE <= scale <= MAX_SCALE:
        raise argparse.ArgumentTypeError(
            f"not a scale from 1:{1 / MIN_SCALE:,.0f} to {MAX_SCALE:,.0f}:1: {text}")
    return scale


def parse_units(text):
    """A units name of --units, refused with the list of the known ones."""
    try:
        unit_code(text)
    except UnknownUnitsError as e:
        raise argparse.ArgumentTypeError(str(e)) from None
    return text


def _usable_cores():
    """The cores this process may run on (taskset, cgroups), not the machine's count."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def worker_count(dxf_files, jobs):
    """The worker processes for a batch of jobs, dxf_files of them DXF files to import: none
    (the batch runs in this process) below PARALLEL_FROM files or on one core, else one per
    usable core, but no more than jobs."""
    cores = _usable_cores()
    if dxf_files < PARALLEL_FROM or cores == 1:
        return 0
    return min(cores, jobs)


class OneLineParser(argparse.ArgumentParser):
    """Command-line parsing whose error is one line: the program, the fault, where help is."""

    def error(self, message):
        self.exit(2, f"{self.prog}: {message} (see --help)\n")


def add_units_options(parser):
    """--units and --force-units, as the import and the compose command take them."""
    names = ", ".join(UNIT_NAMES)
    parser.add_argument("--units", type=parse_units, metavar="NAME",
                        help="units of the files that state none (or state unitless); "
                             f"default: millimetres. One of {names}")
    parser.add_argument("--force-units", type=parse_units, metavar="NAME",
                        help="units of every file's coordinates, whatever it states (for "
                             "writers that state wrong units; default: each file's own)")
