#!/usr/bin/python3 -B
"""Prints what composing the same DXF drawings costs with scripts/compose and with the fastest
scripts a competent ezdxf user writes, the whole way from the DXF files to one DXF, start-up
included.

    tests/interop/peer_benchmark.py [--sizes 20,100,999] [--runs 3] [--big-runs 2]
                                    [--blocks-up-to 100] [--keep DIR]

The peers: ezdxf_stream_peer.py (each file read and written as DXF tags in a process per core,
the pieces joined in order) and ezdxf_block_peer.py (each file a block of one document, a
reference per drawing). The drawings are parts of LibreCAD's library, each framed in one of the
library's ISO sheets with a full title block and parts list (A4V.dxf, A3H.dxf: about 4,000
entities each), and written as a DXF of its own (prepared first, not timed; with --keep DIR they
are kept there and used again by the next run). The smallest size runs on two cores (taskset -c
0,1), the others on every core. The runs of a size are interleaved (compose, the peers, compose
again, ...) so that the machine's load falls on all alike; each figure is min / median / max of
its runs, with the largest process of each. The block peer runs up to --blocks-up-to drawings
(at 999 it takes many minutes in one process). Sizes above 500 drawings run --big-runs times.
Run it after scripts/build.
"""

import argparse
import multiprocessing
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "interop"))
sys.path.insert(0, os.path.join(ROOT, "examples"))
sys.path.insert(0, HERE)

from dxf_export import export_drawing  # noqa: E402
from dxf_import import import_document  # noqa: E402
from dxf_library_demo import LIBRARY, sheet_and_scale  # noqa: E402
from dxf_open import open_dxf  # noqa: E402
from test_library import library_files  # noqa: E402

# The library's sheets with a full title block and parts list, by the paper the part needs.
DENSE_SHEETS = {"A4": "A4V.dxf", "A3": "A3H.dxf"}


def _prepare_one(job):
    """Writes drawing i (a part in its sheet) unless an earlier run did; returns its path and
    its number of elements."""
    folder, i, part = job
    path = os.path.join(folder, f"d{i:04d}-{os.path.splitext(os.path.basename(part))[0]}.dxf")
    if os.path.exists(path) and os.path.exists(path + ".count"):
        with open(path + ".count") as f:
            return path, int(f.read())
    sheet, scale = sheet_and_scale(part)
    a, b = (float(n) for n in scale.split(":"))
    sheet_document = open_dxf(os.path.join(LIBRARY, "sheets", DENSE_SHEETS[sheet]))
    drawing = import_document(open_dxf(part), a / b, sheet=sheet_document).drawing
    n = sum(len(s["elements"]) for f in drawing["frames"] for s in f["segments"])
    export_drawing(drawing, path)
    with open(path + ".count", "w") as f:
        f.write(str(n))
    return path, n


def prepare(folder, count):
    """count DXF files, each a library part in its sheet, written as model space only (so that
    scripts/compose frames none of them again), in parallel; returns their paths and the average
    number of elements. Files of an earlier run in folder are used again."""
    parts = [p for p in library_files() if "/sheets/" not in p and "/templates/" not in p]
    jobs = [(folder, i, parts[i % len(parts)]) for i in range(count)]
    with multiprocessing.Pool() as pool:
        made = pool.map(_prepare_one, jobs, chunksize=4)
    return [path for path, _n in made], sum(n for _p, n in made) / count


def timed(args):
    """Runs a program; returns its time in seconds, the largest resident size (MB) of it and of
    the processes it waited for, and its standard output."""
    t0 = time.perf_counter()
    child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    output = child.stdout.read()
    _pid, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - t0
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise SystemExit(f"{args[0]} failed ({code})")
    return seconds, usage.ru_maxrss / 1024, output


def steps(output):
    """The step times scripts/compose printed: {"import": s, "compose": s, "export": s, ...}."""
    return {step: float(s) for step, s in
            re.findall(r"(import|compose|export|plot|picture) ([0-9.]+) s", output)}


def spread(values):
    values = sorted(values)
    return f"{values[0]:.1f} / {statistics.median(values):.1f} / {values[-1]:.1f}"


def contestants(work, batch, blocks):
    """(name, command) of each side for the batch."""
    sides = [("scripts/compose", [os.path.join(ROOT, "scripts", "compose"), *batch,
                                  "-o", os.path.join(work, "composed.dxf"), "--frame", "none"]),
             ("ezdxf streaming, a process per core",
              [sys.executable, os.path.join(HERE, "ezdxf_stream_peer.py"),
               os.path.join(work, "streamed.dxf"), *batch])]
    if blocks:
        sides.append(("ezdxf, a block per drawing",
                      [sys.executable, os.path.join(HERE, "ezdxf_block_peer.py"),
                       os.path.join(work, "blocks.dxf"), *batch]))
    return sides


def compare(work, batch, runs, two_cores, blocks):
    n = len(batch)
    prefix = ["taskset", "-c", "0,1"] if two_cores else []
    sides = contestants(work, batch, blocks)
    seconds = {name: [] for name, _ in sides}
    memory = {name: [] for name, _ in sides}
    parts = []
    for _ in range(runs):
        for name, command in sides:
            t, rss, output = timed(prefix + command)
            seconds[name].append(t)
            memory[name].append(rss)
            if name == "scripts/compose":
                parts.append(steps(output))
    where = "2 cores (taskset -c 0,1)" if two_cores else f"{len(os.sched_getaffinity(0))} cores"
    print(f"{n} drawings on {where}, {runs} runs, wall s min / median / max, largest process:")
    for name, _ in sides:
        print(f"  {name:<38} {spread(seconds[name]):>20} s  {max(memory[name]):6.0f} MB")
    ours = statistics.median(seconds["scripts/compose"])
    best = min(statistics.median(seconds[name]) for name, _ in sides[1:])
    print(f"  best peer / compose (medians): {best / ours:.2f}")
    print("  compose's steps (median): " + ", ".join(
        f"{k} {statistics.median(p[k] for p in parts):.1f} s" for k in parts[0]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="20,100,999",
                        help="numbers of drawings; the first runs on two cores")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--big-runs", type=int, default=2)
    parser.add_argument("--blocks-up-to", type=int, default=100)
    parser.add_argument("--keep", help="keep the files in this folder, and use its drawings again")
    args = parser.parse_args()
    sizes = [int(n) for n in args.sizes.split(",")]
    work = args.keep or tempfile.mkdtemp(prefix="peer-")
    inputs = os.path.join(work, "dxf")
    os.makedirs(inputs, exist_ok=True)
    t0 = time.perf_counter()
    paths, average = prepare(inputs, max(sizes))
    print(f"{len(paths)} drawings, {average:.0f} elements each on average "
          f"(prepared in {time.perf_counter() - t0:.1f} s); load average "
          + " ".join(f"{v:.1f}" for v in os.getloadavg()))
    for number, n in enumerate(sizes):
        compare(work, paths[:n], args.big_runs if n > 500 else args.runs, number == 0,
                n <= args.blocks_up_to)
        print("  load average after: " + " ".join(f"{v:.1f}" for v in os.getloadavg()))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
